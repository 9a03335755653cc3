// Pictures for people: the machine's frames scaled to 4:3.
//
// The VGA delivers the visible raster at dot resolution: the active display with the overscan
// border around it (328x414 for mode 13h, its double-scanned rows twice; 738x414 for 9-dot
// text; 656x496 for mode 12h). The dots of those modes are not square, but a monitor spreads
// every mode's raster over the same 4:3 screen. So a frame of any size is shown as one 4:3
// picture, by default 640x480.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/frame.h"
#include "pc/vga/scale.h"

namespace host {

constexpr int PICTURE_WIDTH = pc::VIEW_WIDTH;
constexpr int PICTURE_HEIGHT = pc::VIEW_HEIGHT;

// 0x00RRGGBB per pixel, rows top to bottom, as pc::Frame.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;

  Image() = default;
  Image(int w, int h, uint32_t fill = 0) : width(w), height(h), rgb(size_t(w) * size_t(h), fill) {}
  uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
  uint32_t& at(int x, int y) { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
};

// The frame as a 640x480 picture: the VGA's own 4:3 scaler (pc/vga/scale.h), nearest
// neighbour, so each dot stays a sharp block and no colour is invented. Throws
// std::invalid_argument for a frame without a picture.
Image to_picture(const pc::Frame& frame);

// Area-average scaling for thumbnails: each output pixel is the mean of the source area it
// covers (a box filter), so thin lines and dithering stay visible when shrunk.
Image scale_area(const Image& source, int out_width, int out_height);

// Copies `source` into `target` with its top-left corner at (x, y), clipped to the target.
void blit(const Image& source, Image& target, int x, int y);

}  // namespace host
