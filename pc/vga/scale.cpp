#include "pc/vga/scale.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace pc {

Frame scale_nearest(const Frame& frame, int width, int height) {
  if (width < 1 || height < 1) throw std::invalid_argument("scale_nearest: the target size must be at least 1 x 1");
  Frame out;
  out.number = frame.number;
  out.time = frame.time;
  out.width = width;
  out.height = height;
  out.rgb.assign(size_t(width) * size_t(height), 0);
  if (frame.width < 1 || frame.height < 1 || frame.rgb.size() < size_t(frame.width) * size_t(frame.height))
    return out;
  // Source column of each target column, centred: x maps to floor((x + 1/2) * w / W).
  std::vector<int> columns(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) columns[size_t(x)] = int((int64_t(2 * x + 1) * frame.width) / (2 * int64_t(width)));
  int previous_sy = -1;
  for (int y = 0; y < height; ++y) {
    const int sy = int((int64_t(2 * y + 1) * frame.height) / (2 * int64_t(height)));
    uint32_t* dst = out.rgb.data() + size_t(y) * size_t(width);
    if (sy == previous_sy) {
      // The same source row as the row above (an enlargement): a copy of it.
      std::copy_n(dst - width, width, dst);
      continue;
    }
    previous_sy = sy;
    const uint32_t* src = frame.rgb.data() + size_t(sy) * size_t(frame.width);
    for (int x = 0; x < width; ++x) dst[x] = src[columns[size_t(x)]];
  }
  return out;
}

Frame scale_to_4_3(const Frame& frame) { return scale_nearest(frame, VIEW_WIDTH, VIEW_HEIGHT); }

}  // namespace pc
