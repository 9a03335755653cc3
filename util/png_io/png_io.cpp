#include "util/png_io/png_io.h"

#include "util/png_io/output_file.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>
#include <string>

namespace png_io {

namespace {
constexpr int RGB_BYTES = 3;
constexpr int BITS_PER_COMPONENT = 8;
// What libpng's simplified writer sets with PNG_IMAGE_FLAG_FAST (frames are written by the
// thousand: speed over the last bytes of compression); the files stay the same as before.
constexpr int ZLIB_LEVEL = 3;

std::string message_of(const png_image& image) {
  return image.message[0] ? std::string(image.message) : std::string("libpng error");
}

void on_error(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}
void on_warning(png_structp, png_const_charp) {}

// Rows of 8-bit RGB, as libpng's row writer takes them.
void write_rows(const std::filesystem::path& file, int width, int height,
                const std::function<const uint8_t*(int y)>& row) {
  if (width <= 0 || height <= 0) throw std::runtime_error("cannot write an empty picture to " + file.string());
  // Through a file of our own, put in place only when complete.
  files::OutputFile out(file);
  std::string why = "libpng error";
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &why, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  struct Release {
    png_structp& png;
    png_infop& info;
    ~Release() { png_destroy_write_struct(&png, &info); }
  } release{png, info};
  if (!png || !info) throw std::runtime_error("cannot write " + file.string() + ": out of memory");
  // libpng reports errors by a long jump back here; everything with a destructor was made
  // before it.
  if (setjmp(png_jmpbuf(png))) throw std::runtime_error("cannot write " + file.string() + ": " + why);
  png_init_io(png, out.stream());
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), BITS_PER_COMPONENT, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_write_info(png, info);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_NO_FILTERS);
  png_set_compression_level(png, ZLIB_LEVEL);
  for (int y = 0; y < height; ++y) png_write_row(png, row(y));
  png_write_end(png, info);
  out.commit();
}
}  // namespace

void write_rgb(const std::filesystem::path& file, int width, int height, const uint8_t* rgb) {
  write_rows(file, width, height, [&](int y) { return rgb + size_t(y) * size_t(width) * RGB_BYTES; });
}

void write_xrgb(const std::filesystem::path& file, int width, int height, const uint32_t* pixels) {
  write_xrgb_rows(file, width, height, [&](int y) { return pixels + size_t(y) * size_t(width); });
}

void write_xrgb_rows(const std::filesystem::path& file, int width, int height, const XrgbRows& row) {
  // One row at a time in RGB (cheaper here than libpng's own dropping and swapping of bytes).
  std::vector<uint8_t> rgb(width > 0 ? size_t(width) * RGB_BYTES : 0);
  write_rows(file, width, height, [&](int y) {
    const uint32_t* pixels = row(y);
    uint8_t* to = rgb.data();
    for (int x = 0; x < width; ++x, to += RGB_BYTES) {
      to[0] = uint8_t(pixels[x] >> 16);
      to[1] = uint8_t(pixels[x] >> 8);
      to[2] = uint8_t(pixels[x]);
    }
    return rgb.data();
  });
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
