// The clock face: a dark blue dial in a polished brass bezel, a minute track, hour batons,
// the numerals 1 to 12, the word TIME, and a domed brass hub at the point where the
// scene's hands turn. The face uses values 0-7 (three planes); the scene draws the hands in
// plane 3, so they show as colours 8-15, which it sets to one grey. Colour 0 is black, as
// the clock page around the face is 0.
//
// The face is drawn in square units (one unit = one pixel across; rows are 1.2 units
// high, PIXEL_ASPECT) so that it is round on the screen, supersampled, and dithered to
// its eight colours by mixing, per pixel, the two colours that best make up its shade.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include "tools/time_art/art_canvas.h"
#include "tools/time_art/pictures.h"
#include "parts/time/data/time_art_layout.h"

namespace time_art {
namespace {

struct Rgb {
  double r, g, b;
};
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb operator-(Rgb a, Rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
Rgb operator*(double s, Rgb a) { return {s * a.r, s * a.g, s * a.b}; }
double dot(Rgb a, Rgb b) { return a.r * b.r + a.g * b.g + a.b * b.b; }

// The face's eight colours.
enum FaceColour : std::uint8_t { BLACK, DIAL_DARK, DIAL_LIGHT, BRASS_DARK, BRASS, GOLD, PALE_GOLD, IVORY };
const std::array<Rgb6, 8> FACE_COLOURS{{
    {0, 0, 0},
    {2, 4, 13},
    {7, 11, 27},
    {22, 14, 5},
    {38, 27, 10},
    {53, 42, 18},
    {62, 55, 33},
    {63, 62, 54},
}};

Rgb colour_of(FaceColour c) { return {double(FACE_COLOURS[c].r), double(FACE_COLOURS[c].g), double(FACE_COLOURS[c].b)}; }

// A ramp of colours for a shade from 0 (darkest) to 1 (brightest), linear between stops.
Rgb ramp(const std::vector<FaceColour>& stops, double shade) {
  shade = std::clamp(shade, 0.0, 1.0) * static_cast<double>(stops.size() - 1);
  const std::size_t i = std::min(static_cast<std::size_t>(shade), stops.size() - 2);
  const double t = shade - static_cast<double>(i);
  return colour_of(stops[i]) + t * (colour_of(stops[i + 1]) - colour_of(stops[i]));
}

const std::vector<FaceColour> BRASS_RAMP{BLACK, BRASS_DARK, BRASS, GOLD, PALE_GOLD, IVORY};
const std::vector<FaceColour> DIAL_RAMP{BLACK, DIAL_DARK, DIAL_LIGHT};

// Geometry in units from the hub: radii of the rings.
constexpr double BEZEL_OUTER = 89.5;
constexpr double BEZEL_INNER = 80.0;
constexpr double GROOVE_INNER = 78.0;
constexpr double MINUTE_TRACK_OUTER = 76.0;
constexpr double MINUTE_TICK_INNER = 72.5;
constexpr double HOUR_BATON_INNER = 67.0;
constexpr double NUMERAL_RADIUS = 53.0;
constexpr double HUB_RADIUS = 6.5;
constexpr double HUB_RIM = 7.8;
constexpr double HUB_PIN = 1.6;

// Light from the upper left, in front: x right, y up, z towards the viewer.
constexpr double LIGHT_X = -0.48, LIGHT_Y = 0.55, LIGHT_Z = 0.68;

double lit(double nx, double ny, double nz, double shininess, double specular) {
  const double l = std::sqrt(LIGHT_X * LIGHT_X + LIGHT_Y * LIGHT_Y + LIGHT_Z * LIGHT_Z);
  const double diffuse = std::max(0.0, (nx * LIGHT_X + ny * LIGHT_Y + nz * LIGHT_Z) / l);
  const double hx = LIGHT_X / l, hy = LIGHT_Y / l, hz = LIGHT_Z / l + 1.0;
  const double h = std::sqrt(hx * hx + hy * hy + hz * hz);
  const double s = std::pow(std::max(0.0, (nx * hx + ny * hy + nz * hz) / h), shininess);
  return diffuse + specular * s;
}

// Stroke font for the numerals and the name: polylines in a box 4 wide and 6 high (y down).
struct Stroke {
  std::vector<std::array<double, 2>> points;
};
struct Glyph {
  char c;
  std::vector<Stroke> strokes;
};
const std::vector<Glyph> STROKE_FONT{
    {'0', {{{{1, 0}, {3, 0}, {4, 1.2}, {4, 4.8}, {3, 6}, {1, 6}, {0, 4.8}, {0, 1.2}, {1, 0}}}}},
    {'1', {{{{0.8, 1.4}, {2.2, 0}, {2.2, 6}}}}},
    {'2', {{{{0, 1.2}, {1, 0}, {3, 0}, {4, 1.1}, {4, 2.2}, {0, 6}, {4.2, 6}}}}},
    {'3', {{{{0, 0}, {4, 0}, {1.8, 2.5}, {2.8, 2.5}, {4, 3.6}, {4, 5}, {3, 6}, {1, 6}, {0, 5}}}}},
    {'4', {{{{3, 6}, {3, 0}, {0, 4.2}, {4.3, 4.2}}}}},
    {'5', {{{{4, 0}, {0.4, 0}, {0, 2.7}, {2.8, 2.4}, {4, 3.5}, {4, 5}, {3, 6}, {0, 6}}}}},
    {'6', {{{{3.6, 0}, {1.6, 0}, {0, 1.8}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3.6}, {3, 2.6}, {1, 2.6}, {0, 3.6}}}}},
    {'7', {{{{0, 0}, {4, 0}, {1.6, 6}}}}},
    {'8', {{{{1, 0}, {3, 0}, {4, 1}, {4, 2}, {3, 2.9}, {1, 2.9}, {0, 3.9}, {0, 5}, {1, 6}, {3, 6}, {4, 5}, {4, 3.9}, {3, 2.9}, {1, 2.9},
              {0, 2}, {0, 1}, {1, 0}}}}},
    {'9', {{{{0.4, 6}, {2.4, 6}, {4, 4.2}, {4, 1}, {3, 0}, {1, 0}, {0, 1}, {0, 2.4}, {1, 3.4}, {3, 3.4}, {4, 2.4}}}}},
    {'T', {{{{0, 0}, {4, 0}}}, {{{2, 0}, {2, 6}}}}},
    {'I', {{{{2, 0}, {2, 6}}}}},
    {'M', {{{{0, 6}, {0, 0}, {2, 3.6}, {4, 0}, {4, 6}}}}},
    {'E', {{{{4, 0}, {0, 0}, {0, 6}, {4, 6}}}, {{{0, 3}, {3, 3}}}}},
};
constexpr double GLYPH_WIDTH = 4.0;
constexpr double GLYPH_HEIGHT = 6.0;
constexpr double GLYPH_GAP = 1.8;

const Glyph& glyph_of(char c) {
  for (const Glyph& g : STROKE_FONT)
    if (g.c == c) return g;
  return STROKE_FONT.front();
}

double segment_distance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
  const double ex = px - (ax + t * dx), ey = py - (ay + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

// Distance from (x, y) (units, y down) to the strokes of a text centred at (cx, cy) with
// glyphs `scale` units per font unit.
double text_distance(const char* text, double cx, double cy, double scale, double x, double y) {
  const std::size_t n = std::char_traits<char>::length(text);
  const double width = (static_cast<double>(n) * GLYPH_WIDTH + static_cast<double>(n - 1) * GLYPH_GAP) * scale;
  double left = cx - width / 2.0;
  const double top = cy - GLYPH_HEIGHT * scale / 2.0;
  double best = 1e9;
  for (std::size_t i = 0; i < n; ++i) {
    for (const Stroke& s : glyph_of(text[i]).strokes) {
      for (std::size_t k = 0; k + 1 < s.points.size(); ++k) {
        best = std::min(best, segment_distance(x, y, left + s.points[k][0] * scale, top + s.points[k][1] * scale,
                                               left + s.points[k + 1][0] * scale, top + s.points[k + 1][1] * scale));
      }
    }
    left += (GLYPH_WIDTH + GLYPH_GAP) * scale;
  }
  return best;
}

// Distance to a radial baton from radius r0 to r1 at the clock angle of `minute` (0 = 12).
double baton_distance(double x, double y, double minute, double r0, double r1) {
  const double a = minute / 60.0 * 2.0 * std::numbers::pi;
  const double sx = std::sin(a), sy = -std::cos(a);
  return segment_distance(x, y, sx * r0, sy * r0, sx * r1, sy * r1);
}

// The colour of the face at (x, y) in units from the hub, y down.
Rgb face_colour(double x, double y) {
  const double r = std::sqrt(x * x + y * y);
  if (r > BEZEL_OUTER) return colour_of(BLACK);
  const double ux = r > 0 ? x / r : 0.0, uy = r > 0 ? -y / r : 0.0;  // outward, y up
  if (r > BEZEL_INNER) {
    // A rounded brass ring: the normal tilts outward across its width.
    const double u = (r - (BEZEL_OUTER + BEZEL_INNER) / 2.0) / ((BEZEL_OUTER - BEZEL_INNER) / 2.0);
    const double tilt = std::clamp(u, -1.0, 1.0) * 0.95;
    const double nz = std::sqrt(1.0 - tilt * tilt);
    return ramp(BRASS_RAMP, 0.1 + 0.62 * lit(ux * tilt, uy * tilt, nz, 18.0, 0.55));
  }
  if (r > GROOVE_INNER) return ramp(BRASS_RAMP, 0.12);
  // The dial: lighter towards the upper left, in the shadow of the bezel at its edge.
  const double sheen = 0.5 + 0.5 * (-(ux * LIGHT_X + uy * LIGHT_Y)) * (r / GROOVE_INNER);
  const double edge_shadow = std::clamp((GROOVE_INNER - r) / 6.0, 0.0, 1.0);
  double plate = 0.42 + 0.5 * (1.0 - r / GROOVE_INNER) * 0.6 + 0.25 * (1.0 - sheen);
  plate *= 0.55 + 0.45 * edge_shadow;
  Rgb colour = ramp(DIAL_RAMP, plate);

  // The hub: a brass dome with a dark rim and a centre pin.
  if (r <= HUB_RIM) {
    if (r > HUB_RADIUS) return ramp(BRASS_RAMP, 0.1);
    if (r <= HUB_PIN) return ramp(BRASS_RAMP, 0.3);
    const double q = r / HUB_RADIUS;
    const double nz = std::sqrt(std::max(0.0, 1.0 - q * q * 0.8));
    return ramp(BRASS_RAMP, 0.15 + 0.6 * lit(ux * q * 0.9, uy * q * 0.9, nz, 14.0, 0.7));
  }
  return colour;
}

// The markings in flat gilt and ivory paint at (x, y), or none. They are not blended into
// the dial: a pixel is painted when most of it is covered, which keeps thin strokes crisp.
std::optional<FaceColour> marking_at(double x, double y) {
  const double r = std::sqrt(x * x + y * y);
  if (r > MINUTE_TRACK_OUTER || r <= HUB_RIM) return std::nullopt;
  if (r >= MINUTE_TICK_INNER - 0.6) {
    const double minute = std::round(std::atan2(x, -y) / (2.0 * std::numbers::pi) * 60.0);
    if (baton_distance(x, y, minute, MINUTE_TICK_INNER, MINUTE_TRACK_OUTER) < 0.6) return PALE_GOLD;
  }
  if (r >= HOUR_BATON_INNER - 1.6) {
    const double hour = std::round(std::atan2(x, -y) / (2.0 * std::numbers::pi) * 12.0);
    if (baton_distance(x, y, hour * 5.0, HOUR_BATON_INNER, MINUTE_TRACK_OUTER) < 1.5) return PALE_GOLD;
  }
  static constexpr const char* NUMERALS[12] = {"12", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
  for (int h = 0; h < 12; ++h) {
    const double a = h / 12.0 * 2.0 * std::numbers::pi;
    const double cx = std::sin(a) * NUMERAL_RADIUS, cy = -std::cos(a) * NUMERAL_RADIUS;
    if (std::abs(x - cx) > 14 || std::abs(y - cy) > 10) continue;
    if (text_distance(NUMERALS[h], cx, cy, 2.05, x, y) < 1.15) return IVORY;
  }
  if (std::abs(y + 29.0) < 8 && std::abs(x) < 20 && text_distance("TIME", 0.0, -29.0, 1.6, x, y) < 0.85) return GOLD;
  return std::nullopt;
}

// Picks, for a wanted colour, the two face colours whose mix comes closest, and how much of
// the second to use.
struct Mix {
  std::uint8_t first, second;
  double share;
};
Mix best_mix(Rgb wanted) {
  Mix best{0, 0, 0.0};
  double best_error = 1e18;
  for (std::uint8_t a = 0; a < FACE_COLOURS.size(); ++a) {
    for (std::uint8_t b = a; b < FACE_COLOURS.size(); ++b) {
      const Rgb ca = colour_of(FaceColour(a)), cb = colour_of(FaceColour(b));
      const Rgb d = cb - ca;
      const double len2 = dot(d, d);
      const double t = len2 > 0 ? std::clamp(dot(wanted - ca, d) / len2, 0.0, 1.0) : 0.0;
      const Rgb e = wanted - (ca + t * d);
      // Mixing far-apart colours makes a coarse grain: prefer near pairs.
      const double error = dot(e, e) + 0.02 * len2 * t * (1.0 - t);
      if (error < best_error) {
        best_error = error;
        best = {a, b, t};
      }
    }
  }
  return best;
}

constexpr int SAMPLES_PER_AXIS = 4;

}  // namespace

std::vector<std::uint8_t> make_dial_face() {
  Palette palette(PALETTE_COLOURS, Rgb6{DIAL_HAND_GREY, DIAL_HAND_GREY, DIAL_HAND_GREY});
  for (std::size_t c = 0; c < FACE_COLOURS.size(); ++c) palette[c] = FACE_COLOURS[c];

  const int w = static_cast<int>(DIAL_FACE_WIDTH_PX);
  const int h = static_cast<int>(DIAL_FACE_ROWS);
  // Pixel centres of the hub, where the scene's lines start.
  const double hub_x = DIAL_HUB_X_PX + 0.5, hub_y = DIAL_HUB_Y_ROWS + 0.5;
  IndexImage face(w, h, BLACK);
  for (int y = 0; y + 1 < h; ++y) {  // the last row stays blank
    for (int x = 0; x < w; ++x) {
      Rgb sum{0, 0, 0};
      int plain = 0;
      std::array<int, FACE_COLOURS.size()> painted{};
      for (int sy = 0; sy < SAMPLES_PER_AXIS; ++sy)
        for (int sx = 0; sx < SAMPLES_PER_AXIS; ++sx) {
          const double ux = x + (sx + 0.5) / SAMPLES_PER_AXIS - hub_x;
          const double uy = (y + (sy + 0.5) / SAMPLES_PER_AXIS - hub_y) * PIXEL_ASPECT;
          if (const auto mark = marking_at(ux, uy)) {
            ++painted[*mark];
          } else {
            sum = sum + face_colour(ux, uy);
            ++plain;
          }
        }
      const auto most = std::max_element(painted.begin(), painted.end());
      if (2 * *most >= SAMPLES_PER_AXIS * SAMPLES_PER_AXIS || plain == 0) {
        face.at(x, y) = static_cast<std::uint8_t>(most - painted.begin());
        continue;
      }
      const Mix mix = best_mix((1.0 / plain) * sum);
      face.at(x, y) = bayer_threshold(x, y) < mix.share ? mix.second : mix.first;
    }
  }

  std::vector<std::uint8_t> out;
  append_palette(out, palette);
  for (int half = 0; half < 2; ++half) {
    IndexImage part(w, static_cast<int>(DIAL_FACE_HALF_ROWS));
    for (int y = 0; y < part.height_rows(); ++y)
      for (int x = 0; x < w; ++x) part.at(x, y) = face.at(x, y + half * static_cast<int>(DIAL_FACE_HALF_ROWS));
    const auto bytes = pack_planar(part, static_cast<int>(DIAL_FACE_PLANES));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  out.resize(DIAL_FACE_BYTES, 0);  // the unused tail
  return out;
}

}  // namespace time_art
