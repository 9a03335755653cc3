/*
 * Draws text as thick strokes into an indexed-colour image. Characters become polylines in
 * cap-height units, and the layout turns these into line segments in square units, condensed and
 * centred between the style's left and right limits. Drawing then works pixel by pixel from the
 * distance to the nearest segment, which decides between face, rim, shadow and untouched
 * background. nearest_letter reads the same layout, so it agrees with a picture drawn from the
 * same text and style. Colours are palette indices chosen by ordered dithering within ranges that
 * fill_ramp can fill. A glint can only be added after the lettering, because it looks for face
 * pixels.
 */
#include "tools/intro_art/lettering.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <numbers>
#include <stdexcept>

namespace intro_art {

namespace {

// Mode 13h shows 320 x 200 pixels on a 4:3 screen: a row is 1.2 pixel widths tall. The
// lettering is laid out in square units so that round letters come out round.
constexpr double ROW_ASPECT = 1.2;

using Stroke = std::vector<Pt>;
// Strokes are centre lines with y 0 at the cap line and 1 at the baseline; thickness is added when
// drawing. A single upright such as 'I' therefore has width 0, and only the letter gap moves the
// cursor past it.
struct Glyph {
  double width;  // in cap heights
  std::vector<Stroke> strokes;
};

// An elliptic arc, angles in degrees counter-clockwise with y growing downwards.
Stroke arc(double cx, double cy, double rx, double ry, double from_deg, double to_deg) {
  Stroke s;
  constexpr int STEPS = 24;
  // Both ends are included, giving 25 points, so that joined strokes meet the arc exactly. When
  // from_deg exceeds to_deg the arc runs clockwise, as the bowls of 'B', 'P' and 'R' do from 90 to
  // -90.
  for (int i = 0; i <= STEPS; ++i) {
    const double a = (from_deg + (to_deg - from_deg) * i / STEPS) * std::numbers::pi / 180.0;
    s.push_back({cx + rx * std::cos(a), cy - ry * std::sin(a)});
  }
  return s;
}

// The last point of `a` and the first of `b` become linked by a straight segment at layout time.
// If they coincide, that segment has zero length and changes nothing in the drawing.
Stroke join(Stroke a, const Stroke& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Glyph glyph_for(char c) {
  switch (c) {
    case 'A': return {0.72, {{{0, 1}, {0.36, 0}, {0.72, 1}}, {{0.15, 0.64}, {0.57, 0.64}}}};
    case 'B':
      return {0.62, {{{0, 0}, {0, 1}},
                     join({{0, 0}, {0.36, 0}}, join(arc(0.36, 0.24, 0.22, 0.24, 90, -90), {{0, 0.48}})),
                     join({{0, 0.48}, {0.38, 0.48}}, join(arc(0.38, 0.74, 0.24, 0.26, 90, -90), {{0, 1}}))}};
    case 'C': return {0.66, {arc(0.4, 0.5, 0.4, 0.5, 42, 318)}};
    case 'E': return {0.56, {{{0.56, 0}, {0, 0}, {0, 1}, {0.56, 1}}, {{0, 0.5}, {0.44, 0.5}}}};
    case 'F': return {0.54, {{{0.54, 0}, {0, 0}, {0, 1}}, {{0, 0.5}, {0.42, 0.5}}}};
    case 'H': return {0.64, {{{0, 0}, {0, 1}}, {{0.64, 0}, {0.64, 1}}, {{0, 0.5}, {0.64, 0.5}}}};
    case 'I': return {0.0, {{{0, 0}, {0, 1}}}};
    case 'K': return {0.6, {{{0, 0}, {0, 1}}, {{0.6, 0}, {0, 0.62}}, {{0.2, 0.47}, {0.62, 1}}}};
    case 'L': return {0.52, {{{0, 0}, {0, 1}, {0.52, 1}}}};
    case 'N': return {0.64, {{{0, 1}, {0, 0}, {0.64, 1}, {0.64, 0}}}};
    case 'O': return {0.8, {arc(0.4, 0.5, 0.4, 0.5, 0, 360)}};
    case 'P': return {0.6, {join({{0, 1}, {0, 0}, {0.34, 0}}, join(arc(0.34, 0.27, 0.26, 0.27, 90, -90), {{0, 0.54}}))}};
    case 'R':
      return {0.62, {join({{0, 1}, {0, 0}, {0.34, 0}}, join(arc(0.34, 0.27, 0.26, 0.27, 90, -90), {{0, 0.54}})),
                     {{0.3, 0.54}, {0.62, 1}}}};
    // The upper bowl ends at y 0.52 and the lower one starts at y 0.48, both at x 0.3, so the join
    // adds a short upright link in the middle.
    case 'S': return {0.6, {join(arc(0.3, 0.26, 0.3, 0.26, 25, 270), arc(0.3, 0.74, 0.3, 0.26, 90, -155))}};
    case 'T': return {0.68, {{{0, 0}, {0.68, 0}}, {{0.34, 0}, {0.34, 1}}}};
    case 'U': return {0.64, {join({{0, 0}}, join(arc(0.32, 0.66, 0.32, 0.34, 180, 360), {{0.64, 0}}))}};
    case 'W': return {0.96, {{{0, 0}, {0.23, 1}, {0.48, 0.28}, {0.73, 1}, {0.96, 0}}}};
    case 'X': return {0.64, {{{0, 0}, {0.64, 1}}, {{0.64, 0}, {0, 1}}}};
    case 'Z': return {0.62, {{{0, 0}, {0.62, 0}, {0, 1}, {0.62, 1}}}};
    case '\'': return {0.0, {{{0, 0}, {0, 0.22}}}};
    // The dot is a segment of zero length, which the distance field turns into a disc of the
    // stroke radius.
    case '!': return {0.0, {{{0, 0}, {0, 0.66}}, {{0, 0.98}, {0, 0.98}}}};
    case ' ': return {0.3, {}};
    default: throw std::invalid_argument(std::string("no glyph for '") + c + "'");
  }
}

double segment_distance(const Segment& s, double x, double y) {
  const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
  const double len2 = dx * dx + dy * dy;
  // Projects the point onto the line; clamping t afterwards gives strokes round ends. A
  // zero-length segment would divide by zero, so t stays 0 and the distance is that to its point.
  double t = len2 > 0 ? ((x - s.a.x) * dx + (y - s.a.y) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  const double px = s.a.x + t * dx - x, py = s.a.y + t * dy - y;
  return std::sqrt(px * px + py * py);
}

// The 4 x 4 ordered-dither thresholds.
constexpr int BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Picks an index in first..last, with last not below first. The threshold moves the value by less
// than half a step either way, so exact steps stay flat. For level 0.5 in 10..13, v is 1.5 plus
// the offset: threshold 0 gives 1.03 and index 11, threshold 8 gives 1.53 and index 12.
unsigned dither_into(double level, unsigned first, unsigned last, int x, int y) {
  const double span = double(last - first);
  const double v = std::clamp(level, 0.0, 1.0) * span + (BAYER[y & 3][x & 3] + 0.5) / 16.0 - 0.5;
  return first + unsigned(std::clamp(std::floor(v + 0.5), 0.0, span));
}

}  // namespace

// Needs at least one stop, in ascending order of `at`, and a palette already holding 3 * (last +
// 1) bytes. With stops at 0, 0.5 and 1 over entries 16..20, entry 17 has t 0.25 and lies halfway
// between the first two colours.
void fill_ramp(std::vector<std::uint8_t>& palette, unsigned first, unsigned last, const std::vector<GradientStop>& stops) {
  for (unsigned i = first; i <= last; ++i) {
    const double t = last == first ? 0.0 : double(i - first) / double(last - first);
    std::size_t k = 0;
    while (k + 2 < stops.size() && t > stops[k + 1].at) ++k;
    const GradientStop& a = stops[k];
    const GradientStop& b = stops[std::min(k + 1, stops.size() - 1)];
    // Stops at equal positions, or a lone stop paired with itself, would divide by zero; u 0 takes
    // the first colour instead.
    const double u = b.at > a.at ? std::clamp((t - a.at) / (b.at - a.at), 0.0, 1.0) : 0.0;
    auto mix = [u](std::uint8_t p, std::uint8_t q) { return std::uint8_t(std::lround(p + (q - p) * u)); };
    palette[3 * i] = mix(a.colour.r, b.colour.r);
    palette[3 * i + 1] = mix(a.colour.g, b.colour.g);
    palette[3 * i + 2] = mix(a.colour.b, b.colour.b);
  }
}

namespace {

// The smallest distance between two letters' centre lines, sampling each segment of one.
double letters_distance(const std::vector<Segment>& a, const std::vector<Segment>& b) {
  constexpr int SAMPLES = 12;
  double d = std::numeric_limits<double>::max();
  auto from = [&d](const std::vector<Segment>& one, const std::vector<Segment>& other) {
    for (const Segment& s : one)
      for (int k = 0; k <= SAMPLES; ++k) {
        const double t = double(k) / SAMPLES;
        const double x = s.a.x + (s.b.x - s.a.x) * t, y = s.a.y + (s.b.y - s.a.y) * t;
        for (const Segment& o : other) d = std::min(d, segment_distance(o, x, y));
      }
  };
  // Both directions are needed: the closest point may be the end of a stroke in one letter against
  // the middle of a stroke in the other.
  from(a, b);
  from(b, a);
  return d;
}

void shift(std::vector<Segment>& letter, double dx) {
  for (Segment& s : letter) s.a.x += dx, s.b.x += dx;
}

// The letters at horizontal squeeze `squeeze`, starting at x 0; with min_clear_px each letter
// is pushed right until its outline keeps that distance from the letter before.
std::vector<std::vector<Segment>> place_letters(const std::string& text, const LetterStyle& style, double squeeze) {
  const double cap = style.cap_rows * ROW_ASPECT;
  const double top = style.top_row * ROW_ASPECT;
  std::vector<std::vector<Segment>> letters;
  double cursor = 0;
  const std::vector<Segment>* previous = nullptr;
  for (char c : text) {
    const Glyph g = glyph_for(c);
    std::vector<Segment> letter;
    for (const Stroke& s : g.strokes) {
      // The slant moves the cap line right by slant * cap and leaves the baseline in place. It is
      // not squeezed, so condensed text keeps its lean.
      auto place = [&](Pt p) { return Pt{cursor + p.x * cap * squeeze + style.slant * cap * (1.0 - p.y), top + p.y * cap}; };
      if (s.size() == 1) letter.push_back({place(s[0]), place(s[0])});
      for (size_t k = 0; k + 1 < s.size(); ++k) letter.push_back({place(s[k]), place(s[k + 1])});
    }
    if (style.min_clear_px > 0 && previous && !letter.empty()) {
      // Distances run between centre lines, so both stroke radii are added to the clear space:
      // radius 3 and 2 clear pixels want 8.
      const double wanted = 2 * style.stroke_radius + style.min_clear_px;
      double extra = 0;
      for (double d = letters_distance(*previous, letter); d < wanted; d = letters_distance(*previous, letter)) {
        // Where letters face each other diagonally, moving by the shortfall gains less than the
        // shortfall, hence the loop. The minimum step of 0.25 keeps it from creeping forward in
        // ever smaller moves.
        const double step = std::max(0.25, wanted - d);
        shift(letter, step);
        extra += step;
      }
      // Carries the push over to the letters that follow; otherwise they would start too far left.
      cursor += extra;
    }
    // A space is stored as an empty entry, so that index i in the layout is also character i of
    // the text.
    letters.push_back(letter);
    if (!letters.back().empty()) previous = &letters.back();
    cursor += (g.width + style.letter_gap) * cap * squeeze;
  }
  return letters;
}

// Leftmost and rightmost centre-line x of a layout.
std::pair<double, double> extent(const std::vector<std::vector<Segment>>& letters) {
  double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
  for (const auto& l : letters)
    for (const Segment& s : l) lo = std::min({lo, s.a.x, s.b.x}), hi = std::max({hi, s.a.x, s.b.x});
  return {lo, hi};
}

}  // namespace

std::vector<std::vector<Segment>> layout_lettering(const std::string& text, const LetterStyle& style) {
  const double cap = style.cap_rows * ROW_ASPECT;
  const double margin = style.stroke_radius + style.rim_width + std::max(0.0, style.shadow_dx);
  // The slant is set aside here because the natural width below ignores it. The spaced branch adds
  // it back, since it measures letters that are already slanted.
  const double room = style.right_px - style.left_px - 2 * margin - style.slant * cap;
  std::vector<std::vector<Segment>> letters;
  double x0 = 0;
  if (style.min_clear_px > 0) {
    // The widest squeeze at which the spaced letters fit, found by halving the interval.
    const double slanted_room = room + style.slant * cap;
    double lo = 0.2, hi = 1.0;
    auto width = [&](double q) {
      const auto [a, b] = extent(place_letters(text, style, q));
      return b - a;
    };
    if (width(hi) > slanted_room) {
      // Thirty halvings narrow the interval from 0.8 to below a millionth of a pixel's worth of
      // squeeze.
      for (int i = 0; i < 30; ++i) {
        const double mid = (lo + hi) / 2;
        (width(mid) <= slanted_room ? lo : hi) = mid;
      }
    } else {
      lo = hi;
    }
    letters = place_letters(text, style, lo);
    const auto [a, b] = extent(letters);
    // Subtracting `a` cancels the layout's own left offset. With left_px 20, margin 5, room 200
    // and letters from 2 to 182, x0 is 33 and the centre lines run from 35 to 215, 10 inside the
    // room at both ends.
    x0 = style.left_px + margin + (slanted_room - (b - a)) / 2 - a;
  } else {
    // Natural width, then condensing to fit.
    double natural = 0;
    for (size_t i = 0; i < text.size(); ++i) natural += glyph_for(text[i]).width * cap + (i + 1 < text.size() ? style.letter_gap * cap : 0);
    // Gaps shrink along with the letters: a natural width of 250 in a room of 200 gives 0.8. Short
    // text is centred, never stretched.
    const double squeeze = natural > room ? room / natural : 1.0;
    const double width = natural * squeeze;
    letters = place_letters(text, style, squeeze);
    x0 = style.left_px + margin + (room - width) / 2;
  }
  for (auto& l : letters) shift(l, x0);
  return letters;
}

// Returns the index of the character in the laid-out text, the earlier one on a tie, or -1 if the
// layout has no segments.
int nearest_letter(const std::vector<std::vector<Segment>>& layout, int x, int row) {
  const double px = x + 0.5, py = (row + 0.5) * ROW_ASPECT;
  int best = -1;
  double best_d = std::numeric_limits<double>::max();
  for (size_t i = 0; i < layout.size(); ++i)
    for (const Segment& s : layout[i]) {
      const double d = segment_distance(s, px, py);
      if (d < best_d) best_d = d, best = int(i);
    }
  return best;
}

void draw_lettering(IndexImage& image, const std::string& text, const LetterStyle& style) {
  std::vector<Segment> segments;
  for (const auto& letter : layout_lettering(text, style)) segments.insert(segments.end(), letter.begin(), letter.end());
  const double top = style.top_row * ROW_ASPECT;
  const double cap = style.cap_rows * ROW_ASPECT;

  // Signed distance to the outline: negative inside a stroke, positive outside. Taking the minimum
  // over all segments merges crossing strokes without a seam.
  auto field = [&](double x, double y) {
    double d = std::numeric_limits<double>::max();
    for (const Segment& s : segments) d = std::min(d, segment_distance(s, x, y));
    return d - style.stroke_radius;
  };
  // Light from the upper left, in square units.
  const double light_x = -0.55, light_y = -0.835;
  for (int row = 0; row < image.height_rows; ++row) {
    for (int col = 0; col < image.width_px; ++col) {
      const double x = col + 0.5, y = (row + 0.5) * ROW_ASPECT;
      const double d = field(x, y);
      if (d < 0) {
        const double e = 0.35;
        // Central differences give the outward direction of the nearest edge. On a centre line the
        // two sides can cancel, so a zero gradient is left undivided.
        double gx = field(x + e, y) - field(x - e, y), gy = field(x, y + e) - field(x, y - e);
        const double gl = std::hypot(gx, gy);
        if (gl > 0) gx /= gl, gy /= gl;
        const double depth = std::clamp(-d / style.bevel_width, 0.0, 1.0);
        const double lit = (gx * light_x + gy * light_y) * (1.0 - depth);
        // Chrome: bright sky fading down to a dark horizon at mid height, then the ground
        // brightening again towards the bottom.
        const double yrel = std::clamp((y - top) / cap, 0.0, 1.0);
        // Falls from 0.97 at the cap line to 0.35, drops to 0.18 at the horizon and climbs to 0.78
        // at the baseline. The bevel can push the level outside 0..1, which dither_into clamps.
        const double base = yrel < 0.52 ? 0.97 - 0.62 * (yrel / 0.52) : 0.18 + 0.6 * ((yrel - 0.52) / 0.48);
        const double level = base + 0.45 * lit - 0.08 * (1.0 - depth);
        image.at(col, row) = std::uint8_t(dither_into(level, style.face_first, style.face_last, col, row));
      } else if (d < style.rim_width) {
        // Runs from 1 at the face down to 0 at the outer edge, so rim levels stay above 0.35,
        // brighter than the shadow's maximum of 0.28 in the same ramp.
        const double u = 1.0 - d / style.rim_width;
        image.at(col, row) = std::uint8_t(dither_into(0.35 + 0.65 * u, style.rim_first, style.rim_last, col, row));
      } else {
        const double ds = field(x - style.shadow_dx, y - style.shadow_dy * ROW_ASPECT);
        const double soft = 2.5;
        if (ds < soft) {
          const double u = std::clamp(1.0 - ds / soft, 0.0, 1.0);
          const unsigned idx = dither_into(0.28 * u, style.rim_first, style.rim_last, col, row);
          // The lowest rim index is skipped, so the shadow's faint fringe leaves the background as
          // it was.
          if (idx != style.rim_first) image.at(col, row) = std::uint8_t(idx);
        }
      }
    }
  }
}

// Centres the glint on the topmost face pixel of column x, which must lie inside the image; arm_px
// must be positive because it is a divisor.
void add_glint(IndexImage& image, int x, double arm_px, const LetterStyle& style) {
  auto is_face = [&](std::uint8_t c) { return c >= style.face_first && c <= style.face_last; };
  int cy = -1;
  for (int y = 0; y < image.height_rows && cy < 0; ++y)
    if (is_face(image.at(x, y))) cy = y;
  if (cy < 0) throw std::invalid_argument("no lettering in column " + std::to_string(x) + " for a glint");
  // Rows are taller than columns, so an arm of 12 reaches 12 columns but 10 rows.
  const int reach_x = int(std::ceil(arm_px)), reach_y = int(std::ceil(arm_px / ROW_ASPECT));
  for (int y = std::max(0, cy - reach_y); y <= std::min(image.height_rows - 1, cy + reach_y); ++y)
    for (int px = std::max(0, x - reach_x); px <= std::min(image.width_px - 1, x + reach_x); ++px) {
      const double dx = std::abs(px - x) / arm_px, dy = std::abs(y - cy) * ROW_ASPECT / arm_px;
      // Two thin arms that taper to their tips, and a soft round core.
      const double arms = std::max((1.0 - dx) * std::exp(-dy * 9.0), (1.0 - dy) * std::exp(-dx * 9.0));
      const double core = std::exp(-(dx * dx + dy * dy) * 18.0);
      const double glow = std::clamp(std::max(arms, core), 0.0, 1.0);
      if (glow < 0.12) continue;
      const std::uint8_t current = image.at(px, y);
      const double current_level =
          is_face(current) ? double(current - style.face_first) / double(style.face_last - style.face_first) : 0.0;
      const double level = 0.7 + 0.3 * glow;
      // Only brightens: glow 0.5 asks for level 0.85, which leaves a face pixel at 0.9 alone. Rim
      // and background count as 0 and are always replaced.
      if (level > current_level) image.at(px, y) = std::uint8_t(dither_into(level, style.face_first, style.face_last, px, y));
    }
}

}  // namespace intro_art
