// PNG files of frames, for the tests' golden pictures (RGB, 8 bits per component).
#pragma once

#include <string>

#include "pc/frame.h"

namespace pc::vga_test {

// Throws std::runtime_error naming the file on any failure.
void write_png(const std::string& path, const Frame& frame);
Frame read_png(const std::string& path);

}  // namespace pc::vga_test
