// Glyphs of the text-page fonts: 16 pixels wide, H rows high, eight colours, stored as three
// bit planes one after another (the H rows of plane 0, then plane 1, then plane 2), each row two
// bytes, the first byte the left 8 pixels, most significant bit leftmost: 6H bytes a glyph.
// A pixel's value is plane-0 bit + 2 x plane-1 bit + 4 x plane-2 bit (0 to 7). The planes are
// kept apart so that each one goes to video memory with a single map-mask setting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string_view>

namespace parts::common {

constexpr size_t GLYPH_WIDTH_PIXELS = 16;
constexpr size_t GLYPH_ROW_BYTES = 2;
constexpr size_t GLYPH_PLANES = 3;

// Bytes of one glyph of `rows` rows.
constexpr size_t planar_glyph_bytes(size_t rows) { return GLYPH_PLANES * GLYPH_ROW_BYTES * rows; }

// A view of one glyph inside a font.
class PlanarGlyph {
 public:
  PlanarGlyph(std::span<const uint8_t> bytes, size_t rows);

  size_t rows() const { return rows_; }
  std::span<const uint8_t> bytes() const { return bytes_; }
  // The 2 * rows bytes of one plane (0 to 2), row by row.
  std::span<const uint8_t> plane(size_t p) const;
  // Byte `half` (0 = left 8 pixels, 1 = right 8) of row `row` of plane `p`.
  uint8_t row_byte(size_t p, size_t row, size_t half) const;
  // Pixel value 0 to 7 at column x (0 to 15) of row y.
  uint8_t pixel(size_t x, size_t y) const;

 private:
  std::span<const uint8_t> bytes_;
  size_t rows_;
};

// Thrown when a character has no glyph in the order string, or the font ends before the glyph.
class GlyphError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `find_glyph`: the glyph of the character's first occurrence in `order`, at byte
// index x planar_glyph_bytes(rows) of `font`. The fonts' order strings hold every character
// their texts use (the page data is checked when it is built); a character outside the string,
// or a font too short for the index, is a GlyphError rather than a read past the data.
PlanarGlyph find_glyph(uint8_t character, std::string_view order, std::span<const uint8_t> font,
                       size_t rows);

}  // namespace parts::common
