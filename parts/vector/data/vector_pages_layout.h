// Layouts of the VECTOR PART's ball and text-page artwork, shared by the generator that draws
// it at build time (vector_pages) and the part that reads the embedded bytes.
//
//   ball_palette      768 bytes: 256 RGB triples, 6-bit components. 0-15 the EGA colours;
//                     16 (k + 1) + s, k = 0-9, s = 0-15: ramp k, step s bright to dark; 176-255 0.
//   ball_images       3200 bytes: images 0-9 of 8 x 8, then 10-19 of 16 x 16, one byte a pixel,
//                     rows top first; 0 transparent; image k and k + 10 in ramp k.
//   vector_page_font  4896 bytes: 0-23 the palette of DAC colours 8-15, 24-47 zero, 48-4637 the
//                     51 planar glyphs of 16 x 15 pixels (90 bytes each) in VECTOR_FONT_ORDER,
//                     4638-4895 zero.
//   wipe_masks        1808 bytes: 59 masks of 15 rows x 2 bytes; 0 empty, 58 full, 1-57 sectors
//                     swept clockwise from twelve o'clock, each holding the one before; the last
//                     38 bytes zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vector_pages {

constexpr size_t BALL_PALETTE_BYTES = 768;
constexpr size_t BALL_RAMPS = 10;
constexpr size_t BALL_RAMP_STEPS = 16;
constexpr size_t BALL_IMAGE_COUNT = 20;
constexpr size_t SMALL_BALL_SIZE = 8;
constexpr size_t LARGE_BALL_SIZE = 16;
constexpr size_t SMALL_BALL_BYTES = SMALL_BALL_SIZE * SMALL_BALL_SIZE;
constexpr size_t LARGE_BALL_BYTES = LARGE_BALL_SIZE * LARGE_BALL_SIZE;
constexpr size_t BALL_IMAGES_BYTES = BALL_RAMPS * (SMALL_BALL_BYTES + LARGE_BALL_BYTES);  // 3200
constexpr size_t SMALL_BALL_OPAQUE_PIXELS = 37;
constexpr size_t LARGE_BALL_OPAQUE_PIXELS = 177;

constexpr uint8_t ball_ramp_first(size_t k) { return uint8_t(BALL_RAMP_STEPS * (k + 1)); }
constexpr size_t ball_image_offset(size_t k) {
  return k < BALL_RAMPS ? k * SMALL_BALL_BYTES : BALL_RAMPS * SMALL_BALL_BYTES + (k - BALL_RAMPS) * LARGE_BALL_BYTES;
}
constexpr size_t ball_image_side(size_t k) { return k < BALL_RAMPS ? SMALL_BALL_SIZE : LARGE_BALL_SIZE; }

constexpr size_t PAGE_FONT_BYTES = 4896;
constexpr size_t PAGE_FONT_PALETTE_BYTES = 24;
constexpr size_t PAGE_FONT_GLYPHS_OFFSET = 48;
constexpr size_t PAGE_GLYPH_ROWS = 15;
constexpr size_t PAGE_GLYPH_BYTES = 90;
constexpr std::string_view PAGE_FONT_ORDER = "ABCDEFGHIJKLMNOPQRSTUVWXYZ!?-.,'\"()/@0123456789#%^ ";
static_assert(PAGE_FONT_GLYPHS_OFFSET + PAGE_FONT_ORDER.size() * PAGE_GLYPH_BYTES == 4638);

constexpr size_t WIPE_MASK_COUNT = 59;
constexpr size_t WIPE_MASK_BYTES = 30;
constexpr size_t WIPE_MASKS_BYTES = 1808;
constexpr size_t WIPE_FULL_MASK = WIPE_MASK_COUNT - 1;

}  // namespace vector_pages
