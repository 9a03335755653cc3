#include "host/image.h"

#include <algorithm>
#include <cstring>
#include <numeric>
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

// Each channel of a pixel is 8 bits: 0x00RRGGBB.
constexpr uint32_t CHANNEL_MAX = 0xFF;
// Blue and red of a pixel (and green alone, shifted down by 8) in the two 16-bit halves of a
// word: one multiplication weighs both, and a sum of weights up to 257 cannot carry from the
// lower half into the upper.
constexpr uint32_t EVEN_CHANNELS = 0x00FF00FF;
constexpr uint32_t HALF_MASK = 0xFFFF;
constexpr uint32_t MAX_HALVES_WEIGHT = HALF_MASK / CHANNEL_MAX;
constexpr int LANE_BITS = 32;
constexpr uint64_t LANE_MASK = 0xFFFFFFFF;

// Exact floor(n / d) for n < 2^31 by one multiplication: with d <= 2^s and
// M = ceil(2^(31+s) / d), (n * M) >> (31 + s) is n / d rounded down, as M * d exceeds
// 2^(31+s) by less than d (the error n * (M * d - 2^(31+s)) / (d * 2^(31+s)) stays under 1/d).
struct Divider {
  int shift = 31;
  uint64_t multiplier = 0;
  explicit Divider(uint64_t d) {
    int s = 0;
    while ((uint64_t(1) << s) < d) ++s;
    shift = 31 + s;
    multiplier = ((uint64_t(1) << shift) + d - 1) / d;
  }
  uint32_t operator()(uint64_t n) const { return uint32_t((n * multiplier) >> shift); }
};

// The horizontal pass of one output row: each output pixel's weighted sums of its `count`
// source columns, blue and red in the two lanes of `lo`, green in `hi`. A fixed count lets the
// compiler unroll the common ones.
template <int COUNT>
void sum_columns(const AreaScaler::Axis& columns, int count, const uint64_t* lo, const uint64_t* hi, uint64_t* sum_lo,
                 uint64_t* sum_hi, size_t outputs) {
  const int n = COUNT ? COUNT : count;
  const uint32_t* w = columns.weights.data();
  for (size_t x = 0; x < outputs; ++x, w += n) {
    const uint64_t* l = lo + columns.first[x];
    const uint64_t* h = hi + columns.first[x];
    uint64_t a = 0, b = 0;
    for (int k = 0; k < n; ++k) {
      a += w[k] * l[k];
      b += w[k] * h[k];
    }
    sum_lo[x] = a;
    sum_hi[x] = b;
  }
}

}  // namespace

AreaScaler::Axis::Axis(int64_t n, int64_t m) : unit(std::gcd(n, m)) {
  for (int64_t i = 0; i < m; ++i) count = std::max(count, int(((i + 1) * n - 1) / m - i * n / m + 1));
  for (int64_t i = 0; i < m; ++i) {
    const int64_t lo = i * n, hi = (i + 1) * n;
    // Shifted left at the far edge so that all `count` cells lie inside the source.
    const int64_t from = std::min(lo / m, n - count);
    first.push_back(int(from));
    for (int64_t s = from; s < from + count; ++s) {
      const int64_t overlap = std::min(hi, (s + 1) * m) - std::max(lo, s * m);
      weights.push_back(overlap > 0 ? uint32_t(overlap / unit) : 0);
    }
  }
}

AreaScaler::AreaScaler(int source_width, int source_height, int out_width, int out_height)
    : source_width_(source_width),
      source_height_(source_height),
      out_width_(out_width),
      out_height_(out_height),
      columns_(source_width > 0 && out_width > 0 ? source_width : 1, out_width > 0 ? out_width : 1),
      rows_(source_height > 0 && out_height > 0 ? source_height : 1, out_height > 0 ? out_height : 1) {
  if (source_width <= 0 || source_height <= 0 || out_width <= 0 || out_height <= 0)
    throw std::invalid_argument("cannot scale an empty picture");
  if (int64_t(source_width) * int64_t(source_height) > MAX_SOURCE_PIXELS)
    throw std::invalid_argument("cannot scale a picture of more than " + std::to_string(MAX_SOURCE_PIXELS) + " pixels");
  const size_t W = size_t(source_width), w = size_t(out_width);
  even_.resize(W);
  odd_.resize(W);
  lo_.resize(W);
  hi_.resize(W);
  sum_lo_.resize(w);
  sum_hi_.resize(w);
}

void AreaScaler::scale(const uint32_t* pixels, Image& out) {
  // The filter is separable: each output pixel's sum of weight x value is the sum over its
  // source rows (row weight) of the row's sums over its columns (column weight), exact in
  // integers. So the source rows of an output row are weighed into one row of sums, column by
  // column, then each output pixel weighs its columns of those sums. Rows equal to the one
  // before (a double-scanned mode's pairs) are weighed once, with both weights.
  const size_t W = size_t(source_width_), w = size_t(out_width_);
  out.width = out_width_;
  out.height = out_height_;
  out.rgb.resize(w * size_t(out_height_));
  const uint64_t total = uint64_t(source_width_) * uint64_t(source_height_);  // the weights' sum, before `unit`
  const uint64_t unit = uint64_t(columns_.unit) * uint64_t(rows_.unit);
  const Divider divide(total);
  struct Tap {
    const uint32_t* row;
    uint32_t weight;
  };
  std::vector<Tap> taps;
  for (int y = 0; y < out_height_; ++y) {
    taps.clear();
    const uint32_t* wy = rows_.weights.data() + size_t(y) * size_t(rows_.count);
    for (int k = 0; k < rows_.count; ++k) {
      uint32_t weight = wy[k];
      if (weight == 0) continue;
      const uint32_t* row = pixels + size_t(rows_.first[size_t(y)] + k) * W;
      if (!taps.empty() && taps.back().weight + weight <= MAX_HALVES_WEIGHT &&
          std::memcmp(row, taps.back().row, W * sizeof(uint32_t)) == 0) {
        taps.back().weight += weight;
        continue;
      }
      for (; weight > MAX_HALVES_WEIGHT; weight -= MAX_HALVES_WEIGHT) taps.push_back({row, MAX_HALVES_WEIGHT});
      taps.push_back({row, weight});
    }
    // Rows in groups whose weights add up to at most MAX_HALVES_WEIGHT, summed in 16-bit
    // halves, each group then added into the 32-bit lanes.
    for (size_t t = 0; t < taps.size();) {
      uint32_t group_weight = 0;
      const size_t begin = t;
      while (t < taps.size() && group_weight + taps[t].weight <= MAX_HALVES_WEIGHT) group_weight += taps[t++].weight;
      for (size_t g = begin; g < t; ++g) {
        const uint32_t* row = taps[g].row;
        const uint32_t weight = taps[g].weight;
        if (g == begin) {
          for (size_t x = 0; x < W; ++x) {
            even_[x] = weight * (row[x] & EVEN_CHANNELS);
            odd_[x] = weight * ((row[x] >> 8) & EVEN_CHANNELS);
          }
        } else {
          for (size_t x = 0; x < W; ++x) {
            even_[x] += weight * (row[x] & EVEN_CHANNELS);
            odd_[x] += weight * ((row[x] >> 8) & EVEN_CHANNELS);
          }
        }
      }
      if (begin == 0) {
        for (size_t x = 0; x < W; ++x) {
          lo_[x] = (even_[x] & HALF_MASK) | uint64_t(even_[x] >> 16) << LANE_BITS;
          hi_[x] = odd_[x] & HALF_MASK;
        }
      } else {
        for (size_t x = 0; x < W; ++x) {
          lo_[x] += (even_[x] & HALF_MASK) | uint64_t(even_[x] >> 16) << LANE_BITS;
          hi_[x] += odd_[x] & HALF_MASK;
        }
      }
    }
    switch (columns_.count) {
      case 2: sum_columns<2>(columns_, 2, lo_.data(), hi_.data(), sum_lo_.data(), sum_hi_.data(), w); break;
      case 3: sum_columns<3>(columns_, 3, lo_.data(), hi_.data(), sum_lo_.data(), sum_hi_.data(), w); break;
      case 4: sum_columns<4>(columns_, 4, lo_.data(), hi_.data(), sum_lo_.data(), sum_hi_.data(), w); break;
      case 5: sum_columns<5>(columns_, 5, lo_.data(), hi_.data(), sum_lo_.data(), sum_hi_.data(), w); break;
      default:
        sum_columns<0>(columns_, columns_.count, lo_.data(), hi_.data(), sum_lo_.data(), sum_hi_.data(), w);
    }
    // Each channel's mean, rounded to nearest: (sum + total / 2) / total.
    uint32_t* to = out.rgb.data() + size_t(y) * w;
    for (size_t x = 0; x < w; ++x) {
      const uint64_t blue = (sum_lo_[x] & LANE_MASK) * unit, red = (sum_lo_[x] >> LANE_BITS) * unit,
                     green = sum_hi_[x] * unit;
      to[x] = divide(red + total / 2) << 16 | divide(green + total / 2) << 8 | divide(blue + total / 2);
    }
  }
}

Image scale_area(const Image& source, int out_width, int out_height) {
  AreaScaler scaler(source.width, source.height, out_width, out_height);
  Image out;
  scaler.scale(source.rgb.data(), out);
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
