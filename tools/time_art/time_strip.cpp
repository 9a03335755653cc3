// The word TIME for the colour pulse. Every pixel of the word carries the value of its
// 22-pixel column band, so that the pulse, which runs through the colour values from 16 down
// to 1, sweeps across the word from right to left; the background is 0. The strip is shown
// with every row ten scan lines high, so the letters are drawn in rows five times as tall
// as a pixel is wide: heavy vertical strokes, thin bars.
#include <cstddef>
#include <vector>

#include "tools/time_art/art_canvas.h"
#include "tools/time_art/pictures.h"
#include "tools/time_art/time_art_layout.h"

namespace time_art {
namespace {

struct Point {
  double x_px, y_rows;
};
using Outline = std::vector<Point>;

struct Letter {
  double width_px;
  std::vector<Outline> outlines;
};

// Cap height from row 3 to row 28; stems 17 pixels wide, bars 3 rows high.
constexpr double CAP_TOP_ROWS = 3.0;
constexpr double BASE_ROWS = 28.0;

const Letter LETTER_T{74, {{{0, 3}, {74, 3}, {74, 6}, {45.5, 6}, {45.5, 28}, {28.5, 28}, {28.5, 6}, {0, 6}}}};
const Letter LETTER_I{17, {{{0, 3}, {17, 3}, {17, 28}, {0, 28}}}};
const Letter LETTER_M{96,
                      {{{0, 28}, {0, 3}, {20, 3}, {48, 19}, {76, 3}, {96, 3}, {96, 28}, {79, 28}, {79, 11}, {52, 26}, {44, 26}, {17, 11}, {17, 28}}}};
const Letter LETTER_E{64,
                      {{{0, 3}, {64, 3}, {64, 6}, {17, 6}, {17, 14}, {56, 14}, {56, 17}, {17, 17}, {17, 25}, {64, 25}, {64, 28}, {0, 28}}}};

constexpr double LETTER_GAP_PX = 19.0;

// Even-odd rule: is the point inside the outline?
bool inside(const Outline& outline, double x, double y) {
  bool in = false;
  for (std::size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    const Point& a = outline[i];
    const Point& b = outline[j];
    if ((a.y_rows > y) != (b.y_rows > y)) {
      const double cross_x = a.x_px + (y - a.y_rows) * (b.x_px - a.x_px) / (b.y_rows - a.y_rows);
      if (x < cross_x) in = !in;
    }
  }
  return in;
}

}  // namespace

std::vector<std::uint8_t> make_time_strip() {
  const int w = static_cast<int>(TIME_STRIP_WIDTH_PX);
  const int h = static_cast<int>(TIME_STRIP_HEIGHT_ROWS);
  const Letter* word[] = {&LETTER_T, &LETTER_I, &LETTER_M, &LETTER_E};
  double total_px = 0;
  for (const Letter* l : word) total_px += l->width_px;
  total_px += LETTER_GAP_PX * 3;
  const double left_px = (w - total_px) / 2.0;

  IndexImage strip(w, h, 0);
  for (int y = 0; y < h; ++y) {
    const double cy = y + 0.5;
    for (int x = 0; x < w; ++x) {
      const double cx = x + 0.5;
      double letter_x = left_px;
      bool lit = false;
      for (const Letter* l : word) {
        for (const Outline& o : l->outlines) lit = lit || inside(o, cx - letter_x, cy);
        letter_x += l->width_px + LETTER_GAP_PX;
      }
      (void)CAP_TOP_ROWS;
      (void)BASE_ROWS;
      if (lit) strip.at(x, y) = static_cast<std::uint8_t>(time_strip_band_value(static_cast<std::size_t>(x)));
    }
  }
  return pack_planar(strip, static_cast<int>(TIME_STRIP_PLANES));
}

}  // namespace time_art
