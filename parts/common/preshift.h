// Pre-shifted copies of an 8 x 8 one-bit bitmap, so that drawing it at any x needs no shifting:
// copy s (s = 0 to 7, 16 bytes) holds each row r as the big-endian 16-bit value
// source[r] x 256 shifted right by s (bytes 16s + 2r and 16s + 2r + 1).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace parts::common {

constexpr size_t PRESHIFT_ROWS = 8;
constexpr size_t PRESHIFT_COPIES = 8;
constexpr size_t PRESHIFT_COPY_BYTES = 2 * PRESHIFT_ROWS;
constexpr size_t PRESHIFT_BYTES = PRESHIFT_COPIES * PRESHIFT_COPY_BYTES;  // 128

// `preshift_bitmap`: 8 one-byte rows (most significant bit leftmost) into 128 bytes.
void preshift_bitmap(std::span<const uint8_t, PRESHIFT_ROWS> source,
                     std::span<uint8_t, PRESHIFT_BYTES> destination);

}  // namespace parts::common
