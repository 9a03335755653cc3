// The loader, LOADER.EXE: the DOS program that keeps the music system resident, fills the loader
// link and runs the demonstration's programs one after another, or plays one module file.
//
// Command tail (what `command_tail` writes and LOADER.EXE parses), options in any order, then
// the programs:
//   /D:n      output device: 0 PC speaker, 1 DAC on the parallel port at 378h, 5 Sound Blaster
//             at 220h (2, 3 and 4 have no driver and are refused)
//   /Q:n      quality level 0 to 5 (each part's rate table turns device and quality into a rate)
//   /M:path   play this module file until Esc; must be last: the rest of the tail is the path
//   NAME ...  programs to run, in order, through DOS function 4Bh
// A bad tail prints what is wrong (DOS function 09h) and exits with code 1.
//
// At start the loader shrinks its block to its own image, which holds its data and the music
// image; both stay in place while the children run. It fills `PlayerParams` (device, device
// parameter, options `CENTERED_VOLUME`, no file name), the `MusicEntryTable` (`music_start`,
// `music_stop`, the parameter block) and the loader link (service routine, device x 12,
// quality x 2).
//
// Device parameters: 378h for the DAC, 220h for the Sound Blaster, and for the speaker the pulse
// range that fits the sample period of the fastest speaker rate any part gives at the chosen
// quality (see speaker_pulse_range). The centred volume table is used on every device: silence
// stays at the output's midpoint at every channel volume, so volume changes and fades make no
// steps in the output's mean level (which would be heard as clicks).
//
// The service routine, which parts call after writing a command byte to `LoaderLink.command`,
// shows nothing: it records the byte at SERVICE_LAST_COMMAND in the loader's data and counts the
// calls at SERVICE_CALL_COUNT (segment: that of `LoaderLink.service`), and returns.
//
// After each child the loader stops music that the child left playing (a child that exits
// without `music_stop` would leave the timer interrupt mixing from freed memory). A program that
// cannot be started is reported and ends the loader with code 1. The loader's exit code is the
// last program's.
//
// Module player (/M): the loader writes the path to `PlayerParams.module_file_name`, the rate of
// TIME's rate table at the device's row and the quality's column to `PlayerParams.rate`, and
// calls `music_start` itself. A failed start prints the result code's meaning and exits with the
// result code (1, 2 or 4). Otherwise it polls port 60h once per millisecond of virtual time and
// stops the music and exits with code 0 at Esc; when the host stops the run it stops the music
// before the stop goes on. Its screen is text mode 3, set and written through the BIOS
// (INT 10h functions 00h, 02h, 0Eh), so that the start's error message shows there too: the
// module's title, the device and the mixing rate, the song position and row being heard
// (rewritten in place whenever `MusicWorkspace.row_pointer` moves), and "Esc stops.".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/part_manifest.h"
#include "pc/dos.h"
#include "pc/services.h"

namespace loader {

struct LoaderOptions {
  uint8_t device = 5;
  uint8_t quality = 5;
  std::vector<std::string> programs;
  std::string module_file;
};

// The command tail LOADER.EXE parses for `options`. Throws std::invalid_argument when the
// options cannot be expressed (a device or quality out of range, nothing to run, a program name
// with a blank, or a tail longer than DOS's 126 characters).
std::string command_tail(const LoaderOptions& options);

// Registers LOADER.EXE with DOS.
void install(pc::Dos& dos);

inline constexpr char PROGRAM_NAME[] = "LOADER.EXE";

// The loader's data, at the segment of `LoaderLink.service`.
inline constexpr uint16_t SERVICE_ROUTINE = 0x0000;
inline constexpr uint16_t SERVICE_LAST_COMMAND = 0x0004;  // byte
inline constexpr uint16_t SERVICE_CALL_COUNT = 0x0006;    // word

inline constexpr int QUALITY_LEVELS = music::manifest::QUALITY_LEVELS;
inline constexpr uint8_t MAX_QUALITY = music::manifest::MAX_QUALITY;

// The speaker's pulse range at a quality level. The loudest sum gives a pulse of R or R + 1
// timer counts; the one-shot timer's output returns high one count after the count runs out
// (the load edge), so a pulse fits in a sample period of D = floor(1193180 / rate) counts when
// R + 2 < D. R = D - 3 for the fastest speaker rate of any part at that quality, at most 254.
constexpr uint16_t speaker_pulse_range(int quality) {
  constexpr uint32_t PULSE_MARGIN_COUNTS = 3;
  constexpr uint32_t MAX_RANGE = music::player_params::MAX_SPEAKER_PULSE_RANGE;
  const uint32_t fastest = music::manifest::fastest_part_rate(music::DEVICE_SPEAKER, quality);
  const uint32_t range = pc::TIMER_CLOCK_HZ / fastest - PULSE_MARGIN_COUNTS;
  return uint16_t(range < MAX_RANGE ? range : MAX_RANGE);
}

}  // namespace loader
