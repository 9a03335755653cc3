#include "host/png_io.h"

#include <png.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace host {

namespace {
constexpr int RGB_BYTES = 3;

std::string message_of(const png_image& image) {
  return image.message[0] ? std::string(image.message) : std::string("libpng error");
}
}  // namespace

void write_png(const std::filesystem::path& file, const Image& image) {
  if (image.width <= 0 || image.height <= 0)
    throw std::runtime_error("cannot write an empty picture to " + file.string());
  std::vector<uint8_t> bytes(size_t(image.width) * size_t(image.height) * RGB_BYTES);
  for (size_t i = 0; i < image.rgb.size(); ++i) {
    const uint32_t p = image.rgb[i];
    bytes[i * RGB_BYTES + 0] = uint8_t(p >> 16);
    bytes[i * RGB_BYTES + 1] = uint8_t(p >> 8);
    bytes[i * RGB_BYTES + 2] = uint8_t(p);
  }
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width);
  png.height = png_uint_32(image.height);
  png.format = PNG_FORMAT_RGB;
  // Frames are written by the thousand: favour speed over the last bytes of compression.
  png.flags = PNG_IMAGE_FLAG_FAST;
  const bool ok = png_image_write_to_file(&png, file.c_str(), 0, bytes.data(),
                                          png_int_32(image.width * RGB_BYTES), nullptr) != 0;
  const std::string why = ok ? "" : message_of(png);
  png_image_free(&png);
  if (!ok) throw std::runtime_error("cannot write " + file.string() + ": " + why);
}

Image read_png(const std::filesystem::path& file) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, file.c_str())) {
    const std::string why = message_of(png);
    png_image_free(&png);
    throw std::runtime_error("cannot read " + file.string() + ": " + why);
  }
  png.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr)) {
    const std::string why = message_of(png);
    png_image_free(&png);
    throw std::runtime_error("cannot read " + file.string() + ": " + why);
  }
  Image image(int(png.width), int(png.height));
  for (size_t i = 0; i < image.rgb.size(); ++i)
    image.rgb[i] = (uint32_t(bytes[i * RGB_BYTES]) << 16) | (uint32_t(bytes[i * RGB_BYTES + 1]) << 8) |
                   bytes[i * RGB_BYTES + 2];
  return image;
}

}  // namespace host
