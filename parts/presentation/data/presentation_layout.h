// The sizes and places of the PRESENTATION part's artwork, shared by the part and by the
// generator that draws the artwork (tools/presentation_art).
#pragma once

#include <cstdint>

#include "parts/common/data/paletted_picture_layout.h"

namespace parts::presentation {

// logo_picture: a PalettedPicture of 320 x 200 (768 palette bytes, then the pixels).
constexpr int PALETTE_BYTES = common::PICTURE_PALETTE_BYTES;
constexpr int LOGO_WIDTH_PX = 320;
constexpr int LOGO_HEIGHT_ROWS = 200;
constexpr int LOGO_BYTES = int(common::paletted_picture_bytes(LOGO_WIDTH_PX, LOGO_HEIGHT_ROWS));  // 64768
// Logo pixels: 0 transparent (the bars show), 4-31 the logo's own greys, 20h the window.
constexpr uint8_t LOGO_TRANSPARENT = 0x00;
constexpr uint8_t LOGO_FIRST_GREY = 0x04;
constexpr uint8_t LOGO_LAST_GREY = 0x1F;
constexpr uint8_t LOGO_WINDOW = 0x20;
// Palette entries 0-31 are the grey levels the portraits' greys fade towards; entries
// F0h-FFh are the scroller font's colours.
constexpr int GREY_LEVELS = 32;
constexpr uint8_t FONT_FIRST_COLOUR = 0xF0;
constexpr int FONT_COLOURS = 16;

// scroller_font: laid out like a PalettedPicture: a 768-byte palette (never loaded), then
// 60 glyphs of 32 x 16 pixels, glyph after glyph.
constexpr int GLYPH_COUNT = 60;
constexpr int GLYPH_WIDTH_PX = 32;
constexpr int GLYPH_HEIGHT_ROWS = 16;
constexpr int GLYPH_PIXELS = GLYPH_WIDTH_PX * GLYPH_HEIGHT_ROWS;  // 512
constexpr int FONT_BYTES = int(common::paletted_picture_bytes(GLYPH_WIDTH_PX, GLYPH_HEIGHT_ROWS * GLYPH_COUNT));
constexpr int SPACE_GLYPH = 7;
constexpr int BLANK_GLYPH = 56;
constexpr int SPECIAL_GLYPH = 39;  // character code 99h
constexpr uint8_t SPECIAL_CHARACTER = 0x99;

// portrait_frames: eight frames of 200 x 100 pixels, one byte each; 0 outside the silhouette,
// 20h-3Fh (the 32 greys) inside. Frame pixel (x, r) lies under logo pixel (x + 64, r + 76).
constexpr int PORTRAIT_COUNT = 8;
constexpr int TITLE_PORTRAIT = 7;
constexpr int PORTRAIT_WIDTH_PX = 200;
constexpr int PORTRAIT_HEIGHT_ROWS = 100;
constexpr int PORTRAIT_BYTES = PORTRAIT_WIDTH_PX * PORTRAIT_HEIGHT_ROWS;  // 20000
constexpr int PORTRAIT_LOGO_X = 64;
constexpr int PORTRAIT_LOGO_Y = 76;
constexpr uint8_t PORTRAIT_FIRST_GREY = 0x20;
// The shipped silhouette: an inverted triangle, row r from pixel 2 + r up to (not including)
// 198 - r, rows 0 to 93; rows 94 to 99 are empty (the interlaced reveal never copies 96-99).
constexpr int SILHOUETTE_ROWS = 94;
constexpr int SILHOUETTE_LEFT_PX = 2;
constexpr int SILHOUETTE_RIGHT_PX = 198;
// The logo's window (colour 20h) lies this far inside the silhouette on every side.
constexpr int WINDOW_INSET_PX = 4;
constexpr int WINDOW_ROWS = SILHOUETTE_ROWS - WINDOW_INSET_PX;

constexpr bool in_silhouette(int x, int r) {
  return r >= 0 && r < SILHOUETTE_ROWS && x >= SILHOUETTE_LEFT_PX + r && x < SILHOUETTE_RIGHT_PX - r;
}
constexpr bool in_window(int x, int r) {
  return r >= 0 && r < WINDOW_ROWS && x >= SILHOUETTE_LEFT_PX + r + WINDOW_INSET_PX &&
         x < SILHOUETTE_RIGHT_PX - r - WINDOW_INSET_PX;
}

// The character each glyph of scroller_font draws, glyph 0 first. Glyphs 7 (space) and 56
// ('_') are blank; glyph 39 draws character code 99h.
constexpr char GLYPH_CHARACTERS[GLYPH_COUNT + 1] =
    "#$%&'() !\"-./0123*+,789:;<=456ABCDEFG>?\x99KLMNOPQHIJUVWXYZ_RST";
static_assert(sizeof(GLYPH_CHARACTERS) == GLYPH_COUNT + 1);

// scroll_text: characters 20h-AEh and ScrollCodes, ending with 00h.
constexpr int SCROLL_TEXT_CHARACTERS = 11329;
constexpr int SCROLL_TEXT_BYTES = 11456;

}  // namespace parts::presentation
