// The PRESENTATION part: the program PRESENT.EXE, which plays its embedded module through the
// resident music system and shows one screen: the group's logo swinging over palette raster
// bars, portraits fading in and out in a window of the logo, and a split-screen scroller whose
// text is also the script (presentation_screen.h).
//
// Image (each piece at offset 0 of a paragraph of its own, in this order):
//   code                  PRESENTATION_RATE_TABLE at offset 0, the failure message at 48h,
//                         the scroll text at SCROLL_TEXT_OFFSET
//   presentation_module   the tracker module, converted in place by music_start
//   logo_picture, scroller_font, portrait_frames 0 to 7
//
// presentation_main, in this order: shrink the block to 5A56h paragraphs; scan the portrait
// spans on frame 1 and prepare frames 0-7; the wide planar mode; DAC black; split at row 212;
// bar rows; the logo at 2328h; start address 39; the font copy, all planes on; loader link
// command 06h (the service is not called); start the music. If it fails: text mode 3,
// "I have problems with the music system." and CR LF, exit code 0. Else master volume FFh
// (a byte), write mode 1, attribute mode 65h (the split area is not panned), DAC F0h-FFh from
// the logo's palette, and the frame loop: start address; retrace; panning; bar, grey and
// mirrored colours; both swings; the scroller (whose end code exits at once, without a fade);
// Esc and the fade by 3 a frame (exit at 0); the bar routine; the effect routine.
//
// presentation_exit: music stop, DAC black, DOS 4Ch with code 0; the video mode stays.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "music/part_manifest.h"
#include "parts/presentation/presentation_screen.h"
#include "pc/dos.h"
#include "pc/services.h"

namespace parts::presentation {

constexpr const char* PRESENTATION_PROGRAM_NAME = music::manifest::PRESENTATION.dos_name;
constexpr uint16_t PRESENTATION_BLOCK_PARAGRAPHS = music::manifest::PRESENTATION.block_paragraphs;
constexpr uint8_t PRESENTATION_LOADER_COMMAND = music::manifest::PRESENTATION.loader_command;
using pc::EXIT_CODE_OK;
constexpr const char* MUSIC_FAILURE_MESSAGE = "I have problems with the music system.";
constexpr uint16_t RATE_TABLE_OFFSET = 0x0000;
constexpr uint16_t MESSAGE_OFFSET = 0x0048;
constexpr uint16_t SCROLL_TEXT_OFFSET = 0x0100;

enum class ExitReason { escape_fade, text_end, music_failure };

// For tests and diagnostics: called by the part as it runs. Each may be empty.
struct PresentationObserver {
  // Every frame of the loop, right after show_frame's retrace-timed writes (the state
  // then holds what the previous frame computed).
  std::function<void(const Screen& screen)> on_frame;
  // Every Esc-fade step, with the master volume just written.
  std::function<void(uint8_t master_volume)> on_fade;
  // Right before DOS function 4Ch.
  std::function<void(ExitReason reason)> on_exit;
};

// What a run may replace, for tests: the scroll text (bytes up to and including its 00h) and
// the module (a tracker module file's bytes).
struct PresentationOptions {
  std::optional<std::vector<uint8_t>> scroll_text;
  std::optional<std::vector<uint8_t>> module;
};

// Registers PRESENT.EXE with DOS.
void install(pc::Dos& dos);
void install(pc::Dos& dos, PresentationObserver observer, PresentationOptions options = {});

}  // namespace parts::presentation
