// The ball objects' artwork: `ball_palette` (256 colours) and `ball_images` (ten 8 x 8 and ten
// 16 x 16 shaded balls). Both are drawn by a fixed rule when the part starts, so they are the
// same on every run: each ball is a disc lit from the upper left, its pixels taking the steps of
// one 16-colour ramp, bright to dark.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace parts::vector {

constexpr size_t BALL_PALETTE_BYTES = 768;  // 256 RGB triples, 6-bit components
constexpr size_t BALL_RAMPS = 10;
constexpr size_t BALL_RAMP_STEPS = 16;
constexpr size_t BALL_IMAGE_COUNT = 20;  // 0-9 small, 10-19 large
constexpr size_t SMALL_BALL_SIZE = 8;
constexpr size_t LARGE_BALL_SIZE = 16;
constexpr size_t SMALL_BALL_BYTES = SMALL_BALL_SIZE * SMALL_BALL_SIZE;  // 64
constexpr size_t LARGE_BALL_BYTES = LARGE_BALL_SIZE * LARGE_BALL_SIZE;  // 256
constexpr size_t BALL_IMAGES_BYTES = BALL_RAMPS * (SMALL_BALL_BYTES + LARGE_BALL_BYTES);  // 3200
constexpr size_t SMALL_BALL_OPAQUE_PIXELS = 37;
constexpr size_t LARGE_BALL_OPAQUE_PIXELS = 177;

// The first palette entry of ramp k (0-9): 16 (k + 1).
constexpr uint8_t ball_ramp_first(size_t k) { return uint8_t(BALL_RAMP_STEPS * (k + 1)); }

// Entries 0-15 the standard EGA colours; 16-175 the ten ramps (grey, red, orange, yellow,
// green, flesh, cyan, magenta, blue, violet), bright to dark; 176-255 black (unused).
const std::array<uint8_t, BALL_PALETTE_BYTES>& ball_palette();
// Images 0-9 (64 bytes each), then 10-19 (256 bytes each); 0 is transparent.
const std::array<uint8_t, BALL_IMAGES_BYTES>& ball_images();
// Byte offset of image k within ball_images, its side and its byte count.
size_t ball_image_offset(size_t k);
size_t ball_image_side(size_t k);

}  // namespace parts::vector
