#include "tools/vector_pages/vector_pages_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "pc/fonts/rom_fonts.h"
#include "parts/vector/data/vector_pages_layout.h"

namespace vector_pages {

namespace {

constexpr size_t EGA_COLOURS = 16;
// The 16 standard EGA colours in 6-bit DAC components: intensities 0, 21, 42 and 63, colour 6
// with its green halved (brown).
constexpr std::array<std::array<uint8_t, 3>, EGA_COLOURS> EGA_PALETTE = {{
    {0, 0, 0}, {0, 0, 42}, {0, 42, 0}, {0, 42, 42}, {42, 0, 0}, {42, 0, 42}, {42, 21, 0},
    {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63}, {63, 21, 21},
    {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

// The ramps' full colours (6-bit), in ramp order.
constexpr std::array<std::array<double, 3>, BALL_RAMPS> RAMP_HUES = {{
    {52, 52, 56},  // grey
    {63, 10, 8},   // red
    {63, 34, 4},   // orange
    {63, 60, 8},   // yellow
    {12, 58, 14},  // green
    {63, 44, 34},  // flesh
    {8, 56, 60},   // cyan
    {60, 12, 52},  // magenta
    {14, 24, 63},  // blue
    {40, 16, 63},  // violet
}};

constexpr double COMPONENT_MAX = 63.0;

// Step 0 is the highlight (the hue washed toward white), step 15 almost black.
std::array<uint8_t, 3> ramp_colour(size_t ramp, size_t step) {
  const double t = double(step) / double(BALL_RAMP_STEPS - 1);  // 0 bright .. 1 dark
  std::array<uint8_t, 3> rgb{};
  for (size_t c = 0; c < 3; ++c) {
    const double hue = RAMP_HUES[ramp][c];
    const double white_mix = std::max(0.0, 0.35 - t) / 0.35 * 0.55;  // highlight on the first steps
    const double lit = hue + (COMPONENT_MAX - hue) * white_mix;
    const double level = lit * (1.0 - 0.88 * t);
    rgb[c] = uint8_t(std::clamp(std::lround(level), 0L, long(COMPONENT_MAX)));
  }
  return rgb;
}

// A disc of pixels centred on pixel (side / 2, side / 2), inside radius^2 `radius_sq` (integer
// offsets), shaded as a sphere lit from the upper left and the viewer.
void draw_ball(uint8_t* out, size_t side, int radius_sq, size_t ramp) {
  const int centre = int(side / 2);
  const double radius = std::sqrt(double(radius_sq)) + 0.5;
  // Light direction (toward the light): up, left and toward the viewer.
  const double lx = -0.45, ly = -0.55, lz = 0.70;
  const double ln = std::sqrt(lx * lx + ly * ly + lz * lz);
  for (size_t r = 0; r < side; ++r) {
    for (size_t c = 0; c < side; ++c) {
      const int dx = int(c) - centre, dy = int(r) - centre;
      uint8_t& px = out[r * side + c];
      if (dx * dx + dy * dy > radius_sq) {
        px = 0;
        continue;
      }
      const double nx = dx / radius, ny = dy / radius;
      const double nz = std::sqrt(std::max(0.0, 1.0 - nx * nx - ny * ny));
      const double diffuse = std::max(0.0, (nx * lx + ny * ly + nz * lz) / ln);
      const double specular = std::pow(diffuse, 12.0);
      const double brightness = std::clamp(0.12 + 0.7 * diffuse + 0.3 * specular, 0.0, 1.0);
      const long step = std::lround((1.0 - brightness) * double(BALL_RAMP_STEPS - 1));
      px = uint8_t(ball_ramp_first(ramp) + std::clamp(step, 0L, long(BALL_RAMP_STEPS - 1)));
    }
  }
}

// Radii (squared, in whole pixels) that give 37 and 177 pixels: the 7-pixel and 15-pixel discs.
constexpr int SMALL_RADIUS_SQ = 11;
constexpr int LARGE_RADIUS_SQ = 55;

constexpr size_t GLYPH_WIDTH = 16;
constexpr size_t PLANES = 3;
// Six-bit gold ramp for DAC colours 8 to 15 (8 is black: a hidden pixel).
constexpr std::array<uint8_t, PAGE_FONT_PALETTE_BYTES> PAGE_FONT_PALETTE = {
    0, 0, 0, 28, 28, 0, 34, 33, 0, 39, 39, 0, 45, 45, 0, 51, 50, 0, 57, 56, 0, 63, 62, 0};

constexpr uint8_t SHADOW_VALUE = 1;
// The first row of the 8 x 16 set that the 15 rows take (its row 0 is blank in every letter).
constexpr size_t SOURCE_FIRST_ROW = 1;

using Pixels = std::array<std::array<uint8_t, GLYPH_WIDTH>, PAGE_GLYPH_ROWS>;

// Letter pixels: bright at the top, darker toward the bottom (values 7 down to 3).
uint8_t body_value(size_t row) { return uint8_t(7 - (row * 5) / PAGE_GLYPH_ROWS); }

Pixels letter(uint8_t code) {
  Pixels px{};
  for (size_t r = 0; r < PAGE_GLYPH_ROWS; ++r) {
    const uint8_t bits = pc::FONT_8X16[code * pc::FONT_8X16_LINES + SOURCE_FIRST_ROW + r];
    for (size_t c = 0; c < GLYPH_WIDTH; ++c)
      if (bits & (0x80 >> (c / 2))) px[r][c] = body_value(r);
  }
  // A shadow one pixel right and down, where the letter leaves the pixel clear.
  Pixels out = px;
  for (size_t r = 1; r < PAGE_GLYPH_ROWS; ++r)
    for (size_t c = 1; c < GLYPH_WIDTH; ++c)
      if (px[r][c] == 0 && px[r - 1][c - 1] != 0) out[r][c] = SHADOW_VALUE;
  return out;
}

// The three pictures: a diamond, a heart and a five-pointed star, shaded from the centre.
Pixels picture(char which) {
  Pixels px{};
  const double cx = 7.5, cy = 7.0;
  for (size_t r = 0; r < PAGE_GLYPH_ROWS; ++r) {
    for (size_t c = 0; c < GLYPH_WIDTH; ++c) {
      const double x = (double(c) + 0.5 - cx) / 7.0, y = (double(r) + 0.5 - cy) / 7.0;
      bool inside = false;
      if (which == '#') {
        inside = std::abs(x) + std::abs(y) <= 1.0;
      } else if (which == '%') {
        const double hx = x * 1.15, hy = -y * 1.15 + 0.25;
        const double a = hx * hx + hy * hy - 0.55;
        inside = a * a * a - hx * hx * hy * hy * hy <= 0.0;
      } else {
        const double rr = std::sqrt(x * x + y * y);
        const double ang = std::atan2(x, -y);
        const double k = std::cos(5.0 * ang);
        inside = rr <= 0.45 + 0.5 * std::max(0.0, k) * std::max(0.0, k);
      }
      if (!inside) continue;
      const double d = std::sqrt(x * x + y * y);
      px[r][c] = uint8_t(std::clamp(7L - std::lround(d * 4.5), 2L, 7L));
    }
  }
  return px;
}

void store_glyph(const Pixels& px, uint8_t* out) {
  for (size_t p = 0; p < PLANES; ++p) {
    for (size_t r = 0; r < PAGE_GLYPH_ROWS; ++r) {
      uint16_t row = 0;
      for (size_t c = 0; c < GLYPH_WIDTH; ++c)
        if (px[r][c] & (1 << p)) row = uint16_t(row | (0x8000 >> c));
      out[p * 2 * PAGE_GLYPH_ROWS + 2 * r] = uint8_t(row >> 8);
      out[p * 2 * PAGE_GLYPH_ROWS + 2 * r + 1] = uint8_t(row);
    }
  }
}

}  // namespace

std::vector<uint8_t> draw_ball_palette() {
  std::vector<uint8_t> p(BALL_PALETTE_BYTES, 0);
  for (size_t i = 0; i < EGA_COLOURS; ++i)
    for (size_t c = 0; c < 3; ++c) p[3 * i + c] = EGA_PALETTE[i][c];
  for (size_t k = 0; k < BALL_RAMPS; ++k) {
    for (size_t s = 0; s < BALL_RAMP_STEPS; ++s) {
      const auto rgb = ramp_colour(k, s);
      for (size_t c = 0; c < 3; ++c) p[3 * (ball_ramp_first(k) + s) + c] = rgb[c];
    }
  }
  return p;
}

std::vector<uint8_t> draw_ball_images() {
  std::vector<uint8_t> im(BALL_IMAGES_BYTES, 0);
  for (size_t k = 0; k < BALL_IMAGE_COUNT; ++k) {
    const bool small = k < BALL_RAMPS;
    draw_ball(im.data() + ball_image_offset(k), ball_image_side(k),
              small ? SMALL_RADIUS_SQ : LARGE_RADIUS_SQ, k % BALL_RAMPS);
  }
  return im;
}

std::vector<uint8_t> draw_page_font() {
  std::vector<uint8_t> f(PAGE_FONT_BYTES, 0);
  std::copy(PAGE_FONT_PALETTE.begin(), PAGE_FONT_PALETTE.end(), f.begin());
  for (size_t i = 0; i < PAGE_FONT_ORDER.size(); ++i) {
    const char ch = PAGE_FONT_ORDER[i];
    const Pixels px = (ch == '#' || ch == '%' || ch == '^') ? picture(ch)
                      : ch == ' '                          ? Pixels{}
                                                           : letter(uint8_t(ch));
    store_glyph(px, f.data() + PAGE_FONT_GLYPHS_OFFSET + i * PAGE_GLYPH_BYTES);
  }
  return f;
}

std::vector<uint8_t> draw_wipe_masks() {
  std::vector<uint8_t> m(WIPE_MASKS_BYTES, 0);
  // Mask k (1-57) holds the pixels whose angle, clockwise from twelve o'clock about the
  // cell's centre, is below k / 58 of a turn; mask 58 holds all.
  const double cx = 8.0, cy = 7.5;
  for (size_t k = 1; k < WIPE_MASK_COUNT; ++k) {
    const double limit = 2.0 * std::numbers::pi * double(k) / double(WIPE_FULL_MASK);
    for (size_t r = 0; r < PAGE_GLYPH_ROWS; ++r) {
      for (size_t c = 0; c < GLYPH_WIDTH; ++c) {
        double a = std::atan2(double(c) + 0.5 - cx, -(double(r) + 0.5 - cy));
        if (a < 0) a += 2.0 * std::numbers::pi;
        if (k == WIPE_FULL_MASK || a < limit)
          m[k * WIPE_MASK_BYTES + 2 * r + c / 8] |= uint8_t(0x80 >> (c % 8));
      }
    }
  }
  return m;
}

}  // namespace vector_pages
