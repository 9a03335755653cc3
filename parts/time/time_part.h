// The TIME part: the program TIME.EXE, which plays its embedded module through the resident
// music system and shows the scene that the module's cues choose.
//
// Image (each piece at offset 0 of a paragraph of its own, in this order):
//   code              the part's code addresses and small data: key_irq_handler at offset 0,
//                     TIME_RATE_TABLE at offset 10h, the messages of the failure paths
//   time_module       the tracker module, converted in place by music_start
//   vu_texture, time_strip, dial_face, globe_frames, portrait_picture, zoom_images,
//   blast_pictures, time_caption_font, time_captions   (the scenes' pictures, Picture order)
//
// Start-up (timepart_main), in this order: shrink the program's block to 5F38h paragraphs;
// loader service with command 0Ah; make_noise_buffer; video mode 0Dh; identity attribute
// palette; clear offsets 0000h-FFFEh of all four planes; start the music with the rate of
// TIME_RATE_TABLE at LoaderLink.device_offset + quality_offset (master volume := FFh, as the
// low byte of a word); INT 9 := key_irq_handler (DOS 35h/25h); unmask IRQ0 and IRQ1;
// build_glyph_table; enter slot 19 directly.
//
// Then the part is always inside one scene. dispatch_cue (scene.h) abandons the running scene
// by throwing SceneChange, which the scene loop here catches before entering the new slot:
// nothing accumulates across scene changes. The part ends only in timepart_exit (slot 31): on
// Esc, on a manual request for slot 31, or at the module's exit cue.
//
// timepart_exit: mask IRQ1; INT 9 := the saved vector; 63 frames of fade (master volume FFh
// down by 4 to 03h, the last picture staying); text mode 3; music stop; DAC black; the IRQ1
// mask bit as it was found at start-up, so the loader gets its keyboard back; DOS 4Ch, code 0.
//
// Failures the start-up meets (each prints one line through DOS and exits with code 0): the
// image larger than the 5F38h paragraphs the part keeps, no memory for the noise buffer, or a
// music start that reports failure (after which the part would have no row pointer to follow;
// the screen is set back to text mode first).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "music/part_manifest.h"
#include "pc/dos.h"
#include "pc/program.h"
#include "pc/services.h"

namespace parts::time {

constexpr const char* TIME_PROGRAM_NAME = music::manifest::TIME.dos_name;
constexpr uint16_t TIME_BLOCK_PARAGRAPHS = music::manifest::TIME.block_paragraphs;
constexpr uint8_t TIME_LOADER_COMMAND = music::manifest::TIME.loader_command;
inline constexpr const music::manifest::RateTable& TIME_RATE_TABLE = music::manifest::TIME.rates;
constexpr int START_SLOT = 19;
// Every part ends with exit code 0 on every path, a start-up failure included (it says what
// failed on the screen instead).
using pc::EXIT_CODE_OK;

// Code piece layout.
constexpr uint16_t KEY_HANDLER_OFFSET = 0x0000;
constexpr uint16_t RATE_TABLE_OFFSET = 0x0010;

// For tests and diagnostics: called by the part as it runs. Each may be empty.
struct TimePartObserver {
  // Every entry of a slot, also the repeated entries while a cue row is current.
  std::function<void(int slot)> on_scene_enter;
  // Every dispatch_cue call, with the row offset it looks at (before it decides).
  std::function<void(uint16_t row_offset)> on_dispatch;
  // Each frame of the exit fade, after the master volume was lowered (its new low byte).
  std::function<void(uint8_t master_volume)> on_exit_fade;
  // The end of timepart_exit, right before DOS function 4Ch.
  std::function<void()> on_exit;
};

// Registers TIME.EXE with DOS.
void install(pc::Dos& dos);
void install(pc::Dos& dos, TimePartObserver observer);
// The program TIME.EXE itself (what install registers).
std::unique_ptr<pc::Program> make_time_part(TimePartObserver observer);

}  // namespace parts::time
