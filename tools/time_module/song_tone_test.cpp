// Every part's song, rendered with the plain player model at a mixing rate the devices use,
// keeps a bright, clear balance: the bass and the kick below 150 Hz hold well under half of
// the energy, the hats, snares and the upper harmonics above 2 kHz a clear share, the drum
// channel is bright on its own, and no channel sinks far below the loudest one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <vector>

#include "embedded/end_module.h"
#include "embedded/presentation_module.h"
#include "embedded/time_module.h"
#include "embedded/vector_module.h"
#include "tools/time_module/module_render.h"

namespace song_compiler {
namespace {

constexpr int RATE_HZ = 16000;
constexpr int FFT_SIZE = 4096;
// The spectrum is taken over every eighth block of the song: enough to cover every part of it.
constexpr std::size_t BLOCK_STRIDE = 8 * FFT_SIZE;
constexpr double LOW_HZ = 150.0, HIGH_HZ = 2000.0;

struct PartSong {
  const char* name;
  const unsigned char* bytes;
  std::size_t size;
  int drum_channel;  // 0-3
};

const std::vector<PartSong> SONGS = {
    {"time", time_module, time_module_size, 2},
    {"presentation", presentation_module, presentation_module_size, 0},
    {"vector", vector_module, vector_module_size, 1},
    {"end", end_module, end_module_size, 0},
};

void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2.0 * std::numbers::pi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1.0;
      for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

struct Balance {
  double low, high;  // shares of the energy above 20 Hz
};

Balance balance(const std::vector<int16_t>& x) {
  std::vector<double> power(FFT_SIZE / 2 + 1, 0.0);
  std::vector<std::complex<double>> frame(FFT_SIZE);
  for (std::size_t at = 0; at + FFT_SIZE <= x.size(); at += BLOCK_STRIDE) {
    for (int i = 0; i < FFT_SIZE; ++i) {
      const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / FFT_SIZE);
      frame[static_cast<std::size_t>(i)] = hann * x[at + static_cast<std::size_t>(i)];
    }
    fft(frame);
    for (std::size_t k = 0; k < power.size(); ++k) power[k] += std::norm(frame[k]);
  }
  double total = 0, low = 0, high = 0;
  for (std::size_t k = 0; k < power.size(); ++k) {
    const double f = static_cast<double>(k) * RATE_HZ / FFT_SIZE;
    if (f < 20.0) continue;
    total += power[k];
    if (f < LOW_HZ) low += power[k];
    if (f >= HIGH_HZ) high += power[k];
  }
  return {low / total, high / total};
}

double decibels(double v) { return 20.0 * std::log10(v); }

TEST(SongTone, EverySongIsBrightClearAndBalancedAcrossItsChannels) {
  for (const PartSong& song : SONGS) {
    SCOPED_TRACE(song.name);
    const std::vector<uint8_t> bytes(song.bytes, song.bytes + song.size);
    RenderOptions options;
    options.rate_hz = RATE_HZ;
    // The player sums its channels without clipping, so the mix is the sum of the solos.
    std::array<std::vector<int16_t>, 4> solo;
    for (int c = 0; c < 4; ++c) {
      options.audible = {c == 0, c == 1, c == 2, c == 3};
      solo[static_cast<std::size_t>(c)] = render_module(bytes, options);
    }
    std::vector<int16_t> all(solo[0].size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int16_t>(solo[0][i] + solo[1][i] + solo[2][i] + solo[3][i]);
    const Balance mix = balance(all);
    EXPECT_LT(mix.low, 0.35) << "below 150 Hz";
    EXPECT_GT(mix.high, 0.08) << "above 2 kHz";
    EXPECT_GT(balance(solo[static_cast<std::size_t>(song.drum_channel)]).high, 0.2) << "the drums' hats and snares above 2 kHz";
    std::array<double, 4> level{};
    for (std::size_t c = 0; c < 4; ++c) {
      double sum2 = 0;
      for (int16_t v : solo[c]) sum2 += static_cast<double>(v) * v;
      level[c] = decibels(std::sqrt(sum2 / static_cast<double>(solo[c].size())) / 32768.0);
    }
    const double loudest = *std::max_element(level.begin(), level.end());
    for (int c = 0; c < 4; ++c) EXPECT_GT(level[static_cast<std::size_t>(c)], loudest - 10.0) << "channel " << c + 1;
  }
}

}  // namespace
}  // namespace song_compiler
