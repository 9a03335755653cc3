// Scaling a VGA frame for people. A frame is the visible raster at dot resolution (328 x 414
// in mode 13h, 738 x 414 in text mode, 656 x 496 in mode 12h, ...), whose dots are not
// square: a monitor spreads every mode's raster over the same 4:3 screen. So the whole raster,
// border included, is scaled to 4:3; a display shorter than its mode's (a 280-dot line) is
// already surrounded by its border in the frame, as a monitor shows it. Nearest-neighbour
// scaling keeps each dot a sharp block.
#pragma once

#include "pc/frame.h"

namespace pc {

constexpr int VIEW_WIDTH = 640;
constexpr int VIEW_HEIGHT = 480;

// The frame resized to `width` x `height` (each at least 1), nearest neighbour; the number and
// time are kept. A frame without pixels gives a black picture.
Frame scale_nearest(const Frame& frame, int width, int height);

// The frame's whole raster as a 640 x 480 (4:3) picture, as a monitor would show it.
Frame scale_to_4_3(const Frame& frame);

}  // namespace pc
