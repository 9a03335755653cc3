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
// covers (a box filter), so thin lines and dithering stay visible when shrunk. Throws
// std::invalid_argument for an empty picture or size, a source of more than
// AreaScaler::MAX_SOURCE_PIXELS or an output side above AreaScaler::MAX_OUT_SIDE.
Image scale_area(const Image& source, int out_width, int out_height);

// The same filter for many pictures of one size (a run's frames): the filter's taps are worked
// out once, and each picture is scaled into a buffer the caller keeps.
class AreaScaler {
 public:
  // Sums of a channel's values over a whole picture stay below 2^31, so the filter runs in
  // 32 bits (see image.cpp); frames are far smaller.
  static constexpr int64_t MAX_SOURCE_PIXELS = (int64_t(1) << 31) / 256;
  // The filter's weights fit signed 16 bits.
  static constexpr int MAX_OUT_SIDE = 0x7FFF;

  AreaScaler(int source_width, int source_height, int out_width, int out_height);
  int source_width() const { return source_width_; }
  int source_height() const { return source_height_; }
  // `pixels`: source_width x source_height, rows top to bottom. `out` becomes the scaled
  // picture (its buffer reused when it has one).
  void scale(const uint32_t* pixels, Image& out);

  // One axis of the box filter: output i covers source [i * n / m, (i + 1) * n / m); source
  // cell s weighs its overlap with that span in units of 1/m cell, divided by `unit`, the
  // common factor of all the weights (gcd(n, m)), so the weights of one output add up to
  // n / unit. Every output has `count` taps from `first[i]` (zero weights pad the short ones).
  struct Axis {
    int count = 0;
    int64_t unit = 1;
    std::vector<int> first;
    std::vector<uint32_t> weights;  // `count` per output
    Axis(int64_t n, int64_t m);
  };

 private:
  int source_width_, source_height_, out_width_, out_height_;
  Axis columns_, rows_;
  bool wide_ = false;  // whether an output row's sums need 32 bits
  // Per output row: the sums of its source rows byte by byte; those of a block of rows side by
  // side for each column (in 16 bits, or 32); each output pixel's weighted totals
  // (see image.cpp).
  std::vector<uint16_t> sums_;
  std::vector<uint32_t> wide_sums_;
  std::vector<int16_t> block_;
  std::vector<int32_t> wide_block_;
  std::vector<uint32_t> totals_;
};

// Copies `source` into `target` with its top-left corner at (x, y), clipped to the target.
void blit(const Image& source, Image& target, int x, int y);

}  // namespace host
