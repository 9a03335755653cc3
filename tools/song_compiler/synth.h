// Sample generators for the TIME module's instruments: synthesised drums and pitched
// instruments, all deterministic (noise comes from a generator seeded in the code).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/song_compiler/song.h"

namespace song_compiler {

// One sample as stored in the module: signed 8-bit bytes, an even length, and a loop given
// in bytes (loop_length 0: plays once). Looped samples are exactly periodic from loop_start
// to their end, with at least LOOP_TAIL_BYTES after the loop: the music system starts
// playing a sample 1 to 16 bytes into its data and places the loop relative to that point,
// so a loop must sound the same wherever in its period it is entered.
struct SampleData {
  std::vector<int8_t> bytes;
  int loop_start = 0;
  int loop_length = 0;
};

constexpr int LOOP_TAIL_BYTES = 16;
// Silent bytes at the start of every sample (see synthesise).
constexpr int LEAD_IN_BYTES = 2;
// Bytes of silence after a one-shot sample: the music system stops 16 bytes before the
// end and holds the byte there, which must be silence.
constexpr int ONE_SHOT_SILENCE_BYTES = 32;

// Playback rate of a note: the music system steps through a sample at 3579364 / period
// bytes per second (its STEP_CLOCK), so C-2 (period 428) plays 8363 bytes per second.
double note_rate_hz(int note);

// Builds the sample of one instrument from its kind and parameters. Throws SongError
// (naming the instrument's definition) on an unknown kind or parameter.
SampleData synthesise(const Instrument& instrument);

}  // namespace song_compiler
