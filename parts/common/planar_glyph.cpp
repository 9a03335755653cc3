/*
 * Cuts one glyph out of a planar font and reads it by plane, byte or pixel without copying.
 * find_glyph turns a character into a byte range and the constructor checks its length; the
 * accessors then index unchecked, so their arguments must be in range and the font's storage must
 * outlive the view.
 */
#include "parts/common/planar_glyph.h"

#include <string>

namespace parts::common {

namespace {
constexpr int PIXELS_PER_BYTE = 8;
constexpr uint8_t LEFTMOST_BIT = 0x80;
}  // namespace

PlanarGlyph::PlanarGlyph(std::span<const uint8_t> bytes, size_t rows) : bytes_(bytes), rows_(rows) {
  if (bytes.size() != planar_glyph_bytes(rows)) {
    throw GlyphError("a glyph of " + std::to_string(rows) + " rows needs " +
                     std::to_string(planar_glyph_bytes(rows)) + " bytes, not " +
                     std::to_string(bytes.size()));
  }
}

std::span<const uint8_t> PlanarGlyph::plane(size_t p) const {
  return bytes_.subspan(p * GLYPH_ROW_BYTES * rows_, GLYPH_ROW_BYTES * rows_);
}

uint8_t PlanarGlyph::row_byte(size_t p, size_t row, size_t half) const {
  return plane(p)[GLYPH_ROW_BYTES * row + half];
}

uint8_t PlanarGlyph::pixel(size_t x, size_t y) const {
  const size_t half = x / PIXELS_PER_BYTE;
  // Column 10 lies in the right half: half = 1 and the mask is 80h >> 2 = 20h.
  const uint8_t bit = uint8_t(LEFTMOST_BIT >> (x % PIXELS_PER_BYTE));
  uint8_t value = 0;
  for (size_t p = 0; p < GLYPH_PLANES; ++p) {
    if (row_byte(p, y, half) & bit) value = uint8_t(value | (1u << p));
  }
  return value;
}

PlanarGlyph find_glyph(uint8_t character, std::string_view order, std::span<const uint8_t> font,
                       size_t rows) {
  const size_t index = order.find(char(character));
  if (index == std::string_view::npos) {
    throw GlyphError("character " + std::to_string(character) + " has no glyph in the font order");
  }
  const size_t size = planar_glyph_bytes(rows);
  // Index 3 with 2 rows needs 4 x 12 = 48 bytes, so a 36-byte font stops here, before subspan,
  // which would not check.
  if ((index + 1) * size > font.size()) {
    throw GlyphError("font of " + std::to_string(font.size()) + " bytes has no glyph " +
                     std::to_string(index));
  }
  return PlanarGlyph(font.subspan(index * size, size), rows);
}

}  // namespace parts::common
