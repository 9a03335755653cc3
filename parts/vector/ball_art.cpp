#include "parts/vector/ball_art.h"

#include <algorithm>
#include <cmath>

namespace parts::vector {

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

}  // namespace

const std::array<uint8_t, BALL_PALETTE_BYTES>& ball_palette() {
  static const std::array<uint8_t, BALL_PALETTE_BYTES> palette = [] {
    std::array<uint8_t, BALL_PALETTE_BYTES> p{};
    for (size_t i = 0; i < EGA_COLOURS; ++i)
      for (size_t c = 0; c < 3; ++c) p[3 * i + c] = EGA_PALETTE[i][c];
    for (size_t k = 0; k < BALL_RAMPS; ++k) {
      for (size_t s = 0; s < BALL_RAMP_STEPS; ++s) {
        const auto rgb = ramp_colour(k, s);
        for (size_t c = 0; c < 3; ++c) p[3 * (ball_ramp_first(k) + s) + c] = rgb[c];
      }
    }
    return p;
  }();
  return palette;
}

const std::array<uint8_t, BALL_IMAGES_BYTES>& ball_images() {
  static const std::array<uint8_t, BALL_IMAGES_BYTES> images = [] {
    std::array<uint8_t, BALL_IMAGES_BYTES> im{};
    for (size_t k = 0; k < BALL_IMAGE_COUNT; ++k) {
      const bool small = k < BALL_RAMPS;
      draw_ball(im.data() + ball_image_offset(k), ball_image_side(k),
                small ? SMALL_RADIUS_SQ : LARGE_RADIUS_SQ, k % BALL_RAMPS);
    }
    return im;
  }();
  return images;
}

size_t ball_image_offset(size_t k) {
  return k < BALL_RAMPS ? k * SMALL_BALL_BYTES
                        : BALL_RAMPS * SMALL_BALL_BYTES + (k - BALL_RAMPS) * LARGE_BALL_BYTES;
}

size_t ball_image_side(size_t k) { return k < BALL_RAMPS ? SMALL_BALL_SIZE : LARGE_BALL_SIZE; }

}  // namespace parts::vector
