// The zoom that all three INTRO scenes share: a PalettedPicture grows out of a speck in the
// middle of the screen to full size along a raised-cosine curve in 32 frames, drawn straight
// into the shown canvas once per retrace (no second buffer); the first and third scenes hold
// it and shrink it back in 32 frames.
//
// Each frame scales the picture with 8.8 fixed-point steps: (v + 2) / 256 of its width and
// v / 256 of its height for a scale v of 0-255; rows and columns are dropped, never smoothed.
// Instead of clearing the canvas, each frame clears a thin border round what it draws: 4 rows
// above, 3 bytes on either side of each row, and `clear_below` bytes after the last pixel.
#pragma once

#include <array>
#include <cstdint>

#include "parts/common/paletted_picture.h"
#include "parts/intro/intro_run.h"

namespace parts::intro {

struct ZoomScene {
  SceneId id;
  uint16_t rows;            // source rows drawn per frame (scenes 1 and 2)
  uint16_t start_address;   // CRTC start during the zoom (units of 4 bytes)
  uint8_t column_bias;      // moves the picture left by this many columns
  uint16_t row_factor;      // K: the picture's top is K x v / 512 rows above row 100
  uint16_t clear_below;     // bytes cleared after the last pixel written
  uint16_t hold_frames;     // retraces at full size (scenes that zoom out)
  bool zooms_out;
  // Scene 3 ends its row loop on the row position (after 64 rows, or one row at v = 0)
  // rather than on a row count.
  bool ends_on_row_position;
};

constexpr ZoomScene COMEBACK_ZOOM{SceneId::comeback, 64, 0x3C, 0, 64, 1536, 120, true, false};
constexpr ZoomScene PRESENTS_ZOOM{SceneId::presents, 55, 0x3C, 0, 120, 1280, 0, false, false};
constexpr ZoomScene TITLE_ZOOM{SceneId::title, 64, 0x3A, 4, 100, 1280, 180, true, true};
constexpr std::array<ZoomScene, 3> ZOOM_SCENES = {COMEBACK_ZOOM, PRESENTS_ZOOM, TITLE_ZOOM};

constexpr uint8_t ZOOM_PHASE_START = 0x80;  // the speck; every frame first adds 4
constexpr uint8_t ZOOM_PHASE_STEP = 4;
constexpr uint8_t ZOOM_PHASE_FULL = 0x00;   // full size
constexpr int ZOOM_FRAMES = 32;             // frames growing, and frames shrinking
constexpr int TITLE_ROW_SPAN = 64;          // scene 3's rows, as a multiple of v

constexpr size_t ZOOM_CURVE_ENTRIES = 257;
// `ZOOM_CURVE`: entry p = min(255, floor(128 + 128 cos(2 pi p / 256))), with a few entries one
// more or one less than the rule (the table's own rounding), and entry 256 = 255.
std::array<uint8_t, ZOOM_CURVE_ENTRIES> make_zoom_curve();

// `draw_zoom_frame`: one frame of `picture` at scale v into the canvas.
void draw_zoom_frame(pc::Cpu& cpu, const ZoomScene& scene, const common::PalettedPicture& picture, uint8_t v);

// `run_zoom`: grows, holds and shrinks the scene's picture (only grows for a scene without
// zoom out); returns when the scene's last zoom frame is drawn.
void run_zoom(IntroRun& run, const ZoomScene& scene, const common::PalettedPicture& picture);

// Scenes 1 and 3.
void play_comeback_scene(IntroRun& run);
void play_title_scene(IntroRun& run);

}  // namespace parts::intro
