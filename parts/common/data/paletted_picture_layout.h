// The PalettedPicture format, shared by the parts that show such pictures and the generators
// that draw them: a 768-byte VGA palette (256 colours x red, green, blue, each a 6-bit DAC
// component 0-63, in DAC order), then the pixels row after row, one colour index per pixel.
#pragma once

#include <cstdint>

namespace parts::common {

constexpr uint16_t PICTURE_PALETTE_BYTES = 768;
constexpr uint16_t PICTURE_PALETTE_COLOURS = 256;
constexpr uint16_t PICTURE_PIXELS_OFFSET = PICTURE_PALETTE_BYTES;
constexpr uint8_t PICTURE_COMPONENT_MAX = 63;

// Bytes of a PalettedPicture of `width_px` x `height_rows`.
constexpr uint32_t paletted_picture_bytes(uint32_t width_px, uint32_t height_rows) {
  return PICTURE_PALETTE_BYTES + width_px * height_rows;
}
static_assert(paletted_picture_bytes(256, 64) == 17152);
static_assert(paletted_picture_bytes(320, 200) == 64768);

}  // namespace parts::common
