// The word TIME for the colour pulse. Every pixel of the word carries the value of its
// 22-pixel column band, so that the pulse, which runs through the colour values from 16 down
// to 1, sweeps across the word from right to left; the background is 0. The strip is shown
// with every row ten scan lines high, so the letters are drawn in rows six times as tall as
// a pixel is wide: heavy vertical strokes, thin bars. The word leans forward over a bar
// that underlines it.
#include <cstddef>
#include <vector>

#include "tools/time_art/art_canvas.h"
#include "tools/time_art/pictures.h"
#include "parts/time/data/time_art_layout.h"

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

// Cap height from row 3 to row 28; stems 17 pixels wide, bars 3 rows high. Letters are
// drawn upright here and slanted when they are placed.
const Letter LETTER_T{68, {{{0, 3}, {68, 3}, {68, 6}, {42.5, 6}, {42.5, 28}, {25.5, 28}, {25.5, 6}, {0, 6}}}};
const Letter LETTER_I{17, {{{0, 3}, {17, 3}, {17, 28}, {0, 28}}}};
const Letter LETTER_M{90,
                      {{{0, 28}, {0, 3}, {19, 3}, {45, 19}, {71, 3}, {90, 3}, {90, 28}, {73, 28}, {73, 11}, {49, 26}, {41, 26}, {17, 11}, {17, 28}}}};
const Letter LETTER_E{60,
                      {{{0, 3}, {60, 3}, {60, 6}, {17, 6}, {17, 14}, {52, 14}, {52, 17}, {17, 17}, {17, 25}, {60, 25}, {60, 28}, {0, 28}}}};

constexpr double LETTER_GAP_PX = 16.0;
constexpr double BASE_ROWS = 28.0;
constexpr double CAP_ROWS = 25.0;
// Forward slant: pixels to the right per row above the base line. A row is shown ten scan
// lines high, six times a pixel's width, so 1.2 pixels a row is a lean of about 1 in 5.
constexpr double SLANT_PX_PER_ROW = 1.2;
// A bar under the word, from below the foot of the T to below the end of the E's top bar,
// so that the pulse also runs along a line of its own.
constexpr double UNDERLINE_TOP_ROWS = 30.0;
constexpr double UNDERLINE_BOTTOM_ROWS = 32.0;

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
  double total_px = SLANT_PX_PER_ROW * CAP_ROWS + LETTER_GAP_PX * 3;
  for (const Letter* l : word) total_px += l->width_px;
  const double left_px = (w - total_px) / 2.0;

  IndexImage strip(w, h, 0);
  for (int y = 0; y < h; ++y) {
    const double cy = y + 0.5;
    const double lean_px = SLANT_PX_PER_ROW * (BASE_ROWS - cy);
    for (int x = 0; x < w; ++x) {
      const double cx = x + 0.5 - lean_px;
      double letter_x = left_px;
      bool lit = false;
      for (const Letter* l : word) {
        for (const Outline& o : l->outlines) lit = lit || inside(o, cx - letter_x, cy);
        letter_x += l->width_px + LETTER_GAP_PX;
      }
      // The underline leans with the word; it starts at the T's foot and ends under the
      // E's top corner.
      const double word_end_px = left_px + total_px - SLANT_PX_PER_ROW * CAP_ROWS;
      if (cy > UNDERLINE_TOP_ROWS && cy < UNDERLINE_BOTTOM_ROWS && cx >= left_px - SLANT_PX_PER_ROW * 3.0 &&
          cx <= word_end_px + SLANT_PX_PER_ROW * CAP_ROWS) {
        lit = true;
      }
      if (lit) strip.at(x, y) = static_cast<std::uint8_t>(time_strip_band_value(static_cast<std::size_t>(x)));
    }
  }
  return pack_planar(strip, static_cast<int>(TIME_STRIP_PLANES));
}

}  // namespace time_art
