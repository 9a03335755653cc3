// Binary layouts of the caption scene's data, as the TIME part embeds them.
//
// time_caption_font (TIME_CAPTION_FONT_BYTES = 20032 bytes):
//
//   offset            size  contents
//   0                 48    palette: 16 colours of three 6-bit components (red, green, blue),
//                           loaded into DAC colours 0-15
//   48 + 444 k        444   CaptionGlyph of the k-th character of TIME_FONT_ORDER, k = 0..43
//   19584             448   not used (zero)
//
// CaptionGlyph (444 bytes): three bit planes one after another (plane 0, 1, 2), each 37 rows
// of 4 bytes. A row is 32 bits read from the most significant bit of its first byte; each bit
// covers 4 screen pixels, so a glyph is 128 pixels wide and, at 5 scan lines per row,
// 185 scan lines high. The bit of plane p is bit p of the pixel value (0 to 7). Glyph column
// c (0 to 15) is the bit pair 2c (left 4 pixels) and 2c + 1 (right 4 pixels) of each row and
// becomes the screen byte F0h if the left bit is set, OR 0Fh if the right bit is set.
// The glyph of the space (the last character of TIME_FONT_ORDER) is all zeros.
//
// Pixel values the glyphs use, with the palette's colours for them (the palette source says
// the exact components): 0 background (black), 1 the block's extruded sides, 2 the shaded
// bevel on bottom and right edges, 3-6 the face from dark (bottom) to light (top), 7 the lit
// bevel on top and left edges. Colours 8-15 are a grey ramp: the strip never uses them, but
// rows 0-19 of the caption screen show whatever other scenes left in video memory.
//
// Characters outside TIME_FONT_ORDER have no glyph: their glyph_offset entry is 0, the offset
// of the palette. The generator refuses them in a caption, so the shipped texts hold none.
//
// time_captions (TIME_CAPTIONS_BYTES, see below):
//
//   offset  size      contents
//   0       30        CAPTION_TABLE: 15 little-endian 16-bit words, the byte offset from the
//                     start of this blob of the caption of slot 0..14
//   30      the rest  CAPTIONS: the 15 caption texts one after another in slot order, each
//                     ended by a 0 byte; a caption is at least one character long
//
// The texts are characters of TIME_FONT_ORDER. Trailing spaces are part
// of a caption: they scroll as blank glyphs and make the pause before the caption repeats.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace captions {

// The 44 characters of the font in glyph order; the last one is the space.
inline constexpr std::string_view TIME_FONT_ORDER = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789?!.,(): ";
inline constexpr std::size_t GLYPH_COUNT = 44;
static_assert(TIME_FONT_ORDER.size() == GLYPH_COUNT);

inline constexpr std::size_t PALETTE_COLOURS = 16;
inline constexpr std::size_t PALETTE_BYTES = PALETTE_COLOURS * 3;
inline constexpr std::uint8_t DAC_COMPONENT_MAX = 63;  // the DAC's components are 6 bits

inline constexpr std::size_t GLYPH_PLANES = 3;
inline constexpr std::size_t GLYPH_ROWS = 37;
inline constexpr std::size_t GLYPH_ROW_BYTES = 4;
inline constexpr std::size_t GLYPH_CELLS_PER_ROW = GLYPH_ROW_BYTES * 8;  // 32 bits per row
inline constexpr std::size_t GLYPH_COLUMNS = GLYPH_CELLS_PER_ROW / 2;    // 16 screen bytes
inline constexpr std::size_t GLYPH_PLANE_BYTES = GLYPH_ROWS * GLYPH_ROW_BYTES;  // 148
inline constexpr std::size_t CAPTION_GLYPH_BYTES = GLYPH_PLANES * GLYPH_PLANE_BYTES;  // 444
inline constexpr std::size_t CELL_WIDTH_PIXELS = 4;  // one bit of a row covers 4 pixels
inline constexpr std::size_t ROW_HEIGHT_SCAN_LINES = 5;  // CRTC maximum scan line 04h

inline constexpr std::size_t FIRST_GLYPH_OFFSET = PALETTE_BYTES;  // 30h
inline constexpr std::size_t FONT_UNUSED_OFFSET = FIRST_GLYPH_OFFSET + GLYPH_COUNT * CAPTION_GLYPH_BYTES;
inline constexpr std::size_t FONT_UNUSED_BYTES = 448;
inline constexpr std::size_t TIME_CAPTION_FONT_BYTES = FONT_UNUSED_OFFSET + FONT_UNUSED_BYTES;
static_assert(FONT_UNUSED_OFFSET == 19584 && TIME_CAPTION_FONT_BYTES == 20032);

// Byte offset of the glyph of font position k (0..43) in time_caption_font.
constexpr std::size_t glyph_offset_of(std::size_t k) { return FIRST_GLYPH_OFFSET + k * CAPTION_GLYPH_BYTES; }

inline constexpr std::size_t CAPTION_COUNT = 15;
inline constexpr std::size_t CAPTION_TABLE_BYTES = CAPTION_COUNT * 2;

// Characters before the 0 byte of each caption, by slot.
inline constexpr std::array<std::size_t, CAPTION_COUNT> CAPTION_LENGTHS = {
    81, 82, 89, 72, 70, 1, 72, 72, 88, 104, 88, 64, 89, 82, 97};

constexpr std::size_t captions_blob_bytes() {
  std::size_t n = CAPTION_TABLE_BYTES;
  for (std::size_t len : CAPTION_LENGTHS) n += len + 1;
  return n;
}
inline constexpr std::size_t TIME_CAPTIONS_BYTES = captions_blob_bytes();

}  // namespace captions
