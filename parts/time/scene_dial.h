// The clock: scene_dial (slots 17, 27, 28, 29), a clock face whose long and short hands turn
// clockwise, the long one twelve times as fast, and speed up on every frame. The slots differ
// only in the acceleration they set (`hand_accel` 1, 5, 15, 40); the speed, the angles, the
// stored hand ends and the page in turn belong to the whole run, so every later clock slot
// carries on where the last one stopped.
//
// Two display pages of 200 rows of 40 bytes, at 0F00h and 2E40h (two scan lines a row, display
// end 376 scan lines). The face (dial_face: 184 x 78 x 2 halves, 3 planes) lies in planes
// 0-2 of both pages at rows 22-177, pixels 64-247; the hands are XOR lines in plane 3 about
// pixel (157, 100), so they show colours 8-15, which the scene sets to one grey. Each frame
// draws the hands on the hidden page, shows it at the retrace, and erases the old hands from
// the page just hidden by drawing them once more.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "parts/time/scene.h"

namespace parts::time {

inline constexpr int DIAL_COSINE_ENTRIES = 1024;
// DIAL_COSINE[i] = min(255, floor(128 + 128 cos(i x 6.28 / 1024))): the program's own 6.28,
// not 2 pi, so the table falls a little short of a full turn at its end.
std::array<uint8_t, DIAL_COSINE_ENTRIES> make_dial_cosine();

struct HandEnd {
  int16_t x = 0;
  int16_t y = 0;
  bool operator==(const HandEnd&) const = default;
};

enum class PlotOp { Xor, Or };

// TIME's line drawer: a Bresenham line from (x0, y0) towards (x1, y1) into plane 3 of the page
// at `page_offset` (0 or 1F40h from the first page at 0F00h), always drawn downward (with
// y1 <= y0 the points are exchanged), plotting max(|dx|, dy) pixels: the start point and
// every point up to but not including the end point. A plot reads the plane-3 byte (read map
// select 3), combines the pixel's bit by `op` and writes it back. Expects map mask 08h, read
// map select 3, write mode 0 and replace; leaves the bit mask at FFh. Since the same call
// plots the same pixels, an XOR line drawn twice leaves plane 3 as it was.
void draw_line_xor(SceneContext& ctx, uint16_t page_offset, int16_t x0, int16_t y0, int16_t x1,
                   int16_t y1, PlotOp op);

class DialScene : public Scene {
 public:
  static constexpr uint16_t PAGE_0 = 0x0F00;
  static constexpr uint16_t PAGE_BYTES = 0x1F40;  // 8000: 200 rows of 40 bytes
  static constexpr uint16_t ROW_BYTES = 40;
  static constexpr int16_t HUB_X = 157;
  static constexpr int16_t HUB_Y = 100;
  static constexpr uint16_t INITIAL_SPEED = 0x0050;
  static constexpr uint16_t UP = 0x4000;  // angle pointing straight up (65536 a turn)
  static constexpr uint16_t LONG_HAND_RATIO = 12;

  // The clock's slots and the acceleration each sets.
  struct SlotAccel {
    int slot;
    uint16_t hand_accel;
  };
  static constexpr std::array<SlotAccel, 4> SLOT_ACCELS = {{{17, 1}, {27, 5}, {28, 15}, {29, 40}}};
  static constexpr uint16_t accel_of_slot(int slot) {
    for (const SlotAccel& s : SLOT_ACCELS)
      if (s.slot == slot) return s.hand_accel;
    return SLOT_ACCELS[0].hand_accel;  // the table gives the clock no other slot
  }

  DialScene();

  [[noreturn]] void enter(SceneContext& ctx, int slot) override;

  // Run state, for tests.
  uint16_t hand_accel() const { return hand_accel_; }
  uint16_t hand_speed() const { return hand_speed_; }
  uint16_t long_hand_angle() const { return long_hand_angle_; }
  uint16_t short_hand_angle() const { return short_hand_angle_; }
  const std::array<HandEnd, 2>& long_hand_end() const { return long_hand_end_; }
  const std::array<HandEnd, 2>& short_hand_end() const { return short_hand_end_; }
  uint16_t face_page_offset() const { return face_page_offset_; }
  int face_page_index() const { return face_page_index_; }
  const std::array<uint8_t, DIAL_COSINE_ENTRIES>& cosine() const { return dial_cosine_; }

  // Where a hand at `angle` ends, for the factors of the long (145, 120) or short (108, 80)
  // hand: x = 157 + ((cos - 128) x fx >> 8), y = 100 + ((cos a quarter turn on - 128) x fy >> 8),
  // in signed 16-bit arithmetic with an arithmetic shift.
  HandEnd hand_end(uint16_t angle, int16_t factor_x, int16_t factor_y) const;

  // For tests that start from a given run state (the speed wrap).
  void set_hand_speed(uint16_t speed) { hand_speed_ = speed; }

 private:
  void load_face(SceneContext& ctx);
  [[noreturn]] void frame_loop(SceneContext& ctx);

  std::array<uint8_t, DIAL_COSINE_ENTRIES> dial_cosine_;
  // Never reset: the clock goes on from where the last clock slot left it.
  uint16_t hand_accel_ = 0;
  uint16_t hand_speed_ = INITIAL_SPEED;
  uint16_t long_hand_angle_ = UP;
  uint16_t short_hand_angle_ = UP;
  std::array<HandEnd, 2> long_hand_end_{};   // last drawn on page 0 and on page 1
  std::array<HandEnd, 2> short_hand_end_{};
  uint16_t face_page_offset_ = 0;  // the page being drawn: 0 or 1F40h
  int face_page_index_ = 0;
};

std::unique_ptr<Scene> make_dial_scene();

}  // namespace parts::time
