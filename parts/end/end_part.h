// END PART: the program END.EXE, the demonstration's last part. It shows 46 pages of credits
// and greetings over a three-dimensional dot figure while its own module plays, and runs until
// the user presses Esc.
//
// Image (each piece at offset 0 of a paragraph of its own, in this order):
//   code            END_RATE_TABLE at offset 0
//   end_module      the tracker module, converted in place by music_start
//   end_page_font   49 glyphs of 16 x 27 pixels in three bit planes (162 bytes each); the
//                   glyphs are read through find_glyph from the part's read-only copy of it
//   end_page_text   the 4800-byte page stream (text_pages.h)
//
// Screen: BIOS mode 0Dh re-timed to 240 double-scanned rows (parts/common/ega_240.h), 80-byte
// rows (a virtual screen 640 pixels wide), the 25 MHz clock: 320 x 240 pixels at about 59.7
// frames a second, rows 20 to 218 of the window visible. Page 0 at offset 0 and page 1 at
// 16000 are shown on alternate frames through a 240-row window that swings over them
// (window_x 270 to 360, window_y 4 to 19). Planes 0-2 hold the text (grey levels 1 to 7),
// plane 3 the dots (colour 8); attribute registers 9 to 15 map to 1 to 7, so text hides dots.
//
// The frame loop (one pass per refresh): load_next_figure at a figure's end; start address of
// the page drawn in the previous pass; wait for the retrace start; preset row scan and pel
// panning; flip; fade_dot_colour; erase_dots; the text steps; swing_window; draw_dot_figure;
// the Esc fade; figure_frame + 1; the keyboard poll.
//
// Esc starts a fade of 63 frames (master volume FCh down by 4 to 04h); then the DAC goes
// black, the music stops and the part exits with code 0, leaving the video mode set. A music
// start that fails gets no reaction: the part runs on silent and the fade only counts.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "music/part_manifest.h"
#include "parts/end/dot_figure.h"
#include "parts/end/text_pages.h"
#include "pc/dos.h"
#include "pc/program.h"
#include "pc/services.h"

namespace parts::end {

constexpr const char* END_PROGRAM_NAME = music::manifest::END.dos_name;
constexpr uint16_t END_BLOCK_PARAGRAPHS = music::manifest::END.block_paragraphs;
constexpr uint8_t END_LOADER_COMMAND = music::manifest::END.loader_command;
using pc::EXIT_CODE_OK;

inline constexpr const music::manifest::RateTable& END_RATE_TABLE = music::manifest::END.rates;
constexpr uint16_t RATE_TABLE_OFFSET = 0x0000;

constexpr uint8_t FADE_START = 0xFC;
constexpr uint8_t FADE_STEP = 4;
constexpr uint16_t SPEAKER_DEVICE_OFFSET_MAX = 2;  // device_offset 0: the PC speaker

// The part's frame variables (in the part's own data; initial values as loaded).
struct FrameVariables {
  uint16_t workspace_segment = 0;
  bool music_started = false;
  uint8_t fade_volume = 0;
  uint16_t device_offset_copy = 0;
  uint16_t end_draw_page = 0;  // 0 or 16000
  int erase_list = 0;          // 0: list A (page 0), 1: list B (page 1)
  uint16_t window_x = 0;
  uint16_t window_y = 0;
  uint64_t frame = 0;  // passes of the frame loop begun (for tests and diagnostics)
};

// What a test or a diagnostic sees of a running part.
struct EndView {
  const FrameVariables& frame;
  const DotFigure& dots;
  const TextPages& text;
};

// For tests and diagnostics: called by the part as it runs. Each may be empty.
struct EndPartObserver {
  // Each pass of the frame loop, right after the start address was written.
  std::function<void(const EndView&)> on_frame;
  // Each fade step, with the volume just written (or that would be written without music).
  std::function<void(uint8_t volume)> on_fade;
  // Right before DOS function 4Ch.
  std::function<void(const EndView&)> on_exit;
};

struct EndPartOptions {
  EndPartObserver observer;
  // The module to play; empty: the part's own end_module.
  std::vector<uint8_t> module;
};

// Registers END.EXE with DOS.
void install(pc::Dos& dos);
// The program END.EXE itself (what install registers).
std::unique_ptr<pc::Program> make_end_part(EndPartOptions options);
void install(pc::Dos& dos, EndPartOptions options);

// `swing_window` for phase i = phase_depth mod 256: window_y = 4 + (COSINE_Z[i] >> 4),
// window_x = 270 + (COSINE_Y[(i + 32) mod 256] >> 1).
void swing_window(uint16_t phase_depth, uint16_t& window_x, uint16_t& window_y);

}  // namespace parts::end
