/*
 * Moves a Frame's size and pixels to and from PNG files through png_io.
 */
#include "pc/vga/png_io.h"

#include "util/png_io/png_io.h"

namespace pc::vga_test {

void write_png(const std::string& path, const Frame& frame) {
  png_io::write_xrgb(path, frame.width, frame.height, frame.rgb.data());
}

Frame read_png(const std::string& path) {
  const png_io::RgbImage png = png_io::read_rgb(path);
  Frame frame;
  frame.width = png.width;
  frame.height = png.height;
  // Back to XRGB, the layout write_png passes on from a Frame.
  frame.rgb = png_io::to_xrgb(png);
  return frame;
}

}  // namespace pc::vga_test
