// The text pages' artwork: `vector_page_font` (palette and 51 glyphs of 16 x 15 pixels in the
// layout the page engine reads), `wipe_masks` (the 59 clock-wipe masks of a cell) and the
// script bytes of the four pages. Drawn by fixed rules when first asked for, so identical on
// every run: the letters are the machine's own 8 x 16 character set doubled in width, shaded
// down the gold ramp with a dark shadow; the masks are sectors of a hand sweeping clockwise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "parts/vector/script.h"

namespace parts::vector {

constexpr size_t PAGE_FONT_BYTES = 4896;
constexpr size_t PAGE_FONT_PALETTE_BYTES = 24;  // DAC colours 8-15
constexpr size_t PAGE_FONT_GLYPHS_OFFSET = 48;
constexpr size_t PAGE_GLYPH_ROWS = 15;
constexpr size_t PAGE_GLYPH_BYTES = 90;
constexpr size_t WIPE_MASK_COUNT = 59;
constexpr size_t WIPE_MASK_BYTES = 30;  // 15 rows of 2 bytes
constexpr size_t WIPE_MASKS_BYTES = 1808;
constexpr size_t WIPE_FULL_MASK = WIPE_MASK_COUNT - 1;  // 58

// VECTOR_FONT_ORDER (script.h): A-Z; ! ? - . , ' " ( ) / @; 0-9; then # % ^ (small pictures)
// and the space (blank).
static_assert(VECTOR_FONT_ORDER.size() == 51);

const std::array<uint8_t, PAGE_FONT_BYTES>& vector_page_font();
const std::array<uint8_t, WIPE_MASKS_BYTES>& wipe_masks();

constexpr int TEXT_PAGE_COUNT = 4;
constexpr size_t TEXT_PAGE_LINES = 9;

// The lines of page n (1-4), each exactly 20 characters of VECTOR_FONT_ORDER; page 1 has 8.
const std::vector<std::string_view>& text_page_lines(int page);
// The script bytes of page n (1-4) that follow its OP_MODE 0: reveal effect, clear, the
// characters, go, wait, hide effect, go. The page's end byte 12h is NOT included: it is the low
// byte of the OP_MODE that the script puts next.
std::vector<uint8_t> text_page_bytes(int page);

}  // namespace parts::vector
