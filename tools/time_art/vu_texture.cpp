// The shading under the VU bars: every bar is a column of lit segments, like the lamps of a
// level meter. The bar scene shows texture value v under a lit bar as colour 8 + v, a red
// ramp from colour 9 (dark) to 15 (bright), and colours 0-8 as black, so value 0 is a black
// gap and 1-7 are shades. A texture row is one bar row (eight scan lines); every third row is
// a dark groove between segments, so a bar's height can be counted in segments, and the
// segments glow brighter the higher they stand, so a tall bar reads at a glance.
#include <algorithm>
#include <array>

#include "tools/time_art/art_canvas.h"
#include "tools/time_art/pictures.h"
#include "parts/time/data/time_art_layout.h"

namespace time_art {
namespace {

constexpr int SEGMENT_ROWS = 3;  // two lit rows and a groove
constexpr unsigned GROOVE_VALUE = 1;
// Across a bar's 14 inner pixels: a bright bevel on the left where the light falls, a flat
// face with a glint, a shadowed bevel on the right. Values for the brightest zone.
constexpr std::array<int, 14> LAMP_PROFILE = {5, 7, 7, 7, 6, 6, 6, 6, 6, 6, 5, 5, 4, 3};
// Rows from the top where the zones end: the top zone at full strength, then one and two
// shades darker towards the base.
constexpr int HOT_ZONE_END_ROW = 15;
constexpr int WARM_ZONE_END_ROW = 30;

}  // namespace

std::vector<std::uint8_t> make_vu_texture() {
  const int w = static_cast<int>(VU_TEXTURE_WIDTH_PX);
  const int h = static_cast<int>(VU_TEXTURE_HEIGHT_ROWS);
  const int bar = static_cast<int>(VU_BAR_WIDTH_PX);
  const int base_line = static_cast<int>(VU_BASE_LINE_ROW);
  IndexImage texture(w, h, 0);
  for (int y = 0; y < h; ++y) {
    const int zone_dimming = y < HOT_ZONE_END_ROW ? 0 : y < WARM_ZONE_END_ROW ? 1 : 2;
    // Rows 46, 45 are a segment's lit rows, 44 its groove, and so on upward.
    const int in_segment = (base_line - 1 - y) % SEGMENT_ROWS;  // 0 lower lit row, 1 upper, 2 groove
    for (int x = 0; x < w; ++x) {
      const int column = x % bar;
      if (column == 0 || column == bar - 1) continue;  // the black gap between bars
      int v = LAMP_PROFILE[static_cast<std::size_t>(column - 1)];
      if (y == base_line) {
        v = static_cast<int>(VU_TEXTURE_MAX_VALUE);  // the base line at full strength
      } else if (in_segment == 2) {
        v = static_cast<int>(GROOVE_VALUE);
      } else {
        // The lower lit row of a segment a shade darker: light from above.
        v -= zone_dimming + (in_segment == 0 ? 1 : 0);
      }
      texture.at(x, y) = static_cast<std::uint8_t>(std::clamp(v, 1, static_cast<int>(VU_TEXTURE_MAX_VALUE)));
    }
  }
  return pack_planar(texture, static_cast<int>(VU_TEXTURE_PLANES));
}

}  // namespace time_art
