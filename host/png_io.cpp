/*
 * Adapts `Image` to the `png_io` helpers: writing passes its pixel buffer on unchanged, reading
 * converts the decoded RGB to XRGB.
 */
#include "host/png_io.h"

#include "util/png_io/png_io.h"

namespace host {

void write_png(const std::filesystem::path& file, const Image& image) {
  png_io::write_xrgb(file, image.width, image.height, image.rgb.data());
}

Image read_png(const std::filesystem::path& file) {
  const png_io::RgbImage png = png_io::read_rgb(file);
  Image image(png.width, png.height);
  image.rgb = png_io::to_xrgb(png);
  return image;
}

}  // namespace host
