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
// Weights adding up to at most MAX_SHORT_WEIGHT keep a sum of 8-bit values within signed 16
// bits, which the columns' weighing multiplies by 16-bit weights to 32 bits (vector code has
// such products). An axis whose weights (reduced) add up to no more sums rows in 16 bits;
// another sums them in 32, each row weighed by at most MAX_SHORT_WEIGHT at a time.
constexpr uint32_t CHANNEL_MAX = 0xFF;
constexpr uint32_t MAX_SHORT_WEIGHT = 0x7FFF / CHANNEL_MAX;
// Output rows whose columns are weighed together: the sums of a block of rows lie side by
// side for each column, so one weight multiplies BLOCK_ROWS x 4 sums at once (vector code).
constexpr size_t BLOCK_ROWS = 4;
// See Mean.
constexpr double MEAN_MARGIN = 1.0 / double(uint64_t(1) << 30);

// A channel's mean from its weighted sum s (in the taps' reduced weights, so the true sum is
// s * unit): floor((s * unit + total / 2) / total), the mean rounded to nearest. In doubles:
// s * unit + total / 2 is below 2^31 (AreaScaler::MAX_SOURCE_PIXELS), so the quotient q is
// below 256 and computed within 2^-44 of itself, while the true quotient is either a whole
// number or at least 1 / total > 2^-23 away from the next one: a margin of 2^-30 added before
// truncation gives exactly its whole part.
struct Mean {
  double times, plus;
  Mean(uint64_t total, uint64_t unit)
      : times(double(unit) / double(total)), plus(double(total / 2) / double(total) + MEAN_MARGIN) {}
  uint32_t operator()(uint32_t s) const { return uint32_t(int32_t(double(int32_t(s)) * times + plus)); }
};

// Weighs each output pixel's columns: `sums` holds, column by column, BLOCK_ROWS rows of four
// sums (a pixel's bytes), each in 16 bits or, for an axis whose weights need it, 32;
// `totals` gets, output pixel by output pixel, the same rows' four weighted totals.
template <typename Sum>
void weigh_columns(const AreaScaler::Axis& columns, const Sum* sums, uint32_t* totals, size_t outputs) {
  constexpr size_t N = size_t(BLOCK_ROWS) * PIXEL_BYTES;
  const uint32_t* w = columns.weights.data();
  for (size_t x = 0; x < outputs; ++x, totals += N) {
    const Sum* column = sums + size_t(columns.first[x]) * N;
    int32_t acc[N] = {};
    for (int k = 0; k < columns.count; ++k, ++w, column += N) {
      const Sum weight = Sum(*w);
      for (size_t e = 0; e < N; ++e) acc[e] += int32_t(weight) * int32_t(column[e]);
    }
    for (size_t e = 0; e < N; ++e) totals[e] = uint32_t(acc[e]);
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
  if (out_width > MAX_OUT_SIDE || out_height > MAX_OUT_SIDE)
    throw std::invalid_argument("cannot scale a picture to more than " + std::to_string(MAX_OUT_SIDE) + " pixels a side");
  // Whether an output row's sums need 32 bits (its rows' weights add up to more than
  // MAX_SHORT_WEIGHT).
  wide_ = int64_t(source_height) / rows_.unit > int64_t(MAX_SHORT_WEIGHT);
  const size_t W = size_t(source_width), w = size_t(out_width);
  if (wide_) {
    wide_sums_.resize(W * PIXEL_BYTES);
    wide_block_.resize(W * BLOCK_ROWS * PIXEL_BYTES);
  } else {
    sums_.resize(W * PIXEL_BYTES);
    block_.resize(W * BLOCK_ROWS * PIXEL_BYTES);
  }
  totals_.resize(w * BLOCK_ROWS * PIXEL_BYTES);
}

void AreaScaler::scale(const uint32_t* pixels, Image& out) {
  // The filter is separable: each output pixel's sum of weight x value is the sum over its
  // source rows (row weight) of the row's sums over its columns (column weight), exact in
  // integers. So the source rows of an output row are weighed into one row of sums, byte by
  // byte, then each output pixel weighs its columns of those sums. Rows equal to the one
  // before (a double-scanned mode's pairs) are weighed once, with both weights.
  const size_t W = size_t(source_width_), w = size_t(out_width_);
  out.width = out_width_;
  out.height = out_height_;
  out.rgb.resize(w * size_t(out_height_));
  // The weights of one output pixel add up to the source's area (before `unit`).
  const Mean mean(uint64_t(source_width_) * uint64_t(source_height_), uint64_t(columns_.unit) * uint64_t(rows_.unit));
  const size_t bytes = W * PIXEL_BYTES;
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
      if (!taps.empty() && taps.back().weight + weight <= MAX_SHORT_WEIGHT &&
          std::memcmp(row, taps.back().row, W * sizeof(uint32_t)) == 0) {
        taps.back().weight += weight;
        continue;
      }
      for (; weight > MAX_SHORT_WEIGHT; weight -= MAX_SHORT_WEIGHT) taps.push_back({row, MAX_SHORT_WEIGHT});
      taps.push_back({row, weight});
    }
    // The rows summed byte by byte (vector code) into the output row's place in the block: in
    // 16 bits when the axis allows (the last row straight into the block), else in 32.
    const size_t in_block = size_t(y % BLOCK_ROWS);
    for (size_t t = 0; t < taps.size(); ++t) {
      const uint8_t* row = reinterpret_cast<const uint8_t*>(taps[t].row);
      const uint16_t weight = uint16_t(taps[t].weight);
      const bool first = t == 0, last = t + 1 == taps.size();
      if (wide_) {
        if (first) {
          for (size_t i = 0; i < bytes; ++i) wide_sums_[i] = uint16_t(weight * row[i]);
        } else {
          for (size_t i = 0; i < bytes; ++i) wide_sums_[i] += uint16_t(weight * row[i]);
        }
      } else if (!last) {
        if (first) {
          for (size_t i = 0; i < bytes; ++i) sums_[i] = uint16_t(weight * row[i]);
        } else {
          for (size_t i = 0; i < bytes; ++i) sums_[i] = uint16_t(sums_[i] + weight * row[i]);
        }
      } else {
        int16_t* to = block_.data() + in_block * PIXEL_BYTES;
        const uint16_t* from = sums_.data();
        for (size_t x = 0; x < W; ++x, to += BLOCK_ROWS * PIXEL_BYTES, from += PIXEL_BYTES, row += PIXEL_BYTES)
          for (size_t c = 0; c < PIXEL_BYTES; ++c)
            to[c] = int16_t(first ? weight * row[c] : uint16_t(from[c] + weight * row[c]));
      }
    }
    if (wide_) {
      int32_t* to = wide_block_.data() + in_block * PIXEL_BYTES;
      const uint32_t* from = wide_sums_.data();
      for (size_t x = 0; x < W; ++x, to += BLOCK_ROWS * PIXEL_BYTES, from += PIXEL_BYTES)
        for (size_t c = 0; c < PIXEL_BYTES; ++c) to[c] = int32_t(from[c]);
    }
    if (in_block != BLOCK_ROWS - 1 && y != out_height_ - 1) continue;
    if (wide_)
      weigh_columns(columns_, wide_block_.data(), totals_.data(), w);
    else
      weigh_columns(columns_, block_.data(), totals_.data(), w);
    const size_t per_pixel = totals_.size() / w;  // BLOCK_ROWS x 4
    for (size_t r = 0; r <= in_block; ++r) {
      uint32_t* to = out.rgb.data() + (size_t(y) - in_block + r) * w;
      const uint32_t* total = totals_.data() + r * PIXEL_BYTES;
      for (size_t x = 0; x < w; ++x, total += per_pixel)
        to[x] = mean(total[RED_BYTE]) << 16 | mean(total[GREEN_BYTE]) << 8 | mean(total[BLUE_BYTE]);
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
