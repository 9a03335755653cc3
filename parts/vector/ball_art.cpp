/*
 * Copies the embedded palette and ball images into function-local statics on first use, so the
 * size check runs once and later calls return the same arrays.
 */
#include "parts/vector/ball_art.h"

#include "embedded/ball_images.h"
#include "embedded/ball_palette.h"

namespace parts::vector {

const std::array<uint8_t, BALL_PALETTE_BYTES>& ball_palette() {
  static const auto palette = embedded_art<BALL_PALETTE_BYTES>("ball_palette", ::ball_palette, ::ball_palette_size);
  return palette;
}

const std::array<uint8_t, BALL_IMAGES_BYTES>& ball_images() {
  static const auto images = embedded_art<BALL_IMAGES_BYTES>("ball_images", ::ball_images, ::ball_images_size);
  return images;
}

}  // namespace parts::vector
