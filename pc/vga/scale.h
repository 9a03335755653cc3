// Scaling a VGA frame for people. A frame holds the display area at dot resolution (320 x 400,
// 640 x 480, 720 x 400, ...), whose dots are not square: every standard mode fills the same
// 4:3 screen. Nearest-neighbour scaling keeps each dot a sharp block.
//
// Programs may shorten the display area below its standard size (a 280-dot line, a 377-line
// frame) while keeping the standard sync timing; a monitor then shows the shorter area at the
// usual scale, beginning at the top left, with black beside and below it. `scale_to_4_3` does
// the same: it scales from the smallest standard area that holds the frame, widths 320, 360,
// 640, 720 and heights 200, 350, 400, 480 (a frame larger than these fills the picture), and
// leaves the rest of the picture black.
#pragma once

#include "pc/frame.h"

namespace pc {

constexpr int VIEW_WIDTH = 640;
constexpr int VIEW_HEIGHT = 480;

// The frame resized to `width` x `height` (each at least 1), nearest neighbour; the number and
// time are kept. A frame without pixels gives a black picture.
Frame scale_nearest(const Frame& frame, int width, int height);

// The frame as a 640 x 480 (4:3) picture, as a monitor would show it.
Frame scale_to_4_3(const Frame& frame);

}  // namespace pc
