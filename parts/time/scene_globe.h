// The globe: scene_globe (slot 18), a 96 x 96 animation of 24 frames that turns the earth once.
//
// globe_frames holds 24 PlanarPictures 96 x 96 of 2 planes (pixel values 0-2: black, sea,
// land), frame f at f x 2304. They are double-buffered in two pages of 200 rows of 40 bytes
// at 83E0h and A320h (83E0h + 1F40h), each frame into the box at page offset 082Eh (rows
// 52-147, pixels 112-207), shown with two scan lines a row (CRTC 09h := 01h, 13h := 14h).
//
// Each globe frame takes two display frames: after a retrace ends the page drawn last is
// made the start address (the VGA latches it at the next retrace end), then the other page
// gets plane 0 of the next frame right after one retrace begins and plane 1 right after the
// next, so each copy starts at a retrace and never writes the page on show. dispatch_cue is
// called once per globe frame. Planes 2 and 3 of the box, everything outside it and DAC
// colours 3-15 are never written.
//
// `globe_frame` and `globe_page_offset` belong to the whole run: a later visit carries on the
// turn where the last one stopped. Each entry shows page 0 first; on the very first run page
// 0 is still empty (the start-up cleared it) and frame 0 shows one globe frame later.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "parts/time/data/time_art_layout.h"
#include "parts/time/scene.h"

namespace parts::time {

inline constexpr int GLOBE_PALETTE_COLOURS = 3;
// 0 black, 1 blue sea, 2 green land.
inline constexpr std::array<uint8_t, GLOBE_PALETTE_COLOURS * 3> GLOBE_PALETTE = {0, 0, 0, 0, 0, 63, 0, 63, 0};

class GlobeScene : public Scene {
 public:
  static constexpr uint16_t PAGE_0 = 0x83E0;
  static constexpr uint16_t PAGE_TOGGLE = 0x1F40;  // 8000 bytes: 200 rows of 40
  static constexpr uint16_t BOX_OFFSET = 0x082E;   // row 52, byte 14 (pixel 112) of a page
  static constexpr uint16_t ROW_BYTES = 40;
  static constexpr uint8_t MAX_SCAN_LINE = 0x01;  // CRTC 09h: two scan lines a row
  static constexpr uint8_t ROW_OFFSET = 0x14;     // CRTC 13h: 40 bytes a row
  static constexpr uint8_t FRAME_COUNT = time_art::GLOBE_FRAME_COUNT;
  static constexpr uint16_t FRAME_WIDTH_PX = time_art::GLOBE_WIDTH_PX;
  static constexpr uint16_t FRAME_HEIGHT_ROWS = time_art::GLOBE_HEIGHT_ROWS;
  static constexpr uint8_t FRAME_PLANES = time_art::GLOBE_PLANES;
  static constexpr uint16_t FRAME_BYTES = time_art::GLOBE_FRAME_BYTES;

  [[noreturn]] void enter(SceneContext& ctx, int slot) override;

  // For tests.
  uint8_t globe_frame() const { return globe_frame_; }
  uint16_t globe_page_offset() const { return globe_page_offset_; }

 private:
  uint8_t globe_frame_ = 0;         // 0-23, the next frame to draw
  uint16_t globe_page_offset_ = 0;  // 0 or 1F40h, the page to draw next
};

std::unique_ptr<Scene> make_globe_scene();

}  // namespace parts::time
