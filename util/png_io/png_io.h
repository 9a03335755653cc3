// PNG files of pictures: 8 bits per component RGB, through libpng's simplified API. One writer
// and reader for the whole project: the front ends' frames, the tests' golden pictures and the
// generators' previews.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace png_io {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // 3 bytes a pixel (red, green, blue), rows top first
};

// Each throws std::runtime_error naming the file on any failure (an empty picture included).
// The files are those of libpng's simplified writer with its "fast" flag, byte for byte: an
// sRGB chunk, no row filters, zlib level 3.
void write_rgb(const std::filesystem::path& file, int width, int height, const uint8_t* rgb);
// Pixels as 0x00RRGGBB words, the machine's frame layout.
void write_xrgb(const std::filesystem::path& file, int width, int height, const uint32_t* pixels);
// The same, row by row: `row(y)` gives row y's `width` pixels, read before it is called again,
// so a picture is written without being held whole.
using XrgbRows = std::function<const uint32_t*(int y)>;
void write_xrgb_rows(const std::filesystem::path& file, int width, int height, const XrgbRows& row);
RgbImage read_rgb(const std::filesystem::path& file);
// The same picture as 0x00RRGGBB words.
std::vector<uint32_t> to_xrgb(const RgbImage& image);

}  // namespace png_io
