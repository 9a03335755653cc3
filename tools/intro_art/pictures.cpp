/*
 * Builds the intro's four pictures as byte blocks, palette first and one-byte pixels after it, and
 * a PNG sheet that shows them together. Each maker sets up a style, draws its text into an image
 * that starts as colour 0, and joins the pixels to a palette. Glints go on after the text, because
 * they look for face pixels already drawn. The three large pictures share a base style and the
 * joining step, while the strip does its own joining.
 */
#include "tools/intro_art/pictures.h"

#include <cstdio>
#include <stdexcept>

#include "parts/intro/data/intro_art_layout.h"
#include "tools/intro_art/lettering.h"
#include "util/png_io/png_io.h"

namespace intro_art {

namespace {

std::vector<std::uint8_t> blank_palette() { return std::vector<std::uint8_t>(PALETTE_BYTES, 0); }

// The palette followed by the pixels, the blank side columns forced to the background.
std::vector<std::uint8_t> assemble(const std::vector<std::uint8_t>& palette, IndexImage image, bool blank_sides) {
  // Runs after all drawing, so a shadow or glint that reaches the side columns is wiped too. The
  // image is a copy, so the caller's pixels stay as drawn.
  if (blank_sides)
    for (int y = 0; y < image.height_rows; ++y)
      for (int x = 0; x < image.width_px; ++x)
        if (x < int(BLANK_SIDE_COLUMNS) || x >= image.width_px - int(BLANK_SIDE_COLUMNS)) image.at(x, y) = 0;
  std::vector<std::uint8_t> out = palette;
  out.insert(out.end(), image.pixels.begin(), image.pixels.end());
  return out;
}

// The rim ramp starts at black, the same as the untouched colour 0, so its dark end melts into the
// background.
std::vector<std::uint8_t> comeback_palette() {
  std::vector<std::uint8_t> p = blank_palette();
  fill_ramp(p, FACE_FIRST, FACE_LAST,
            {{0.0, {2, 4, 14}}, {0.3, {5, 16, 36}}, {0.6, {16, 42, 58}}, {0.85, {44, 60, 63}}, {1.0, {63, 63, 63}}});
  fill_ramp(p, RIM_FIRST, RIM_LAST, {{0.0, {0, 0, 0}}, {1.0, {44, 8, 40}}});
  return p;
}

std::vector<std::uint8_t> logo_palette() {
  std::vector<std::uint8_t> p = blank_palette();
  fill_ramp(p, FACE_FIRST, FACE_LAST,
            {{0.0, {10, 3, 0}}, {0.3, {36, 14, 2}}, {0.6, {58, 38, 8}}, {0.85, {63, 56, 24}}, {1.0, {63, 63, 52}}});
  fill_ramp(p, RIM_FIRST, RIM_LAST, {{0.0, {0, 0, 0}}, {1.0, {10, 20, 48}}});
  fill_ramp(p, SECOND_FIRST, SECOND_LAST, {{0.0, {6, 6, 12}}, {0.5, {30, 32, 40}}, {1.0, {63, 63, 63}}});
  return p;
}

std::vector<std::uint8_t> title_palette() {
  std::vector<std::uint8_t> p = blank_palette();
  fill_ramp(p, FACE_FIRST, FACE_LAST,
            {{0.0, {12, 0, 8}}, {0.3, {42, 4, 4}}, {0.6, {62, 26, 0}}, {0.85, {63, 52, 12}}, {1.0, {63, 63, 46}}});
  fill_ramp(p, RIM_FIRST, RIM_LAST, {{0.0, {0, 0, 0}}, {1.0, {26, 8, 44}}});
  return p;
}

// Colour ramps, letter gap and slant keep LetterStyle's defaults. The palette's FACE and RIM
// ranges must therefore cover the same entries as those defaults, or the letters take wrong
// colours.
LetterStyle big_style(double top_row, double cap_rows) {
  LetterStyle s;
  s.top_row = top_row;
  s.cap_rows = cap_rows;
  s.stroke_radius = 4.5;
  s.bevel_width = 3.5;
  s.rim_width = 2.5;
  s.shadow_dx = 3;
  s.shadow_dy = 2;
  s.left_px = double(LETTERING_LEFT_PX);
  s.right_px = double(LETTERING_RIGHT_PX);
  return s;
}

}  // namespace

std::vector<std::uint8_t> make_comeback_picture() {
  IndexImage image{int(COMEBACK_WIDTH_PX), int(COMEBACK_HEIGHT_ROWS)};
  LetterStyle s = big_style(15, 32);
  s.stroke_radius = 3.4;
  s.bevel_width = 2.8;
  s.letter_gap = 0.15;
  s.slant = 0.12;
  draw_lettering(image, "WE'RE BACK!", s);
  add_glint(image, 60, 13, s);
  add_glint(image, 152, 10, s);
  return assemble(comeback_palette(), image, true);
}

std::vector<std::uint8_t> make_group_logo_picture() {
  IndexImage image{int(LOGO_WIDTH_PX), int(LOGO_HEIGHT_ROWS)};
  LetterStyle s = big_style(7, 37);
  s.stroke_radius = 5;
  s.bevel_width = 4;
  draw_lettering(image, "PLOOBIX", s);
  add_glint(image, 44, 14, s);
  add_glint(image, 172, 11, s);
  return assemble(logo_palette(), image, true);
}

// Uses the logo's whole palette, so both pictures agree on every colour; the face moves to the
// SECOND ramp and the rim stays on the shared one.
std::vector<std::uint8_t> make_presents_strip() {
  IndexImage image{int(STRIP_WIDTH_PX), int(STRIP_HEIGHT_ROWS)};
  LetterStyle s;
  s.top_row = 2;
  s.cap_rows = 11;
  s.stroke_radius = 1.6;
  s.bevel_width = 1.2;
  s.rim_width = 1.3;
  s.shadow_dx = 1;
  s.shadow_dy = 1;
  s.letter_gap = 0.45;
  s.left_px = 8;
  s.right_px = double(STRIP_WIDTH_PX) - 8;
  s.face_first = SECOND_FIRST;
  s.face_last = SECOND_LAST;
  draw_lettering(image, "PRESENTS", s);
  std::vector<std::uint8_t> out = logo_palette();
  // One zero byte before the pixels and one after: the pixels start one byte later than in the
  // other pictures, and readers must use STRIP_PIXELS_OFFSET.
  out.push_back(0);
  out.insert(out.end(), image.pixels.begin(), image.pixels.end());
  out.push_back(0);
  return out;
}

Lettering title_lettering() {
  LetterStyle s = big_style(15, 32);
  s.stroke_radius = 2.9;
  s.bevel_width = 2.4;
  s.letter_gap = 0.13;
  s.slant = 0.15;
  s.min_clear_px = 6;
  return {"CHRONOFUZZ", s};
}

std::vector<std::uint8_t> make_title_picture() {
  IndexImage image{int(TITLE_WIDTH_PX), int(TITLE_HEIGHT_ROWS)};
  const Lettering title = title_lettering();
  draw_lettering(image, title.text, title.style);
  // Glints on the top of the C and of the last Z, where their strokes reach highest (the
  // rightmost such point).
  const auto layout = layout_lettering(title.text, title.style);
  // Points within 0.5 of the current top count as equally high, and the rightmost wins: after (40,
  // 18.0), a point (52, 18.3) takes over, but (30, 18.3) does not.
  auto top_column = [&layout](std::size_t letter) {
    Pt top{0, 1e9};
    for (const Segment& s : layout[letter])
      for (const Pt& p : {s.a, s.b})
        if (p.y < top.y - 0.5 || (p.y < top.y + 0.5 && p.x > top.x)) top = p;
    return int(top.x);
  };
  add_glint(image, top_column(0), 8, title.style);
  add_glint(image, top_column(9), 7, title.style);
  return assemble(title_palette(), image, true);
}

void write_preview(const std::string& folder) {
  constexpr int SX = 5, SY = 6, GAP = 12;
  struct Shown {
    std::vector<std::uint8_t> bytes;
    int width, height;
    std::size_t pixels_at;
  };
  // The bytes hold no dimensions, so each entry must repeat the size its maker used.
  const std::vector<Shown> shown = {
      {make_comeback_picture(), int(COMEBACK_WIDTH_PX), int(COMEBACK_HEIGHT_ROWS), PALETTE_BYTES},
      {make_group_logo_picture(), int(LOGO_WIDTH_PX), int(LOGO_HEIGHT_ROWS), PALETTE_BYTES},
      {make_presents_strip(), int(STRIP_WIDTH_PX), int(STRIP_HEIGHT_ROWS), STRIP_PIXELS_OFFSET},
      {make_title_picture(), int(TITLE_WIDTH_PX), int(TITLE_HEIGHT_ROWS), PALETTE_BYTES},
  };
  // Room for pictures up to 256 pixels wide: 256 * 5 + 2 * 12 = 1304.
  const int width = 256 * SX + 2 * GAP;
  int height = GAP;
  for (const Shown& s : shown) height += s.height * SY + GAP;
  std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3, 40);
  int y0 = GAP;
  for (const Shown& s : shown) {
    for (int y = 0; y < s.height * SY; ++y)
      for (int x = 0; x < s.width * SX; ++x) {
        // Integer division repeats each source pixel: output rows 0-5 read picture row 0, columns
        // 0-4 its column 0.
        const std::uint8_t c = s.bytes[s.pixels_at + std::size_t(y / SY) * s.width + x / SX];
        std::uint8_t* out = &rgb[(std::size_t(y0 + y) * width + GAP + x) * 3];
        // Stretches 6-bit colour to 8 bits: 63 becomes 255, 32 becomes 129.
        for (int k = 0; k < 3; ++k) out[k] = std::uint8_t(s.bytes[3 * c + k] * 255 / 63);
      }
    y0 += s.height * SY + GAP;
  }
  const std::string path = folder + "/intro_pictures.png";
  png_io::write_rgb(path, width, height, rgb.data());
}

}  // namespace intro_art
