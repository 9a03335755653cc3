// Every part's song, played by the music system on an emulated PC's Sound Blaster at a mixing
// rate the devices use, keeps a bright, clear balance: the bass and the kick below 150 Hz hold
// well under half of the energy, the hats, snares and the upper harmonics above 2 kHz a clear
// share, the drum channel is bright on its own, and no channel sinks far below the loudest one.
// A channel is heard on its own by clearing the notes of the other three in the module's
// patterns (their effects stay, so the song keeps its speed and its jumps).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdint>
#include <future>
#include <numbers>
#include <vector>

#include "embedded/end_module.h"
#include "embedded/presentation_module.h"
#include "embedded/time_module.h"
#include "embedded/vector_module.h"
#include "music/module.h"
#include "music/music_test_support.h"
#include "pc/fft_test_support.h"

namespace song_compiler {
namespace {

constexpr uint16_t MIXING_RATE_HZ = 16000;
constexpr uint16_t BLASTER_PORT = pc::BLASTER_BASE_PORT;
constexpr int RATE_HZ = pc::AudioSink::SAMPLE_RATE_HZ;
constexpr int FFT_SIZE = 16384;
// The spectrum is taken over every eighth block of the song: enough to cover every part of it.
constexpr std::size_t BLOCK_STRIDE = 8 * FFT_SIZE;
// Longer than any part's song takes to come back to a position it has played.
constexpr double LONGEST_SONG_S = 600;
constexpr int CHANNELS = 4;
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

using pc::test_support::fft;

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

// `module` with the notes of every channel but `heard` cleared: no sample number and no period,
// so that those channels never start a sample, while their effect commands stay.
std::vector<uint8_t> solo(std::vector<uint8_t> module, int heard) {
  namespace layout = music::module_layout;
  const int length = module[layout::ORDER_LIST_31 - layout::SONG_LENGTH_BEFORE_ORDER_LIST];
  int patterns = 0;
  for (int p = 0; p < layout::ORDER_LIST_ENTRIES; ++p)
    patterns = std::max(patterns, module[layout::ORDER_LIST_31 + std::size_t(p)] + 1);
  EXPECT_GT(length, 0);
  for (int p = 0; p < patterns; ++p)
    for (int row = 0; row < music::PATTERN_BYTES / music::PATTERN_ROW_BYTES; ++row)
      for (int c = 0; c < CHANNELS; ++c) {
        if (c == heard) continue;
        uint8_t* cell = &module[layout::PATTERN_DATA_31 + std::size_t(p) * music::PATTERN_BYTES +
                                std::size_t(row) * music::PATTERN_ROW_BYTES + std::size_t(c) * 4];
        cell[0] = 0;      // sample number's high bits, period's high bits
        cell[1] = 0;      // period's low byte
        cell[2] &= 0x0F;  // sample number's low bits go, the effect stays
      }
  return module;
}

// The song played by the music system on the Sound Blaster, from its start to its loop.
std::vector<int16_t> play(const std::vector<uint8_t>& module) {
  pc::Machine machine;
  const std::vector<uint8_t> params = music::testing::player_params_bytes(
      MIXING_RATE_HZ, 0, music::DEVICE_SOUND_BLASTER, BLASTER_PORT, music::player_params::CENTERED_VOLUME);
  const music::testing::SongRender r = music::testing::play_song_to_loop(
      machine, {{"MODULE", module, 0}, {"PARAMS", params, 0}},
      [](pc::ProgramContext& ctx) {
        ctx.cpu.mem().write16(ctx.piece_segments[2], music::player_params::MODULE_SEGMENT, ctx.piece_segments[1]);
        return ctx.piece_segments[2];
      },
      LONGEST_SONG_S);
  EXPECT_TRUE(r.looped);
  return r.audio;
}

double rms_decibels(const std::vector<int16_t>& x) {
  double sum2 = 0;
  for (int16_t v : x) sum2 += static_cast<double>(v) * v;
  return decibels(std::sqrt(sum2 / static_cast<double>(x.size())) / 32768.0);
}

TEST(SongTone, EverySongIsBrightClearAndBalancedAcrossItsChannels) {
  // Twenty songs' worth of emulation, each on a machine of its own: run side by side.
  struct Renders {
    std::future<std::vector<int16_t>> all;
    std::array<std::future<std::vector<int16_t>>, CHANNELS> solo;
  };
  std::vector<Renders> renders(SONGS.size());
  for (std::size_t s = 0; s < SONGS.size(); ++s) {
    const std::vector<uint8_t> bytes(SONGS[s].bytes, SONGS[s].bytes + SONGS[s].size);
    renders[s].all = std::async(std::launch::async, play, bytes);
    for (int c = 0; c < CHANNELS; ++c)
      renders[s].solo[std::size_t(c)] = std::async(std::launch::async, [bytes, c] { return play(solo(bytes, c)); });
  }
  for (std::size_t s = 0; s < SONGS.size(); ++s) {
    const PartSong& song = SONGS[s];
    SCOPED_TRACE(song.name);
    const std::vector<int16_t> all = renders[s].all.get();
    std::array<std::vector<int16_t>, CHANNELS> solos;
    for (std::size_t c = 0; c < CHANNELS; ++c) solos[c] = renders[s].solo[c].get();
    ASSERT_FALSE(all.empty());
    const Balance mix = balance(all);
    EXPECT_LT(mix.low, 0.35) << "below 150 Hz";
    EXPECT_GT(mix.high, 0.08) << "above 2 kHz";
    const Balance drums = balance(solos[static_cast<std::size_t>(song.drum_channel)]);
    EXPECT_GT(drums.high, 0.2) << "the drums' hats and snares above 2 kHz";
    std::array<double, CHANNELS> level{};
    for (std::size_t c = 0; c < CHANNELS; ++c) level[c] = rms_decibels(solos[c]);
    const double loudest = *std::max_element(level.begin(), level.end());
    for (int c = 0; c < CHANNELS; ++c) EXPECT_GT(level[static_cast<std::size_t>(c)], loudest - 10.0) << "channel " << c + 1;
    std::printf("%s: %.1f s, below 150 Hz %.3f, above 2 kHz %.3f, drums above 2 kHz %.3f, channels %.1f %.1f %.1f %.1f dB\n",
                song.name, double(all.size()) / RATE_HZ, mix.low, mix.high, drums.high, level[0], level[1], level[2],
                level[3]);
  }
}

}  // namespace
}  // namespace song_compiler
