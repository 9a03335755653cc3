// Checks the modules of PRESENTATION, VECTOR PART and END PART against what each part and
// the music system need: the 31-sample layout, song length and pattern count, the size
// (PRESENTATION's image has room for exactly 85620 bytes, END PART's program block is
// small), cells the player can read (periods of the table, defined samples, no scene cue,
// no jump or break), samples the music system can place, and notes on every channel (the
// PRESENTATION part lights one music bar per channel on each note).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "embedded/end_module.h"
#include "embedded/presentation_module.h"
#include "embedded/vector_module.h"
#include "tools/song_compiler/module.h"
#include "tools/song_compiler/module_file_offsets.h"

namespace {

using namespace song_compiler::module_file;
constexpr std::size_t FIFTEEN_SAMPLE_MARK_AT = 471;  // 78h here would make it the 15-sample layout
constexpr uint8_t FIFTEEN_SAMPLE_MARK = 0x78;
constexpr int SAMPLES = 31;
constexpr int ROWS = 64;
constexpr int CHANNELS = 4;
constexpr int PLAY_END_MARGIN = 16;  // the music system plays at most length - 16 bytes
constexpr int MAX_SAMPLE_BYTES = 65520;
constexpr int EFFECT_CUE = 0x6, EFFECT_JUMP = 0xB, EFFECT_BREAK = 0xD, EFFECT_SPEED = 0xF;
constexpr int MAX_SPEED = 31;
constexpr int EFFECT_ARPEGGIO = 0x0, EFFECT_VIBRATO = 0x4;
// A vibrato of depth d swings the period by up to floor(255 d / 64).
constexpr int VIBRATO_SWING_PER_DEPTH = 255, VIBRATO_DIVISOR = 64;  // F parameters above this would be tempos, which the player lacks

const std::array<int, 36> PERIOD_TABLE = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                          428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                          214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

struct PartModule {
  const char* name;
  const char* song_folder;
  const unsigned char* bytes;
  std::size_t size;
  int positions;
  int patterns;
  std::size_t exact_bytes;  // 0: any size up to max_bytes
  std::size_t max_bytes;
  int start_speed;          // the speed the first row sets
};

// END PART keeps 140,000 bytes for its whole image; its module leaves most of them to the
// program. The others have room to spare.
const std::vector<PartModule>& modules() {
  static const std::vector<PartModule> list = {
      {"presentation", "parts/presentation/data/song", presentation_module, presentation_module_size, 30, 20, 85620,
       85620, 6},
      {"vector", "parts/vector/data/song", vector_module, vector_module_size, 60, 18, 0, 100000, 5},
      {"end", "parts/end/data/song", end_module, end_module_size, 33, 20, 0, 80000, 7},
  };
  return list;
}

int word_be(const unsigned char* m, std::size_t at) { return m[at] << 8 | m[at + 1]; }

struct CellView {
  int period, sample, effect, param;
};

CellView cell(const PartModule& m, int pattern, int row, int channel) {
  const unsigned char* c = m.bytes + PATTERNS_AT + static_cast<std::size_t>(pattern) * PATTERN_BYTES +
                           static_cast<std::size_t>(row * CHANNELS + channel) * 4;
  return {(c[0] & 0x0F) << 8 | c[1], (c[0] & 0xF0) | c[2] >> 4, c[2] & 0x0F, c[3]};
}

int sample_bytes(const PartModule& m, int sample) {
  return 2 * word_be(m.bytes, SAMPLE_HEADERS + SAMPLE_HEADER_BYTES * static_cast<std::size_t>(sample - 1) + 22);
}

TEST(PartModules, LayoutPositionsPatternsAndSize) {
  for (const PartModule& m : modules()) {
    SCOPED_TRACE(m.name);
    ASSERT_GE(m.size, PATTERNS_AT);
    EXPECT_EQ(0, std::memcmp(m.bytes + SIGNATURE_AT, "M.K.", 4));
    EXPECT_NE(FIFTEEN_SAMPLE_MARK, m.bytes[FIFTEEN_SAMPLE_MARK_AT]);
    EXPECT_EQ(m.positions, m.bytes[SONG_LENGTH_AT]);
    // The music system counts patterns over all 128 entries, played or not.
    const int highest = *std::max_element(m.bytes + ORDER_AT, m.bytes + ORDER_AT + ORDER_ENTRIES);
    EXPECT_EQ(m.patterns, highest + 1);
    std::set<int> played(m.bytes + ORDER_AT, m.bytes + ORDER_AT + m.positions);
    EXPECT_EQ(static_cast<std::size_t>(m.patterns), played.size()) << "every stored pattern is played";
    std::size_t samples = 0;
    for (int s = 1; s <= SAMPLES; ++s) samples += static_cast<std::size_t>(sample_bytes(m, s));
    EXPECT_EQ(PATTERNS_AT + PATTERN_BYTES * static_cast<std::size_t>(m.patterns) + samples, m.size);
    if (m.exact_bytes) {
      EXPECT_EQ(m.exact_bytes, m.size);
    }
    EXPECT_LE(m.size, m.max_bytes);
  }
}

TEST(PartModules, SamplesAreSoundAndLoopsStayInside) {
  for (const PartModule& m : modules()) {
    SCOPED_TRACE(m.name);
    for (int s = 1; s <= SAMPLES; ++s) {
      SCOPED_TRACE(s);
      const std::size_t h = SAMPLE_HEADERS + SAMPLE_HEADER_BYTES * static_cast<std::size_t>(s - 1);
      const int length = sample_bytes(m, s);
      const int volume = m.bytes[h + 25];
      const int loop_start = 2 * word_be(m.bytes, h + 26), loop_length = 2 * word_be(m.bytes, h + 28);
      EXPECT_LE(length, MAX_SAMPLE_BYTES);
      EXPECT_LE(volume, 64);
      if (loop_length > 2) {
        EXPECT_LE(loop_start + loop_length, length - PLAY_END_MARGIN) << "the loop plays whole";
      }
    }
  }
}

TEST(PartModules, CellsArePlayableAndCarryNoCueJumpOrBreak) {
  for (const PartModule& m : modules()) {
    SCOPED_TRACE(m.name);
    for (int p = 0; p < m.patterns; ++p)
      for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < CHANNELS; ++c) {
          const CellView v = cell(m, p, r, c);
          SCOPED_TRACE(testing::Message() << "pattern " << p << " row " << r << " channel " << c);
          if (v.period) {
            EXPECT_NE(PERIOD_TABLE.end(), std::find(PERIOD_TABLE.begin(), PERIOD_TABLE.end(), v.period));
            ASSERT_GE(v.sample, 1);
            ASSERT_LE(v.sample, SAMPLES);
            EXPECT_GE(sample_bytes(m, v.sample), 2 * PLAY_END_MARGIN) << "a played sample has sound past its skip";
          }
          EXPECT_NE(EFFECT_CUE, v.effect);
          EXPECT_NE(EFFECT_JUMP, v.effect);
          EXPECT_NE(EFFECT_BREAK, v.effect);
          if (v.effect == EFFECT_SPEED) {
            EXPECT_GE(v.param, 1);
            EXPECT_LE(v.param, MAX_SPEED);
          }
        }
    const CellView first_speed = [&] {
      for (int c = 0; c < CHANNELS; ++c)
        if (cell(m, m.bytes[ORDER_AT], 0, c).effect == EFFECT_SPEED) return cell(m, m.bytes[ORDER_AT], 0, c);
      return CellView{0, 0, 0, 0};
    }();
    EXPECT_EQ(m.start_speed, first_speed.param) << "the first row sets the song's speed";
  }
}

// Follows each channel's last note through the song: a vibrato has a note to swing and
// stays within the period range, an arpeggio's upper notes are in the table.
TEST(PartModules, VibratosAndArpeggiosStayOnTheTable) {
  for (const PartModule& m : modules()) {
    SCOPED_TRACE(m.name);
    std::array<int, CHANNELS> base{};
    for (int pos = 0; pos < m.positions; ++pos)
      for (int r = 0; r < ROWS; ++r)
        for (int c = 0; c < CHANNELS; ++c) {
          const CellView v = cell(m, m.bytes[ORDER_AT + static_cast<std::size_t>(pos)], r, c);
          int& b = base[static_cast<std::size_t>(c)];
          if (v.period) b = v.period;
          SCOPED_TRACE(testing::Message() << "position " << pos << " row " << r << " channel " << c);
          if (v.effect == EFFECT_VIBRATO) {
            ASSERT_NE(0, b) << "vibrato before any note";
            const int swing = VIBRATO_SWING_PER_DEPTH * (v.param & 0x0F) / VIBRATO_DIVISOR;
            EXPECT_GE(b - swing, PERIOD_TABLE.back());
            EXPECT_LE(b + swing, PERIOD_TABLE.front());
          }
          if (v.effect == EFFECT_ARPEGGIO && v.param) {
            const auto it = std::find(PERIOD_TABLE.begin(), PERIOD_TABLE.end(), b);
            ASSERT_NE(PERIOD_TABLE.end(), it) << "arpeggio on period " << b;
            EXPECT_LT(static_cast<int>(it - PERIOD_TABLE.begin()) + std::max(v.param >> 4, v.param & 15),
                      static_cast<int>(PERIOD_TABLE.size()));
          }
        }
  }
}

// Every played pattern has notes on all four channels: drums, bass, chords and melody all
// sound throughout (and each of PRESENTATION's music bars lights in every pattern).
TEST(PartModules, EveryChannelPlaysNotesInEveryPattern) {
  for (const PartModule& m : modules()) {
    SCOPED_TRACE(m.name);
    for (int pos = 0; pos < m.positions; ++pos) {
      const int p = m.bytes[ORDER_AT + static_cast<std::size_t>(pos)];
      for (int c = 0; c < CHANNELS; ++c) {
        int notes = 0;
        for (int r = 0; r < ROWS; ++r) notes += cell(m, p, r, c).period != 0;
        EXPECT_GT(notes, 0) << "position " << pos << " (pattern " << p << ") channel " << c;
      }
    }
  }
}

TEST(PartModules, GeneratorRebuildsEachEmbeddedModuleExactly) {
  for (const PartModule& m : modules()) {
    SCOPED_TRACE(m.name);
    const std::vector<uint8_t> built =
        song_compiler::build_module(song_compiler::load_song_folder(std::string(SOURCE_DIR) + "/" + m.song_folder));
    EXPECT_TRUE(built == std::vector<uint8_t>(m.bytes, m.bytes + m.size));
  }
}

}  // namespace
