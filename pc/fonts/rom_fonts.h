// The machine's two ROM character sets, drawn for this project. Both are generated at build
// time from the text sources beside this header (font8x8.txt, font8x16.txt).
//
// Layout of both: one glyph after another in code order, one byte per glyph row, top row
// first; the most significant bit of a row byte is the leftmost pixel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// The BIOS's 8x8 set for codes 00h-7Fh, which the BIOS keeps in ROM at F000:FA6E.
// Codes 20h-5Ah use only rows 0-6, so a reader that shows seven rows loses nothing.
constexpr std::size_t FONT_8X8_GLYPHS = 128;
constexpr std::size_t FONT_8X8_LINES = 8;

// The 8x16 set the video BIOS loads into plane 2 for text mode 03h, codes 00h-FFh.
constexpr std::size_t FONT_8X16_GLYPHS = 256;
constexpr std::size_t FONT_8X16_LINES = 16;

extern const uint8_t FONT_8X8[FONT_8X8_GLYPHS * FONT_8X8_LINES];
extern const uint8_t FONT_8X16[FONT_8X16_GLYPHS * FONT_8X16_LINES];

}  // namespace pc
