// A plain model of the music system's player (module_render.cpp): a listening and measuring
// aid for the songs, not part of the product.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace song_compiler {

struct RenderOptions {
  int rate_hz = 22050;
  int from_position = 0;
  int positions = -1;  // -1: to the end of the song
  std::array<bool, 4> audible = {true, true, true, true};
};

// The module's song rendered as 16-bit mono samples (the four channels summed, each byte
// times its volume). Throws std::runtime_error when the bytes are no 31-sample M.K. module
// or `from_position` lies beyond the song.
std::vector<int16_t> render_module(const std::vector<uint8_t>& module, const RenderOptions& options);

}  // namespace song_compiler
