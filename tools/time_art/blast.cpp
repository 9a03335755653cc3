// The zoom's fireball: seven images of one explosion rushing towards the viewer, four
// sprites of growing size and three full screens (`zoom_images` holds the palette, the
// sprites and the first screen, `blast_pictures` the other two). The fireball is a boiling
// ball of turbulent noise with a white-hot core, orange billows and dark red smoke at its
// ragged rim; in the later images sparks fly out ahead of it. The noise is sampled in the
// ball's own units, so the same billows grow as the ball comes closer, and they churn a
// little from one image to the next.
//
// Values are heat levels, 0 black (the screens around the sprites are 0) to 15 white-hot.
// The last image ends as a white silhouette (every value but 0 shown white), so the fire
// is kept at 1 or more inside its outline and exactly 0 outside: the outline stays clean.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "tools/time_art/art_canvas.h"
#include "tools/time_art/pictures.h"
#include "parts/time/data/time_art_layout.h"

namespace time_art {
namespace {

constexpr int MAX_HEAT = static_cast<int>(PALETTE_COLOURS) - 1;
constexpr int SAMPLES_PER_AXIS = 3;
constexpr std::uint32_t FIRE_SEED = 1993;

// One image of the sequence: its size, where the ball's centre lies in it, the ball's
// radius in pixels across, and the moment of its churning.
struct BlastImage {
  int width_px, height_rows;
  double centre_x_px, centre_y_rows;
  double radius_px;
  double moment;
  double sparks;  // 0: none, up to 1: a full spray
};

// The sprites hold the ball centred with room for its rim; the full screens let it grow
// past the edges until only the corners stay dark.
constexpr BlastImage SEQUENCE[] = {
    {48, 32, 24.0, 16.0, 13.0, 0.0, 0.0},
    {80, 70, 40.0, 35.0, 27.0, 0.35, 0.0},
    {128, 116, 64.0, 58.0, 43.0, 0.7, 0.2},
    {192, 168, 96.0, 84.0, 63.0, 1.05, 0.4},
    {320, 200, 160.0, 100.0, 88.0, 1.4, 0.6},
    {320, 200, 160.0, 100.0, 114.0, 1.75, 0.8},
    {320, 200, 160.0, 102.0, 142.0, 2.1, 1.0},
};
static_assert(std::size(SEQUENCE) == ZOOM_SPRITE_COUNT + 1 + BLAST_PICTURE_COUNT);
constexpr bool sprites_match_layout() {
  for (std::size_t i = 0; i < ZOOM_SPRITE_COUNT; ++i) {
    if (SEQUENCE[i].width_px != static_cast<int>(ZOOM_SPRITES[i].width_px) || SEQUENCE[i].height_rows != static_cast<int>(ZOOM_SPRITES[i].height_rows)) {
      return false;
    }
  }
  for (std::size_t i = ZOOM_SPRITE_COUNT; i < std::size(SEQUENCE); ++i) {
    if (SEQUENCE[i].width_px != static_cast<int>(INTERLEAVED_WIDTH_PX) || SEQUENCE[i].height_rows != static_cast<int>(INTERLEAVED_HEIGHT_ROWS)) return false;
  }
  return true;
}
static_assert(sprites_match_layout());

class Fireball {
 public:
  Fireball() : billows_(FIRE_SEED), outline_(FIRE_SEED + 1), sparks_(FIRE_SEED + 2) {}

  // Heat 0-1 at (x, y) in ball units (1 = the ball's radius, y up), or -1 outside it.
  double heat(double x, double y, double moment, double spark_amount) const {
    const double r = std::sqrt(x * x + y * y);
    const double angle = std::atan2(y, x);
    // A lumpy outline: radius varies with direction, in large and small lobes.
    const double cx = std::cos(angle), cy = std::sin(angle);
    const double lobes = outline_.fbm(cx * 1.4 + 7.0, cy * 1.4, moment * 0.6, 6, 2.2, 0.58);
    const double rim = 1.0 + 0.36 * lobes;
    const double d = r / rim;
    const double spark = sparks(angle, r, rim, moment, spark_amount);
    if (d >= 1.0) return spark > 0.0 ? spark : -1.0;
    // Billows: turbulence (the sum of absolute noise) gives round bright cells with dark
    // seams between them; it is seen through a sphere, so cells bulge at the centre.
    const double bulge = std::sqrt(std::max(0.0, 1.0 - d * d));
    const double bx = x * (1.6 - 0.5 * bulge), by = y * (1.6 - 0.5 * bulge);
    double turbulence = 0.0, amplitude = 0.5, frequency = 1.0;
    for (int octave = 0; octave < 5; ++octave) {
        turbulence += amplitude * std::abs(billows_.at(bx * frequency * 1.8, by * frequency * 1.8, moment * 0.5 + octave * 3.1));
        amplitude *= 0.5;
        frequency *= 2.1;
    }
    const double cells = std::clamp(2.2 * turbulence - 0.1, 0.0, 1.0);
    const double core = std::exp(-d * d * 3.2);
    double h = 0.16 + 0.68 * bulge * cells + 0.62 * core * (0.5 + 0.5 * cells);
    // Towards the rim the fire cools into smoke.
    h *= 1.0 - 0.75 * std::pow(d, 6.0);
    return std::clamp(std::max(h, spark), 0.02, 1.0);
  }

 private:
  // Sparks flying out ahead of the ball: short streaks along rays from its centre, thin at
  // the tail and bright at the head. Distances are in ball units.
  double sparks(double angle, double r, double rim, double moment, double amount) const {
    if (amount <= 0.0) return 0.0;
    constexpr int RAYS = 48;
    const double slot = (angle + std::numbers::pi) / (2.0 * std::numbers::pi) * RAYS;
    double best = 0.0;
    for (int k = -1; k <= 1; ++k) {
      const int ray = ((static_cast<int>(std::floor(slot)) + k) % RAYS + RAYS) % RAYS;
      if (0.5 + 0.5 * sparks_.at(ray * 1.7, 0.3, 11.0) > 0.3 + 0.3 * amount) continue;
      const double ray_angle = (ray + 0.5 + 0.6 * sparks_.at(ray * 3.1, 7.0, 2.0)) / RAYS * 2.0 * std::numbers::pi - std::numbers::pi;
      const double head = rim * (1.1 + 0.7 * (0.5 + 0.5 * sparks_.at(ray * 2.3, 5.0, moment)));
      const double tail = head - (0.12 + 0.25 * amount);
      // Position along the ray and distance from it.
      double delta = angle - ray_angle;
      delta = std::remainder(delta, 2.0 * std::numbers::pi);
      const double along = r * std::cos(delta);
      const double off = std::abs(r * std::sin(delta));
      if (along < tail || along > head) continue;
      const double t = (along - tail) / (head - tail);
      const double half_width = 0.004 + 0.012 * t;
      if (off > half_width) continue;
      best = std::max(best, 0.4 + 0.6 * t);
    }
    return best;
  }

  Noise3 billows_;
  Noise3 outline_;
  Noise3 sparks_;
};

Palette fire_palette() {
  return {{0, 0, 0},    {6, 1, 1},    {11, 2, 1},   {17, 3, 1},   {24, 4, 1},   {31, 6, 1},   {38, 9, 1},   {45, 13, 1},
          {51, 18, 2},  {56, 24, 3},  {60, 31, 5},  {62, 38, 8},  {63, 45, 13}, {63, 51, 21}, {63, 57, 33}, {63, 62, 50}};
}

IndexImage draw(const BlastImage& image, const Fireball& fire) {
  FloatImage levels(image.width_px, image.height_rows, 0.0f);
  IndexImage mask(image.width_px, image.height_rows, 0);
  for (int y = 0; y < image.height_rows; ++y) {
    for (int x = 0; x < image.width_px; ++x) {
      double sum = 0.0;
      int inside = 0;
      for (int sy = 0; sy < SAMPLES_PER_AXIS; ++sy)
        for (int sx = 0; sx < SAMPLES_PER_AXIS; ++sx) {
          const double bx = (x + (sx + 0.5) / SAMPLES_PER_AXIS - image.centre_x_px) / image.radius_px;
          const double by = -(y + (sy + 0.5) / SAMPLES_PER_AXIS - image.centre_y_rows) * PIXEL_ASPECT / image.radius_px;
          const double h = fire.heat(bx, by, image.moment, image.sparks);
          if (h < 0.0) continue;
          sum += h;
          ++inside;
        }
      if (2 * inside < SAMPLES_PER_AXIS * SAMPLES_PER_AXIS) continue;
      mask.at(x, y) = 1;
      levels.at(x, y) = static_cast<float>(std::clamp(sum / inside * MAX_HEAT, 1.0, static_cast<double>(MAX_HEAT)));
    }
  }
  // The edge of a sprite stays black: the zoom screens around it are colour 0.
  if (image.width_px < static_cast<int>(INTERLEAVED_WIDTH_PX)) {
    for (int x = 0; x < image.width_px; ++x) mask.at(x, 0) = mask.at(x, image.height_rows - 1) = 0;
    for (int y = 0; y < image.height_rows; ++y) mask.at(0, y) = mask.at(image.width_px - 1, y) = 0;
  }
  return diffuse_error(levels, mask, 1, MAX_HEAT);
}

}  // namespace

std::vector<std::uint8_t> make_zoom_images() {
  const Fireball fire;
  std::vector<std::uint8_t> out;
  append_palette(out, fire_palette());
  for (std::size_t i = 0; i < ZOOM_SPRITE_COUNT; ++i) {
    const auto bytes = pack_planar(draw(SEQUENCE[i], fire), static_cast<int>(ZOOM_SPRITE_PLANES));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  const auto bytes = pack_interleaved(draw(SEQUENCE[ZOOM_SPRITE_COUNT], fire));
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

std::vector<std::uint8_t> make_blast_pictures() {
  const Fireball fire;
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < BLAST_PICTURE_COUNT; ++i) {
    const auto bytes = pack_interleaved(draw(SEQUENCE[ZOOM_SPRITE_COUNT + 1 + i], fire));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

}  // namespace time_art
