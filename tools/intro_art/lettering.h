// Shaded lettering for the INTRO pictures: capital letters drawn as round-ended strokes,
// rendered through their distance field into a bevelled face with a vertical chrome gradient,
// a rim that fades into the background, and a soft drop shadow, each quantised into a ramp of
// the picture's palette with ordered dithering.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace intro_art {

struct Rgb6 {
  std::uint8_t r, g, b;
};

// A point of a colour gradient: position 0-1 and a 6-bit colour.
struct GradientStop {
  double at;
  Rgb6 colour;
};

// Fills palette colours first..last (in a 768-byte palette) along the gradient.
void fill_ramp(std::vector<std::uint8_t>& palette, unsigned first, unsigned last, const std::vector<GradientStop>& stops);

// A one-byte-per-pixel picture.
struct IndexImage {
  IndexImage(int width, int height) : width_px(width), height_rows(height), pixels(std::size_t(width) * height, 0) {}
  int width_px;
  int height_rows;
  std::vector<std::uint8_t> pixels;
  std::uint8_t& at(int x, int y) { return pixels[std::size_t(y) * width_px + x]; }
  std::uint8_t at(int x, int y) const { return pixels[std::size_t(y) * width_px + x]; }
};

struct LetterStyle {
  double top_row = 0;          // top of the capital letters' box
  double cap_rows = 40;        // height of the capitals, in rows
  double stroke_radius = 4;    // half the stroke width, in pixel widths
  double bevel_width = 3;      // width of the bevelled edge inside the stroke
  double rim_width = 2;        // width of the rim outside the stroke
  double shadow_dx = 3, shadow_dy = 3;  // drop shadow offset, in pixels and rows
  double letter_gap = 0.18;    // space between letters, in cap heights
  // > 0: each letter moves right until its face is at least this far from the one before it
  // (in pixel widths, measured between the strokes' outlines), so that neighbours such as
  // the round C and the straight H never touch and a zoomed-down copy keeps a gap.
  double min_clear_px = 0;
  double slant = 0;            // italic shear: x moves right by slant x height above the baseline
  double left_px = 16, right_px = 240;  // the lettering is condensed to fit between these
  unsigned face_first = 1, face_last = 127;  // the face ramp
  unsigned rim_first = 128, rim_last = 191;  // the rim and shadow ramp (first: darkest)
};

// A point and a straight piece of a stroke's centre line, in square units (x in pixel widths,
// y in rows times the mode's 1.2 aspect).
struct Pt {
  double x, y;
};
struct Segment {
  Pt a, b;
};

// The centre lines of each character of `text` as placed by draw_lettering, one entry per
// character (a space has none).
std::vector<std::vector<Segment>> layout_lettering(const std::string& text, const LetterStyle& style);

// The character of a layout whose strokes lie nearest to the centre of pixel (x, row).
int nearest_letter(const std::vector<std::vector<Segment>>& layout, int x, int row);

// Draws `text` (A-Z, ' and !) centred between the style's left and right edges; pixels that
// the lettering does not reach are left as they are.
void draw_lettering(IndexImage& image, const std::string& text, const LetterStyle& style);

// A four-pointed glint on the top edge of the lettering in column `x`: its centre on the
// topmost face pixel of that column, arms `arm_px` long across and 1/1.2 of that up and down,
// drawn in the face ramp's bright end where it is brighter than what is there.
void add_glint(IndexImage& image, int x, double arm_px, const LetterStyle& style);

}  // namespace intro_art
