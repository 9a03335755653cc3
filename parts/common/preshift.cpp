/*
 * Builds each copy by widening a source row to 16 bits and shifting it by the copy's number.
 */
#include "parts/common/preshift.h"

namespace parts::common {

void preshift_bitmap(std::span<const uint8_t, PRESHIFT_ROWS> source,
                     std::span<uint8_t, PRESHIFT_BYTES> destination) {
  for (size_t s = 0; s < PRESHIFT_COPIES; ++s) {
    for (size_t r = 0; r < PRESHIFT_ROWS; ++r) {
      // The low byte catches the pixels pushed out: 3C00h >> 7 = 0078h.
      const uint16_t row = uint16_t(uint16_t(source[r]) << 8) >> s;
      destination[PRESHIFT_COPY_BYTES * s + 2 * r] = uint8_t(row >> 8);
      destination[PRESHIFT_COPY_BYTES * s + 2 * r + 1] = uint8_t(row);
    }
  }
}

}  // namespace parts::common
