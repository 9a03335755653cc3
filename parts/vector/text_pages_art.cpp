/*
 * Hands out the embedded page font and wipe masks as fixed-size arrays, each set up on its first
 * call and shared by reference from then on.
 */
#include "parts/vector/text_pages_art.h"

#include "embedded/vector_page_font.h"
#include "embedded/wipe_masks.h"
#include "parts/vector/ball_art.h"

namespace parts::vector {

const std::array<uint8_t, PAGE_FONT_BYTES>& vector_page_font() {
  static const auto font = embedded_art<PAGE_FONT_BYTES>("vector_page_font", ::vector_page_font, ::vector_page_font_size);
  return font;
}

const std::array<uint8_t, WIPE_MASKS_BYTES>& wipe_masks() {
  static const auto masks = embedded_art<WIPE_MASKS_BYTES>("wipe_masks", ::wipe_masks, ::wipe_masks_size);
  return masks;
}

}  // namespace parts::vector
