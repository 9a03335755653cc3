// PNG files of pictures: 8-bit RGB, written and read through libpng's simplified API.
#pragma once

#include <filesystem>

#include "host/image.h"

namespace host {

// Writes `image` as an 8-bit RGB PNG; throws std::runtime_error naming the file on failure.
void write_png(const std::filesystem::path& file, const Image& image);

// Reads a PNG of any colour type as RGB; throws std::runtime_error on failure.
Image read_png(const std::filesystem::path& file);

}  // namespace host
