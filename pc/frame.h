// A finished frame of the VGA's picture and the sink that receives frames.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/types.h"

namespace pc {

// What a monitor shows of one refresh: the visible raster, which is the active display area
// with the overscan border around it (up to where horizontal and vertical blanking begin, and
// from where they end), one pixel per dot after dot-clock halving (two dots in 8-bit colour),
// one row per scan line, 0x00RRGGBB per pixel, 8 bits per component expanded from the DAC's 6
// bits. Mode 13h gives 328 x 414: 8 pixels of left border, 320 of display, 8 rows of top
// border, 400 display rows (each row of pixels on two scan lines), 6 rows of bottom border.
// Text mode gives 738 x 414 (9-dot characters).
struct Frame {
  uint64_t number = 0;    // frames since power-on, from 0
  Picoseconds time = 0;   // virtual time at which the last visible line was drawn
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;
  // Where the active display area lies in the raster.
  int display_x = 0;
  int display_y = 0;
  int display_width = 0;
  int display_height = 0;

  uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }

  // The active display area alone, as a frame of its own (same number and time).
  Frame display_area() const {
    Frame d;
    d.number = number;
    d.time = time;
    d.width = display_width;
    d.height = display_height;
    d.display_width = display_width;
    d.display_height = display_height;
    d.rgb.reserve(size_t(display_width) * size_t(display_height));
    for (int y = 0; y < display_height; ++y) {
      const auto row = rgb.begin() + ptrdiff_t(size_t(display_y + y) * size_t(width) + size_t(display_x));
      d.rgb.insert(d.rgb.end(), row, row + display_width);
    }
    return d;
  }
};

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void on_frame(const Frame& frame) = 0;
  // Whether frame `number` (frames since power-on) is wanted. The VGA keeps its beam,
  // latches and timing exactly for every frame, but draws and delivers only those taken.
  virtual bool takes_frame(uint64_t number) const { return true; }
};

}  // namespace pc
