// The music system's lookup tables: two constant tables of the music image and the four
// builders that fill the workspace's tables from the mixing rate, the device parameter and the
// options at every start, so that the sample interrupt and the player work by lookups alone.
#pragma once

#include <array>
#include <cstdint>

#include "music/segment_view.h"

namespace music {

// Index 0 holds 0, indices 1 to 36 the periods of three octaves (highest period first), and
// four words of 0 follow.
inline constexpr int PERIOD_TABLE_NOTES = 36;
inline constexpr std::array<uint16_t, 41> PERIOD_TABLE = {
    0,   856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428,
    404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226, 214, 202, 190,
    180, 170, 160, 151, 143, 135, 127, 120, 113, 0,   0,   0,   0};

// floor(255 x sin(pi x j / 32)) for j = 0 to 31: the positive half of the vibrato wave.
inline constexpr std::array<uint8_t, 32> VIBRATO_SINE = {
    0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
    255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

// The period clock: step = STEP_CLOCK / period samples per second.
inline constexpr uint32_t STEP_CLOCK = 3579364;
// Slices per second: the slice length is floor(rate / SLICE_RATE) sample interrupts.
inline constexpr uint16_t SLICE_RATE = 300;

inline constexpr int VOLUME_LEVELS = 65;
inline constexpr int VIBRATO_DEPTHS = 16;
inline constexpr int VIBRATO_WAVE_ENTRIES = 64;

// The speaker pulse table from the pulse range (`PlayerParams.device_parameter`), then the
// volume table, plain or centred by `PlayerParams.options`.
void build_volume_tables(SegmentView workspace);
// The 16.16 sample step of every period 113 to 856 at `PlayerParams.rate`; returns the slice
// length floor(rate / 300).
uint16_t build_step_table(SegmentView workspace);
// Period to twice its index in `PERIOD_TABLE`. Runs after `build_volume_tables`: its byte for
// period 856 is the pulse table's first byte.
void build_note_table(SegmentView workspace);
// 16 depths x 64 signed offsets in step-index units.
void build_vibrato_table(SegmentView workspace);

}  // namespace music
