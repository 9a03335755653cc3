/*
 * Checks the embedded font and caption blobs against the binary layout, and the code that turns
 * text sources into such blobs. Tests on the embedded arrays read them mostly through glyph_pixel
 * and caption_text, so they also exercise the decoders. The encoding, shading and source tests
 * build their input in memory and open no files. Glyph positions come from glyph_offset_of, and
 * loops over drawn glyphs stop one short of GLYPH_COUNT because the space comes last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "embedded/time_caption_font.h"
#include "embedded/time_captions.h"
#include "tools/time_captions/caption_data.h"
#include "parts/time/data/caption_layout.h"

namespace captions {
namespace {

std::size_t space_glyph_offset() { return glyph_offset_of(GLYPH_COUNT - 1); }

// Pixel value 0 sets no bit in any plane, so a glyph is all background exactly when its encoded
// bytes are all 0.
bool glyph_is_blank(std::size_t offset) {
  return std::all_of(time_caption_font + offset, time_caption_font + offset + CAPTION_GLYPH_BYTES,
                     [](unsigned char b) { return b == 0; });
}

std::string caption(std::size_t slot) { return caption_text(time_captions, time_captions_size, slot); }

// Text of spaces only counts in full, as find_last_not_of then returns npos. For TIME plus two
// spaces, last is 3 and the result is 6 - 3 - 1 = 2.
std::size_t trailing_spaces(const std::string& s) {
  const std::size_t last = s.find_last_not_of(' ');
  return last == std::string::npos ? s.size() : s.size() - last - 1;
}

TEST(CaptionFont, LayoutPaletteAndGlyphs) {
  // Fatal on a mismatch, since the loops below index up to TIME_CAPTION_FONT_BYTES.
  ASSERT_EQ(time_caption_font_size, TIME_CAPTION_FONT_BYTES);
  for (std::size_t i = 0; i < PALETTE_BYTES; ++i) EXPECT_LE(time_caption_font[i], DAC_COMPONENT_MAX) << "byte " << i;
  // The entry clears the strip to pixel value 0, so colour 0 must be the glyphs' black background.
  EXPECT_EQ(time_caption_font[0] | time_caption_font[1] | time_caption_font[2], 0);
  // The offsets build_glyph_table computes: 30h, then 444 apart, the last glyph ending where
  // the unused tail starts.
  EXPECT_EQ(glyph_offset_of(0), 0x30u);
  EXPECT_EQ(glyph_offset_of(GLYPH_COUNT - 1) + CAPTION_GLYPH_BYTES, FONT_UNUSED_OFFSET);
  for (std::size_t i = FONT_UNUSED_OFFSET; i < TIME_CAPTION_FONT_BYTES; ++i) EXPECT_EQ(time_caption_font[i], 0) << i;
  EXPECT_TRUE(glyph_is_blank(space_glyph_offset()));
  for (std::size_t k = 0; k + 1 < GLYPH_COUNT; ++k) {
    const std::size_t offset = glyph_offset_of(k);
    EXPECT_FALSE(glyph_is_blank(offset)) << "glyph " << TIME_FONT_ORDER[k];
    // Glyphs scroll by edge to edge: a glyph touching both edges of its box would run into
    // its neighbours.
    bool left = false, right = false;
    // The flags gather over all rows, so a left touch in one row and a right touch in another
    // count together. Touching one side alone is allowed.
    for (std::size_t y = 0; y < GLYPH_ROWS; ++y) {
      left = left || glyph_pixel(time_caption_font, offset, 0, y) != 0;
      right = right || glyph_pixel(time_caption_font, offset, GLYPH_CELLS_PER_ROW - 1, y) != 0;
    }
    EXPECT_FALSE(left && right) << "glyph " << TIME_FONT_ORDER[k];
  }
}

// Where each pixel's bits go in a CaptionGlyph: plane p, row y, bit x from the MSB of the row.
TEST(CaptionFont, EncodesPixelBitsIntoPlanesAndRows) {
  struct Case {
    std::size_t x, y;
    std::uint8_t value;
  };
  // The first two pixels are opposite corners of the box. The last two straddle a byte boundary: x
  // 15 is the lowest bit of one byte, x 16 the highest bit of the next.
  const Case cases[] = {{0, 0, 5}, {31, 36, 2}, {8, 1, 7}, {15, 20, 1}, {16, 20, 4}};
  for (const Case& c : cases) {
    GlyphPixels pixels{};
    pixels[c.y][c.x] = c.value;
    const auto bytes = encode_glyph(pixels);
    // Numbers the set bits from the glyph's start, highest bit of each byte first. A pixel sets at
    // most one bit per plane, so both lists ascend and compare directly.
    std::vector<std::size_t> set;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      for (int bit = 0; bit < 8; ++bit)
        if (bytes[i] & (1 << bit)) set.push_back(i * 8 + static_cast<std::size_t>(7 - bit));
    std::vector<std::size_t> want;
    // Pixel 31,36 with value 2 gives (1 * 148 + 36 * 4) * 8 + 31 = 2367, the last bit of plane 1.
    for (std::size_t plane = 0; plane < GLYPH_PLANES; ++plane)
      if ((c.value >> plane) & 1) want.push_back((plane * GLYPH_PLANE_BYTES + c.y * GLYPH_ROW_BYTES) * 8 + c.x);
    EXPECT_EQ(set, want) << "pixel " << c.x << "," << c.y;
    std::vector<std::uint8_t> font(TIME_CAPTION_FONT_BYTES, 0);
    std::copy(bytes.begin(), bytes.end(), font.begin() + static_cast<std::ptrdiff_t>(glyph_offset_of(3)));
    EXPECT_EQ(glyph_pixel(font.data(), glyph_offset_of(3), c.x, c.y), c.value);
  }
}

TEST(CaptionFont, ShadesABlockLitFromTheTopLeft) {
  // The face leaves four free cells to its right and below it, more than the two shade_glyph
  // demands, so a third diagonal step can be seen to stay background.
  GlyphMask face{};
  for (std::size_t y = 1; y <= 32; ++y)
    for (std::size_t x = 2; x <= 27; ++x) face[y][x] = true;
  const GlyphPixels p = shade_glyph(face, "block");
  EXPECT_EQ(p[1][2], COLOUR_EDGE_LIGHT);      // top-left corner
  EXPECT_EQ(p[1][15], COLOUR_EDGE_LIGHT);     // top edge
  EXPECT_EQ(p[16][2], COLOUR_EDGE_LIGHT);     // left edge
  EXPECT_EQ(p[32][15], COLOUR_EDGE_SHADOW);   // bottom edge
  EXPECT_EQ(p[16][27], COLOUR_EDGE_SHADOW);   // right edge
  EXPECT_EQ(p[3][10], COLOUR_FACE_LIGHTEST);  // face, top band
  EXPECT_EQ(p[30][10], COLOUR_FACE_DARKEST);  // face, bottom band
  EXPECT_EQ(p[33][28], COLOUR_EXTRUSION);     // the extruded sides, towards the bottom right
  EXPECT_EQ(p[34][29], COLOUR_EXTRUSION);
  EXPECT_EQ(p[35][30], COLOUR_BACKGROUND);    // deeper than the extrusion
  EXPECT_EQ(p[0][2], COLOUR_BACKGROUND);      // nothing above or left of the face
  EXPECT_EQ(p[16][1], COLOUR_BACKGROUND);
  // Comparing cells two apart accepts both patterns. Only columns 4 to 26 take part, which keeps
  // the lit edge at 2 and the shadowed edge at 27 out.
  for (std::size_t y = 1; y <= 32; ++y)  // a face row is one colour band, or two alternating
    for (std::size_t x = 4; x <= 24; ++x) EXPECT_EQ(p[y][x], p[y][x + 2]) << x << "," << y;
}

struct CaptionSpec {
  std::size_t content;  // characters before the trailing spaces
  std::size_t trailing;
};
// Each pair adds up to the slot's CAPTION_LENGTHS entry, as 16 + 65 = 81 for slot 0.
constexpr CaptionSpec CAPTION_SPECS[CAPTION_COUNT] = {
    {16, 65}, {20, 62}, {38, 51}, {40, 32}, {4, 66}, {1, 0}, {11, 61}, {14, 58},
    {38, 50}, {62, 42}, {34, 54}, {5, 59}, {37, 52}, {23, 59}, {35, 62}};

TEST(Captions, TableLengthsAndCharacters) {
  ASSERT_EQ(time_captions_size, TIME_CAPTIONS_BYTES);
  std::size_t expected_offset = CAPTION_TABLE_BYTES;
  for (std::size_t slot = 0; slot < CAPTION_COUNT; ++slot) {
    SCOPED_TRACE("caption " + std::to_string(slot));
    const std::uint16_t offset = static_cast<std::uint16_t>(time_captions[slot * 2] | time_captions[slot * 2 + 1] << 8);
    EXPECT_EQ(offset, expected_offset);  // stored one after another in slot order
    const std::string text = caption(slot);
    EXPECT_EQ(text.size(), CAPTION_LENGTHS[slot]);
    // The extra 1 is the 0 byte after each text: slot 0 has 81 characters, so slot 1 starts 82
    // bytes after it.
    expected_offset += text.size() + 1;
    // This caption is a lone space, which trailing_spaces would count as trailing while the table
    // lists it as content, so it is compared whole.
    if (slot == 5) {
      EXPECT_EQ(text, " ");
      continue;
    }
    EXPECT_EQ(trailing_spaces(text), CAPTION_SPECS[slot].trailing);
    EXPECT_EQ(text.size() - trailing_spaces(text), CAPTION_SPECS[slot].content);
    EXPECT_NE(text[0], ' ');
    for (char c : text) {
      const int k = font_index(c);
      ASSERT_GE(k, 0) << "'" << c << "' has no glyph";
      EXPECT_EQ(glyph_is_blank(glyph_offset_of(static_cast<std::size_t>(k))), c == ' ') << c;
    }
  }
  EXPECT_EQ(expected_offset, time_captions_size);
}

TEST(Captions, ContentKinds) {
  auto content = [](std::size_t slot) {
    std::string t = caption(slot);
    return t.substr(0, t.find_last_not_of(' ') + 1);
  };
  EXPECT_EQ(content(0).substr(content(0).size() - 9), " PRESENTS");
  EXPECT_EQ(content(1).back(), '!');
  EXPECT_EQ(content(2).back(), '?');
  EXPECT_EQ(content(4), "TIME");
  EXPECT_EQ(content(6).back(), '!');
  EXPECT_EQ(content(8).back(), '?');
  EXPECT_EQ(content(13).substr(content(13).size() - 3), "!!!");
  // Three credits "ROLE:HANDLE" two spaces apart; the initials caption spells the handles'
  // first letters with spaces between them.
  const std::string credits = content(12);
  std::vector<std::string> handles;
  // The last credit has no gap after it, so end becomes the text size, at moves past it and the
  // loop stops. "A:BC  D:EF" gives the handles BC and EF.
  for (std::size_t at = 0; at <= credits.size();) {
    std::size_t end = credits.find("  ", at);
    if (end == std::string::npos) end = credits.size();
    const std::string credit = credits.substr(at, end - at);
    const std::size_t colon = credit.find(':');
    // Fatal, as npos + 1 is 0 and would take the whole credit for a handle.
    ASSERT_NE(colon, std::string::npos) << credit;
    EXPECT_GT(colon, 0u) << credit;
    handles.push_back(credit.substr(colon + 1));
    EXPECT_FALSE(handles.back().empty());
    EXPECT_EQ(handles.back().find(' '), std::string::npos) << credit;
    at = end + 2;
  }
  ASSERT_EQ(handles.size(), 3u);
  const std::string initials = {handles[0][0], ' ', handles[1][0], ' ', handles[2][0]};
  EXPECT_EQ(content(11), initials);
}

// Every kind of bad source is refused with a message naming the file and line.
TEST(CaptionSources, BadInputIsRefused) {
  std::string row(GLYPH_CELLS_PER_ROW, '.');
  std::string rows;
  for (std::size_t y = 0; y < GLYPH_ROWS; ++y) rows += row + "\n";
  std::string face_in_margin = rows;
  // A row takes 33 characters with its line end, so this is column 3 of the last row, a face cell
  // with no row below it for the extrusion.
  face_in_margin[(GLYPH_ROWS - 1) * (GLYPH_CELLS_PER_ROW + 1) + 3] = '#';
  std::string palette;
  // One colour short, so that a case can append its own faulty sixteenth line.
  for (int n = 0; n < 15; ++n) palette += "1 2 3\n";

  struct Case {
    const char* what;
    std::string text;
    int kind;  // 0 palette, 1 glyphs, 2 captions, 3 font (glyphs then build)
    const char* message;
  };
  // Dropping the first character of rows leaves a first row of 31 cells. Putting x in its place
  // keeps 32, so the cell itself is what gets refused. The wrong length case makes 16 + 64 = 80
  // characters where slot 0 needs 81.
  const Case cases[] = {
      {"15 colours", palette, 0, "expected 16 colours"},
      {"component 64", palette + "0 64 0\n", 0, "outside 0..63"},
      {"two components", palette + "0 0\n", 0, "three numbers"},
      {"row too short", "glyph A\n" + rows.substr(1), 1, "32 cells"},
      {"rows missing", "glyph A\n" + row + "\n", 1, "fewer than 37 rows"},
      {"bad cell", "glyph A\nx" + rows.substr(1), 1, "neither"},
      {"not in the font", "glyph a\n" + rows, 1, "not a drawn character"},
      {"the space", "glyph  \n" + rows, 1, "not a drawn character"},
      {"drawn twice", "glyph A\n" + rows + "glyph A\n" + rows, 1, "drawn twice"},
      {"face in the extrusion margin", "glyph A\n" + face_in_margin, 3, "2 free cells"},
      {"glyph missing", "glyph A\n" + rows, 3, "is not drawn"},
      {"character without glyph", "0 \"abc\" 0\n", 2, "has no glyph"},
      {"wrong length", "0 \"PLOOBIX PRESENTS\" 64\n", 2, "must be 81 characters"},
      {"empty caption", "0 \"\" 0\n", 2, "at least one character"},
      {"apostrophe", "0 \"WE'LL\" 0\n", 2, "c.txt:1: ''' has no glyph"},
      {"lower case", "; one\n0 \"Ab\" 0\n", 2, "c.txt:2: 'b' has no glyph"},
      {"slot out of order", "1 \"X\" 0\n", 2, "expected slot 0"},
      {"no trailing count", "0 \"X\"\n", 2, "trailing spaces"},
      {"no closing quote", "0 \"X 3\n", 2, "expected SLOT"},
      {"captions missing", "0 \"PLOOBIX PRESENTS\" 65\n", 2, "expected 15 captions"},
  };
  for (const Case& c : cases) {
    try {
      // New for each case, or the A drawn in one would make the next fail as drawn twice.
      std::map<char, GlyphMask> glyphs;
      switch (c.kind) {
        case 0: parse_palette(c.text, "p.txt"); break;
        case 1: parse_glyphs(c.text, "g.txt", glyphs); break;
        case 2: parse_captions(c.text, "c.txt"); break;
        default:
          parse_glyphs(c.text, "g.txt", glyphs);
          build_font(Palette{}, glyphs);
      }
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const CaptionDataError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(CaptionSources, CommentsBlankLinesAndLineNumbers) {
  std::string captions = "; comment\n\n";
  const std::string dummy = "X";
  // Pads each slot to the exact length parse_captions insists on: slot 9 is ITS and 104 - 3 = 101
  // spaces, slot 5 is X and none. The end comment and carriage return must not disturb the count.
  for (std::size_t slot = 0; slot < CAPTION_COUNT; ++slot)
    captions += std::to_string(slot) + " \"" + (slot == 9 ? "ITS" : dummy) + "\" " +
                std::to_string(CAPTION_LENGTHS[slot] - (slot == 9 ? 3 : 1)) + " ; why not\r\n";
  const std::vector<std::string> parsed = parse_captions(captions, "c.txt");
  ASSERT_EQ(parsed.size(), CAPTION_COUNT);
  EXPECT_EQ(parsed[9].substr(0, 4), "ITS ");
  EXPECT_EQ(parsed[5], "X");
  const std::vector<std::uint8_t> blob = build_captions(parsed);
  EXPECT_EQ(blob.size(), TIME_CAPTIONS_BYTES);
  for (std::size_t slot = 0; slot < CAPTION_COUNT; ++slot) EXPECT_EQ(caption_text(blob.data(), blob.size(), slot), parsed[slot]);
  try {
    parse_captions("; one\n\n0 \"~\" 0\n", "c.txt");
    ADD_FAILURE() << "accepted";
  } catch (const CaptionDataError& e) {
    EXPECT_EQ(std::string(e.what()).substr(0, 8), "c.txt:3:");
  }
}

}  // namespace
}  // namespace captions
