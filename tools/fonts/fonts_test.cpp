#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "pc/fonts/rom_fonts.h"
#include "tools/fonts/font_source.h"

namespace {

constexpr int FIRST_PRINTABLE = 0x21;  // '!'
constexpr int LAST_PRINTABLE = 0x7E;   // '~'
constexpr int SPACE = 0x20;

struct RomFont {
  const char* name;
  const uint8_t* bytes;
  int lines;
};

const RomFont ROM_FONTS[] = {
    {"8x8", pc::FONT_8X8, int(pc::FONT_8X8_LINES)},
    {"8x16", pc::FONT_8X16, int(pc::FONT_8X16_LINES)},
};

// A glyph's first `lines` rows, as a string so that glyphs can be compared and collected.
std::string glyph(const RomFont& font, int code, int lines) {
  const uint8_t* g = font.bytes + code * font.lines;
  return std::string(g, g + lines);
}

bool blank(const std::string& rows) {
  return std::all_of(rows.begin(), rows.end(), [](char b) { return b == 0; });
}

TEST(RomFonts, PrintableAsciiIsDrawnSpaceIsBlankAndNoTwoGlyphsAlike) {
  for (const RomFont& font : ROM_FONTS) {
    SCOPED_TRACE(font.name);
    EXPECT_TRUE(blank(glyph(font, SPACE, font.lines)));
    std::set<std::string> seen;
    for (int code = FIRST_PRINTABLE; code <= LAST_PRINTABLE; ++code) {
      const auto rows = glyph(font, code, font.lines);
      EXPECT_FALSE(blank(rows)) << "code " << code << " is blank";
      EXPECT_TRUE(seen.insert(rows).second) << "code " << code << " repeats an earlier glyph";
    }
  }
}

// A scroller that shows only rows 0-6 of the 8x8 set must still tell every capital, digit
// and punctuation mark apart (a comma whose tail sat in row 7 would read as a full stop).
TEST(RomFonts, EightByEightCapitalsDigitsAndPunctuationFitSevenRows) {
  constexpr int SHOWN_LINES = 7;
  const RomFont& font = ROM_FONTS[0];
  std::set<std::string> seen;
  for (int code = FIRST_PRINTABLE; code <= 'Z'; ++code) {
    EXPECT_EQ(font.bytes[code * font.lines + SHOWN_LINES], 0) << "code " << code << " uses row 7";
    EXPECT_TRUE(seen.insert(glyph(font, code, SHOWN_LINES)).second) << "code " << code << " looks like another in 7 rows";
  }
}

// Box-drawing characters join their neighbours only if every one puts its lines at the same
// place on the cell's edges: single lines at column 3 / row 7, double lines at columns 2 and
// 4 / rows 6 and 8. The right edge matters only for C0h-DFh, whose eighth dot the text mode
// repeats into the ninth; the others must leave it clear.
TEST(RomFonts, BoxDrawingLinesMeetAtTheCellEdges) {
  constexpr int FIRST_BOX = 0xB3;
  constexpr int LAST_BOX = 0xDA;
  constexpr int FIRST_LINE_GRAPHICS = 0xC0;
  const uint8_t* f = pc::FONT_8X16;
  const int lines = int(pc::FONT_8X16_LINES);
  const uint8_t single_column = 0x10, double_columns = 0x28;           // bit 7 - column
  const uint16_t single_rows = 1u << 7, double_rows = (1u << 6) | (1u << 8);
  for (int code = FIRST_BOX; code <= LAST_BOX; ++code) {
    SCOPED_TRACE(code);
    const uint8_t* g = f + code * lines;
    for (uint8_t edge : {g[0], g[lines - 1]}) {
      EXPECT_TRUE(edge == 0 || edge == single_column || edge == double_columns) << int(edge);
    }
    uint16_t left = 0, right = 0;
    for (int y = 0; y < lines; ++y) {
      if (g[y] & 0x80) left |= uint16_t(1u << y);
      if (g[y] & 0x01) right |= uint16_t(1u << y);
    }
    EXPECT_TRUE(left == 0 || left == single_rows || left == double_rows) << left;
    if (code >= FIRST_LINE_GRAPHICS) {
      EXPECT_TRUE(right == 0 || right == single_rows || right == double_rows) << right;
    } else {
      EXPECT_EQ(right, 0);
    }
    // Every one of these joins at least two edges.
    const int edges = (g[0] != 0) + (g[lines - 1] != 0) + (left != 0) + (right != 0);
    EXPECT_GE(edges, 2);
  }
}

// Every code of both sets is drawn: a block in the source for each, a picture for each but the
// blanks of code page 437 (00h, the space 20h, the no-break space FFh), and no two glyphs alike.
TEST(RomFonts, EveryCodeIsDrawnAndNoTwoAlike) {
  const struct {
    const char* file;
    fontgen::FontShape shape;
    const uint8_t* rom;
    std::set<int> blanks;
  } fonts[] = {
      {"font8x8.txt", {int(pc::FONT_8X8_GLYPHS), int(pc::FONT_8X8_LINES)}, pc::FONT_8X8, {0x00, SPACE}},
      {"font8x16.txt", {int(pc::FONT_8X16_GLYPHS), int(pc::FONT_8X16_LINES)}, pc::FONT_8X16, {0x00, SPACE, 0xFF}},
  };
  for (const auto& f : fonts) {
    SCOPED_TRACE(f.file);
    const auto source = fontgen::read_font_source(std::string(SOURCE_DIR) + "/pc/fonts/" + f.file, f.shape);
    const RomFont rom{f.file, f.rom, f.shape.height_lines};
    std::set<std::string> seen;
    for (int code = 0; code < f.shape.glyph_count; ++code) {
      if (code) {
        EXPECT_TRUE(source.defined[size_t(code)]) << "code " << code << " has no block";
      }
      const auto rows = glyph(rom, code, f.shape.height_lines);
      if (f.blanks.count(code)) {
        EXPECT_TRUE(blank(rows)) << "code " << code;
        continue;
      }
      EXPECT_FALSE(blank(rows)) << "code " << code << " is blank";
      EXPECT_TRUE(seen.insert(rows).second) << "code " << code << " repeats an earlier glyph";
    }
  }
}

// Shades fill an area of cells without seams: each pattern repeats down the cell with a period
// that divides its 16 lines, so the next cell's first line continues the last one's pattern.
TEST(RomFonts, ShadesTileAcrossCells) {
  const int lines = int(pc::FONT_8X16_LINES);
  for (int code : {0xB0, 0xB1, 0xB2}) {
    const uint8_t* g = pc::FONT_8X16 + code * lines;
    bool tiles = false;
    for (int period : {1, 2, 4, 8}) {
      bool ok = true;
      for (int y = 0; y < lines; ++y) ok = ok && g[y] == g[(y + period) % lines];
      tiles = tiles || ok;
    }
    EXPECT_TRUE(tiles) << "code " << code;
  }
}

fontgen::Font parse(const std::string& text, fontgen::FontShape shape = {4, 2}) {
  return fontgen::parse_font_source(text, "test.txt", shape);
}

TEST(FontSource, ReadsRowsMostSignificantBitLeftAndLeavesUndrawnCodesBlank) {
  const auto font = parse("; comment\n\n0x01 'x'?\n#......#\n.#.#.#.#\r\n0x03\n........\n########\n");
  EXPECT_EQ(font.rows, (std::vector<uint8_t>{0, 0, 0x81, 0x55, 0, 0, 0x00, 0xFF}));
  EXPECT_EQ(font.defined, (std::vector<bool>{false, true, false, true}));
}

TEST(FontSource, RejectsMalformedSourcesNamingTheLine) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"0x01\n#.......\n", "test.txt:1: glyph 0x1 has 1 rows, expected 2"},
      {"0x01\n#.......\n#.......\n#.......\n", "test.txt:4: glyph has more than 2 rows"},
      {"#.......\n", "test.txt:1: glyph row outside a glyph block"},
      {"0x01\n#......\n", "test.txt:2: glyph row must be 8 pixels wide"},
      {"0x01\n#..x....\n", "test.txt:2: expected a glyph row"},
      {"0x04\n", "test.txt:1: code beyond the font's 4 glyphs"},
      {"0x\n", "test.txt:1: header needs a hex code"},
      {"0x2g\n", "test.txt:1: header code must be followed by a space"},
      {"0x02\n........\n........\n0x2\n", "test.txt:4: glyph drawn twice"},
      {"0x41 'B'\n", "test.txt:1: label 'B' does not match"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const fontgen::FontShape shape = std::string(c.text).starts_with("0x41") ? fontgen::FontShape{128, 2} : fontgen::FontShape{4, 2};
    try {
      parse(c.text, shape);
      ADD_FAILURE() << "accepted";
    } catch (const fontgen::FontSourceError& e) {
      EXPECT_TRUE(std::string(e.what()).starts_with(c.message)) << e.what();
    }
  }
}

// The text sources in the tree are the ones the ROM arrays were generated from.
TEST(FontSource, TreeSourcesParse) {
  const auto f8 = fontgen::read_font_source(std::string(SOURCE_DIR) + "/pc/fonts/font8x8.txt", {128, 8});
  const auto f16 = fontgen::read_font_source(std::string(SOURCE_DIR) + "/pc/fonts/font8x16.txt", {256, 16});
  EXPECT_EQ(0, std::memcmp(f8.rows.data(), pc::FONT_8X8, f8.rows.size()));
  EXPECT_EQ(0, std::memcmp(f16.rows.data(), pc::FONT_8X16, f16.rows.size()));
}

}  // namespace
