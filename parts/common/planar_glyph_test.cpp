#include "parts/common/planar_glyph.h"

#include <gtest/gtest.h>

#include <vector>

namespace parts::common {
namespace {

// A font of three 2-row glyphs (12 bytes each): glyph g has every byte of plane p equal to
// 16 g + p + 1, so each byte names where it came from.
std::vector<uint8_t> tagged_font() {
  constexpr size_t rows = 2;
  std::vector<uint8_t> font;
  for (int g = 0; g < 3; ++g) {
    for (int p = 0; p < 3; ++p) {
      for (size_t b = 0; b < GLYPH_ROW_BYTES * rows; ++b) font.push_back(uint8_t(16 * g + p + 1));
    }
  }
  return font;
}

TEST(PlanarGlyph, FindGlyphTakesTheFirstOccurrenceAndItsOffset) {
  const std::vector<uint8_t> font = tagged_font();
  // "B" appears twice: the first occurrence (index 1) decides.
  const PlanarGlyph b = find_glyph('B', "ABCB", font, 2);
  EXPECT_EQ(b.bytes().data(), font.data() + 12);
  EXPECT_EQ(b.plane(0)[0], 0x11);
  EXPECT_EQ(b.plane(2)[3], 0x13);
  EXPECT_EQ(find_glyph('C', "ABCB", font, 2).bytes().data(), font.data() + 24);
  EXPECT_EQ(find_glyph('A', "ABCB", font, 2).bytes().data(), font.data());
}

TEST(PlanarGlyph, SizesOfTheTwoFonts) {
  EXPECT_EQ(planar_glyph_bytes(15), 90u);
  EXPECT_EQ(planar_glyph_bytes(27), 162u);
}

TEST(PlanarGlyph, PixelValueCombinesThePlanesMostSignificantBitLeftmost) {
  // One row: plane 0 sets pixel 0 and pixel 15; plane 1 sets pixel 0 and 8; plane 2 sets 7.
  const std::vector<uint8_t> bytes = {0x80, 0x01, 0x80, 0x80, 0x01, 0x00};
  const PlanarGlyph g(bytes, 1);
  EXPECT_EQ(g.pixel(0, 0), 3);
  EXPECT_EQ(g.pixel(7, 0), 4);
  EXPECT_EQ(g.pixel(8, 0), 2);
  EXPECT_EQ(g.pixel(15, 0), 1);
  EXPECT_EQ(g.pixel(1, 0), 0);
}

TEST(PlanarGlyph, MissingCharacterOrShortFontIsAnError) {
  const std::vector<uint8_t> font = tagged_font();
  EXPECT_THROW(find_glyph('Z', "ABC", font, 2), GlyphError);
  EXPECT_THROW(find_glyph('D', "ABCD", font, 2), GlyphError);  // only 3 glyphs in the font
  EXPECT_THROW(PlanarGlyph(std::span<const uint8_t>(font).first(11), 2), GlyphError);
}

}  // namespace
}  // namespace parts::common
