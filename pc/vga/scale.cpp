/*
 * Resizes frames by copying, for each target pixel, the source dot under its centre. The 4:3 entry
 * point picks the standard area that holds the frame, width and height separately. A frame that
 * fills its area goes straight through the nearest-neighbour scaler; a shorter one is scaled to
 * its share of the picture, then copied row by row into the top left of a black one.
 */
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
  // A frame whose size claims more pixels than it stores also stays black, since the copy would
  // read past its end.
  if (frame.width < 1 || frame.height < 1 || frame.rgb.size() < size_t(frame.width) * size_t(frame.height))
    return out;
  // Source column of each target column, centred: x maps to floor((x + 1/2) * w / W).
  std::vector<int> columns(static_cast<size_t>(width));
  for (int x = 0; x < width; ++x) columns[size_t(x)] = int((int64_t(2 * x + 1) * frame.width) / (2 * int64_t(width)));
  for (int y = 0; y < height; ++y) {
    const int sy = int((int64_t(2 * y + 1) * frame.height) / (2 * int64_t(height)));
    const uint32_t* src = frame.rgb.data() + size_t(sy) * size_t(frame.width);
    uint32_t* dst = out.rgb.data() + size_t(y) * size_t(width);
    for (int x = 0; x < width; ++x) dst[x] = src[columns[size_t(x)]];
  }
  return out;
}

namespace {

constexpr int STANDARD_WIDTHS[] = {320, 360, 640, 720};
constexpr int STANDARD_HEIGHTS[] = {200, 350, 400, 480};

template <size_t N>
int standard_size(int size, const int (&standards)[N]) {
  // The first match is the smallest only because the tables ascend.
  for (int s : standards)
    if (size <= s) return s;
  return size;
}

}  // namespace

Frame scale_to_4_3(const Frame& frame) {
  const int area_width = standard_size(frame.width, STANDARD_WIDTHS);
  const int area_height = standard_size(frame.height, STANDARD_HEIGHTS);
  if (area_width == frame.width && area_height == frame.height) return scale_nearest(frame, VIEW_WIDTH, VIEW_HEIGHT);
  // 280 dots in a 320 area give 280 * 640 / 320 = 560 columns; 377 lines in a 400 area give 452,
  // rounded down.
  const int width = std::max(1, int(int64_t(frame.width) * VIEW_WIDTH / area_width));
  const int height = std::max(1, int(int64_t(frame.height) * VIEW_HEIGHT / area_height));
  const Frame part = scale_nearest(frame, width, height);
  Frame out;
  out.number = frame.number;
  out.time = frame.time;
  out.width = VIEW_WIDTH;
  out.height = VIEW_HEIGHT;
  out.rgb.assign(size_t(VIEW_WIDTH) * VIEW_HEIGHT, 0);
  for (int y = 0; y < height; ++y)
    std::copy_n(part.rgb.data() + size_t(y) * size_t(width), width, out.rgb.data() + size_t(y) * VIEW_WIDTH);
  return out;
}

}  // namespace pc
