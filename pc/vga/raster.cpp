#include "pc/vga/raster.h"

#include <algorithm>

#include "pc/vga/render.h"

namespace pc::vga {

namespace {

constexpr int HORIZONTAL_BLANK_END_MASK = 0x3F;
constexpr int VERTICAL_BLANK_END_MASK = 0xFF;

// Width of a pulse that ends at the next count whose bits under `mask` equal `end`: a width
// of 0 means the whole counter period.
int pulse_width(int start, int end, int mask) {
  const int w = (end - start) & mask;
  return w ? w : mask + 1;
}

}  // namespace

BorderSpans border_spans(int display, int total, int blank_start, int blank_width) {
  BorderSpans s;
  const int shown = std::min(display, total);
  const int blank_end = blank_start + blank_width;
  if (blank_start >= total || (blank_start < shown && blank_end <= shown)) {
    // No blanking in the non-display part.
    s.after = total - shown;
    return s;
  }
  s.after = std::max(0, blank_start - shown);
  s.before = blank_end < total ? total - blank_end : 0;
  return s;
}

RasterShape RasterShape::of(const Registers& r) {
  RasterShape shape;
  const Crtc& crtc = r.crtc;
  const int total_chars = crtc.horizontal_total_chars();
  const int hbs = crtc.blank_start_char();
  const BorderSpans h = border_spans(crtc.display_chars(), total_chars, hbs,
                                     pulse_width(hbs, crtc.blank_end_char_bits(), HORIZONTAL_BLANK_END_MASK));
  const int dot_pairs = r.attr.eight_bit() ? 2 : 1;  // in 8-bit colour a pixel is two dots
  shape.left_px = h.before * r.seq.char_dots() / dot_pairs;
  shape.right_px = h.after * r.seq.char_dots() / dot_pairs;
  shape.display_px = std::max(1, Renderer::line_width(r));

  shape.total_lines = crtc.vertical_total() + 2;
  shape.display_lines = crtc.display_end() + 1;
  const int svb = crtc.blank_start();
  const BorderSpans v = border_spans(shape.display_lines, shape.total_lines, svb,
                                     pulse_width(svb, crtc.blank_end_bits(), VERTICAL_BLANK_END_MASK));
  shape.top_lines = v.before;
  shape.bottom_lines = v.after;
  return shape;
}

}  // namespace pc::vga
