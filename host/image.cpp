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

namespace {

// One axis of the box filter: output i covers source [i * n / m, (i + 1) * n / m); source cell
// s weighs its overlap with that span, in units of 1/m source cells (so the weights of one
// output add up to n). Cells are listed from `first`, their weights in `weights[begin, end)`.
struct AxisTaps {
  struct Span {
    int first;
    size_t begin, end;
  };
  std::vector<Span> spans;
  std::vector<int64_t> weights;

  AxisTaps(int64_t n, int64_t m) {
    for (int64_t i = 0; i < m; ++i) {
      const int64_t lo = i * n, hi = (i + 1) * n;
      Span span{int(lo / m), weights.size(), 0};
      for (int64_t s = lo / m; s * m < hi; ++s) weights.push_back(std::min(hi, (s + 1) * m) - std::max(lo, s * m));
      span.end = weights.size();
      spans.push_back(span);
    }
  }
};

constexpr int CHANNELS = 3;
constexpr int CHANNEL_SHIFT[CHANNELS] = {16, 8, 0};

}  // namespace

Image scale_area(const Image& source, int out_width, int out_height) {
  if (source.width <= 0 || source.height <= 0 || out_width <= 0 || out_height <= 0)
    throw std::invalid_argument("cannot scale an empty picture");
  Image out(out_width, out_height);
  // The filter is separable: each output pixel's sum of weight x value is the sum over its
  // source rows (row weight) of the row's sums over its columns (column weight), exact in
  // integers. So a source row is reduced to the output's columns, then weighed into the output
  // row; a row shared by two output rows (the last of one, the first of the next) is reduced once.
  const int64_t W = source.width, H = source.height;
  const size_t w = size_t(out_width);
  const AxisTaps columns(W, out_width), rows(H, out_height);
  std::vector<int64_t> reduced(w * CHANNELS);  // of source row `reduced_row`, by column and channel
  int64_t reduced_row = -1;
  auto reduce = [&](int64_t sy) {
    const uint32_t* line = source.rgb.data() + size_t(sy) * size_t(W);
    for (size_t x = 0; x < w; ++x) {
      const AxisTaps::Span& span = columns.spans[x];
      int64_t sum[CHANNELS] = {0, 0, 0};
      const uint32_t* p = line + span.first;
      for (size_t k = span.begin; k < span.end; ++k, ++p) {
        const int64_t wx = columns.weights[k];
        for (int c = 0; c < CHANNELS; ++c) sum[c] += wx * ((*p >> CHANNEL_SHIFT[c]) & 0xFF);
      }
      for (int c = 0; c < CHANNELS; ++c) reduced[x * CHANNELS + size_t(c)] = sum[c];
    }
    reduced_row = sy;
  };
  const int64_t total = W * H;  // (W/w * w) x (H/h * h): the covered area in weight units
  std::vector<int64_t> sum(w * CHANNELS);
  for (int y = 0; y < out_height; ++y) {
    const AxisTaps::Span& span = rows.spans[size_t(y)];
    std::fill(sum.begin(), sum.end(), 0);
    for (size_t k = span.begin; k < span.end; ++k) {
      const int64_t sy = span.first + int64_t(k - span.begin);
      if (sy != reduced_row) reduce(sy);
      const int64_t wy = rows.weights[k];
      for (size_t i = 0; i < w * CHANNELS; ++i) sum[i] += wy * reduced[i];
    }
    uint32_t* to = out.rgb.data() + size_t(y) * w;
    for (size_t x = 0; x < w; ++x) {
      uint32_t p = 0;
      for (int c = 0; c < CHANNELS; ++c)
        p |= uint32_t((sum[x * CHANNELS + size_t(c)] + total / 2) / total) << CHANNEL_SHIFT[c];
      to[x] = p;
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
