#include "host/image.h"

#include <algorithm>
#include <bit>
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

// A pixel's four bytes in memory (0x00RRGGBB as a 32-bit word): where each channel is.
constexpr size_t PIXEL_BYTES = sizeof(uint32_t);
constexpr bool LITTLE_ENDIAN_HOST = std::endian::native == std::endian::little;
constexpr size_t BLUE_BYTE = LITTLE_ENDIAN_HOST ? 0 : 3;
constexpr size_t GREEN_BYTE = LITTLE_ENDIAN_HOST ? 1 : 2;
constexpr size_t RED_BYTE = LITTLE_ENDIAN_HOST ? 2 : 1;
// Rows are summed byte by byte in 16 bits: weights adding up to 257 keep a sum of 8-bit
// values within 16 bits.
constexpr uint32_t CHANNEL_MAX = 0xFF;
constexpr uint32_t MAX_GROUP_WEIGHT = 0xFFFF / CHANNEL_MAX;
constexpr int LANE_BITS = 32;
constexpr uint64_t LANE_MASK = 0xFFFFFFFF;

// A channel's mean from its weighted sum s (in the taps' reduced weights, so the true sum is
// s * unit): (s * unit + total / 2) / total, the mean rounded to nearest, by one
// multiplication. With total <= 2^k and M = ceil(2^(31+k) / total), (n * M) >> (31 + k) is
// n / total rounded down for every n < 2^31, as M * total exceeds 2^(31+k) by less than
// total (the error n * (M * total - 2^(31+k)) / (total * 2^(31+k)) stays under 1/total);
// n = s * unit + total / 2 stays below 256 * total <= 2^31 (AreaScaler::MAX_SOURCE_PIXELS).
struct Mean {
  int shift = 31;
  uint64_t times = 0, plus = 0;
  Mean(uint64_t total, uint64_t unit) {
    int k = 0;
    while ((uint64_t(1) << k) < total) ++k;
    shift = 31 + k;
    const uint64_t multiplier = ((uint64_t(1) << shift) + total - 1) / total;
    times = unit * multiplier;
    plus = total / 2 * multiplier;
  }
  uint32_t operator()(uint64_t s) const { return uint32_t((s * times + plus) >> shift); }
};

// A column's four 16-bit sums read as one word hold blue in bits 0-15, green in 16-31, red
// in 32-47 and the unused byte's in 48-63, whatever the host's byte order (the bytes' order
// and the sums' order turn together). Masked apart, blue and red, and green, sit in 32-bit
// lanes that a sum of weighted values cannot carry out of.
constexpr uint64_t EVEN_SUMS = 0x0000FFFF0000FFFF;
constexpr int SUM_BITS = 16;

// The horizontal pass of one output row: each output pixel's weighted sums of its `count`
// columns' 16-bit sums, blue and red in the lanes of `blue_red`, green in `green`, added to
// what they hold when `add`. A fixed count lets the compiler unroll the common ones.
template <int COUNT>
void sum_columns(const AreaScaler::Axis& columns, int count, const uint16_t* sums, bool add, uint64_t* blue_red,
                 uint64_t* green, size_t outputs) {
  const int n = COUNT ? COUNT : count;
  const uint32_t* w = columns.weights.data();
  for (size_t x = 0; x < outputs; ++x, w += n) {
    const uint16_t* column = sums + size_t(columns.first[x]) * PIXEL_BYTES;
    uint64_t a = 0, b = 0;
    for (int k = 0; k < n; ++k, column += PIXEL_BYTES) {
      uint64_t four;
      std::memcpy(&four, column, sizeof four);
      a += w[k] * (four & EVEN_SUMS);
      b += w[k] * ((four >> SUM_BITS) & EVEN_SUMS);
    }
    blue_red[x] = add ? blue_red[x] + a : a;
    green[x] = add ? green[x] + b : b;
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
  sums_.resize(W * PIXEL_BYTES);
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
  // The weights of one output pixel add up to the source's area (before `unit`).
  const Mean mean(uint64_t(source_width_) * uint64_t(source_height_), uint64_t(columns_.unit) * uint64_t(rows_.unit));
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
      if (!taps.empty() && taps.back().weight + weight <= MAX_GROUP_WEIGHT &&
          std::memcmp(row, taps.back().row, W * sizeof(uint32_t)) == 0) {
        taps.back().weight += weight;
        continue;
      }
      for (; weight > MAX_GROUP_WEIGHT; weight -= MAX_GROUP_WEIGHT) taps.push_back({row, MAX_GROUP_WEIGHT});
      taps.push_back({row, weight});
    }
    // Rows in groups whose weights add up to at most MAX_GROUP_WEIGHT, summed byte by byte in
    // 16 bits (the compiler's vector code does many at once); each group's sums weighed by
    // the columns and added up in 32-bit lanes.
    const size_t bytes = W * PIXEL_BYTES;
    for (size_t t = 0; t < taps.size();) {
      uint32_t group_weight = 0;
      const size_t begin = t;
      while (t < taps.size() && group_weight + taps[t].weight <= MAX_GROUP_WEIGHT) group_weight += taps[t++].weight;
      for (size_t g = begin; g < t; ++g) {
        const uint8_t* row = reinterpret_cast<const uint8_t*>(taps[g].row);
        const uint16_t weight = uint16_t(taps[g].weight);
        if (g == begin) {
          for (size_t i = 0; i < bytes; ++i) sums_[i] = uint16_t(weight * row[i]);
        } else {
          for (size_t i = 0; i < bytes; ++i) sums_[i] = uint16_t(sums_[i] + weight * row[i]);
        }
      }
      const bool add = begin != 0;
      switch (columns_.count) {
        case 2: sum_columns<2>(columns_, 2, sums_.data(), add, sum_lo_.data(), sum_hi_.data(), w); break;
        case 3: sum_columns<3>(columns_, 3, sums_.data(), add, sum_lo_.data(), sum_hi_.data(), w); break;
        case 4: sum_columns<4>(columns_, 4, sums_.data(), add, sum_lo_.data(), sum_hi_.data(), w); break;
        case 5: sum_columns<5>(columns_, 5, sums_.data(), add, sum_lo_.data(), sum_hi_.data(), w); break;
        default: sum_columns<0>(columns_, columns_.count, sums_.data(), add, sum_lo_.data(), sum_hi_.data(), w);
      }
    }
    uint32_t* to = out.rgb.data() + size_t(y) * w;
    for (size_t x = 0; x < w; ++x) {
      to[x] = mean(sum_lo_[x] >> LANE_BITS) << 16 | mean(sum_hi_[x] & LANE_MASK) << 8 | mean(sum_lo_[x] & LANE_MASK);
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
