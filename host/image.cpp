#include "host/image.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace host {

Image to_picture(const pc::Frame& frame) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.rgb.size() != size_t(frame.width) * size_t(frame.height))
    throw std::invalid_argument("frame " + std::to_string(frame.number) + " has no picture (" +
                                std::to_string(frame.width) + "x" + std::to_string(frame.height) + ")");
  pc::Frame scaled = pc::scale_to_4_3(frame);
  Image picture;
  picture.width = scaled.width;
  picture.height = scaled.height;
  picture.rgb = std::move(scaled.rgb);
  return picture;
}

Image scale_area(const Image& source, int out_width, int out_height) {
  if (source.width <= 0 || source.height <= 0 || out_width <= 0 || out_height <= 0)
    throw std::invalid_argument("cannot scale an empty picture");
  Image out(out_width, out_height);
  // Output pixel (x, y) covers source [x * W / w, (x + 1) * W / w) in both axes; weights are
  // kept in units of 1/(w * h) source pixels so that every sum is an exact integer.
  const int64_t W = source.width, H = source.height, w = out_width, h = out_height;
  for (int y = 0; y < out_height; ++y) {
    const int64_t y0 = y * H, y1 = (y + 1) * H;  // in units of 1/h source rows
    for (int x = 0; x < out_width; ++x) {
      const int64_t x0 = x * W, x1 = (x + 1) * W;  // in units of 1/w source columns
      int64_t sum[3] = {0, 0, 0};
      for (int64_t sy = y0 / h; sy * h < y1; ++sy) {
        const int64_t wy = std::min(y1, (sy + 1) * h) - std::max(y0, sy * h);
        for (int64_t sx = x0 / w; sx * w < x1; ++sx) {
          const int64_t wx = std::min(x1, (sx + 1) * w) - std::max(x0, sx * w);
          const uint32_t p = source.at(int(sx), int(sy));
          const int64_t weight = wx * wy;
          sum[0] += weight * ((p >> 16) & 0xFF);
          sum[1] += weight * ((p >> 8) & 0xFF);
          sum[2] += weight * (p & 0xFF);
        }
      }
      const int64_t total = W * H;  // (W/w * w) x (H/h * h): the covered area in weight units
      auto mean = [&](int64_t s) { return uint32_t((s + total / 2) / total); };
      out.at(x, y) = (mean(sum[0]) << 16) | (mean(sum[1]) << 8) | mean(sum[2]);
    }
  }
  return out;
}

void blit(const Image& source, Image& target, int x, int y) {
  for (int sy = 0; sy < source.height; ++sy) {
    const int ty = y + sy;
    if (ty < 0 || ty >= target.height) continue;
    for (int sx = 0; sx < source.width; ++sx) {
      const int tx = x + sx;
      if (tx < 0 || tx >= target.width) continue;
      target.at(tx, ty) = source.at(sx, sy);
    }
  }
}

}  // namespace host
