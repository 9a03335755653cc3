// The text pages' artwork, drawn at build time by tools/vector_pages and embedded:
// `vector_page_font` (palette and 51 glyphs of 16 x 15 pixels in VECTOR_FONT_ORDER) and
// `wipe_masks` (the 59 clock-wipe masks of a cell). The pages' texts are in the scene script.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "parts/vector/script.h"
#include "parts/vector/data/vector_pages_layout.h"

namespace parts::vector {

using vector_pages::PAGE_FONT_BYTES;
using vector_pages::PAGE_FONT_GLYPHS_OFFSET;
using vector_pages::PAGE_FONT_PALETTE_BYTES;
using vector_pages::PAGE_GLYPH_BYTES;
using vector_pages::PAGE_GLYPH_ROWS;
using vector_pages::WIPE_FULL_MASK;
using vector_pages::WIPE_MASK_BYTES;
using vector_pages::WIPE_MASK_COUNT;
using vector_pages::WIPE_MASKS_BYTES;
static_assert(vector_pages::PAGE_FONT_ORDER == VECTOR_FONT_ORDER, "the font is drawn in the script's order");

const std::array<uint8_t, PAGE_FONT_BYTES>& vector_page_font();
const std::array<uint8_t, WIPE_MASKS_BYTES>& wipe_masks();

}  // namespace parts::vector
