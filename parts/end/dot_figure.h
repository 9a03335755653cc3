// END PART's dot figure: 128 dots (64 on the PC speaker) on a closed three-dimensional curve,
// drawn into bit plane 3 of the draw page.
//
// Dot t (t = 0, step, 2 step, ... below 512) of a figure with frequencies fx, fy, fz lies at
//   depth T  = COSINE_Z[t fz + phase_depth + 32]              (0 near, 255 far)
//   dy       = ((COSINE_Y[t fy + phase_y + 64] - 128) perspective[T]) >> 8
//   dx       = ((SINE_X[t fx + phase_x] - 128) perspective[T]) >> 8
// (lookups at byte offsets into the word tables, products in 16 bits), at page row
// 128 + window_y + dy + 25 and virtual column 128 + window_x + dx + 32: window row 153 + dy,
// window column 160 + dx, so the figure holds still on the screen while the window swings.
// The depth picks one of eight pre-shifted circles (diameter 8 for the nearest eighth down to
// 1 for the farthest), OR-ed into plane 3.
//
// Each display page keeps an erase list of the addresses its dots were drawn at; the next time
// the page is drawn, `erase_dots` clears a 16 x 8 block of plane 3 at each of them.
//
// Figures change every FIGURE_FRAMES frames: `load_next_figure` takes the next record of
// FIGURE_TABLE (wrapping to the first), and `fade_dot_colour` fades DAC colour 8 in from black
// over the figure's first 64 frames and out over its last 63.
#pragma once

#include <array>
#include <cstdint>

#include "parts/end/end_tables.h"
#include "pc/cpu.h"

namespace parts::end {

constexpr uint16_t FIGURE_FRAMES = 360;
constexpr int DOT_SIZES = 8;
constexpr int DOT_SHIFTS = 8;
constexpr int DOT_ROWS = 8;
constexpr uint16_t DOTS_FULL = 128;
constexpr uint16_t DOTS_SPEAKER = 64;
constexpr uint16_t DOT_LOOP_END = 512;  // the loop's t runs below this, in steps of 512 / dots
constexpr int ERASE_LIST_WORDS = 256;
constexpr uint16_t ERASE_LIST_INITIAL = 24000;  // 5DC0h: every word of both lists at load time
constexpr uint8_t DOT_DAC_COLOUR = 8;

constexpr uint16_t FADE_IN_LAST_FRAME = 63;
constexpr uint16_t FADE_OUT_FIRST_FRAME = 297;

constexpr uint16_t ROW_BYTES = 80;
// The dots' address base: 25 rows and 4 bytes into the draw page.
constexpr uint16_t DOT_ADDRESS_BASE = 25 * ROW_BYTES + 4;
constexpr uint16_t DOT_CENTRE_BASE = 128;  // added to window_x and window_y
constexpr int16_t TABLE_CENTRE = 128;      // subtracted from SINE_X and COSINE_Y entries

// `DOT_BITMAPS`: circles of diameter 8 down to 1, one byte per row, leftmost pixel in bit 7.
constexpr std::array<std::array<uint8_t, DOT_ROWS>, DOT_SIZES> DOT_BITMAPS = {{
    {0x3C, 0x7E, 0xFF, 0xFF, 0xFF, 0xFF, 0x7E, 0x3C},
    {0x38, 0x7C, 0xFE, 0xFE, 0xFE, 0x7C, 0x38, 0x00},
    {0x00, 0x18, 0x3C, 0x7E, 0x7E, 0x3C, 0x18, 0x00},
    {0x00, 0x10, 0x38, 0x7C, 0x38, 0x10, 0x00, 0x00},
    {0x00, 0x00, 0x18, 0x3C, 0x3C, 0x18, 0x00, 0x00},
    {0x00, 0x00, 0x10, 0x38, 0x10, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x18, 0x18, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00},
}};

// The rows of each circle that hold pixels: the first is drawn at the dot's address.
struct DotRows {
  uint8_t first;
  uint8_t count;
};
constexpr std::array<DotRows, DOT_SIZES> DOT_DRAWN_ROWS = {{
    {0, 8}, {0, 7}, {1, 6}, {1, 5}, {2, 4}, {2, 3}, {3, 2}, {3, 1},
}};

struct DotColour {
  uint8_t red = 40, green = 10, blue = 63;  // as loaded; replaced by the first figure
};

// The figure's state, in the part's own data.
struct FigureState {
  int figure_cursor = 0;  // the next record of FIGURE_TABLE to load
  DotColour dot_colour;
  uint16_t figure_frame = FIGURE_FRAMES;  // starting at FIGURE_FRAMES loads figure 0 at once
  uint16_t phase_depth = 0;
  uint16_t phase_x = 0;
  uint16_t phase_y = 0;
  int8_t x_frequency = 0, y_frequency = 0, depth_frequency = 0;
  int current_figure = -1;  // the record last loaded (for tests and diagnostics)
};

class DotFigure {
 public:
  // Sets the loop step for `dot_count` (64 or 128), then `build_dot_sprites` and
  // `build_perspective_tables`.
  DotFigure(pc::Cpu& cpu, uint16_t dot_count);

  // Only when figure_frame = FIGURE_FRAMES: figure_frame := 0 and the next record loaded.
  void load_next_figure();
  // DAC colour 8 on frames 0-63 and 297-359 of a figure.
  void fade_dot_colour();
  // Clears plane 3 at the addresses in the erase list of the page (0 or 1).
  void erase_dots(int page);
  // Draws every dot into the draw page at `draw_page_offset` (0 or 16000), recording the
  // addresses in the page's erase list, then advances the three phases.
  void draw_dot_figure(uint16_t draw_page_offset, int page, uint16_t window_x, uint16_t window_y);
  // The frame loop's figure_frame + 1.
  void count_frame() { state_.figure_frame = uint16_t(state_.figure_frame + 1); }

  uint16_t dot_count() const { return dot_count_; }
  uint16_t loop_step() const { return loop_step_; }
  const FigureState& state() const { return state_; }
  FigureState& state() { return state_; }
  const std::array<uint16_t, ERASE_LIST_WORDS>& erase_list(int page) const { return erase_lists_[size_t(page)]; }
  // Row r of circle j shifted by s: the left byte in the high half.
  uint16_t sprite_row(int j, int s, int r) const;
  const std::array<int16_t, PERIODIC_ENTRIES>& perspective_x() const { return perspective_x_; }
  const std::array<int16_t, PERIODIC_ENTRIES>& perspective_y() const { return perspective_y_; }

 private:
  void build_dot_sprites();
  void build_perspective_tables();
  // Adds the ORs that draw circle j shifted by s at `address` to the figure's list from entry
  // n on; returns the list's new length.
  size_t draw_dot(int j, int s, uint16_t address, size_t n);

  pc::Cpu& cpu_;
  uint16_t dot_count_;
  uint16_t loop_step_;
  uint16_t loop_end_;
  FigureState state_;
  std::array<uint8_t, DOT_SIZES * DOT_SHIFTS * DOT_ROWS * 2> dot_sprites_{};
  std::array<int16_t, PERIODIC_ENTRIES> perspective_y_{};
  std::array<int16_t, PERIODIC_ENTRIES> perspective_x_{};
  std::array<std::array<uint16_t, ERASE_LIST_WORDS>, 2> erase_lists_{};
  std::array<uint16_t, ERASE_LIST_WORDS * DOT_ROWS * 2> erase_offsets_{};  // erase_dots' stores
  // draw_dot_figure's ORs into the dot plane: where, and what.
  std::array<uint16_t, ERASE_LIST_WORDS * DOT_ROWS * 2> or_offsets_{};
  std::array<uint8_t, ERASE_LIST_WORDS * DOT_ROWS * 2> or_values_{};
};

}  // namespace parts::end
