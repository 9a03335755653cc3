#include "tools/time_art/art_canvas.h"
#include "util/png_io/png_io.h"


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "parts/time/data/time_art_layout.h"

namespace time_art {

IndexImage::IndexImage(int width_px, int height_rows, std::uint8_t fill)
    : width_px_(width_px), height_rows_(height_rows),
      pixels_(static_cast<std::size_t>(width_px) * height_rows, fill) {
  if (width_px <= 0 || height_rows <= 0) throw std::invalid_argument("picture size must be positive");
}

std::size_t IndexImage::index(int x, int y) const {
  // Throws rather than clips, unlike RgbImage::set. Pixels lie row by row, so (5, 2) in a picture
  // 320 wide is cell 645.
  if (x < 0 || y < 0 || x >= width_px_ || y >= height_rows_) throw std::out_of_range("pixel outside the picture");
  return static_cast<std::size_t>(y) * width_px_ + x;
}

FloatImage::FloatImage(int width_px, int height_rows, float fill)
    : width_px_(width_px), height_rows_(height_rows),
      values_(static_cast<std::size_t>(width_px) * height_rows, fill) {
  if (width_px <= 0 || height_rows <= 0) throw std::invalid_argument("picture size must be positive");
}

namespace {

// Declared early because BlueNoise needs it before its definition further down; both unnamed
// namespaces are the same one within this source.
std::uint32_t mix32(std::uint32_t x);

constexpr int BAYER_SIZE = 8;
constexpr int BAYER_CELLS = BAYER_SIZE * BAYER_SIZE;

// Rank of (x, y) in the recursive 8 x 8 ordered-dither matrix.
int bayer_rank(int x, int y) {
  // The lowest coordinate bits land in the highest rank bits, so direct neighbours get ranks far
  // apart: (0,0), (1,0), (0,1) and (1,1) give 0, 32, 48 and 16. Each rank from 0 to 63 occurs
  // once.
  int rank = 0;
  for (int bit = 0; bit < 3; ++bit) {
    const int xb = (x >> bit) & 1;
    const int yb = (y >> bit) & 1;
    rank |= ((xb ^ yb) << (2 * (2 - bit) + 1)) | (yb << (2 * (2 - bit)));
  }
  return rank;
}

}  // namespace

float bayer_threshold(int x, int y) {
  // The remainder of a negative number is negative in C++, so 8 is added and the remainder taken
  // again: -1 becomes 7 and the pattern continues left of and above the origin.
  const int xm = ((x % BAYER_SIZE) + BAYER_SIZE) % BAYER_SIZE;
  const int ym = ((y % BAYER_SIZE) + BAYER_SIZE) % BAYER_SIZE;
  // The half keeps thresholds strictly between 0 and 1 (1/128 to 127/128), so a whole level is
  // never raised by dithering.
  return (static_cast<float>(bayer_rank(xm, ym)) + 0.5f) / BAYER_CELLS;
}

// Builds the matrix by the void-and-cluster method: an even starting pattern is made first, then
// every cell gets a rank by removing cells from that pattern and by adding cells to it. Each
// toggle visits all n cells, so the cost grows with the square of n.
BlueNoise::BlueNoise(int size, std::uint32_t seed) : size_(size), thresholds_(static_cast<std::size_t>(size) * size, 0.0f) {
  // With 3 x 3 cells, n / 10 would be 0, no cell would be set, and tightest_cluster would return
  // -1 as an index. 4 x 4 gives one starting cell.
  if (size < 4) throw std::invalid_argument("blue noise needs at least 4 x 4 cells");
  const int n = size * size;
  // Gaussian weight of every offset on the torus of the matrix.
  constexpr double SIGMA = 1.5;
  std::vector<double> kernel(n);
  for (int dy = 0; dy < size; ++dy)
    for (int dx = 0; dx < size; ++dx) {
      // Distances wrap round the edges, so the finished matrix tiles without a seam: with size 16,
      // an offset of 15 counts as 1.
      const int wx = std::min(dx, size - dx), wy = std::min(dy, size - dy);
      kernel[dy * size + dx] = std::exp(-(wx * wx + wy * wy) / (2.0 * SIGMA * SIGMA));
    }
  std::vector<char> on(n, 0);
  std::vector<double> energy(n, 0.0);
  // The only way a single cell may change: it keeps energy equal to the summed kernel weights of
  // all set cells. Writing to the pattern directly would leave both searches working on stale
  // sums.
  auto toggle = [&](int i, bool set) {
    on[i] = set ? 1 : 0;
    const int ix = i % size, iy = i / size;
    const double sign = set ? 1.0 : -1.0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const int dx = (x - ix + size) % size, dy = (y - iy + size) % size;
        energy[y * size + x] += sign * kernel[dy * size + dx];
      }
  };
  auto tightest_cluster = [&] {
    int best = -1;
    // Ties go to the lowest index, which keeps the result repeatable.
    for (int i = 0; i < n; ++i)
      if (on[i] && (best < 0 || energy[i] > energy[best])) best = i;
    return best;
  };
  auto largest_void = [&] {
    int best = -1;
    for (int i = 0; i < n; ++i)
      if (!on[i] && (best < 0 || energy[i] < energy[best])) best = i;
    return best;
  };
  // A random start of one cell in ten, then cells moved from clusters to voids until the
  // pattern is even.
  std::uint32_t state = mix32(seed ^ 0x5bd1e995U);
  int ones = 0;
  // A cell drawn twice is not counted again, so exactly n / 10 different cells end up set.
  while (ones < n / 10) {
    state = mix32(state + 0x632be5abU);
    const int i = static_cast<int>(state % static_cast<std::uint32_t>(n));
    if (!on[i]) {
      toggle(i, true);
      ++ones;
    }
  }
  // Each pass moves one cell, so the number of set cells stays the same. When the emptiest place
  // is the one just cleared, the pattern has settled; the guard ends the loop if moves keep
  // cycling.
  for (int guard = 0; guard < n * 4; ++guard) {
    const int cluster = tightest_cluster();
    toggle(cluster, false);
    const int hole = largest_void();
    toggle(hole, true);
    if (hole == cluster) break;
  }
  // The next loop empties the pattern, so it is saved together with its energy; the two must be
  // restored as a pair.
  const std::vector<char> prototype = on;
  const std::vector<double> prototype_energy = energy;
  std::vector<int> rank(n, 0);
  // Ranks below the prototype: take away its tightest clusters one by one.
  for (int r = ones - 1; r >= 0; --r) {
    const int cluster = tightest_cluster();
    toggle(cluster, false);
    rank[cluster] = r;
  }
  // Ranks above: fill the largest voids one by one. (The largest void among the set cells
  // is also the tightest cluster among the clear ones, so one rule serves up to the end.)
  on = prototype;
  energy = prototype_energy;
  // Continues where the other loop began, so the two together hand out each rank from 0 to n - 1
  // once.
  for (int r = ones; r < n; ++r) {
    const int hole = largest_void();
    toggle(hole, true);
    rank[hole] = r;
  }
  for (int i = 0; i < n; ++i) thresholds_[i] = (static_cast<float>(rank[i]) + 0.5f) / static_cast<float>(n);
}

float BlueNoise::at(int x, int y) const {
  const int xm = ((x % size_) + size_) % size_;
  const int ym = ((y % size_) + size_) % size_;
  return thresholds_[static_cast<std::size_t>(ym) * size_ + xm];
}

int dither_ordered(float level, int x, int y, int max_level) {
  // Level 2.25 becomes 3 where the threshold is at least 0.75, which is 16 of the 64 cells, and 2
  // elsewhere, so the average is kept.
  const int v = static_cast<int>(std::floor(level + bayer_threshold(x, y)));
  return std::clamp(v, 0, max_level);
}

// Floyd-Steinberg diffusion, with alternate rows run right to left so that the error does not
// drift to one side. Cells where the mask is 0 stay 0 in the result and neither give nor take
// error.
IndexImage diffuse_error(const FloatImage& levels, const IndexImage& mask, int min_level, int max_level) {
  const int w = levels.width_px();
  const int h = levels.height_rows();
  if (mask.width_px() != w || mask.height_rows() != h) throw std::invalid_argument("mask size differs from picture");
  FloatImage work = levels;
  IndexImage out(w, h, 0);
  // Error sent outside the picture or the mask is lost, not handed to another neighbour. There is
  // no test for y below 0 because error only moves along the row or down.
  auto spread = [&](int x, int y, float error) {
    if (x < 0 || x >= w || y >= h || mask.at(x, y) == 0) return;
    work.at(x, y) += error;
  };
  for (int y = 0; y < h; ++y) {
    const bool forward = (y % 2) == 0;
    for (int i = 0; i < w; ++i) {
      const int x = forward ? i : w - 1 - i;
      if (mask.at(x, y) == 0) continue;
      // Already includes the error from cells handled earlier. With levels 0 to 3, a wanted 5.0
      // gives 3 and passes on 0.5 instead of 2.0; a wanted 2.4 gives 2 and passes on 0.4.
      const float wanted = work.at(x, y);
      const int chosen = std::clamp(static_cast<int>(std::lround(wanted)), min_level, max_level);
      out.at(x, y) = static_cast<std::uint8_t>(chosen);
      // Error beyond the reachable range is dropped, so that a saturated area does not
      // push a streak of compensating pixels into its neighbours.
      const float error = std::clamp(wanted, static_cast<float>(min_level) - 0.5f, static_cast<float>(max_level) + 0.5f) -
                          static_cast<float>(chosen);
      // The weights must follow the direction of travel, since 7/16 has to go to the cell visited
      // next.
      const int dx = forward ? 1 : -1;
      spread(x + dx, y, error * 7.0f / 16.0f);
      spread(x - dx, y + 1, error * 3.0f / 16.0f);
      spread(x, y + 1, error * 5.0f / 16.0f);
      spread(x + dx, y + 1, error * 1.0f / 16.0f);
    }
  }
  return out;
}

// Stores each plane whole, one after another, with the leftmost pixel in the top bit. In a 320 x
// 200 picture, value 5 at (9, 1) sets bit 40h in byte 41 for plane 0 and in byte 16041 for plane
// 2.
std::vector<std::uint8_t> pack_planar(const IndexImage& image, int planes) {
  const int w = image.width_px();
  const int h = image.height_rows();
  if (w % static_cast<int>(PIXELS_PER_BYTE) != 0) throw std::invalid_argument("planar picture width must be a multiple of 8");
  if (planes < 1 || planes > 4) throw std::invalid_argument("planar picture needs 1 to 4 planes");
  const int row_bytes = w / static_cast<int>(PIXELS_PER_BYTE);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(row_bytes) * h * planes, 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned value = image.at(x, y);
      // Refused, because the bits above the last plane would otherwise vanish silently.
      if (value >> planes) throw std::invalid_argument("pixel value does not fit the planes of the picture");
      for (int p = 0; p < planes; ++p) {
        if ((value >> p) & 1u) {
          out[(static_cast<std::size_t>(p) * h + y) * row_bytes + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        }
      }
    }
  }
  return out;
}

// Reverses pack_planar. The caller must supply row_bytes * height_rows * planes bytes and a width
// that is a multiple of 8; neither is checked here.
IndexImage unpack_planar(const std::uint8_t* data, int width_px, int height_rows, int planes) {
  IndexImage image(width_px, height_rows);
  const int row_bytes = width_px / static_cast<int>(PIXELS_PER_BYTE);
  for (int p = 0; p < planes; ++p) {
    for (int y = 0; y < height_rows; ++y) {
      for (int x = 0; x < width_px; ++x) {
        const std::uint8_t byte = data[(static_cast<std::size_t>(p) * height_rows + y) * row_bytes + x / 8];
        if (byte & (0x80u >> (x % 8))) image.at(x, y) = static_cast<std::uint8_t>(image.at(x, y) | (1u << p));
      }
    }
  }
  return image;
}

std::vector<std::uint8_t> pack_interleaved(const IndexImage& image) {
  if (image.width_px() != static_cast<int>(INTERLEAVED_WIDTH_PX) || image.height_rows() != static_cast<int>(INTERLEAVED_HEIGHT_ROWS)) {
    throw std::invalid_argument("interleaved picture must be 320 x 200");
  }
  std::vector<std::uint8_t> out(INTERLEAVED_BYTES, 0);
  for (int y = 0; y < image.height_rows(); ++y) {
    for (int x = 0; x < image.width_px(); ++x) {
      const unsigned value = image.at(x, y);
      if (value >> INTERLEAVED_PLANES) throw std::invalid_argument("pixel value needs more than 4 planes");
      for (std::size_t p = 0; p < INTERLEAVED_PLANES; ++p) {
        if ((value >> p) & 1u) {
          // Here the planes alternate within each picture row: the row's bytes for plane 0, then
          // for plane 1, and so on, unlike pack_planar's whole planes.
          out[y * INTERLEAVED_ROW_BYTES + p * INTERLEAVED_PLANE_ROW_BYTES + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
        }
      }
    }
  }
  return out;
}

IndexImage unpack_interleaved(const std::uint8_t* data) {
  IndexImage image(static_cast<int>(INTERLEAVED_WIDTH_PX), static_cast<int>(INTERLEAVED_HEIGHT_ROWS));
  for (int y = 0; y < image.height_rows(); ++y) {
    for (int x = 0; x < image.width_px(); ++x) {
      unsigned value = 0;
      for (std::size_t p = 0; p < INTERLEAVED_PLANES; ++p) {
        if (data[y * INTERLEAVED_ROW_BYTES + p * INTERLEAVED_PLANE_ROW_BYTES + x / 8] & (0x80u >> (x % 8))) value |= 1u << p;
      }
      image.at(x, y) = static_cast<std::uint8_t>(value);
    }
  }
  return image;
}

void append_palette(std::vector<std::uint8_t>& out, const Palette& palette) {
  if (palette.size() != PALETTE_COLOURS) throw std::invalid_argument("a stored palette has 16 colours");
  for (const Rgb6& c : palette) {
    // Checked colour by colour, so when one throws, the colours before it are already in the
    // output.
    if (c.r > DAC_COMPONENT_MAX || c.g > DAC_COMPONENT_MAX || c.b > DAC_COMPONENT_MAX) {
      throw std::invalid_argument("palette component above 63");
    }
    out.push_back(c.r);
    out.push_back(c.g);
    out.push_back(c.b);
  }
}

// Takes the components as they are, without append_palette's range check; the data must hold 3
// bytes per colour.
Palette read_palette(const std::uint8_t* data, std::size_t colours) {
  Palette palette(colours);
  for (std::size_t i = 0; i < colours; ++i) palette[i] = {data[3 * i], data[3 * i + 1], data[3 * i + 2]};
  return palette;
}

namespace {

// A small integer hash (a variant of the "lowbias32" mixer): good enough spread for noise.
std::uint32_t mix32(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// Runs from 0 to 1 with slope and curvature zero at both ends, so neighbouring noise cells join
// smoothly.
double fade(double t) { return t * t * t * (t * (t * 6.0 - 15.0) + 10.0); }

// One of the 12 edge directions of a cube, picked by the hash.
double gradient_dot(std::uint8_t hash, double x, double y, double z) {
  switch (hash % 12) {
    case 0: return x + y;
    case 1: return -x + y;
    case 2: return x - y;
    case 3: return -x - y;
    case 4: return x + z;
    case 5: return -x + z;
    case 6: return x - z;
    case 7: return -x - z;
    case 8: return y + z;
    case 9: return -y + z;
    case 10: return y - z;
    default: return -y - z;
  }
}

}  // namespace

Noise3::Noise3(std::uint32_t seed) {
  std::array<std::uint8_t, 256> p{};
  for (int i = 0; i < 256; ++i) p[i] = static_cast<std::uint8_t>(i);
  std::uint32_t state = mix32(seed + 0x9e3779b9U);
  // A Fisher-Yates shuffle: every byte value stays in the table once.
  for (int i = 255; i > 0; --i) {
    state = mix32(state + static_cast<std::uint32_t>(i));
    std::swap(p[i], p[state % static_cast<std::uint32_t>(i + 1)]);
  }
  // The table is stored twice so that lookups need no wrapping: a byte plus a cell number plus 1
  // is at most 511.
  for (int i = 0; i < 512; ++i) permutation_[i] = p[i & 255];
}

float Noise3::at(double x, double y, double z) const {
  const double fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
  // The mask also wraps negative cells, -1 to 255, so the noise repeats every 256 units on each
  // axis.
  const int xi = static_cast<int>(fx) & 255, yi = static_cast<int>(fy) & 255, zi = static_cast<int>(fz) & 255;
  x -= fx;
  y -= fy;
  z -= fz;
  const double u = fade(x), v = fade(y), w = fade(z);
  const auto& P = permutation_;
  const int a = P[xi] + yi, aa = P[a] + zi, ab = P[a + 1] + zi;
  const int b = P[xi + 1] + yi, ba = P[b] + zi, bb = P[b + 1] + zi;
  auto lerp = [](double t, double a0, double a1) { return a0 + t * (a1 - a0); };
  // Blends the eight corners of the cell along x, then y, then z. Each gradient is taken with the
  // offset from its own corner, hence the - 1 terms; at whole coordinates the result is 0.
  const double r = lerp(w,
                        lerp(v, lerp(u, gradient_dot(P[aa], x, y, z), gradient_dot(P[ba], x - 1, y, z)),
                             lerp(u, gradient_dot(P[ab], x, y - 1, z), gradient_dot(P[bb], x - 1, y - 1, z))),
                        lerp(v, lerp(u, gradient_dot(P[aa + 1], x, y, z - 1), gradient_dot(P[ba + 1], x - 1, y, z - 1)),
                             lerp(u, gradient_dot(P[ab + 1], x, y - 1, z - 1), gradient_dot(P[bb + 1], x - 1, y - 1, z - 1))));
  return static_cast<float>(r);
}

float Noise3::fbm(double x, double y, double z, int octaves, double lacunarity, double gain) const {
  double sum = 0.0, amplitude = 1.0, norm = 0.0;
  for (int o = 0; o < octaves; ++o) {
    // Each octave is shifted so that the lattice points of the octaves do not line up.
    sum += amplitude * at(x + 17.31 * o, y - 9.17 * o, z + 5.53 * o);
    // Dividing by the summed amplitudes keeps the range of a single octave; three octaves at gain
    // 0.5 divide by 1.75. At least one octave is needed, or this sum stays 0.
    norm += amplitude;
    amplitude *= gain;
    x *= lacunarity;
    y *= lacunarity;
    z *= lacunarity;
  }
  return static_cast<float>(sum / norm);
}

RgbImage::RgbImage(int width_px, int height_px)
    : width_px_(width_px), height_px_(height_px), bytes_(static_cast<std::size_t>(width_px) * height_px * 3, 0) {
  if (width_px <= 0 || height_px <= 0) throw std::invalid_argument("preview size must be positive");
}

void RgbImage::set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  // Pixels outside are dropped silently; blit relies on this to clip pictures that hang over an
  // edge.
  if (x < 0 || y < 0 || x >= width_px_ || y >= height_px_) return;
  std::uint8_t* p = &bytes_[(static_cast<std::size_t>(y) * width_px_ + x) * 3];
  p[0] = r;
  p[1] = g;
  p[2] = b;
}

void RgbImage::blit(const RgbImage& source, int x, int y) {
  for (int sy = 0; sy < source.height_px(); ++sy) {
    for (int sx = 0; sx < source.width_px(); ++sx) {
      const std::uint8_t* p = &source.bytes_[(static_cast<std::size_t>(sy) * source.width_px_ + sx) * 3];
      set(x + sx, y + sy, p[0], p[1], p[2]);
    }
  }
}

RgbImage render_preview(const IndexImage& image, const Palette& palette, int scan_lines_per_row, int scale) {
  const int OUTPUT_PX_PER_PIXEL = scale;
  // 400 scan lines fill 3/4 of the screen width of 320 x scale output pixels.
  const double output_px_per_row = scan_lines_per_row * (3.0 / 4.0) * 320.0 * scale / 400.0;
  const int out_w = image.width_px() * OUTPUT_PX_PER_PIXEL;
  const int out_h = static_cast<int>(std::lround(image.height_rows() * output_px_per_row));
  RgbImage out(out_w, out_h);
  // Rounds to the nearest 8-bit value: 0 stays 0, 32 gives 130 and 63 gives 255.
  auto to8 = [](std::uint8_t v6) { return static_cast<std::uint8_t>((v6 * 255 + 31) / 63); };
  for (int oy = 0; oy < out_h; ++oy) {
    // Samples at the centre of the output line and repeats rows instead of blending: at 1.2 lines
    // per row, every fifth row or so shows twice.
    const int y = std::min(image.height_rows() - 1, static_cast<int>((oy + 0.5) / output_px_per_row));
    for (int ox = 0; ox < out_w; ++ox) {
      const std::uint8_t v = image.at(ox / OUTPUT_PX_PER_PIXEL, y);
      // An index beyond the palette shows as magenta, so it stands out in the preview.
      const Rgb6 c = v < palette.size() ? palette[v] : Rgb6{63, 0, 63};
      out.set(ox, oy, to8(c.r), to8(c.g), to8(c.b));
    }
  }
  return out;
}

void write_png(const std::string& path, const RgbImage& image) {
  png_io::write_rgb(path, image.width_px(), image.height_px(), image.bytes().data());
}

}  // namespace time_art
