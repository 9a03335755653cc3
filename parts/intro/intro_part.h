// The INTRO part: the program INTRO.EXE, the first and only silent part of the demonstration.
// It reads no keys, plays no music, touches no byte of the loader link and hooks no interrupt;
// all its pacing is by polling the vertical retrace.
//
// Image (each piece at offset 0 of a paragraph of its own, in this order):
//   data                fade_palettes (32 palettes of 768 bytes, filled at start-up)
//   comeback_picture    PalettedPicture 256 x 64, scene 1
//   group_logo_picture  PalettedPicture 256 x 58, scene 2
//   presents_strip      the caption under the logo in scene 2 (206 x 17, logo palette)
//   title_picture       PalettedPicture 256 x 64, scene 3
// (layouts in parts/intro/data/intro_art_layout.h)
//
// intro_main, in this order: shrink the program's block to 1D4Ch paragraphs (result not
// tested); mode 0Dh and all four planes cleared over their full 64 KiB; mode 13h changed to a
// 256 x 256 canvas (CRTC 13h := 20h, 256 bytes per row; miscellaneous output := E3h;
// load_crtc_table with 01h = 45h, 280 pixels shown per line); build_fade_palettes; 14
// retraces; the comeback scene, the presents scene, the title scene; DAC black; DOS 4Ch with
// code 0. The changed mode 13h stays set behind the black palette.
#pragma once

#include <cstdint>
#include <functional>

#include "music/part_manifest.h"
#include "pc/dos.h"
#include "pc/services.h"

namespace parts::intro {

constexpr const char* INTRO_PROGRAM_NAME = music::manifest::INTRO.dos_name;
constexpr uint16_t INTRO_BLOCK_PARAGRAPHS = music::manifest::INTRO.block_paragraphs;
using pc::EXIT_CODE_OK;

// The three scenes, in the order they play.
enum class SceneId { comeback = 0, presents = 1, title = 2 };

// For tests and diagnostics: called by the part as it runs. Each may be empty.
struct IntroObserver {
  // After each zoom frame is drawn: the scene, the frame's zoom_phase and its scale v.
  std::function<void(SceneId scene, uint8_t zoom_phase, uint8_t v)> on_zoom_frame;
  // The presents scene: right after the white palette and the canvas rebuild (before the 12
  // white retraces), after each fade step k (0-31) has been loaded, and after each slide step
  // i (0-49) with its split line p.
  std::function<void()> on_flash;
  std::function<void(int k)> on_fade_step;
  std::function<void(int i, uint16_t p)> on_slide_step;
  // The end of a scene (before the next one starts).
  std::function<void(SceneId scene)> on_scene_end;
  // Right before DOS function 4Ch.
  std::function<void()> on_exit;
};

// Registers INTRO.EXE with DOS.
void install(pc::Dos& dos);
void install(pc::Dos& dos, IntroObserver observer);

}  // namespace parts::intro
