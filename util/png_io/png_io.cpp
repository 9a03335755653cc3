#include "util/png_io/png_io.h"

#include "util/png_io/output_file.h"

#include <png.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace png_io {

namespace {
constexpr int RGB_BYTES = 3;

std::string message_of(const png_image& image) {
  return image.message[0] ? std::string(image.message) : std::string("libpng error");
}
}  // namespace

void write_rgb(const std::filesystem::path& file, int width, int height, const uint8_t* rgb) {
  if (width <= 0 || height <= 0) throw std::runtime_error("cannot write an empty picture to " + file.string());
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(width);
  png.height = png_uint_32(height);
  png.format = PNG_FORMAT_RGB;
  // Frames are written by the thousand: favour speed over the last bytes of compression.
  png.flags = PNG_IMAGE_FLAG_FAST;
  // Through a file of our own, put in place only when complete: libpng's own file writer
  // removes the path it was given when a write fails, whatever that path was.
  files::OutputFile out(file);
  const bool ok = png_image_write_to_stdio(&png, out.stream(), 0, rgb, png_int_32(width * RGB_BYTES), nullptr) != 0;
  const std::string why = ok ? "" : message_of(png);
  png_image_free(&png);
  if (!ok) throw std::runtime_error("cannot write " + file.string() + ": " + why);
  out.commit();
}

void write_xrgb(const std::filesystem::path& file, int width, int height, const uint32_t* pixels) {
  if (width <= 0 || height <= 0) throw std::runtime_error("cannot write an empty picture to " + file.string());
  const size_t count = size_t(width) * size_t(height);
  std::vector<uint8_t> bytes(count * RGB_BYTES);
  for (size_t i = 0; i < count; ++i) {
    bytes[i * RGB_BYTES + 0] = uint8_t(pixels[i] >> 16);
    bytes[i * RGB_BYTES + 1] = uint8_t(pixels[i] >> 8);
    bytes[i * RGB_BYTES + 2] = uint8_t(pixels[i]);
  }
  write_rgb(file, width, height, bytes.data());
}

RgbImage read_rgb(const std::filesystem::path& file) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, file.c_str())) {
    const std::string why = message_of(png);
    png_image_free(&png);
    throw std::runtime_error("cannot read " + file.string() + ": " + why);
  }
  png.format = PNG_FORMAT_RGB;
  RgbImage image;
  image.width = int(png.width);
  image.height = int(png.height);
  image.rgb.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
    const std::string why = message_of(png);
    png_image_free(&png);
    throw std::runtime_error("cannot read " + file.string() + ": " + why);
  }
  return image;
}

std::vector<uint32_t> to_xrgb(const RgbImage& image) {
  std::vector<uint32_t> out(size_t(image.width) * size_t(image.height));
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = (uint32_t(image.rgb[i * RGB_BYTES]) << 16) | (uint32_t(image.rgb[i * RGB_BYTES + 1]) << 8) |
             image.rgb[i * RGB_BYTES + 2];
  return out;
}

}  // namespace png_io
