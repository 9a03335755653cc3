// The demonstration's parts as the programs that meet through the loader link know them: each
// part's DOS name, the block it shrinks itself to, the command byte it writes to
// `LoaderLink.command`, and its `RateTable`. The parts build their images and start-up from
// these descriptions, the loader derives the speaker's pulse range and the module player's rate
// from them, and the front end names the programs it runs by them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "music/music.h"

namespace music::manifest {

// A part's `RateTable`: row = output device 0-5, column = quality level 0-5, in Hz; the part
// keeps it in its code piece, where `LoaderLink.device_offset + quality_offset` indexes it.
using RateTable = std::array<uint16_t, loader_link::RATE_TABLE_ROWS * loader_link::RATE_TABLE_COLUMNS>;

constexpr int QUALITY_LEVELS = loader_link::RATE_TABLE_COLUMNS;
constexpr uint8_t MAX_QUALITY = QUALITY_LEVELS - 1;

constexpr uint16_t rate_at(const RateTable& table, int device, int quality) {
  return table[size_t(device * loader_link::RATE_TABLE_COLUMNS + quality)];
}

struct PartManifest {
  const char* dos_name;
  uint16_t block_paragraphs;  // DOS 4Ah on the part's own block at start-up
  bool plays_music;           // false: no loader command, no rate table (all zero)
  uint8_t loader_command;
  RateTable rates;
};

inline constexpr PartManifest INTRO = {"INTRO.EXE", 0x1D4C, false, 0x00, {}};

inline constexpr PartManifest PRESENTATION = {"PRESENT.EXE", 0x5A56, true, 0x06, {
    5000, 10000, 12000, 14000, 15000, 17000,  // 0 PC speaker
    8000, 11000, 13000, 15000, 16000, 18000,  // 1 parallel-port DAC
    0,    0,     0,     0,     0,     0,      // 2
    8000, 11000, 13000, 15000, 16000, 18000,  // 3
    0,    0,     0,     0,     0,     0,      // 4
    5000, 8000,  11000, 13000, 15000, 16000,  // 5 Sound Blaster
}};

// The module player (the loader's /M) plays at TIME's rates.
inline constexpr PartManifest TIME = {"TIME.EXE", 0x5F38, true, 0x0A, {
    5000, 10000, 12000, 14000, 15000, 17000,  // 0 PC speaker
    8000, 11000, 13000, 15000, 16000, 18000,  // 1 parallel-port DAC
    0,    0,     0,     0,     0,     0,      // 2
    8000, 11000, 13000, 15000, 16000, 18000,  // 3
    0,    0,     0,     0,     0,     0,      // 4
    5000, 8000,  11000, 13000, 15000, 16000,  // 5 Sound Blaster
}};

inline constexpr PartManifest VECTOR = {"VECTOR.EXE", 0x3D09, true, 0x0C, {
    4000, 6000, 8000,  10000, 12000, 14000,  // 0 PC speaker
    6000, 8000, 10000, 12000, 14000, 16000,  // 1 parallel-port DAC
    0,    0,    0,     0,     0,     0,      // 2
    6000, 8000, 10000, 12000, 14000, 16000,  // 3
    0,    0,    0,     0,     0,     0,      // 4
    4000, 6000, 8000,  10000, 12000, 14000,  // 5 Sound Blaster
}};

// The columns are not in rising order (column 2 is below column 1 in every row).
inline constexpr PartManifest END = {"END.EXE", 0x222E, true, 0x06, {
    5000, 10000, 7000, 9000,  11000, 13000,  // 0 PC speaker
    8000, 11000, 8000, 10000, 12000, 14000,  // 1 parallel-port DAC
    0,    0,     0,    0,     0,     0,      // 2
    8000, 11000, 8000, 10000, 12000, 14000,  // 3
    0,    0,     0,    0,     0,     0,      // 4
    5000, 10000, 7000, 9000,  11000, 13000,  // 5 Sound Blaster
}};

// Every part, in the order the whole demonstration runs them.
inline constexpr std::array<const PartManifest*, 5> PARTS = {&INTRO, &PRESENTATION, &TIME, &VECTOR, &END};

// The fastest rate any part plays at on `device` at `quality`.
constexpr uint16_t fastest_part_rate(int device, int quality) {
  uint16_t fastest = 0;
  for (const PartManifest* part : PARTS)
    if (part->plays_music && rate_at(part->rates, device, quality) > fastest)
      fastest = rate_at(part->rates, device, quality);
  return fastest;
}

}  // namespace music::manifest
