// A finished frame of the VGA's picture and the sink that receives frames.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/types.h"

namespace pc {

// The active display area: one pixel per dot after dot-clock halving, one row per scan line
// (320 x 400 in modes 13h and 0Dh, where each row of pixels is shown on two scan lines;
// 720 x 400 in text mode with its 9-dot characters), 0x00RRGGBB per pixel, 8 bits per
// component expanded from the DAC's 6 bits.
struct Frame {
  uint64_t number = 0;    // frames since power-on, from 0
  Picoseconds time = 0;   // virtual time at which the last active line was drawn
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgb;

  uint32_t at(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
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
