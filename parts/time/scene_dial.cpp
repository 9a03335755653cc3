#include "parts/time/scene_dial.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "parts/common/vga_ports.h"
#include "parts/time/data/time_art_layout.h"

namespace parts::time {

namespace {

constexpr double DIAL_TURN_RADIANS = 6.28;  // the program's value, not 2 pi
constexpr int COSINE_MID = 128;
constexpr int COSINE_AMPLITUDE = 128;
constexpr int COSINE_MAX = 255;
constexpr uint16_t ANGLE_TO_INDEX_SHIFT = 6;  // 65536 angle units to 1024 entries
constexpr uint16_t QUARTER_TURN_ENTRIES = 256;
constexpr uint16_t COSINE_INDEX_MASK = DIAL_COSINE_ENTRIES - 1;
constexpr int FIXED_SHIFT = 8;
constexpr uint16_t SPEED_TO_STEP_SHIFT = 4;

constexpr int16_t LONG_FACTOR_X = 145;
constexpr int16_t LONG_FACTOR_Y = 120;
constexpr int16_t SHORT_FACTOR_X = 108;
constexpr int16_t SHORT_FACTOR_Y = 80;

// dial_face layout: palette, top half, bottom half (each 3 planes of 78 rows of 23 bytes).
constexpr uint16_t PALETTE_COLOURS = time_art::PALETTE_COLOURS;
constexpr uint16_t HAND_COLOURS_OFFSET = 3 * time_art::DIAL_HAND_FIRST_COLOUR;  // palette bytes of colours 8-15
constexpr uint16_t PALETTE_BYTES = time_art::PALETTE_BYTES;
constexpr uint8_t HAND_GREY = time_art::DIAL_HAND_GREY;  // the hands' grey in every component
constexpr uint16_t FACE_TOP_OFFSET = time_art::DIAL_FACE_TOP_OFFSET;
constexpr uint16_t FACE_BOTTOM_OFFSET = time_art::DIAL_FACE_BOTTOM_OFFSET;
constexpr uint16_t FACE_HALF_ROWS = time_art::DIAL_FACE_HALF_ROWS;
constexpr uint16_t FACE_ROW_BYTES = time_art::DIAL_FACE_ROW_BYTES;
constexpr uint16_t FACE_PLANE_BYTES = FACE_HALF_ROWS * FACE_ROW_BYTES;  // 1794
constexpr int FACE_PLANES = time_art::DIAL_FACE_PLANES;
// The face's first byte on page 0: row 22, byte 8.
constexpr uint16_t FACE_TOP_DEST = 0x1278;
constexpr uint16_t FACE_BOTTOM_DEST = FACE_TOP_DEST + FACE_HALF_ROWS * DialScene::ROW_BYTES;  // 1EA8h
// The latch copy to page 1: 155 rows of 40 bytes from the face's first byte (the face's last
// row, blank in the picture, is left out).
constexpr uint16_t LATCH_COPY_BYTES = 6200;

constexpr uint8_t MAX_SCAN_LINE = 0x01;         // two scan lines a row, double scan cleared
constexpr uint8_t ROW_OFFSET = 0x14;            // 40 bytes a row
constexpr uint8_t VERTICAL_DISPLAY_END = 0x78;  // with mode 0Dh's overflow bit 8: 376 lines
constexpr uint8_t FACE_PLANES_MASK = 0x07;
constexpr uint8_t HAND_PLANE_MASK = 0x08;
constexpr uint8_t HAND_PLANE = 3;
constexpr uint8_t FULL_BIT_MASK = 0xFF;
constexpr uint8_t LEFTMOST_PIXEL_BIT = 0x80;
constexpr uint16_t PIXEL_IN_BYTE_MASK = 7;
constexpr uint16_t PIXEL_TO_BYTE_SHIFT = 3;

}  // namespace

std::array<uint8_t, DIAL_COSINE_ENTRIES> make_dial_cosine() {
  std::array<uint8_t, DIAL_COSINE_ENTRIES> table{};
  for (int i = 0; i < DIAL_COSINE_ENTRIES; ++i) {
    const double value =
        COSINE_MID + COSINE_AMPLITUDE * std::cos(i * DIAL_TURN_RADIANS / DIAL_COSINE_ENTRIES);
    table[size_t(i)] = uint8_t(std::min(COSINE_MAX, int(std::floor(value))));
  }
  return table;
}

void draw_line_xor(SceneContext& ctx, uint16_t page_offset, int16_t x0, int16_t y0, int16_t x1,
                   int16_t y1, PlotOp op) {
  const uint16_t page = uint16_t(DialScene::PAGE_0 + page_offset);
  auto plot = [&](int16_t x, int16_t y) {
    const uint16_t offset = uint16_t(page + uint16_t(y) * DialScene::ROW_BYTES +
                                     (uint16_t(x) >> PIXEL_TO_BYTE_SHIFT));
    const uint8_t bit = uint8_t(LEFTMOST_PIXEL_BIT >> (uint16_t(x) & PIXEL_IN_BYTE_MASK));
    const uint8_t old = ctx.video_read(offset);
    ctx.video_write(offset, op == PlotOp::Xor ? uint8_t(old ^ bit) : uint8_t(old | bit));
  };

  // Always drawn downward; with equal y the second point given becomes the start.
  if (y1 <= y0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const int16_t dy = int16_t(y1 - y0);
  const int16_t dx = int16_t(x1 - x0);
  const int16_t x_step = dx < 0 ? int16_t(-1) : int16_t(1);
  const int16_t adx = dx < 0 ? int16_t(-dx) : dx;
  int16_t x = x0;
  int16_t y = y0;
  if (dx == 0) {
    for (int16_t n = dy; n > 0; --n, ++y) plot(x, y);
  } else if (dy > adx) {
    int16_t e = int16_t(2 * adx - dy);
    for (int16_t n = dy; n > 0; --n) {
      plot(x, y);
      ++y;
      if (e < 0) {
        e = int16_t(e + 2 * adx);
      } else {
        x = int16_t(x + x_step);
        e = int16_t(e + 2 * adx - 2 * dy);
      }
    }
  } else {
    int16_t e = int16_t(2 * dy - adx);
    for (int16_t n = adx; n > 0; --n) {
      plot(x, y);
      x = int16_t(x + x_step);
      if (e < 0) {
        e = int16_t(e + 2 * dy);
      } else {
        ++y;
        e = int16_t(e + 2 * dy - 2 * adx);
      }
    }
  }
  ctx.gfx_write(common::GC_BIT_MASK, FULL_BIT_MASK);
}

DialScene::DialScene() : dial_cosine_(make_dial_cosine()) {}

HandEnd DialScene::hand_end(uint16_t angle, int16_t factor_x, int16_t factor_y) const {
  const uint16_t i = uint16_t(angle >> ANGLE_TO_INDEX_SHIFT);
  const uint16_t j = uint16_t((i + QUARTER_TURN_ENTRIES) & COSINE_INDEX_MASK);
  const int16_t cx = int16_t(int16_t(dial_cosine_[i]) - COSINE_MID);
  const int16_t cy = int16_t(int16_t(dial_cosine_[j]) - COSINE_MID);
  // Signed 16-bit products; >> on a negative value is an arithmetic shift (C++20).
  const int16_t x = int16_t(HUB_X + (int16_t(cx * factor_x) >> FIXED_SHIFT));
  const int16_t y = int16_t(HUB_Y + (int16_t(cy * factor_y) >> FIXED_SHIFT));
  return {x, y};
}

void DialScene::enter(SceneContext& ctx, int slot) {
  hand_accel_ = accel_of_slot(slot);
  ctx.set_start_address(PAGE_0);
  ctx.set_map_mask(common::ALL_PLANES);
  ctx.wait_retrace_start();
  // The hands' colours 8-15 become grey in the stored palette itself.
  const uint16_t face = ctx.picture_segment(Picture::dial_face);
  for (uint16_t i = HAND_COLOURS_OFFSET; i < PALETTE_BYTES; ++i) ctx.mem().write8(face, i, HAND_GREY);
  ctx.load_dac(0, face, 0, PALETTE_COLOURS);
  ctx.crtc_write(common::CRTC_MAX_SCAN_LINE, MAX_SCAN_LINE);
  ctx.crtc_write(common::CRTC_OFFSET, ROW_OFFSET);
  ctx.crtc_write(common::CRTC_VERTICAL_DISPLAY_END, VERTICAL_DISPLAY_END);
  load_face(ctx);
  frame_loop(ctx);
}

void DialScene::load_face(SceneContext& ctx) {
  // Both halves to page 0, plane by plane; this relies on write mode 0, which every scene
  // leaves in force.
  pc::Memory& mem = ctx.mem();
  const uint16_t face = ctx.picture_segment(Picture::dial_face);
  for (const auto& [source, dest] : {std::pair{FACE_TOP_OFFSET, FACE_TOP_DEST},
                                     std::pair{FACE_BOTTOM_OFFSET, FACE_BOTTOM_DEST}}) {
    for (int plane = 0; plane < FACE_PLANES; ++plane) {
      ctx.set_map_mask(uint8_t(1u << plane));
      const uint16_t plane_source = uint16_t(source + plane * FACE_PLANE_BYTES);
      for (uint16_t row = 0; row < FACE_HALF_ROWS; ++row)
        for (uint16_t b = 0; b < FACE_ROW_BYTES; ++b)
          ctx.video_write(uint16_t(dest + row * ROW_BYTES + b),
                          mem.read8(face, uint16_t(plane_source + row * FACE_ROW_BYTES + b)));
    }
  }
  // Page 0's face to page 1 through the latches: each byte read loads planes 0-2 at once and
  // the write in write mode 1 stores the latches into the planes the map mask enables.
  ctx.gfx_write(common::GC_MODE, common::GC_WRITE_MODE_1);
  ctx.set_map_mask(FACE_PLANES_MASK);
  for (uint16_t i = 0; i < LATCH_COPY_BYTES; ++i) {
    const uint8_t latched = ctx.video_read(uint16_t(FACE_TOP_DEST + i));
    ctx.video_write(uint16_t(FACE_TOP_DEST + PAGE_BYTES + i), latched);
  }
  ctx.gfx_write(common::GC_MODE, common::GC_WRITE_MODE_0);
  ctx.set_map_mask(HAND_PLANE_MASK);
  ctx.gfx_write(common::GC_READ_MAP_SELECT, HAND_PLANE);
}

void DialScene::frame_loop(SceneContext& ctx) {
  for (;;) {
    const size_t page = size_t(face_page_index_);
    const HandEnd long_end = hand_end(long_hand_angle_, LONG_FACTOR_X, LONG_FACTOR_Y);
    long_hand_end_[page] = long_end;
    draw_line_xor(ctx, face_page_offset_, HUB_X, HUB_Y, long_end.x, long_end.y, PlotOp::Xor);
    const HandEnd short_end = hand_end(short_hand_angle_, SHORT_FACTOR_X, SHORT_FACTOR_Y);
    short_hand_end_[page] = short_end;
    draw_line_xor(ctx, face_page_offset_, HUB_X, HUB_Y, short_end.x, short_end.y, PlotOp::Xor);

    hand_speed_ = uint16_t(hand_speed_ + hand_accel_);
    const uint16_t step = uint16_t(hand_speed_ >> SPEED_TO_STEP_SHIFT);
    short_hand_angle_ = uint16_t(short_hand_angle_ - step);
    long_hand_angle_ = uint16_t(long_hand_angle_ - LONG_HAND_RATIO * step);

    // The hands' work ends inside the retrace it began in (it costs little virtual time here):
    // the next frame waits for the next retrace, not for the bit still set.
    ctx.wait_next_retrace();
    ctx.set_start_address(uint16_t(PAGE_0 + face_page_offset_));
    face_page_offset_ = uint16_t(face_page_offset_ ^ PAGE_BYTES);
    face_page_index_ = 1 - face_page_index_;

    // The page just hidden still holds the hands drawn on it two frames ago: draw them again.
    const size_t hidden = size_t(face_page_index_);
    draw_line_xor(ctx, face_page_offset_, HUB_X, HUB_Y, short_hand_end_[hidden].x,
                  short_hand_end_[hidden].y, PlotOp::Xor);
    draw_line_xor(ctx, face_page_offset_, HUB_X, HUB_Y, long_hand_end_[hidden].x,
                  long_hand_end_[hidden].y, PlotOp::Xor);
    ctx.dispatch_cue();
  }
}

std::unique_ptr<Scene> make_dial_scene() { return std::make_unique<DialScene>(); }

}  // namespace parts::time
