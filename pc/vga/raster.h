// The visible raster: what of each line and each frame a monitor shows.
//
// Along a line the CRTC counts characters 0 .. HT + 4, down a frame lines 0 .. VT + 1. Each
// axis has a display period (characters 0 .. HDE, lines 0 .. VDE) and a blanking period that
// starts at HBS (CRTC 02h) / SVB (15h) and ends at the next count whose low bits equal the end
// register: 6 bits of EHB (CRTC 03h bits 4-0, 05h bit 7) along a line, 8 bits of EVB (16h) down
// a frame. What is neither display nor blanking is the overscan border, shown in the colour of
// ATC 11h through the DAC: after the display up to the blanking start (right, bottom) and from
// the blanking end up to the total (left, top; these dots come before count 0 of the next
// line or frame, so they belong to the display that follows). Mode 13h: 2 characters of left
// border (the blanking of characters 80-97 ends at 98 of 100), none at the right; 8 lines at
// the top (blanking 406-440 of 449) and 6 at the bottom (400-405).
//
// A display that stops before the blanking (a 280-dot line in an 800-dot frame) has border
// where it stops. A blanking that starts inside the display blacks out the display from there
// (render.h) and leaves no border after it; one that runs past the total into the next line or
// frame leaves no border before it (the 240-line modes blank lines 438 to 40 of the next frame:
// no top border, and the display's first and last lines are black). A blanking start beyond
// the total never matches: the whole non-display part is border, counted after the display.
#pragma once

#include "pc/vga/registers.h"

namespace pc::vga {

// Border counts before and after the display along one axis.
struct BorderSpans {
  int before = 0;
  int after = 0;
};

// `display` counts of display from 0, `total` counts in all, blanking from `blank_start` for
// `blank_width` counts (which may run past the total).
BorderSpans border_spans(int display, int total, int blank_start, int blank_width);

struct RasterShape {
  int left_px = 0, display_px = 0, right_px = 0;
  int top_lines = 0, display_lines = 0, bottom_lines = 0;
  int total_lines = 0;  // lines per frame

  int width() const { return left_px + display_px + right_px; }
  int height() const { return top_lines + display_lines + bottom_lines; }
  // The first line of a frame's count that is top border of the next frame.
  int first_top_line() const { return total_lines - top_lines; }
  // The frame's last visible line, counted from line 0 (the last display or bottom border line).
  int last_line() const { return display_lines + bottom_lines - 1; }

  static RasterShape of(const Registers& r);
};

}  // namespace pc::vga
