// The PRESENTATION portraits: seven member faces and the title picture (presentation_art.h).
//
// A face is modelled as a height field (pixels towards the viewer) with an albedo and a
// shine per point: a head shaped from an ellipsoid with sockets, brows, nose, cheeks, lips
// and chin, ears, neck, shoulders, and per member a hair volume with strands, glasses, a
// beard, a cap or headphones. The field is sampled on a grid of half pixels in square units
// (a row of the 320 x 200 screen is 1.2 pixel widths tall), lit by one light from the upper
// left with soft shadows marched through the field and ambient occlusion from its blurred
// heights, and reduced to the 32 greys with a light ordered dither.
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <cstdint>
#include <string>
#include <vector>

#include "parts/presentation/data/presentation_layout.h"
#include "tools/presentation_art/presentation_art.h"

namespace pp = parts::presentation;

namespace presentation_art {
namespace {

constexpr double ROW_ASPECT = 1.2;  // a screen row is 1.2 pixel widths tall
constexpr int SUB = 2;              // samples per pixel along each axis
// The grid reaches beyond the frame to the upper left, towards the light, so that shapes
// just outside the frame still cast their shadows into it.
constexpr int MARGIN_PX = 24;
constexpr int GRID_W = (pp::PORTRAIT_WIDTH_PX + MARGIN_PX) * SUB;
constexpr int GRID_H = (pp::PORTRAIT_HEIGHT_ROWS + MARGIN_PX) * SUB;
constexpr double BACKDROP_HEIGHT = -26.0;

enum class Hair { SHORT_PARTED, LONG, BALD, SPIKY, CAP, CURLY, SWEPT_BACK };
enum class Glasses { NONE, ROUND, SQUARE };
enum class Beard { NONE, FULL, GOATEE };
enum class Clothes { TSHIRT, TURTLENECK, HOODIE, SHIRT, JACKET, STRIPES };

struct Look {
  double head_half_width, head_half_height;  // square units
  double jaw;                                // how much the face narrows towards the chin
  Hair hair;
  double hair_albedo;
  Glasses glasses;
  Beard beard;
  double beard_albedo;
  bool headphones;
  double smile;  // > 0 corners up, < 0 down
  double skin_albedo;
  Clothes clothes;
  double clothes_albedo;
  double backdrop_albedo;
};

// The members in the order of the scroll text's pictures.
constexpr std::array<Look, 7> LOOKS = {{
    // 0 QUOMBY, code: neat short hair parted on the left, a wide smile, a plain t-shirt.
    {30, 38, 0.34, Hair::SHORT_PARTED, 0.30, Glasses::NONE, Beard::NONE, 0, false, 1.0, 0.80, Clothes::TSHIRT, 0.62, 0.40},
    // 1 WIBZOT, graphics: long straight hair to the shoulders, round glasses, a turtleneck.
    {27, 39, 0.42, Hair::LONG, 0.20, Glasses::ROUND, Beard::NONE, 0, false, 0.2, 0.84, Clothes::TURTLENECK, 0.18, 0.55},
    // 2 ZEFFRO, music: bald with a full beard and headphones, a hoodie.
    {33, 37, 0.12, Hair::BALD, 0.0, Glasses::NONE, Beard::FULL, 0.22, true, 0.6, 0.70, Clothes::HOODIE, 0.42, 0.30},
    // 3 SNORBLE, code and the music system: pale spiky hair, square glasses, a shirt collar.
    {26, 40, 0.46, Hair::SPIKY, 0.82, Glasses::SQUARE, Beard::NONE, 0, false, 0.8, 0.78, Clothes::SHIRT, 0.85, 0.22},
    // 4 GRUNDLEWOB, organising and coffee: a peaked cap, a goatee, a jacket.
    {31, 38, 0.25, Hair::CAP, 0.28, Glasses::NONE, Beard::GOATEE, 0.25, false, -0.2, 0.70, Clothes::JACKET, 0.30, 0.20},
    // 5 KLONKO, samples: a big head of dark curls, a broad grin, a striped top.
    {29, 37, 0.36, Hair::CURLY, 0.18, Glasses::NONE, Beard::NONE, 0, false, 1.2, 0.66, Clothes::STRIPES, 0.60, 0.62},
    // 6 MOOPLE, texts: swept-back greying hair, a grey beard, round glasses.
    {31, 39, 0.24, Hair::SWEPT_BACK, 0.55, Glasses::ROUND, Beard::FULL, 0.58, false, 0.4, 0.76, Clothes::JACKET, 0.22, 0.34},
}};

// Deterministic value noise in [0, 1].
double hash01(int x, int y, int seed) {
  uint32_t h = uint32_t(x) * 0x27d4eb2dU ^ uint32_t(y) * 0x165667b1U ^ uint32_t(seed) * 0x9e3779b9U;
  h ^= h >> 15;
  h *= 0x85ebca6bU;
  h ^= h >> 13;
  h *= 0xc2b2ae35U;
  h ^= h >> 16;
  return double(h & 0xFFFFFF) / double(0xFFFFFF);
}

double value_noise(double x, double y, int seed) {
  const int ix = int(std::floor(x)), iy = int(std::floor(y));
  const double fx = x - ix, fy = y - iy;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
  const double c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
  return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

double bump(double dx, double dy) { return std::exp(-(dx * dx + dy * dy)); }
double smoothstep(double a, double b, double x) {
  const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// A point of the model: height towards the viewer, albedo 0-1, and how glossy it is.
struct Surface {
  double height = BACKDROP_HEIGHT;
  double albedo = 0.4;
  double shine = 0.0;
};

// Puts `top` over `s` where it stands higher.
void over(Surface& s, const Surface& top) {
  if (top.height > s.height) s = top;
}

class Model {
 public:
  Model(const Look& look, int seed) : k_(look), seed_(seed) {}

  Surface at(double X, double Y) const {
    Surface s;
    backdrop(X, Y, s);
    body(X, Y, s);
    face(X, Y, s);
    hair(X, Y, s);
    if (k_.headphones) headphones(X, Y, s);
    if (k_.glasses != Glasses::NONE) glasses(X, Y, s);
    return s;
  }

 private:
  static constexpr double CX = 100.0, CY = 57.0;  // head centre, square units
  static constexpr double HEAD_SCALE = 1.1;
  double a() const { return HEAD_SCALE * k_.head_half_width; }
  double b() const { return HEAD_SCALE * k_.head_half_height; }
  double depth() const { return 0.9 * a(); }
  double eye_y() const { return CY - 0.02 * b(); }
  double eye_dx() const { return 0.37 * a(); }
  double nose_y() const { return CY + 0.30 * b(); }
  double mouth_y() const { return CY + 0.55 * b(); }

  // Where the head's outline lies: < 1 inside.
  double head_radius(double X, double Y) const {
    const double v = (Y - CY) / b();
    const double narrowing = v > 0 ? 1.0 - k_.jaw * v * v : 1.0;
    const double u = (X - CX) / (a() * narrowing);
    return u * u + v * v;
  }
  double skull_height(double X, double Y) const {
    const double r = head_radius(X, Y);
    return r < 1.0 ? depth() * std::sqrt(1.0 - r) : -1.0;
  }

  void backdrop(double X, double Y, Surface& s) const {
    // Lighter towards the light, with a faint cloudy texture.
    const double side = 0.75 - 0.45 * std::clamp(X / pp::PORTRAIT_WIDTH_PX, 0.0, 1.0);
    s.albedo = k_.backdrop_albedo * side * (0.9 + 0.2 * value_noise(X / 14.0, Y / 14.0, seed_ + 7));
  }

  void body(double X, double Y, Surface& s) const {
    // Shoulders: a wide dome below the head.
    const double su = (X - CX) / 86.0, sv = (Y - 142.0) / 42.0;
    const double sr = su * su + sv * sv;
    if (sr < 1.0) {
      Surface c{-18.0 + 26.0 * std::sqrt(1.0 - sr), k_.clothes_albedo, 0.0};
      switch (k_.clothes) {
        case Clothes::STRIPES:
          c.albedo *= std::fmod(Y, 8.0) < 4.0 ? 1.0 : 0.45;
          break;
        case Clothes::HOODIE: {
          // The hood rolled round the neck, and its two strings.
          const double hood = std::fabs(std::hypot((X - CX) / 30.0, (Y - 100.0) / 22.0) - 1.0);
          if (hood < 0.22) c.height += 5.0 * (1.0 - hood / 0.22);
          for (int side = -1; side <= 1; side += 2)
            if (std::fabs(X - (CX + side * 9.0)) < 1.2 && Y > 104.0) c.albedo = 0.9, c.height += 1.0;
          break;
        }
        case Clothes::JACKET:
          // Lapels: the jacket opens in a V over a lighter shirt.
          if (std::fabs(X - CX) < (Y - 96.0) * 0.55) c.albedo = 0.75;
          else if (std::fabs(std::fabs(X - CX) - (Y - 96.0) * 0.55) < 1.5) c.height += 2.0, c.albedo *= 0.6;
          break;
        case Clothes::SHIRT:
          // A pointed collar either side of the neck.
          if (std::fabs(X - CX) < 22.0 && Y > 96.0 && Y < 112.0 - 0.3 * std::fabs(X - CX)) c.height += 4.0, c.albedo = 0.95;
          break;
        case Clothes::TURTLENECK:
          break;
        case Clothes::TSHIRT:
          // A round neckline.
          if (std::fabs(std::hypot((X - CX) / 18.0, (Y - 98.0) / 12.0) - 1.0) < 0.12) c.height += 1.5, c.albedo *= 0.7;
          break;
      }
      // Folds.
      c.height += 1.5 * std::sin(X * 0.21 + 2.0 * value_noise(X / 10.0, Y / 10.0, seed_ + 3));
      over(s, c);
    }
    // The neck: a cylinder behind the jaw; a turtleneck covers it.
    const double nw = 0.50 * a();
    if (std::fabs(X - CX) < nw && Y > CY + 0.4 * b()) {
      const double t = (X - CX) / nw;
      Surface n{-6.0 + 0.8 * nw * std::sqrt(1.0 - t * t), k_.skin_albedo * 0.95, 0.05};
      if (k_.clothes == Clothes::TURTLENECK && Y > CY + 0.82 * b()) {
        n.height += 3.0 + 1.2 * std::sin(Y * 0.9);
        n.albedo = k_.clothes_albedo;
        n.shine = 0.0;
      }
      over(s, n);
    }
  }

  void face(double X, double Y, Surface& s) const {
    // Ears, half behind the cheeks.
    for (int side = -1; side <= 1; side += 2) {
      const double eu = (X - (CX + side * 1.02 * a())) / 5.5, ev = (Y - (CY + 0.08 * b())) / 10.0;
      const double er = eu * eu + ev * ev;
      if (er < 1.0) {
        Surface e{0.25 * depth() + 5.0 * std::sqrt(1.0 - er), k_.skin_albedo * (er < 0.35 ? 0.7 : 0.95), 0.1};
        over(s, e);
      }
    }
    const double base = skull_height(X, Y);
    if (base < 0) return;
    const double ex = eye_dx(), ey = eye_y();
    double h = base;
    double albedo = k_.skin_albedo * (0.96 + 0.08 * value_noise(X / 3.0, Y / 3.0, seed_ + 11));
    double shine = k_.hair == Hair::BALD ? 0.45 : 0.15;
    for (int side = -1; side <= 1; side += 2) {
      const double x0 = CX + side * ex;
      h -= 5.0 * bump((X - x0) / 8.0, (Y - ey) / 6.0);          // socket
      h += 3.0 * bump((X - x0) / 9.0, (Y - (ey - 8.0)) / 3.0);   // brow ridge
      h += 2.5 * bump((X - (CX + side * 0.52 * a())) / 9.0, (Y - (CY + 0.22 * b())) / 8.0);  // cheek
    }
    // Nose: a ridge from between the eyes, a round tip and the wings of the nostrils.
    const double ny = nose_y();
    const double along = std::clamp((Y - (ey - 4.0)) / (ny - (ey - 4.0)), 0.0, 1.0);
    if (Y < ny + 4.0) h += (2.0 + 6.0 * along) * std::exp(-std::pow((X - CX) / (2.2 + 1.5 * along), 2)) * smoothstep(ey - 8.0, ey - 2.0, Y);
    h += 3.0 * bump((X - CX) / 4.0, (Y - ny) / 3.5);
    for (int side = -1; side <= 1; side += 2) h += 1.8 * bump((X - (CX + side * 4.5)) / 3.0, (Y - (ny + 1.0)) / 2.5);
    for (int side = -1; side <= 1; side += 2)
      if (bump((X - (CX + side * 2.6)) / 1.5, (Y - (ny + 2.6)) / 1.0) > 0.4) albedo *= 0.35;
    // Lips and the mouth line, curved by the smile; the chin below.
    const double mw = 0.36 * a() + 2.0 * std::max(0.0, k_.smile);
    const double my = mouth_y();
    const double mu = (X - CX) / mw;
    const double curve = -k_.smile * 3.0 * mu * mu + 0.8 * k_.smile;
    h += 1.4 * bump((X - CX) / (mw * 0.9), (Y - (my + curve - 1.8)) / 1.6);
    h += 2.0 * bump((X - CX) / (mw * 0.8), (Y - (my + curve + 2.4)) / 2.0);
    if (std::fabs(mu) < 1.0) {
      const double lip = std::fabs(Y - (my + curve + 0.4));
      if (lip < 0.9) albedo *= 0.25, h -= 1.0;
      else if (lip < 4.0) albedo *= 0.86;
      if (k_.smile > 0.9 && Y > my + curve - 0.2 && Y < my + curve + 1.6 * (1.0 - mu * mu)) albedo = 0.92, h -= 0.6;  // teeth
    }
    h += 2.5 * bump((X - CX) / 8.0, (Y - (CY + 0.86 * b())) / 4.0);
    Surface f{h, albedo, shine};
    // Eyes: the white, the iris, the pupil, a dark upper lid and a catchlight.
    for (int side = -1; side <= 1; side += 2) {
      const double x0 = CX + side * ex;
      const double u = (X - x0) / 5.2, v = (Y - ey) / 3.2;
      const double r = u * u + v * v;
      if (r < 1.0) {
        f.height = base - 2.0 + 2.5 * std::sqrt(1.0 - r);
        f.shine = 0.6;
        const double ir = std::hypot(X - x0, (Y - ey) * 1.05);
        f.albedo = ir < 1.2 ? 0.04 : ir < 2.9 ? 0.32 + 0.1 * value_noise(X * 2.0, Y * 2.0, seed_) : 0.88;
        if (v < -0.55) f.albedo = 0.10;  // the lid's lashes
        if (std::hypot(X - (x0 - 1.0), Y - (ey - 1.0)) < 0.7) f.albedo = 1.0;
      }
    }
    // Beards: hair over the jaw and round the mouth, a moustache above it.
    if (k_.beard != Beard::NONE) {
      const double v = (Y - CY) / b();
      const double u = (X - CX) / a();
      bool covered = false;
      // A full beard reaches up the cheeks to sideburns at the ears, with a ragged edge.
      const double edge = 0.08 * (value_noise(X / 2.5, Y / 2.5, seed_ + 23) - 0.5);
      if (k_.beard == Beard::FULL) covered = v > 0.30 - 0.38 * smoothstep(0.45, 1.0, std::fabs(u)) + edge;
      // A goatee: a rounded tuft on the chin.
      if (k_.beard == Beard::GOATEE) covered = std::hypot((X - CX) / (0.26 * a()), (Y - (my + 9.0)) / 7.5) < 1.0 + edge;
      // The moustache: a band above the upper lip, thickest in the middle.
      const double tache_v = (Y - (my + curve - 3.6)) / (2.6 * (1.0 - 0.45 * mu * mu));
      const bool moustache = std::fabs(mu) < 1.15 && std::fabs(tache_v) < 1.0 + edge;
      const bool lips = std::fabs(mu) < 0.9 && std::fabs(Y - (my + curve + 0.4)) < 2.8;
      if ((covered || moustache) && !lips) {
        const double strands = value_noise(X * 1.3, Y * 0.35, seed_ + 21);
        f.height = h + 2.5 + 1.5 * strands;
        f.albedo = k_.beard_albedo * (0.6 + 0.8 * strands);
        f.shine = 0.05;
      }
    }
    over(s, f);
  }

  // A hair strand texture 0-1 across a flow; `across` runs across the strands.
  double strands(double across, double along) const {
    return 0.65 * value_noise(across * 1.1, along * 0.06, seed_ + 31) + 0.35 * value_noise(across * 3.1, along * 0.2, seed_ + 32);
  }

  void put_hair(Surface& s, double height, double texture, double albedo_scale = 1.0) const {
    Surface h{height + 1.2 * texture, k_.hair_albedo * albedo_scale * (0.55 + 0.9 * texture), 0.25};
    over(s, h);
  }

  // The height of a shell round the skull, `thick` units out at the top.
  double shell(double X, double Y, double thick_top, double thick_side) const {
    const double v = (Y - CY) / (b() + thick_top);
    const double u = (X - CX) / (a() + thick_side);
    const double r = u * u + v * v;
    return r < 1.0 ? (depth() + thick_side) * std::sqrt(1.0 - r) : -1.0;
  }

  // The lower edge of the hair: across the forehead at `brow` (in head half-heights from the
  // centre), rising by `rise` units towards the temples, then sweeping down in front of the
  // ears to `sideburn`.
  double hairline_with_temples(double u, double brow, double rise, double sideburn) const {
    const double au = std::fabs(u);
    const double forehead = CY + brow * b() + rise * au * au;
    const double drop = smoothstep(0.70, 0.92, au);
    return forehead + drop * (CY + sideburn * b() - forehead);
  }

  void hair(double X, double Y, Surface& s) const {
    const double u = (X - CX) / a(), v = (Y - CY) / b();
    const double crown_x = CX - 0.15 * a(), crown_y = CY - 1.1 * b();
    const double angle = std::atan2(Y - crown_y, X - crown_x);
    const double radial = std::hypot(X - crown_x, Y - crown_y);
    switch (k_.hair) {
      case Hair::SHORT_PARTED: {
        const double h = shell(X, Y, 5.0, 3.0);
        if (h < 0) return;
        const double part_x = CX - 0.35 * a();
        if (Y > hairline_with_temples(u, -0.48, 6.0, 0.12)) return;
        // Combed away from the parting, which shows as a thin line: the strands curve from it
        // down towards the ears.
        const double from_part = X - part_x;
        double t = strands(1.6 * (Y - 0.018 * from_part * from_part), 4.0 * from_part);
        if (std::fabs(X - part_x) < 0.9 && Y < CY - 0.6 * b()) t = 0.0;
        put_hair(s, h, t);
        return;
      }
      case Hair::LONG: {
        // Over the crown, parted in the middle, and falling past the shoulders at both sides.
        const double h = shell(X, Y, 4.0, 4.0);
        const double fall = std::fabs(X - CX) - (a() * 0.80);
        const double hairline = CY - 0.55 * b() + 10.0 * u * u;
        if (h > 0 && (Y < hairline || std::fabs(u) > 0.84)) {
          put_hair(s, h, strands(X - CX, Y), std::fabs(X - CX) < 0.8 ? 0.5 : 1.0);
          return;
        }
        if (Y > CY - 0.2 * b() && fall > -4.0 && fall < 13.0 - 4.0 * std::max(0.0, (Y - 100.0) / 20.0) && Y < 118.0) {
          const double w = (fall + 4.0) / 17.0;
          put_hair(s, 4.0 + 10.0 * std::sin(std::numbers::pi * w), strands(X + 0.15 * Y, Y));
        }
        return;
      }
      case Hair::BALD: {
        // A fringe of stubble round the back of the head, above the ears.
        if (std::fabs(u) > 0.9 && v > -0.35 && v < 0.05) {
          const double h = shell(X, Y, 1.0, 1.0);
          if (h > 0) put_hair(s, h, 0.3 * value_noise(X * 2.0, Y * 2.0, seed_), 0.4);
        }
        return;
      }
      case Hair::SPIKY: {
        const double h = shell(X, Y, 3.0, 2.0);
        const double hairline = CY - 0.5 * b() + 4.0 * u * u;
        if (h > 0 && Y < hairline && std::fabs(u) < 0.98) put_hair(s, h, 0.55 + 0.45 * strands(angle * 40.0, radial));
        // Spikes: cones standing out of the crown, each lit on its left flank.
        constexpr int SPIKES = 9;
        for (int i = 0; i < SPIKES; ++i) {
          const double a0 = -2.75 + 2.35 * i / (SPIKES - 1) + 0.08 * (hash01(i, 1, seed_) - 0.5);
          const double bx = CX + 0.88 * a() * std::cos(a0), by = CY + 0.92 * b() * std::sin(a0) + 4.0;
          const double len = 15.0 + 8.0 * hash01(i, 2, seed_);
          const double dx = std::cos(a0 - 0.12), dy = std::sin(a0 - 0.12);
          const double along = (X - bx) * dx + (Y - by) * dy, side = -(X - bx) * dy + (Y - by) * dx;
          if (along < 0 || along > len) continue;
          const double half = 6.0 * (1.0 - along / len);
          if (std::fabs(side) >= half) continue;
          const double base_h = std::max(0.0, skull_height(bx, by)) + 2.0;
          const double ridge = base_h * (1.0 - 0.7 * along / len) + 4.0 * (1.0 - std::fabs(side) / half);
          put_hair(s, ridge, 0.5 + 0.5 * strands(side * 2.0, along * 8.0));
        }
        return;
      }
      case Hair::CAP: {
        // Hair shows below the cap at the sides.
        const double hh = shell(X, Y, 2.0, 2.5);
        if (hh > 0 && std::fabs(u) > 0.82 && v > -0.45 && v < 0.05) put_hair(s, hh, strands(Y, X));
        // The crown of the cap, its seam and button, and the peak pointing to the left.
        const double ch = shell(X, Y, 6.0, 3.5);
        const double band = CY - 0.42 * b();
        if (ch > 0 && Y < band) {
          Surface c{ch + 1.0, 0.40, 0.3};
          if (std::fabs(X - (CX - 0.1 * a()) - 0.15 * (Y - band)) < 0.8) c.albedo = 0.2;
          if (Y > band - 3.0) c.albedo = 0.25, c.height += 1.0;
          over(s, c);
        }
        const double pu = (X - (CX - 0.35 * a())) / (1.05 * a()), pv = (Y - (band + 1.0)) / 6.0;
        if (pu * pu + pv * pv < 1.0 && Y > band - 1.0) {
          over(s, Surface{depth() + 10.0 - 2.0 * pv, 0.36 + 0.1 * pu, 0.2});
        }
        return;
      }
      case Hair::CURLY: {
        const double h = shell(X, Y, 14.0, 10.0);
        if (h < 0) return;
        if (Y > hairline_with_temples(u, -0.45, 8.0, 0.25)) return;
        // Curls: round bumps on a cellular pattern.
        double best = 1e9;
        for (int gy = -1; gy <= 1; ++gy)
          for (int gx = -1; gx <= 1; ++gx) {
            const int cx = int(std::floor(X / 6.0)) + gx, cy = int(std::floor(Y / 6.0)) + gy;
            const double px = (cx + hash01(cx, cy, seed_ + 41)) * 6.0, py = (cy + hash01(cx, cy, seed_ + 42)) * 6.0;
            best = std::min(best, std::hypot(X - px, Y - py));
          }
        const double curl = std::max(0.0, 1.0 - best / 4.5);
        Surface c{h + 3.0 * std::sqrt(curl), k_.hair_albedo * (0.5 + 1.2 * curl), 0.3};
        over(s, c);
        return;
      }
      case Hair::SWEPT_BACK: {
        const double h = shell(X, Y, 7.0, 3.5);
        if (h < 0) return;
        if (Y > hairline_with_temples(u, -0.55, 9.0, 0.1)) return;
        // Combed straight back from the brow; grey at the temples.
        const double temples = smoothstep(0.5, 0.9, std::fabs(u));
        put_hair(s, h, strands(X * 1.0 + 0.2 * Y, Y), 0.8 + 0.5 * temples);
        return;
      }
    }
  }

  void headphones(double X, double Y, Surface& s) const {
    // A band over the top of the head from ear to ear, and the two ear cups.
    const double r = std::hypot((X - CX) / (a() + 6.0), (Y - CY) / (b() + 6.0));
    if (std::fabs(r - 1.0) < 0.06 && Y < CY) {
      over(s, Surface{depth() * std::sqrt(std::max(0.0, 1.0 - r * r)) + 8.0 + 3.0 * (1.0 - std::fabs(r - 1.0) / 0.06), 0.3, 0.5});
    }
    for (int side = -1; side <= 1; side += 2) {
      const double cu = (X - (CX + side * (a() + 3.0))) / 7.0, cv = (Y - (CY + 0.05 * b())) / 12.0;
      const double cr = cu * cu + cv * cv;
      if (cr < 1.0) over(s, Surface{0.3 * depth() + 10.0 * std::sqrt(1.0 - cr), cr > 0.7 ? 0.55 : 0.22, 0.6});
    }
  }

  void glasses(double X, double Y, Surface& s) const {
    const double ey = eye_y() - 0.5;
    for (int side = -1; side <= 1; side += 2) {
      const double x0 = CX + side * eye_dx();
      const double dx = (X - x0) / 8.5, dy = (Y - ey) / 6.8;
      const double r = k_.glasses == Glasses::ROUND ? std::hypot(dx, dy) : std::max(std::fabs(dx), std::fabs(dy) * 1.08);
      const double skin = std::max(0.0, skull_height(X, Y));
      if (std::fabs(r - 1.0) < 0.13) over(s, Surface{skin + 4.0, 0.08, 0.9});
      // The lens glints along a diagonal stripe.
      // The lens glints in a short stripe at its upper left, clear of the pupil.
      if (r < 0.87 && std::fabs((X - x0) + (Y - ey) + 7.5) < 1.0) s.albedo = std::min(1.0, s.albedo + 0.25);
      // The arm back to the ear.
      const double outer = x0 + side * 8.5;
      if (std::fabs(Y - (ey - 2.0)) < 0.9 && side * (X - outer) > 0 && side * (X - outer) < 0.9 * a() - 8.5)
        over(s, Surface{skin + 2.0, 0.1, 0.6});
    }
    if (std::fabs(X - CX) < eye_dx() - 8.5 && std::fabs(Y - (ey - 2.5)) < 0.9) over(s, Surface{skull_height(X, Y) + 4.0, 0.1, 0.8});
  }

  Look k_;
  int seed_;
};

uint8_t portrait_grey(double level) {
  level = std::clamp(level, 0.0, 1.0);
  return uint8_t(pp::PORTRAIT_FIRST_GREY + std::lround(level * 31.0));
}

// Ordered dithering between neighbouring greys, for smooth gradients.
double dither(int x, int y) {
  static constexpr int M[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return (M[y & 3][x & 3] + 0.5) / 16.0 - 0.5;
}

std::vector<uint8_t> draw_member(const Look& look, int seed) {
  const Model model(look, seed);
  // The field on the grid; grid point (i, j) is frame pixel (i / SUB - MARGIN, j / SUB - MARGIN).
  std::vector<Surface> grid(size_t(GRID_W) * GRID_H);
  auto X_of = [](int i) { return (i + 0.5) / SUB - MARGIN_PX; };
  auto Y_of = [](int j) { return ((j + 0.5) / SUB - MARGIN_PX) * ROW_ASPECT; };
  for (int j = 0; j < GRID_H; ++j)
    for (int i = 0; i < GRID_W; ++i) grid[size_t(j) * GRID_W + size_t(i)] = model.at(X_of(i), Y_of(j));
  auto height = [&](int i, int j) {
    i = std::clamp(i, 0, GRID_W - 1);
    j = std::clamp(j, 0, GRID_H - 1);
    return grid[size_t(j) * GRID_W + size_t(i)].height;
  };
  // Ambient occlusion: how far a point lies below the mean height around it.
  constexpr int AO_REACH = 10 * SUB;
  std::vector<double> column_sum(size_t(GRID_W) * GRID_H), mean(size_t(GRID_W) * GRID_H);
  for (int i = 0; i < GRID_W; ++i)
    for (int j = 0; j < GRID_H; ++j) {
      double sum = 0;
      for (int d = -AO_REACH; d <= AO_REACH; ++d) sum += height(i, j + d);
      column_sum[size_t(j) * GRID_W + size_t(i)] = sum;
    }
  for (int j = 0; j < GRID_H; ++j)
    for (int i = 0; i < GRID_W; ++i) {
      double sum = 0;
      for (int d = -AO_REACH; d <= AO_REACH; ++d) sum += column_sum[size_t(j) * GRID_W + size_t(std::clamp(i + d, 0, GRID_W - 1))];
      mean[size_t(j) * GRID_W + size_t(i)] = sum / double((2 * AO_REACH + 1) * (2 * AO_REACH + 1));
    }
  // One light from the upper left, in front (x right, y down, z towards the viewer).
  const double lx = -0.75, ly = -0.38, lz = 0.55;
  const double ll = std::sqrt(lx * lx + ly * ly + lz * lz);
  const double Lx = lx / ll, Ly = ly / ll, Lz = lz / ll;
  const double Hx = Lx, Hy = Ly, Hz = Lz + 1.0, hl = std::sqrt(Hx * Hx + Hy * Hy + Hz * Hz);
  const double planar = std::hypot(Lx, Ly);
  const double rise_per_unit = Lz / planar;  // height the light ray gains per unit across
  std::vector<double> radiance(size_t(GRID_W) * GRID_H, 0.0);
  for (int j = 0; j < GRID_H; ++j)
    for (int i = 0; i < GRID_W; ++i) {
      const Surface& p = grid[size_t(j) * GRID_W + size_t(i)];
      // Normal from the height differences; rows are ROW_ASPECT / SUB units apart.
      const double gx = (height(i + 1, j) - height(i - 1, j)) * SUB / 2.0;
      const double gy = (height(i, j + 1) - height(i, j - 1)) * SUB / (2.0 * ROW_ASPECT);
      const double nl = std::sqrt(gx * gx + gy * gy + 1.0);
      const double nx = -gx / nl, ny = -gy / nl, nz = 1.0 / nl;
      const double diffuse = std::max(0.0, nx * Lx + ny * Ly + nz * Lz);
      // Soft shadow: march towards the light; the closest miss sets the penumbra.
      double lit = 1.0;
      for (double t = 1.0; t < 70.0; t += 0.75) {
        const double X = X_of(i) + t * Lx / planar, Y = Y_of(j) + t * Ly / planar;
        const int si = int(std::lround((X + MARGIN_PX) * SUB - 0.5)), sj = int(std::lround((Y / ROW_ASPECT + MARGIN_PX) * SUB - 0.5));
        if (si < 0 || sj < 0) break;
        const double gap = p.height + t * rise_per_unit - height(si, sj);
        lit = std::min(lit, std::clamp(0.5 + gap / (0.35 * t + 1.0), 0.0, 1.0));
        if (lit <= 0.0) break;
      }
      const double occlusion = std::clamp(1.0 - 0.045 * std::max(0.0, mean[size_t(j) * GRID_W + size_t(i)] - p.height), 0.35, 1.0);
      const double specular = std::pow(std::max(0.0, (nx * Hx + ny * Hy + nz * Hz) / hl), 24.0);
      radiance[size_t(j) * GRID_W + size_t(i)] =
          p.albedo * (0.10 * occlusion + 1.05 * diffuse * lit * (0.55 + 0.45 * occlusion)) + p.shine * 0.5 * specular * lit;
    }
  std::vector<double> level(pp::PORTRAIT_BYTES, 0.0);
  std::vector<double> shown;
  for (int r = 0; r < pp::PORTRAIT_HEIGHT_ROWS; ++r)
    for (int x = 0; x < pp::PORTRAIT_WIDTH_PX; ++x) {
      if (!pp::in_silhouette(x, r)) continue;
      double sum = 0;
      for (int sj = 0; sj < SUB; ++sj)
        for (int si = 0; si < SUB; ++si)
          sum += radiance[size_t((r + MARGIN_PX) * SUB + sj) * GRID_W + size_t((x + MARGIN_PX) * SUB + si)];
      // The greys are DAC levels, which a screen shows with a gamma; 1.7 keeps the shadows deep.
      const double l = std::pow(std::max(0.0, sum / (SUB * SUB)), 1.0 / 1.7);
      level[size_t(r) * pp::PORTRAIT_WIDTH_PX + size_t(x)] = l;
      shown.push_back(l);
    }
  // Stretch the picture over the whole ramp: its darkest and brightest few pixels in a
  // thousand become the first and the last grey.
  std::sort(shown.begin(), shown.end());
  const double black = shown[shown.size() / 500], white = shown[shown.size() - 1 - shown.size() / 500];
  std::vector<uint8_t> f(pp::PORTRAIT_BYTES, 0);
  for (int r = 0; r < pp::PORTRAIT_HEIGHT_ROWS; ++r)
    for (int x = 0; x < pp::PORTRAIT_WIDTH_PX; ++x) {
      if (!pp::in_silhouette(x, r)) continue;
      const double l = (level[size_t(r) * pp::PORTRAIT_WIDTH_PX + size_t(x)] - black) / (white - black);
      f[size_t(r) * pp::PORTRAIT_WIDTH_PX + size_t(x)] = portrait_grey(l + dither(x, r) / 31.0);
    }
  return f;
}

// The title picture: the silhouette filled with a radial glow, the word "PRESENTS" cut out
// of it as holes of colour 0 (which show DAC colour 0, black), and a ring round a star.
std::vector<uint8_t> draw_title(const fontgen::Font& font) {
  std::vector<uint8_t> f(pp::PORTRAIT_BYTES, 0);
  for (int r = 0; r < pp::PORTRAIT_HEIGHT_ROWS; ++r)
    for (int x = 0; x < pp::PORTRAIT_WIDTH_PX; ++x) {
      if (!pp::in_silhouette(x, r)) continue;
      const double dx = x - 100.0, dy = (r - 40.0) * 1.4;
      const double d = std::sqrt(dx * dx + dy * dy);
      double level = 0.95 - d / 120.0;
      const double angle = std::atan2(dy, dx);
      if (d < 26) level = 0.45 + 0.5 * std::fabs(std::cos(angle * 2.5)) * (1.0 - d / 26.0);
      if (d > 28 && d < 32) level = 1.0;
      f[size_t(r) * pp::PORTRAIT_WIDTH_PX + size_t(x)] = portrait_grey(level + dither(x, r) / 31.0);
    }
  const std::string word = "PRESENTS";
  const int left = 100 - int(word.size()) * 16 / 2;
  const int top = 10;
  for (size_t i = 0; i < word.size(); ++i) {
    const uint8_t* g = font.glyph(uint8_t(word[i]));
    for (int gy = 0; gy < 7; ++gy)
      for (int gx = 0; gx < 8; ++gx)
        if (g[gy] & (0x80 >> gx))
          for (int cy = 0; cy < 2; ++cy)
            for (int cx = 0; cx < 2; ++cx) {
              const int x = left + int(i) * 16 + gx * 2 + cx, r = top + gy * 2 + cy;
              if (pp::in_silhouette(x, r)) f[size_t(r) * pp::PORTRAIT_WIDTH_PX + size_t(x)] = 0;
            }
  }
  return f;
}

}  // namespace

std::vector<uint8_t> draw_portrait_frames(const fontgen::Font& font) {
  std::vector<uint8_t> frames;
  for (size_t m = 0; m < LOOKS.size(); ++m) {
    const std::vector<uint8_t> f = draw_member(LOOKS[m], int(m) * 101 + 5);
    frames.insert(frames.end(), f.begin(), f.end());
  }
  const std::vector<uint8_t> title = draw_title(font);
  frames.insert(frames.end(), title.begin(), title.end());
  return frames;
}

}  // namespace presentation_art
