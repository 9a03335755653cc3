// The turning globe: 24 frames of a sphere with continents, turning eastward by 15 degrees a
// frame. The globe scene shows value 0 black, 1 blue (sea) and 2 green (land) and nothing
// else. The disc is solid to a crisp round limb (a pixel belongs to it when its centre lies
// inside), each pixel takes the surface that covers most of it, so coasts are smooth shapes,
// and the only shading is a fixed checker of black over the limb that faces
// away from the light, which stays put on the screen while the land turns under it.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "tools/time_art/art_canvas.h"
#include "tools/time_art/pictures.h"
#include "parts/time/data/time_art_layout.h"

namespace time_art {
namespace {

struct Vec3 {
  double x, y, z;
};
Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3 normalised(Vec3 a) { return (1.0 / std::sqrt(dot(a, a))) * a; }

// Rotations of the right-handed view space: x right, y up, z towards the viewer.
Vec3 rotate_x(Vec3 v, double a) { return {v.x, v.y * std::cos(a) - v.z * std::sin(a), v.y * std::sin(a) + v.z * std::cos(a)}; }
Vec3 rotate_y(Vec3 v, double a) { return {v.x * std::cos(a) + v.z * std::sin(a), v.y, -v.x * std::sin(a) + v.z * std::cos(a)}; }
Vec3 rotate_z(Vec3 v, double a) { return {v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a), v.z}; }

constexpr double DEGREE = std::numbers::pi / 180.0;
constexpr double RADIUS_PX = 46.5;           // the globe is 93 pixels across and 78 rows high
constexpr double TURN_PER_FRAME = 15.0 * DEGREE;
constexpr double AXIS_TOWARDS_VIEWER = 22.0 * DEGREE;  // the north pole leans towards us
constexpr double AXIS_SIDEWAYS = -14.0 * DEGREE;       // and a little to the right
constexpr int SAMPLES_PER_AXIS = 4;
constexpr double LAND_SHARE = 0.34;
constexpr std::uint32_t CONTINENT_SEED = 1977;
// Sea darker than this (diffuse light 0-1) shows the night checker.
constexpr double NIGHT_LIGHT = 0.22;

class Continents {
 public:
  Continents() : noise_(CONTINENT_SEED), warp_(CONTINENT_SEED + 1) {
    // Threshold chosen so that a fixed share of the surface is land: sample the sphere on a
    // spiral of evenly spread points and take the quantile.
    constexpr int POINTS = 20000;
    std::vector<double> heights;
    heights.reserve(POINTS);
    for (int i = 0; i < POINTS; ++i) {
      const double z = 1.0 - 2.0 * (i + 0.5) / POINTS;
      const double r = std::sqrt(1.0 - z * z);
      const double a = i * std::numbers::pi * (3.0 - std::sqrt(5.0));
      heights.push_back(height({r * std::cos(a), z, r * std::sin(a)}));
    }
    std::sort(heights.begin(), heights.end());
    sea_level_ = heights[static_cast<std::size_t>((1.0 - LAND_SHARE) * POINTS)];
  }

  bool is_land(Vec3 p) const { return height(p) > sea_level_; }

 private:
  double height(Vec3 p) const {
    // Warping the lookup breaks up the round blobs of plain noise into ragged coasts.
    const Vec3 q{p.x + 0.3 * warp_.fbm(p.x * 1.5, p.y * 1.5, p.z * 1.5, 2), p.y + 0.3 * warp_.fbm(p.x * 1.5 + 5.2, p.y * 1.5, p.z * 1.5, 2),
                 p.z + 0.3 * warp_.fbm(p.x * 1.5, p.y * 1.5 + 9.1, p.z * 1.5, 2)};
    // Few octaves: continents and large islands rather than scattered specks.
    return noise_.fbm(q.x * 1.4, q.y * 1.4, q.z * 1.4, 4, 2.0, 0.5);
  }
  Noise3 noise_;
  Noise3 warp_;
  double sea_level_ = 0.0;
};

}  // namespace

std::vector<std::uint8_t> make_globe_frames() {
  const Continents continents;
  const Vec3 light = normalised({-0.5, 0.4, 0.77});
  const int size = static_cast<int>(GLOBE_WIDTH_PX);
  const double centre_px = size / 2.0;
  std::vector<std::uint8_t> out;
  out.reserve(GLOBE_BYTES);
  for (std::size_t frame = 0; frame < GLOBE_FRAME_COUNT; ++frame) {
    const double turn = TURN_PER_FRAME * static_cast<double>(frame);
    IndexImage picture(size, static_cast<int>(GLOBE_HEIGHT_ROWS), GLOBE_BLACK);
    for (int y = 0; y < picture.height_rows(); ++y) {
      for (int x = 0; x < size; ++x) {
        const double cx = (x + 0.5 - centre_px) / RADIUS_PX;
        const double cy = -(y + 0.5 - centre_px) * PIXEL_ASPECT / RADIUS_PX;
        if (cx * cx + cy * cy >= 1.0) continue;
        int land = 0, samples = 0;
        for (int sy = 0; sy < SAMPLES_PER_AXIS; ++sy) {
          for (int sx = 0; sx < SAMPLES_PER_AXIS; ++sx) {
            const double px = (x + (sx + 0.5) / SAMPLES_PER_AXIS - centre_px) / RADIUS_PX;
            const double py = -(y + (sy + 0.5) / SAMPLES_PER_AXIS - centre_px) * PIXEL_ASPECT / RADIUS_PX;
            const double rr = px * px + py * py;
            if (rr >= 1.0) continue;
            const Vec3 normal{px, py, std::sqrt(1.0 - rr)};
            // From the view back to the globe's own frame: undo the tilt, then the turn.
            const Vec3 body = rotate_y(rotate_x(rotate_z(normal, -AXIS_SIDEWAYS), -AXIS_TOWARDS_VIEWER), -turn);
            land += continents.is_land(body) ? 1 : 0;
            ++samples;
          }
        }
        const Vec3 normal{cx, cy, std::sqrt(1.0 - cx * cx - cy * cy)};
        const bool night = dot(normal, light) < NIGHT_LIGHT && ((x + y) & 1) != 0;
        std::uint8_t v = static_cast<std::uint8_t>(2 * land >= samples ? GLOBE_LAND : GLOBE_SEA);
        if (night) v = GLOBE_BLACK;
        picture.at(x, y) = v;
      }
    }
    const auto bytes = pack_planar(picture, static_cast<int>(GLOBE_PLANES));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

}  // namespace time_art
