// Small helpers that the parts' tests share: virtual time in milliseconds and seconds.
#pragma once

#include <cstdint>

#include "pc/types.h"

namespace parts::test_support {

constexpr pc::Picoseconds ms(int64_t n) { return n * pc::PS_PER_MS; }
constexpr pc::Picoseconds seconds(int64_t n) { return n * pc::PS_PER_S; }

}  // namespace parts::test_support
