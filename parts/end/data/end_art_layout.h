// Binary layouts of END PART's data, shared by the generator that writes them (tools/end_art)
// and the part that reads them: the page font, the page text stream and SINE_X.
#pragma once

#include <cstdint>
#include <string_view>

namespace end_art {

// end_page_font: FONT_GLYPHS PlanarGlyphs in font order, each plane 0's GLYPH_ROWS rows of
// GLYPH_WIDTH_BYTES bytes, then plane 1's, then plane 2's, leftmost pixel in bit 7.
inline constexpr std::string_view FONT_ORDER = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 !?./-#:+_'()";
inline constexpr int FONT_GLYPHS = 49;
static_assert(FONT_ORDER.size() == FONT_GLYPHS);
inline constexpr int GLYPH_WIDTH_BYTES = 2;
inline constexpr int GLYPH_WIDTH_PX = 8 * GLYPH_WIDTH_BYTES;  // 16
inline constexpr int GLYPH_ROWS = 27;
inline constexpr int GLYPH_PLANES = 3;
inline constexpr int GLYPH_BYTES = GLYPH_PLANES * GLYPH_ROWS * GLYPH_WIDTH_BYTES;  // 162
inline constexpr int FONT_BYTES = FONT_GLYPHS * GLYPH_BYTES;                        // 7938

// end_page_text: PAGE_TEXT_BYTES of characters of FONT_ORDER and codes, for PAGE_COUNT pages
// of PAGE_LINES lines of PAGE_LINE_CHARACTERS characters.
inline constexpr uint8_t PAGE_RESTART = 0x00;    // read on from the first byte
inline constexpr uint8_t PAGE_HALF_STEP = 0x01;  // the cell column on by one byte, nothing drawn
inline constexpr uint8_t PAGE_TIME = 0x02;       // followed by n: the page shows n x 60 frames
inline constexpr int PAGE_TEXT_BYTES = 4800;
inline constexpr int PAGE_COUNT = 46;
inline constexpr int PAGE_LINES = 6;
inline constexpr int PAGE_LINE_CHARACTERS = 17;

// end_sine_x: SINE_ENTRIES little-endian words, 0 to SINE_MAX.
inline constexpr int SINE_ENTRIES = 256;
inline constexpr int SINE_MAX = 253;

}  // namespace end_art
