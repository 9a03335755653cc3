// Scaling a VGA frame for people. A frame holds the display area at dot resolution (320 x 400,
// 640 x 480, 720 x 400, ...), whose dots are not square: every standard mode fills the same
// 4:3 screen. Nearest-neighbour scaling keeps each dot a sharp block.
#pragma once

#include "pc/frame.h"

namespace pc {

constexpr int VIEW_WIDTH = 640;
constexpr int VIEW_HEIGHT = 480;

// The frame resized to `width` x `height` (each at least 1), nearest neighbour; the number and
// time are kept. A frame without pixels gives a black picture.
Frame scale_nearest(const Frame& frame, int width, int height);

// The frame as a 640 x 480 (4:3) picture.
inline Frame scale_to_4_3(const Frame& frame) { return scale_nearest(frame, VIEW_WIDTH, VIEW_HEIGHT); }

}  // namespace pc
