// The portrait: a bust of a woman with long hair, in a dark dress with a pendant on a fine
// chain, her head turned a little towards the light and her eyes on the viewer, modelled
// as a sculpture of smoothly joined shapes (a distance field), ray-cast and lit by a key
// light from the upper left, a soft fill and a rim light from behind.
//
// Its values are brightness levels, 0 the black background and 1-15 the figure from dark
// to bright, because the scenes show the same pixels with a green ramp and fade it by
// brightening the levels from the top down; its own palette is a ramp too, from cool violet
// shadows through warm skin tones to a warm white.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "tools/time_art/art_canvas.h"
#include "tools/time_art/pictures.h"
#include "parts/time/data/time_art_layout.h"

namespace time_art {
namespace {

struct V3 {
  double x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double length(V3 a) { return std::sqrt(dot(a, a)); }
V3 normalised(V3 a) { return (1.0 / length(a)) * a; }
V3 divide(V3 a, V3 b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }

// Distance-field shapes (approximate distances, exact enough for marching).
double ellipsoid(V3 p, V3 centre, V3 radii) {
  const V3 q = p - centre;
  const double k0 = length(divide(q, radii));
  const double k1 = length(divide(q, V3{radii.x * radii.x, radii.y * radii.y, radii.z * radii.z}));
  return k1 > 0 ? k0 * (k0 - 1.0) / k1 : -std::min({radii.x, radii.y, radii.z});
}
double capsule(V3 p, V3 a, V3 b, double ra, double rb) {
  const V3 ab = b - a;
  const double t = std::clamp(dot(p - a, ab) / dot(ab, ab), 0.0, 1.0);
  return length(p - (a + t * ab)) - (ra + t * (rb - ra));
}
double sphere(V3 p, V3 c, double r) { return length(p - c) - r; }
// Smooth union and smooth subtraction with a blend radius k.
double smooth_min(double a, double b, double k) {
  const double h = std::clamp(0.5 + 0.5 * (b - a) / k, 0.0, 1.0);
  return b + h * (a - b) - k * h * (1.0 - h);
}
double smooth_cut(double from, double cut, double k) { return -smooth_min(-from, cut, k); }

V3 mirror_x(V3 p) { return {std::abs(p.x), p.y, p.z}; }

// The head turns about the top of the neck.
constexpr double DEGREE = std::numbers::pi / 180.0;
constexpr double HEAD_YAW = -17.0 * DEGREE;   // towards the viewer's left, into the light
constexpr double HEAD_PITCH = 4.0 * DEGREE;   // chin a little down
constexpr double HEAD_ROLL = 2.5 * DEGREE;
constexpr double BODY_YAW = 8.0 * DEGREE;     // shoulders turned the other way
const V3 NECK_PIVOT{0.0, -0.3, -0.05};

V3 rotate_y(V3 v, double a) { return {v.x * std::cos(a) + v.z * std::sin(a), v.y, -v.x * std::sin(a) + v.z * std::cos(a)}; }
V3 rotate_x(V3 v, double a) { return {v.x, v.y * std::cos(a) - v.z * std::sin(a), v.y * std::sin(a) + v.z * std::cos(a)}; }
V3 rotate_z(V3 v, double a) { return {v.x * std::cos(a) - v.y * std::sin(a), v.x * std::sin(a) + v.y * std::cos(a), v.z}; }

// World point to the head's own frame (the inverse of its turn).
V3 to_head(V3 p) {
  const V3 q = p - NECK_PIVOT;
  return rotate_x(rotate_z(rotate_y(q, -HEAD_YAW), -HEAD_ROLL), -HEAD_PITCH) + NECK_PIVOT;
}
V3 to_body(V3 p) { return rotate_y(p, -BODY_YAW); }

enum class Material { SKIN, LIPS, EYE, HAIR, DRESS, PENDANT };

const V3 EYE_CENTRE{0.126, 0.035, 0.25};
constexpr double EYE_RADIUS = 0.076;
// Heights of the lid edges above and below the eye's centre.
constexpr double UPPER_LID = 0.027;
constexpr double LOWER_LID = -0.031;
// The pendant hangs at the bottom of the chain, just in front of the chest.
const V3 PENDANT_CENTRE{0.0, -0.9, 0.2};

// Parts of the figure, each in its own frame.
struct Parts {
  double skin, lips, eyes, hair, dress, pendant;
};

// Everything of the face lies inside this sphere (in the head's frame), so far from it the
// sphere's distance stands in for the detailed shapes.
const V3 HEAD_BOUND_CENTRE{0.0, 0.03, 0.02};
constexpr double HEAD_BOUND_RADIUS = 0.64;
constexpr double BOUND_MARGIN = 0.04;

const V3 SKULL_CENTRE{0, 0.12, -0.04};
const V3 SKULL_RADII{0.335, 0.41, 0.39};

// The face, in the head's frame.
void face_parts(V3 p, Parts& parts) {
  const V3 m = mirror_x(p);
  double head = ellipsoid(p, SKULL_CENTRE, SKULL_RADII);
  head = smooth_min(head, ellipsoid(p, {0, -0.095, 0.06}, {0.272, 0.3, 0.30}), 0.12);
  head = smooth_min(head, ellipsoid(p, {0, -0.32, 0.16}, {0.09, 0.07, 0.08}), 0.08);
  head = smooth_min(head, ellipsoid(m, {0.17, 0.0, 0.2}, {0.09, 0.07, 0.085}), 0.08);
  head = smooth_min(head, ellipsoid(m, {0.18, -0.21, 0.03}, {0.085, 0.09, 0.11}), 0.1);
  head = smooth_min(head, capsule(m, {0.0, 0.125, 0.275}, {0.2, 0.12, 0.24}, 0.04, 0.03), 0.06);
  // Eye sockets, then the lids over the eyes.
  head = smooth_cut(head, sphere(m, {EYE_CENTRE.x, EYE_CENTRE.y + 0.006, EYE_CENTRE.z + 0.09}, 0.075), 0.04);
  const double upper_lid = std::max(sphere(m, EYE_CENTRE, EYE_RADIUS + 0.007), -(m.y - (EYE_CENTRE.y + UPPER_LID - 0.12 * (m.x - EYE_CENTRE.x))));
  const double lower_lid = std::max(sphere(m, EYE_CENTRE, EYE_RADIUS + 0.003), m.y - (EYE_CENTRE.y + LOWER_LID));
  head = smooth_min(head, std::min(upper_lid, lower_lid), 0.02);
  // Nose: bridge, tip and wings.
  double nose = capsule(p, {0, 0.07, 0.318}, {0, -0.07, 0.388}, 0.024, 0.035);
  nose = smooth_min(nose, sphere(p, {0, -0.088, 0.374}, 0.04), 0.03);
  nose = smooth_min(nose, sphere(m, {0.043, -0.105, 0.342}, 0.03), 0.025);
  head = smooth_min(head, nose, 0.035);
  // Full lips, with the line of the mouth cut between them.
  const double mouth_line = ellipsoid(p, {0, -0.207, 0.352}, {0.088, 0.005, 0.06});
  double lips = ellipsoid(p, {0, -0.186, 0.313}, {0.092, 0.028, 0.05});
  lips = smooth_min(lips, ellipsoid(p, {0, -0.234, 0.3}, {0.084, 0.034, 0.055}), 0.02);
  parts.lips = smooth_cut(lips, mouth_line, 0.006);
  parts.skin = smooth_cut(head, mouth_line, 0.006);
  parts.eyes = sphere(m, EYE_CENTRE, EYE_RADIUS);
}

// Long hair, parted on the viewer's left, framing the face and falling to the shoulders.
double hair_distance(V3 p, const Noise3& noise) {
  const double skull = ellipsoid(p, SKULL_CENTRE, SKULL_RADII);
  const double high = std::clamp((p.y - 0.05) / 0.45, 0.0, 1.0);
  double hair = skull - (0.03 + 0.035 * high);
  hair = smooth_min(hair, ellipsoid(p, {0, -0.2, -0.1}, {0.4, 0.58, 0.3}), 0.14);
  hair = smooth_min(hair, ellipsoid(p, {0, -0.58, -0.13}, {0.47, 0.26, 0.28}), 0.12);
  // The parting, and loose strands breaking up the outline.
  hair = smooth_cut(hair, capsule(p, {-0.09, 0.62, 0.36}, {-0.1, 0.55, -0.2}, 0.01, 0.01), 0.025);
  hair += 0.012 * noise.fbm(p.x * 7.0, p.y * 2.5, p.z * 7.0, 3);
  // Ends of uneven length above the shoulders.
  hair = std::max(hair, -(p.y + 0.8 + 0.06 * noise.at(p.x * 9.0, 3.0, p.z * 9.0)));
  // The face shows through an oval opening, higher on the side away from the parting; the
  // neck and throat through a gap below it.
  const double oval = std::sqrt(std::pow(p.x / 0.262, 2.0) + std::pow((p.y + 0.07 - 0.06 * p.x / 0.26) / 0.45, 2.0)) - 1.0;
  hair = smooth_cut(hair, std::max(0.26 * oval, -(p.z + 0.02)), 0.03);
  hair = smooth_cut(hair, std::max({std::abs(p.x) - 0.19, p.y + 0.32, -(p.z + 0.06)}), 0.04);
  return hair;
}

Parts parts_at(V3 world, const Noise3& noise) {
  const V3 p = to_head(world);
  Parts parts{1e9, 1e9, 1e9, 1e9, 1e9, 1e9};
  const double bound = length(p - HEAD_BOUND_CENTRE) - HEAD_BOUND_RADIUS;
  if (bound > BOUND_MARGIN) {
    parts.skin = parts.lips = parts.eyes = bound;
  } else {
    face_parts(p, parts);
  }
  parts.hair = hair_distance(p, noise);

  // Neck and body are in the body's frame.
  const V3 b = to_body(world);
  const double neck = capsule(b, {0, -0.2, -0.07}, {0, -0.74, -0.04}, 0.15, 0.165);
  parts.skin = smooth_min(parts.skin, neck, 0.09);
  double body = capsule(mirror_x(b), {0.0, -0.78, -0.09}, {0.49, -0.93, -0.12}, 0.18, 0.17);
  body = smooth_min(body, ellipsoid(b, {0, -1.2, -0.05}, {0.6, 0.5, 0.29}), 0.2);
  parts.dress = smooth_min(body, neck, 0.06);
  parts.pendant = sphere(b, PENDANT_CENTRE, 0.024);
  return parts;
}

double scene_distance(V3 p, const Noise3& noise) {
  const Parts s = parts_at(p, noise);
  return std::min({s.skin, s.lips, s.eyes, s.hair, s.dress, s.pendant});
}

// The neckline of the dress: a scoop from the sides of the neck down to the chest.
bool above_neckline(V3 b) {
  const double u = b.x / 0.33;
  return b.z > -0.05 && std::abs(u) < 1.0 && b.y > -0.72 - 0.2 * (1.0 - u * u);
}

Material material_at(V3 world, const Noise3& noise) {
  const Parts s = parts_at(world, noise);
  const double d = std::min({s.skin, s.lips, s.eyes, s.hair, s.dress, s.pendant});
  if (s.eyes <= d + 1e-4) return Material::EYE;
  if (s.pendant <= d + 1e-4) return Material::PENDANT;
  if (s.hair <= d + 1e-4) return Material::HAIR;
  if (s.lips <= d + 1e-3) return Material::LIPS;
  if (s.dress <= d + 1e-4 && !above_neckline(to_body(world))) return Material::DRESS;
  return Material::SKIN;
}

V3 normal_at(V3 p, const Noise3& noise) {
  constexpr double E = 0.0015;
  auto d = [&](V3 q) { return scene_distance(q, noise); };
  return normalised({d(p + V3{E, 0, 0}) - d(p - V3{E, 0, 0}), d(p + V3{0, E, 0}) - d(p - V3{0, E, 0}), d(p + V3{0, 0, E}) - d(p - V3{0, 0, E})});
}

double soft_shadow(V3 p, V3 light, const Noise3& noise) {
  double shade = 1.0, t = 0.02;
  for (int i = 0; i < 28 && t < 1.5; ++i) {
    const double d = scene_distance(p + t * light, noise);
    if (d < 1e-4) return 0.0;
    shade = std::min(shade, 10.0 * d / t);
    t += std::clamp(d, 0.01, 0.2);
  }
  return std::clamp(shade, 0.0, 1.0);
}

double occlusion(V3 p, V3 n, const Noise3& noise) {
  double sum = 0.0, weight = 1.0;
  for (int i = 1; i <= 5; ++i) {
    const double h = 0.025 * i;
    sum += weight * (h - scene_distance(p + h * n, noise));
    weight *= 0.7;
  }
  return std::clamp(1.0 - 3.0 * sum, 0.0, 1.0);
}

const V3 KEY_LIGHT = normalised({-0.6, 0.5, 0.62});
const V3 FILL_LIGHT = normalised({0.75, -0.05, 0.65});
const V3 RIM_LIGHT = normalised({0.85, 0.45, -0.45});
const V3 TOWARDS_VIEWER{0, 0, 1};

double specular(V3 n, V3 light, double shininess) {
  const V3 h = normalised(light + TOWARDS_VIEWER);
  return std::pow(std::max(0.0, dot(n, h)), shininess);
}

// Surface brightness of painted details: eyes, lashes, brows, hair strands, the chain.
double albedo_at(Material material, V3 world, const Noise3& noise) {
  const V3 p = to_head(world);
  const V3 m = mirror_x(p);
  switch (material) {
    case Material::EYE: {
      // The eyes look at the viewer, a touch upward from under the lids.
      const V3 towards_viewer = normalised(to_head(V3{0, 0, 1} + NECK_PIVOT) - to_head(NECK_PIVOT));
      const V3 gaze = normalised(towards_viewer + V3{0, 0.1, 0});
      const V3 g{p.x < 0 ? -gaze.x : gaze.x, gaze.y, gaze.z};
      const double c = dot(normalised(m - EYE_CENTRE), g);
      if (c > std::cos(0.22)) return 0.03;
      if (c > std::cos(0.7)) return 0.13 + 0.14 * (std::acos(std::min(1.0, c)) - 0.22) / 0.48;
      return 0.75;
    }
    case Material::HAIR: {
      // Strands falling from the parting.
      const double around = std::atan2(p.x + 0.1, p.z + 0.05);
      return 0.13 + 0.06 * noise.fbm(around * 16.0, p.y * 1.8, 0.5, 3);
    }
    case Material::LIPS: return 0.42;
    case Material::DRESS: return 0.13 + 0.02 * noise.at(world.x * 50.0, world.y * 50.0, world.z * 50.0);
    case Material::PENDANT: return 1.0;
    case Material::SKIN: break;
  }
  // Lashes along the edge of each upper lid.
  const double lid_edge_y = EYE_CENTRE.y + UPPER_LID - 0.12 * (m.x - EYE_CENTRE.x);
  if (m.z > 0.2 && std::abs(m.x - EYE_CENTRE.x) < 0.07 && m.y > lid_edge_y - 0.004 && m.y < lid_edge_y + 0.012 &&
      length(m - EYE_CENTRE) < EYE_RADIUS + 0.02) {
    return 0.06;
  }
  // Brows: a slim arch above each eye.
  if (m.z > 0.18 && m.x > 0.05 && m.x < 0.23) {
    const double u = (m.x - 0.12) / 0.11;
    const double brow_y = 0.128 + 0.032 * (1.0 - u * u) - 0.01 * u;
    const double thickness = 0.015 * (1.0 - 0.5 * std::max(0.0, u));
    if (std::abs(m.y - brow_y) < thickness) return 0.16;
  }
  // A fine chain from the sides of the neck down to the pendant.
  const V3 b = to_body(world);
  if (b.z > 0.0 && b.y < -0.62 && b.y > PENDANT_CENTRE.y) {
    const double chain_x = 0.16 * (b.y - PENDANT_CENTRE.y) / (-0.62 - PENDANT_CENTRE.y);
    if (std::abs(std::abs(b.x) - chain_x) < 0.007) return 1.0;
  }
  return 0.72;
}

// Brightness of the surface at a hit point.
double shade(V3 p, const Noise3& noise) {
  const Material material = material_at(p, noise);
  const V3 n = normal_at(p, noise);
  const double albedo = albedo_at(material, p, noise);
  const double ao = occlusion(p, n, noise);
  const double key_shadow = soft_shadow(p + 0.004 * n, KEY_LIGHT, noise);
  const bool skin_like = material == Material::SKIN || material == Material::LIPS;
  // Skin lets light wrap a little past the terminator.
  const double wrap = skin_like ? 0.3 : 0.05;
  const double key = std::max(0.0, (dot(n, KEY_LIGHT) + wrap) / (1.0 + wrap)) * (0.25 + 0.75 * key_shadow);
  const double fill = std::max(0.0, dot(n, FILL_LIGHT));
  const double rim = std::pow(std::max(0.0, dot(n, RIM_LIGHT)), 2.0) * std::pow(1.0 - std::max(0.0, n.z), 1.5);
  double shine = 0.0;
  switch (material) {
    case Material::EYE: shine = 1.6 * specular(n, KEY_LIGHT, 120.0); break;
    case Material::LIPS: shine = 0.3 * specular(n, KEY_LIGHT, 30.0); break;
    case Material::SKIN: shine = 0.1 * specular(n, KEY_LIGHT, 22.0); break;
    case Material::HAIR: shine = 0.25 * specular(n, KEY_LIGHT, 10.0); break;
    case Material::PENDANT: shine = 1.5 * specular(n, KEY_LIGHT, 40.0); break;
    case Material::DRESS: shine = 0.04 * specular(n, KEY_LIGHT, 10.0); break;
  }
  const double rim_strength = material == Material::HAIR ? 1.2 : 0.8;
  const double light = albedo * (1.05 * key + 0.22 * fill + 0.1 * ao) + rim_strength * rim + shine * key_shadow;
  return std::max(0.0, light);
}

// How the bust sits in the picture: world units are 80 pixels across; rows are 1.2 as
// tall (PIXEL_ASPECT). The top row lies at world height 0.72.
constexpr double PX_PER_UNIT = 80.0;
constexpr double TOP_Y = 0.72;
constexpr double RAY_START_Z = 2.0;
constexpr int SAMPLES_PER_AXIS = 2;

// The bust fades into the dark towards the bottom of the picture.
double bottom_fade(double y) { return std::clamp((y + 1.27) / 0.32, 0.0, 1.0); }

// The palette: brightness levels from black through cool violet shadows and warm skin tones
// to a warm white, each a little brighter than the last.
Palette portrait_palette() {
  const double stops[][3] = {{0, 0, 0},    {5, 3, 10},   {12, 6, 16},  {21, 10, 18}, {31, 15, 18},
                             {41, 22, 19}, {50, 31, 24}, {57, 42, 31}, {63, 57, 47}};
  Palette p(PALETTE_COLOURS);
  for (std::size_t i = 0; i < PALETTE_COLOURS; ++i) {
    const double f = static_cast<double>(i) / 2.0;
    const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(f), 7);
    const double t = f - static_cast<double>(k);
    auto mix = [&](int c) { return static_cast<std::uint8_t>(std::lround(stops[k][c] + t * (stops[k + 1][c] - stops[k][c]))); };
    p[i] = {mix(0), mix(1), mix(2)};
  }
  return p;
}

}  // namespace

std::vector<std::uint8_t> make_portrait_picture() {
  const int w = static_cast<int>(PORTRAIT_WIDTH_PX);
  const int h = static_cast<int>(PORTRAIT_HEIGHT_ROWS);
  const Noise3 noise(4242);
  const BlueNoise edge_dither(32, 4243);
  FloatImage levels(w, h, 0.0f);
  IndexImage mask(w, h, 0);
  constexpr int MAX_LEVEL = static_cast<int>(PALETTE_COLOURS) - 1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double sum = 0.0;
      int hits = 0;
      double fade = 0.0;
      for (int sy = 0; sy < SAMPLES_PER_AXIS; ++sy) {
        for (int sx = 0; sx < SAMPLES_PER_AXIS; ++sx) {
          const double wx = (x + (sx + 0.5) / SAMPLES_PER_AXIS - w / 2.0) / PX_PER_UNIT;
          const double wy = TOP_Y - (y + (sy + 0.5) / SAMPLES_PER_AXIS) * PIXEL_ASPECT / PX_PER_UNIT;
          V3 p{wx, wy, RAY_START_Z};
          bool hit = false;
          for (int step = 0; step < 160 && p.z > -1.0; ++step) {
            const double d = scene_distance(p, noise);
            if (d < 5e-4) {
              hit = true;
              break;
            }
            p.z -= d * 0.9;
          }
          if (!hit) continue;
          ++hits;
          fade += bottom_fade(wy);
          sum += shade(p, noise) * bottom_fade(wy);
        }
      }
      const int samples = SAMPLES_PER_AXIS * SAMPLES_PER_AXIS;
      if (2 * hits < samples) continue;
      // The fade at the bottom dissolves the figure into the background grain by grain.
      if (fade / hits < edge_dither.at(x, y)) continue;
      mask.at(x, y) = 1;
      const double brightness = sum / hits;
      levels.at(x, y) = static_cast<float>(std::clamp(std::pow(brightness, 0.62) * MAX_LEVEL, 1.0, static_cast<double>(MAX_LEVEL)));
    }
  }
  const IndexImage picture = diffuse_error(levels, mask, 1, MAX_LEVEL);
  std::vector<std::uint8_t> out;
  append_palette(out, portrait_palette());
  const auto bytes = pack_planar(picture, static_cast<int>(PORTRAIT_PLANES));
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

}  // namespace time_art
