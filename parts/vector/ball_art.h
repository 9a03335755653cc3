// The ball objects' artwork, drawn at build time by tools/vector_pages and embedded:
// `ball_palette` (256 colours) and `ball_images` (ten 8 x 8 and ten 16 x 16 shaded balls).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "parts/vector/data/vector_pages_layout.h"

namespace parts::vector {

using vector_pages::BALL_IMAGE_COUNT;
using vector_pages::BALL_IMAGES_BYTES;
using vector_pages::BALL_PALETTE_BYTES;
using vector_pages::BALL_RAMP_STEPS;
using vector_pages::BALL_RAMPS;
using vector_pages::ball_image_offset;
using vector_pages::ball_image_side;
using vector_pages::ball_ramp_first;
using vector_pages::LARGE_BALL_BYTES;
using vector_pages::LARGE_BALL_OPAQUE_PIXELS;
using vector_pages::LARGE_BALL_SIZE;
using vector_pages::SMALL_BALL_BYTES;
using vector_pages::SMALL_BALL_OPAQUE_PIXELS;
using vector_pages::SMALL_BALL_SIZE;

// A copy of embedded artwork, checked for the size its layout gives (a build that embedded a
// wrong file fails at the first use with the piece's name, not with a read past its end).
template <size_t N>
std::array<uint8_t, N> embedded_art(const char* name, const unsigned char* bytes, size_t size) {
  if (size != N)
    throw std::runtime_error(std::string("embedded ") + name + " has " + std::to_string(size) + " bytes, not " +
                             std::to_string(N));
  std::array<uint8_t, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = bytes[i];
  return out;
}

// Entries 0-15 the standard EGA colours; 16-175 the ten ramps (grey, red, orange, yellow,
// green, flesh, cyan, magenta, blue, violet), bright to dark; 176-255 black (unused).
const std::array<uint8_t, BALL_PALETTE_BYTES>& ball_palette();
// Images 0-9 (64 bytes each), then 10-19 (256 bytes each); 0 is transparent.
const std::array<uint8_t, BALL_IMAGES_BYTES>& ball_images();

}  // namespace parts::vector
