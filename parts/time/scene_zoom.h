// The zoom: scene_zoom (slot 24), a flip-book in which a fireball grows towards the viewer in
// seven steps, four sprites of growing size and three full-screen close-ups, and ends on a
// white silhouette of the last picture.
//
// All seven images are laid out on a virtual screen of 80-byte rows (640 pixels, CRTC 13h :=
// 28h, two scan lines a row) before the first frame; the animation is then nothing but seven
// start addresses, each held for a number of retraces:
//
//   screen  start   memory rows  pixels    contents                               retraces
//   0       0000h   0-199        0-319     sprite 48 x 32 at (136, 83)            4
//   1       0028h   0-199        320-639   sprite 80 x 70 at (112, 68)            5
//   2       3E80h   200-399      0-319     sprite 128 x 116 at (96, 39)           5
//   3       3EA8h   200-399      320-639   sprite 192 x 168 at (64, 20)           5
//   4       7D00h   400-599      0-319     zoom_images' InterleavedPicture        5
//   5       7D28h   400-599      320-639   blast_pictures' first picture          5
//   6       BB80h   600-799      0-319     blast_pictures' second picture         4
//
// Screens 0-3 are cleared first (offsets 0000h-7CFFh, all planes at once), so they are black
// around their sprites; a sprite's colour-0 pixels are copied like all others. The right half
// of rows 600-799 is not written: the portrait (C50Dh) lies there and survives the zoom.
// All screens share the palette at the start of zoom_images, loaded at the retrace before
// the first frame; at the retrace after the last one, SILHOUETTE_PALETTE (colour 0 black,
// 1-15 white) turns screen 6 into a white shape on black.
//
// The scene has no state and no load flag: every entry builds everything again. It calls
// dispatch_cue only once, after the silhouette (an Esc or a manual selection waits until
// then), and then idles like scene_idle. While it builds the screens the display still shows
// the previous scene's start address and palette, now with 80-byte rows.
//
// Registers: map mask 0Fh for the clear, then 01h/02h/04h/08h for the copies; CRTC 09h :=
// 01h, 13h := 28h; the start addresses above; DAC 0-15. Not written: graphics 05h (write mode
// 0 is expected) and CRTC 12h (after a VU-bar or clock scene 376 scan lines show rows 0-187
// and one scan line of row 188 of each screen; otherwise all 200 rows show).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "parts/time/scene.h"
#include "parts/time/scene_portrait.h"

namespace parts::time {

inline constexpr Palette SILHOUETTE_PALETTE = {
    0,  0,  0,  63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63,
    63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

class ZoomScene : public Scene {
 public:
  struct Sprite {
    uint16_t width_px;
    uint16_t height_rows;
    uint16_t source;       // offset in zoom_images
    uint16_t destination;  // video offset
  };
  struct Screen {
    uint16_t start;
    int retraces;
  };

  static constexpr uint16_t ROW_BYTES = 80;
  static constexpr uint8_t ROW_OFFSET = 0x28;     // CRTC 13h: 80 bytes a row
  static constexpr uint8_t MAX_SCAN_LINE = 0x01;  // CRTC 09h: two scan lines a row
  static constexpr uint16_t CLEAR_BYTES = 0x7D00;  // screens 0-3: 400 rows of 80 bytes
  static constexpr uint8_t SPRITE_PLANES = 4;
  static constexpr uint16_t PALETTE_OFFSET = 0;  // in zoom_images

  // In the order they are copied. Destination = row x 80 + byte of the screen's position.
  static constexpr std::array<Sprite, 4> SPRITES = {{
      {48, 32, 48, 0x1A01},      // row 83, byte 17: screen 0 at (136, 83)
      {80, 70, 816, 0x1576},     // row 68, byte 54: screen 1 (byte 40 on) at (112, 68)
      {128, 116, 3616, 0x4ABC},  // row 239, byte 12: screen 2 (row 200 on) at (96, 39)
      {192, 168, 11040, 0x44F0}, // row 220, byte 48: screen 3 at (64, 20)
  }};
  static constexpr uint16_t ZOOM_PICTURE_SOURCE = 27168;  // in zoom_images
  static constexpr uint16_t ZOOM_PICTURE_DESTINATION = 0x7D00;
  static constexpr uint16_t FIRST_BLAST_SOURCE = 0;  // in blast_pictures
  static constexpr uint16_t FIRST_BLAST_DESTINATION = 0x7D28;
  static constexpr uint16_t SECOND_BLAST_SOURCE = 32000;
  static constexpr uint16_t SECOND_BLAST_DESTINATION = 0xBB80;

  static constexpr std::array<Screen, 7> SCREENS = {{
      {0x0000, 4}, {0x0028, 5}, {0x3E80, 5}, {0x3EA8, 5}, {0x7D00, 5}, {0x7D28, 5}, {0xBB80, 4}}};

  [[noreturn]] void enter(SceneContext& ctx, int slot) override;
};

// CRTC start address := start at once, then `retraces` times: wait for the vertical retrace
// to begin, then for it to end.
void show_for_frames(SceneContext& ctx, uint16_t start, int retraces);

std::unique_ptr<Scene> make_zoom_scene();

}  // namespace parts::time
