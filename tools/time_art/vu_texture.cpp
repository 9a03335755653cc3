// The shading under the VU bars: every bar is drawn as a lit red cylinder. The bar scene
// shows texture value v under a lit bar as colour 8 + v, a red ramp from colour 9 (dark) to
// 15 (bright), and colours 0-8 as black, so value 0 is a black gap and 1-7 are shades.
#include <algorithm>
#include <cmath>

#include "tools/time_art/art_canvas.h"
#include "tools/time_art/pictures.h"
#include "parts/time/data/time_art_layout.h"

namespace time_art {
namespace {

// Brightness 0-1 of a cylinder of unit radius at u (-1 left edge, +1 right edge), lit from
// the upper left in front, with a narrow highlight.
double cylinder_brightness(double u) {
  const double nx = u;
  const double nz = std::sqrt(std::max(0.0, 1.0 - u * u));
  const double lx = -0.5, lz = 0.866;
  const double diffuse = std::max(0.0, nx * lx + nz * lz);
  // Half-way vector between the light and the viewer (straight in front).
  const double hx = lx, hz = lz + 1.0;
  const double hn = std::sqrt(hx * hx + hz * hz);
  const double specular = std::pow(std::max(0.0, (nx * hx + nz * hz) / hn), 24.0);
  return std::clamp(0.12 + 0.62 * diffuse + 0.45 * specular, 0.0, 1.0);
}

}  // namespace

std::vector<std::uint8_t> make_vu_texture() {
  const int w = static_cast<int>(VU_TEXTURE_WIDTH_PX);
  const int h = static_cast<int>(VU_TEXTURE_HEIGHT_ROWS);
  const int bar = static_cast<int>(VU_BAR_WIDTH_PX);
  const int top_row_max = static_cast<int>(VU_BASE_LINE_ROW) - 1;
  IndexImage texture(w, h, 0);
  for (int y = 0; y < h; ++y) {
    // Bars glow a little brighter the higher they reach; the base line is at full strength.
    const double height = y == static_cast<int>(VU_BASE_LINE_ROW) ? 1.0 : 1.0 - static_cast<double>(y) / top_row_max;
    const double gain = y == static_cast<int>(VU_BASE_LINE_ROW) ? 1.0 : 0.78 + 0.22 * height;
    for (int x = 0; x < w; ++x) {
      const int column = x % bar;
      if (column == 0 || column == bar - 1) continue;  // the black gap between bars
      const double u = (column - (bar - 1) / 2.0) / ((bar - 2) / 2.0);
      const double level = 1.0 + (VU_TEXTURE_MAX_VALUE - 1) * cylinder_brightness(u) * gain;
      // Dithered along the row only: the column phase repeats with the bar, so every bar
      // shows the same shading, and each row picks its own phase.
      const int v = std::clamp(dither_ordered(static_cast<float>(level - 0.5), column, y, static_cast<int>(VU_TEXTURE_MAX_VALUE)),
                               1, static_cast<int>(VU_TEXTURE_MAX_VALUE));
      texture.at(x, y) = static_cast<std::uint8_t>(v);
    }
  }
  return pack_planar(texture, static_cast<int>(VU_TEXTURE_PLANES));
}

}  // namespace time_art
