// Whole songs: the three fixture modules play from their start until the song comes back to a
// position it has played (a position jump back, or the end of the order list), on each device
// at quality 5's rates, and the sound that comes out has the level and shape of music. Set
// MUSIC_WAV_DIR to keep the rendered WAV files for listening.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "music/music_test_support.h"

namespace music {
namespace {

using namespace testing;

struct Song {
  const char* file;
  int positions;      // positions played before the first one comes again
  int loop_position;  // the position it comes back to
};
// area1-game and gardien-go jump back with B02 at the end of pattern 10 (their later positions
// are reached only by a game that starts there); high-score runs off its order list.
const Song SONGS[] = {{"area1-game.mod", 11, 2}, {"gardien-go.mod", 13, 2}, {"high-score.mod", 9, 0}};

struct Device {
  const char* name;
  uint8_t number;
  uint16_t rate;
  uint16_t parameter;
};
const Device DEVICES[] = {{"speaker", DEVICE_SPEAKER, 17000, 67},
                          {"dac", DEVICE_LPT_DAC, 18000, 0x378},
                          {"blaster", DEVICE_SOUND_BLASTER, 16000, 0x220}};

constexpr double LONGEST_SONG_S = 400;
constexpr size_t SMOOTHING = 8;

SongRender play_song(const Song& song, const Device& device) {
  pc::MachineConfig config;
  config.drive_root = FIXTURE_MODULES_DIR;
  pc::Machine machine(config);
  const auto params = player_params_bytes(device.rate, 0, device.number, device.parameter,
                                          player_params::CENTERED_VOLUME, song.file);
  return play_song_to_loop(
      machine, {{"PARAMS", params, 0}}, [](pc::ProgramContext& ctx) { return ctx.piece_segments[1]; },
      LONGEST_SONG_S);
}

TEST(Songs, FixturesPlayToTheirLoopOnEveryDevice) {
  for (const Song& song : SONGS)
    if (!fixture_module_present(song.file)) GTEST_SKIP() << "shared fixture " << song.file << " is absent";
  const char* wav_dir = std::getenv("MUSIC_WAV_DIR");
  for (const Song& song : SONGS) {
    for (const Device& device : DEVICES) {
      SCOPED_TRACE(::testing::Message() << song.file << " on the " << device.name);
      const SongRender r = play_song(song, device);
      EXPECT_TRUE(r.looped);
      ASSERT_EQ(int(r.positions.size()), song.positions + 1);
      for (int p = 0; p < song.positions; ++p) EXPECT_EQ(r.positions[size_t(p)], p);
      EXPECT_EQ(r.positions.back(), song.loop_position);
      ASSERT_FALSE(r.audio.empty());
      // A moving average over 8 output samples (its first null at 6 kHz) leaves the music
      // without the DACs' sample-and-hold images and the speaker's faint pulse carrier.
      std::vector<double> low(r.audio.size());
      double window = 0;
      size_t clipped = 0;
      for (size_t i = 0; i < r.audio.size(); ++i) {
        window += r.audio[i];
        if (i >= SMOOTHING) window -= r.audio[i - SMOOTHING];
        low[i] = window / SMOOTHING;
        if (r.audio[i] == INT16_MAX || r.audio[i] == INT16_MIN) ++clipped;
      }
      double sum = 0, squares = 0, diff_squares = 0;
      for (size_t i = 1; i < low.size(); ++i) {
        sum += low[i];
        squares += low[i] * low[i];
        diff_squares += (low[i] - low[i - 1]) * (low[i] - low[i - 1]);
      }
      const double n = double(low.size());
      const double rms = std::sqrt(squares / n);
      // Levels: well above silence, centred, nothing at the rails.
      EXPECT_GT(rms, device.number == DEVICE_SPEAKER ? 800.0 : 1500.0);
      EXPECT_LT(rms, 10000.0);
      EXPECT_LT(std::abs(sum / n), 100.0);
      EXPECT_EQ(clipped, 0u);
      // Music, not noise: the smoothed signal changes slowly (music gives about 0.1; white
      // noise about 0.35).
      EXPECT_LT(std::sqrt(diff_squares / n), 0.2 * rms);
      // The speaker's pulse carrier is heard faintly, as through a real speaker: its line
      // (the timer's rate, 1193180 / 70 Hz) is at least 30 dB under the music.
      if (device.number == DEVICE_SPEAKER) {
        const double carrier_hz = 1193180.0 / std::floor(1193180.0 / device.rate);
        const double carrier_rms = 2 * magnitude_at(r.audio, carrier_hz) / std::sqrt(2.0);
        EXPECT_LT(20 * std::log10(carrier_rms / rms), -30.0) << "carrier rms " << carrier_rms;
        std::printf("%s on the speaker: carrier %.1f dB under the music\n", song.file, -20 * std::log10(carrier_rms / rms));
      }
      std::printf("%s on the %s: %.1f s to the loop, music level %.0f\n", song.file, device.name, r.seconds, rms);
      if (wav_dir)
        write_wav(std::string(wav_dir) + "/" + song.file + "." + device.name + ".wav", r.audio,
                  pc::AudioSink::SAMPLE_RATE_HZ);
    }
  }
}

}  // namespace
}  // namespace music
