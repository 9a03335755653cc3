// Where the four-channel module file keeps its parts (31-sample layout), as the song tests read
// a built module: 20 bytes of title, then 31 sample headers of 30 bytes, the song length, the
// order list of 128 entries, the four-byte signature, and 1024-byte patterns.
#pragma once

#include <cstddef>

namespace song_compiler::module_file {

constexpr std::size_t SAMPLE_HEADERS = 20;
constexpr std::size_t SAMPLE_HEADER_BYTES = 30;
constexpr std::size_t SONG_LENGTH_AT = 950;
constexpr std::size_t ORDER_AT = 952;
constexpr std::size_t ORDER_ENTRIES = 128;
constexpr std::size_t SIGNATURE_AT = 1080;
constexpr std::size_t PATTERNS_AT = 1084;
constexpr std::size_t PATTERN_BYTES = 1024;

}  // namespace song_compiler::module_file
