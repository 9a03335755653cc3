// Drawing helpers shared by the TIME picture generators: pixel buffers, dithering to a few
// colour values, the two planar storage formats, deterministic noise and PNG previews.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace time_art {

// The mode shows 320 x 200 pixels on a 4:3 screen, so with rows two scan lines high a pixel
// is 1.2 times as tall as it is wide. Pictures are drawn in square units and sampled with
// this factor so that circles come out round on the screen.
inline constexpr double PIXEL_ASPECT = 1.2;

struct Rgb6 {
  std::uint8_t r, g, b;
};
using Palette = std::vector<Rgb6>;

// Colour values of a picture, one byte per pixel.
class IndexImage {
 public:
  IndexImage(int width_px, int height_rows, std::uint8_t fill = 0);
  int width_px() const { return width_px_; }
  int height_rows() const { return height_rows_; }
  std::uint8_t& at(int x, int y) { return pixels_[index(x, y)]; }
  std::uint8_t at(int x, int y) const { return pixels_[index(x, y)]; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

 private:
  std::size_t index(int x, int y) const;
  int width_px_;
  int height_rows_;
  std::vector<std::uint8_t> pixels_;
};

// A continuous value per pixel (a brightness, a heat, a colour level before dithering).
class FloatImage {
 public:
  FloatImage(int width_px, int height_rows, float fill = 0.0f);
  int width_px() const { return width_px_; }
  int height_rows() const { return height_rows_; }
  float& at(int x, int y) { return values_[static_cast<std::size_t>(y) * width_px_ + x]; }
  float at(int x, int y) const { return values_[static_cast<std::size_t>(y) * width_px_ + x]; }

 private:
  int width_px_;
  int height_rows_;
  std::vector<float> values_;
};

// Threshold of the 8 x 8 ordered-dither matrix at (x, y), in (0, 1).
float bayer_threshold(int x, int y);

// A square ordered-dither matrix of "blue noise" thresholds, made by the void-and-cluster
// method: neighbouring thresholds differ widely and there is no regular grid, so a dithered
// picture shows a fine even grain instead of a cross-hatch.
class BlueNoise {
 public:
  BlueNoise(int size, std::uint32_t seed);
  // Threshold at (x, y), repeating every `size` pixels, in (0, 1).
  float at(int x, int y) const;

 private:
  int size_;
  std::vector<float> thresholds_;
};

// Ordered dither of a level in [0, max_level] to an integer level.
int dither_ordered(float level, int x, int y, int max_level);

// Error diffusion (Floyd-Steinberg, serpentine) of levels to integers in [min_level,
// max_level]. Pixels outside the mask (mask value 0) become 0 and take no error, so a
// figure keeps a clean edge against a background of colour 0.
IndexImage diffuse_error(const FloatImage& levels, const IndexImage& mask, int min_level, int max_level);

// PlanarPicture: plane after plane, rows of width / 8 bytes, leftmost pixel in bit 7.
// Fails (std::invalid_argument) if the width is not a multiple of 8 or a value needs more
// than the given planes.
std::vector<std::uint8_t> pack_planar(const IndexImage& image, int planes);
IndexImage unpack_planar(const std::uint8_t* data, int width_px, int height_rows, int planes);

// InterleavedPicture: 320 x 200, each row's four plane rows one after the other.
std::vector<std::uint8_t> pack_interleaved(const IndexImage& image);
IndexImage unpack_interleaved(const std::uint8_t* data);

// Appends 16 colours as 48 bytes (fails if a component exceeds 63 or there are not 16).
void append_palette(std::vector<std::uint8_t>& out, const Palette& palette);
Palette read_palette(const std::uint8_t* data, std::size_t colours);

// Deterministic gradient noise in 3D, about -1 to 1, and its sum over octaves.
class Noise3 {
 public:
  explicit Noise3(std::uint32_t seed);
  float at(double x, double y, double z) const;
  float fbm(double x, double y, double z, int octaves, double lacunarity = 2.0, double gain = 0.5) const;

 private:
  std::array<std::uint8_t, 512> permutation_;
};

// A 24-bit colour picture for previews and contact sheets.
class RgbImage {
 public:
  RgbImage(int width_px, int height_px);
  int width_px() const { return width_px_; }
  int height_px() const { return height_px_; }
  void set(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  void blit(const RgbImage& source, int x, int y);
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  int width_px_;
  int height_px_;
  std::vector<std::uint8_t> bytes_;
};

// How an IndexImage looks on the screen: `scale` output pixels per picture pixel across,
// and rows as tall as `scan_lines_per_row` of the 400 scan lines (0.6 x scale pixels each).
RgbImage render_preview(const IndexImage& image, const Palette& palette, int scan_lines_per_row, int scale = 2);

// Fails with std::runtime_error if the file cannot be written.
void write_png(const std::string& path, const RgbImage& image);

}  // namespace time_art
