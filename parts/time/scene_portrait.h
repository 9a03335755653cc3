// The TIME part's picture layouts, their copies into video memory, and the portrait scenes:
// scene_portrait_pan (slots 19-22) and scene_portrait_fade (slot 23).
//
// Picture layouts (all in the 16-colour planar mode 0Dh; byte offsets within each bit plane):
// - PlanarPicture: W x H pixels (W a multiple of 8) stored plane after plane: all H rows of
//   plane 0, then all rows of plane 1, and so on for the picture's 2, 3 or 4 planes. A row is
//   W / 8 bytes, the leftmost pixel of a byte in bit 7; a pixel's value is the sum of its bit
//   in plane p times 2^p. It is copied plane by plane: plane p alone in the sequencer map mask
//   (1 << p), each row to the destination plus row x the screen's row width.
// - InterleavedPicture: a full screen of 320 x 200 pixels, 4 planes, stored row by row: plane
//   0's 40 bytes, then plane 1's, 2's and 3's (160 bytes a row, 32000 bytes). It is copied row
//   by row, each row's four plane rows to the same destination under map masks 01h, 02h, 04h,
//   08h; the destination then moves one row width on.
// The copies write bytes with write mode 0 and the bit mask as the scene left them (FFh),
// so each byte lands unchanged in the selected plane; they leave the map mask at the last
// plane they selected.
//
// The portrait strip. portrait_picture (palette, then a PlanarPicture 192 x 133, 4 planes) is
// copied once per run (portrait_loaded) to C50Dh, in 80-byte rows: row 630, byte 45, so the
// portrait takes pixels 360-551 of the 640-pixel rows 630-762. The strip shown is 200 rows of
// 80 bytes from BB80h (row 600); with two scan lines a row and 40 bytes shown of each 80, a
// start address between BB80h and BBCFh shows a 320-pixel window of it, and past a row's end
// each display row runs on into the start of the next memory row.
//
//   slot  start   palette                  step per frame
//   19    BB80h   portrait_picture's own   1 byte (8 pixels): 80 windows, then it idles at BBCFh
//   20    BB80h   GREEN_RAMP               1
//   21    BBA8h   GREEN_RAMP               0 (still, until the next cue)
//   22    BBA8h   portrait_picture's own   0
//
// Every entry restarts at the slot's first window and loads its palette again; the copy is
// behind the flag. The start-up enters slot 19 directly, so the portrait is in video memory
// before any cue: slot 23 relies on that and copies nothing.
//
// The fade (slot 23): the still window at BBA8h with the portrait's own palette, then the 14
// palettes of PORTRAIT_FADE, three frames each (42 frames without a dispatch_cue call), which
// turn the portrait into a green ramp that brightens from colour 15 downward until all but
// colour 0 are near white-green; then it idles, the last palette staying.
//
// Registers the entries write: CRTC start (0Ch/0Dh), map mask 0Fh, graphics 05h := 00h (write
// mode 0), CRTC 09h := 01h (two scan lines a row), CRTC 13h := 28h (80 bytes a row), DAC 0-15.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "parts/time/data/time_art_layout.h"
#include "parts/time/scene.h"

namespace parts::time {

// A TIME palette: 16 colours of red, green, blue, 6-bit DAC values.
inline constexpr int PALETTE_COLOURS = time_art::PALETTE_COLOURS;
inline constexpr int PALETTE_BYTES = time_art::PALETTE_BYTES;
using Palette = std::array<uint8_t, PALETTE_BYTES>;

inline constexpr uint16_t PIXELS_PER_PLANE_BYTE = 8;  // one bit per pixel in each plane

struct PlanarPicture {
  uint16_t segment = 0;
  uint16_t offset = 0;  // of plane 0's first row (after the palette, where there is one)
  uint16_t width_px = 0;
  uint16_t height_rows = 0;
  uint8_t planes = 0;

  uint16_t row_bytes() const { return uint16_t(width_px / PIXELS_PER_PLANE_BYTE); }
  uint16_t plane_bytes() const { return uint16_t(row_bytes() * height_rows); }
  uint16_t plane_offset(int plane) const { return uint16_t(offset + plane * plane_bytes()); }
};

struct InterleavedPicture {
  static constexpr uint16_t PLANES = 4;
  static constexpr uint16_t PLANE_ROW_BYTES = 40;
  static constexpr uint16_t ROW_BYTES = PLANES * PLANE_ROW_BYTES;
  static constexpr uint16_t ROWS = 200;
  static constexpr uint16_t BYTES = ROW_BYTES * ROWS;

  uint16_t segment = 0;
  uint16_t offset = 0;
};

// Copies one plane of `picture` into the plane `plane` of video memory (map mask 1 << plane),
// row r to `destination` + r x `row_width_bytes`.
void copy_planar_plane(SceneContext& ctx, const PlanarPicture& picture, int plane, uint16_t destination,
                       uint16_t row_width_bytes);
// All planes of `picture`, plane 0 first; the destination restarts for every plane.
void copy_planar_picture(SceneContext& ctx, const PlanarPicture& picture, uint16_t destination,
                         uint16_t row_width_bytes);
void copy_interleaved_picture(SceneContext& ctx, const InterleavedPicture& picture, uint16_t destination,
                              uint16_t row_width_bytes);

// CRTC start address := start; map mask := 0Fh; graphics 05h := 00h (write mode 0); wait for
// the vertical retrace to begin.
void set_start_and_sync(SceneContext& ctx, uint16_t start);

// Palette 0 of the fade is the green ramp of slots 20 and 21.
inline constexpr int PORTRAIT_FADE_STEPS = 14;
inline constexpr std::array<Palette, PORTRAIT_FADE_STEPS> PORTRAIT_FADE = {{
    {0, 1, 0, 0, 5, 0, 1, 9, 0, 2, 13, 0, 4, 17, 0, 6, 22, 0, 8, 26, 0, 11, 30, 0,
     15, 34, 0, 18, 38, 0, 23, 42, 0, 27, 46, 0, 32, 50, 0, 37, 55, 0, 44, 59, 0, 51, 63, 0},
    {0, 1, 0, 0, 5, 0, 1, 10, 0, 2, 14, 0, 4, 19, 0, 7, 23, 0, 10, 28, 0, 13, 32, 0,
     17, 36, 0, 21, 41, 0, 27, 45, 0, 32, 49, 0, 38, 54, 0, 44, 58, 0, 52, 63, 0, 57, 63, 29},
    {0, 1, 0, 0, 5, 0, 1, 10, 0, 2, 14, 0, 4, 19, 0, 7, 24, 0, 10, 29, 0, 14, 33, 0,
     18, 38, 0, 23, 43, 0, 30, 48, 0, 36, 53, 0, 44, 58, 0, 52, 63, 0, 55, 63, 15, 57, 63, 29},
    {0, 1, 0, 0, 5, 0, 1, 10, 0, 2, 14, 0, 4, 19, 0, 7, 25, 0, 11, 30, 0, 16, 35, 0,
     21, 41, 0, 28, 47, 0, 36, 52, 0, 43, 57, 0, 52, 63, 0, 54, 63, 10, 56, 63, 19, 57, 63, 29},
    {0, 1, 0, 0, 5, 0, 1, 10, 0, 3, 16, 0, 6, 22, 0, 9, 28, 0, 14, 33, 0, 19, 39, 0,
     27, 45, 0, 34, 51, 0, 43, 57, 0, 52, 63, 0, 54, 63, 7, 55, 63, 15, 56, 63, 22, 57, 63, 29},
    {0, 1, 0, 0, 5, 0, 1, 10, 0, 3, 16, 0, 6, 23, 0, 11, 29, 0, 17, 36, 0, 23, 43, 0,
     32, 49, 0, 41, 56, 0, 52, 63, 0, 53, 63, 6, 54, 63, 12, 55, 63, 17, 56, 63, 23, 57, 63, 29},
    {0, 1, 0, 0, 5, 0, 1, 10, 0, 3, 17, 0, 8, 25, 0, 13, 32, 0, 21, 40, 0, 29, 48, 0,
     40, 55, 0, 52, 63, 0, 53, 63, 5, 54, 63, 10, 55, 63, 15, 56, 63, 19, 57, 63, 24, 57, 63, 29},
    {0, 1, 0, 0, 5, 0, 1, 10, 0, 3, 17, 0, 8, 26, 0, 15, 35, 0, 25, 45, 0, 37, 54, 0,
     52, 63, 0, 53, 63, 7, 55, 63, 13, 56, 63, 19, 57, 63, 26, 58, 63, 32, 59, 63, 38, 60, 63, 45},
    {0, 1, 0, 0, 5, 0, 1, 10, 0, 3, 17, 0, 9, 28, 0, 20, 40, 0, 34, 51, 0, 52, 63, 0,
     53, 63, 7, 55, 63, 14, 56, 63, 21, 57, 63, 28, 59, 63, 34, 60, 63, 41, 61, 63, 48, 62, 63, 55},
    {0, 1, 0, 0, 5, 0, 1, 10, 0, 3, 17, 0, 12, 32, 0, 29, 47, 0, 52, 63, 0, 53, 63, 6,
     54, 63, 12, 55, 63, 18, 57, 63, 25, 58, 63, 31, 59, 63, 37, 60, 63, 43, 61, 63, 49, 62, 63, 55},
    {0, 1, 0, 0, 5, 0, 1, 10, 0, 3, 17, 0, 12, 32, 0, 52, 63, 0, 53, 63, 6, 54, 63, 11,
     55, 63, 17, 56, 63, 22, 58, 63, 28, 59, 63, 33, 60, 63, 38, 60, 63, 44, 61, 63, 49, 62, 63, 55},
    {0, 1, 0, 0, 5, 0, 1, 10, 0, 52, 63, 0, 53, 63, 5, 54, 63, 9, 55, 63, 14, 55, 63, 18,
     56, 63, 23, 58, 63, 28, 59, 63, 32, 59, 63, 37, 60, 63, 41, 61, 63, 46, 61, 63, 50, 62, 63, 55},
    {0, 1, 0, 0, 5, 0, 52, 63, 0, 53, 63, 4, 54, 63, 9, 54, 63, 13, 55, 63, 17, 56, 63, 21,
     57, 63, 25, 58, 63, 30, 59, 63, 34, 60, 63, 38, 60, 63, 42, 61, 63, 47, 61, 63, 51, 62, 63, 55},
    {0, 1, 0, 52, 63, 0, 52, 63, 0, 53, 63, 4, 54, 63, 9, 54, 63, 13, 55, 63, 17, 56, 63, 21,
     57, 63, 25, 58, 63, 30, 59, 63, 34, 60, 63, 38, 60, 63, 42, 61, 63, 47, 61, 63, 51, 62, 63, 55},
}};
inline constexpr const Palette& GREEN_RAMP = PORTRAIT_FADE[0];

class PortraitScene : public Scene {
 public:
  static constexpr int SLOT_PAN = 19;        // from BB80h, panning, the portrait's palette
  static constexpr int SLOT_GREEN_PAN = 20;  // from BB80h, panning, GREEN_RAMP
  static constexpr int SLOT_GREEN_STILL = 21;  // at BBA8h, still, GREEN_RAMP
  static constexpr int SLOT_STILL = 22;      // at BBA8h, still, the portrait's palette
  static constexpr int SLOT_FADE = 23;

  static constexpr uint16_t STRIP_START = 0xBB80;      // row 600 of 80-byte rows
  static constexpr uint16_t RIGHT_HALF_START = 0xBBA8;  // STRIP_START + 40: the portrait's half
  static constexpr uint16_t PAN_END = 0xBBD0;          // STRIP_START + 80: one row on, not shown
  static constexpr uint16_t PORTRAIT_DESTINATION = 0xC50D;  // row 630, byte 45
  static constexpr uint16_t ROW_BYTES = 80;
  static constexpr uint8_t ROW_OFFSET = 0x28;     // CRTC 13h: 80 bytes a row
  static constexpr uint8_t MAX_SCAN_LINE = 0x01;  // CRTC 09h: two scan lines a row
  static constexpr uint16_t PORTRAIT_WIDTH_PX = 192;
  static constexpr uint16_t PORTRAIT_HEIGHT_ROWS = 133;
  static constexpr uint8_t PORTRAIT_PLANES = 4;
  static constexpr int FRAMES_PER_FADE_STEP = 3;

  [[noreturn]] void enter(SceneContext& ctx, int slot) override;

  // For tests.
  uint8_t portrait_loaded() const { return portrait_loaded_; }

 private:
  struct Window {
    uint16_t start;
    bool own_palette;  // portrait_picture's palette, else GREEN_RAMP
    uint16_t step;     // bytes per frame
  };
  static Window window_of_slot(int slot);

  void set_display(SceneContext& ctx, uint16_t start, bool own_palette);
  [[noreturn]] void pan(SceneContext& ctx, const Window& window);
  [[noreturn]] void fade(SceneContext& ctx);

  uint8_t portrait_loaded_ = 0;  // set by the first copy, never cleared
  uint16_t pan_start_ = 0;       // the window being shown (restarted by every entry)
};

std::unique_ptr<Scene> make_portrait_scene();

}  // namespace parts::time
