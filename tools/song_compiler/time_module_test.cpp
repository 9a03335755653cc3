// Checks the built TIME module against what the TIME part needs from it: the layout, the
// order list, the scene cues in exactly their cells, the speeds, and the moments at which
// the part's cue dispatcher sees its first cue and its exit cue.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "embedded/time_module.h"
#include "tools/song_compiler/module.h"
#include "tools/song_compiler/module_file_offsets.h"

namespace {

using namespace song_compiler::module_file;
constexpr int SAMPLES = 31;
constexpr int ROWS = 64;
constexpr int CHANNELS = 4;
constexpr int PARAGRAPH = 16;
constexpr int PLAY_END_MARGIN = 16;  // the music system plays at most length - 16 bytes
constexpr int START_SPEED = 6;       // the player's speed after its reset
constexpr int CUE_EFFECT = 6;
constexpr int EXIT_SLOT = 31;
constexpr std::size_t MAX_MODULE_BYTES = 200 * 1024;

const std::vector<int> ORDER = {0,  30, 3,  3,  3,  4,  2,  32, 33, 31, 10, 10, 11, 12, 1,  1,  46,
                                5,  33, 33, 46, 6,  7,  7,  34, 7,  8,  47, 47, 47, 35, 36, 40, 37,
                                38, 45, 41, 16, 48, 39, 49, 50, 51, 16, 51, 19, 52, 48, 52, 16, 49,
                                50, 45, 16, 45, 9,  45, 5,  53, 6,  45, 16, 45, 9,  13, 44, 54, 16,
                                54, 16, 55, 56, 54, 16, 23, 20, 21, 22, 24, 25, 26, 27};

const std::array<int, 36> PERIOD_TABLE = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                          428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                          214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
constexpr int PERIOD_HIGHEST_ALLOWED = 127;

struct Cue {
  int channel;  // 1..4
  int row;
  int slot;
};

// The part's cue table: pattern -> cues (channel numbered 1 to 4, as the part counts).
std::map<int, std::vector<Cue>> cue_table() {
  std::map<int, std::vector<Cue>> t;
  auto same = [&](int pattern, int channel, std::vector<std::pair<int, int>> rows) {
    for (auto [row, slot] : rows) t[pattern].push_back({channel, row, slot});
  };
  same(0, 2, {{0, 0}});
  same(30, 2, {{0, 0}});
  same(3, 2, {{14, 16}, {32, 17}});
  same(4, 2, {{14, 16}});
  same(4, 4, {{32, 15}, {34, 18}, {36, 15}, {38, 18}, {40, 15}, {44, 18}, {46, 15}, {48, 18}, {50, 15},
              {52, 18}, {56, 15}, {58, 18}, {60, 15}, {62, 18}});
  same(2, 3, {{0, 19}, {48, 1}});
  same(33, 3, {{0, 19}, {32, 27}});
  same(10, 3, {{0, 15}});
  same(11, 3, {{0, 6}});
  same(12, 3, {{0, 18}});
  same(12, 1, {{32, 17}, {34, 18}, {36, 17}, {38, 18}, {40, 17}, {44, 17}, {46, 18}, {50, 17}, {52, 18},
               {56, 17}, {58, 18}});
  same(1, 3, {{0, 17}, {24, 16}, {32, 18}, {56, 16}});
  same(46, 3, {{0, 27}, {24, 16}, {32, 18}, {56, 16}});
  same(5, 4, {{0, 15}});
  same(5, 3, {{56, 16}});
  same(6, 3, {{0, 19}});
  same(6, 4, {{32, 15}, {56, 16}});
  same(7, 3, {{0, 18}});
  same(34, 3, {{0, 27}});
  same(8, 3, {{0, 16}, {58, 15}, {60, 17}, {62, 18}});
  same(47, 3, {{0, 28}, {24, 16}, {32, 18}, {56, 16}});
  same(35, 3, {{0, 20}});
  same(35, 4, {{32, 15}, {56, 16}});
  same(36, 3, {{0, 2}});
  same(37, 3, {{32, 21}});
  same(38, 3, {{0, 21}, {32, 22}, {34, 21}, {38, 22}, {40, 21}, {42, 22}, {46, 21}, {50, 22}, {52, 21},
               {54, 22}, {56, 21}, {58, 22}, {60, 21}, {62, 22}});
  same(45, 3, {{0, 18}});
  same(16, 3, {{48, 18}, {50, 29}, {52, 22}, {54, 29}, {56, 18}, {58, 29}, {60, 18}, {62, 29}});
  const std::vector<std::pair<int, int>> busy = {{0, 28},  {22, 18}, {26, 16}, {32, 28}, {36, 18}, {40, 15},
                                                 {42, 29}, {44, 18}, {46, 29}, {50, 18}, {52, 29}, {54, 21},
                                                 {56, 18}, {58, 29}, {60, 22}, {62, 18}};
  same(48, 3, busy);
  same(39, 3, {{58, 15}, {60, 29}, {62, 18}});
  same(49, 3, {{0, 28}, {24, 16}, {32, 18}, {56, 16}});
  same(50, 3, {{0, 28}, {24, 16}, {32, 15}, {50, 29}, {52, 22}, {54, 18}, {56, 15}, {58, 29}, {60, 18}, {62, 29}});
  same(51, 3, busy);
  same(19, 3, {{0, 28}, {24, 16}, {32, 18}, {48, 18}, {50, 29}, {52, 18}, {54, 22}, {56, 18}, {58, 29}, {60, 15},
               {62, 18}});
  same(52, 3, {{0, 28}, {32, 18}, {34, 28}, {38, 18}, {40, 28}, {42, 21}, {46, 18}, {50, 28}, {52, 18}, {54, 22},
               {56, 18}, {58, 28}, {60, 18}, {62, 28}});
  same(9, 3, {{0, 15}});
  same(53, 3, {{0, 28}});
  same(44, 3, {{0, 18}, {32, 29}, {34, 18}, {38, 18}, {40, 22}, {42, 29}, {46, 18}, {50, 18}, {52, 29}, {54, 15},
               {56, 21}, {58, 29}, {60, 18}, {62, 29}});
  std::vector<std::pair<int, int>> busy54 = busy;
  busy54[0].second = 29;
  busy54[3].second = 29;
  same(54, 3, busy54);
  same(55, 3, {{0, 29}, {24, 16}, {32, 18}, {56, 16}});
  same(56, 3, {{0, 29}, {24, 16}, {32, 15}, {50, 29}, {52, 22}, {54, 18}, {56, 15}, {58, 29}, {60, 18}, {62, 29}});
  same(23, 2, {{0, 29}, {56, 16}});
  same(20, 2, {{32, 29}, {34, 18}, {36, 29}, {38, 18}, {40, 21}, {42, 18}, {44, 29}, {46, 15}, {48, 18}, {50, 29},
               {52, 18}, {54, 29}, {56, 15}, {58, 18}, {60, 29}, {62, 18}});
  same(21, 2, {{0, 29}, {16, 18}, {32, 29}, {36, 18}, {40, 22}, {42, 21}, {44, 29}, {46, 18}, {50, 29}, {52, 21},
               {54, 18}, {56, 22}, {58, 15}, {60, 29}, {62, 18}});
  same(22, 2, {{8, 23}, {32, 18}, {40, 29}});
  same(24, 2, {{0, 29}, {8, 18}, {16, 15}, {24, 29}, {32, 15}, {40, 18}, {48, 29}, {56, 18}});
  same(25, 2, {{2, 29}, {15, 18}, {26, 29}, {61, 20}, {62, 24}});
  same(26, 3, {{19, 25}});
  same(27, 3, {{21, 26}, {38, 31}});
  return t;
}

struct StoredCell {
  int sample, period, effect, param;
};

struct SampleHeader {
  int length, volume, repeat_start, repeat_length;  // bytes
  std::size_t data_at;                              // offset of its data in the module
};

// The module as stored, read back from the embedded bytes.
class Module {
 public:
  Module(const unsigned char* bytes, std::size_t size) : m_(bytes, bytes + size) {}
  const std::vector<uint8_t>& bytes() const { return m_; }
  int song_length() const { return m_[SONG_LENGTH_AT]; }
  int order(int position) const { return m_[ORDER_AT + static_cast<std::size_t>(position)]; }
  int pattern_count() const {
    int n = 0;
    for (int i = 0; i < 128; ++i) n = std::max(n, order(i) + 1);
    return n;
  }
  StoredCell cell(int pattern, int row, int channel) const {
    const std::size_t at = PATTERNS_AT + PATTERN_BYTES * static_cast<std::size_t>(pattern) +
                           16u * static_cast<std::size_t>(row) + 4u * static_cast<std::size_t>(channel);
    return {(m_[at] & 0xF0) | m_[at + 2] >> 4, (m_[at] & 0x0F) << 8 | m_[at + 1], m_[at + 2] & 0x0F, m_[at + 3]};
  }
  SampleHeader sample(int n) const {  // n = 1..31
    std::size_t data = PATTERNS_AT + PATTERN_BYTES * static_cast<std::size_t>(pattern_count());
    SampleHeader h{};
    for (int i = 1; i <= n; ++i) {
      const std::size_t at = SAMPLE_HEADERS + SAMPLE_HEADER_BYTES * static_cast<std::size_t>(i - 1);
      h = {word(at + 22) * 2, m_[at + 25], word(at + 26) * 2, word(at + 28) * 2, data};
      data += static_cast<std::size_t>(h.length);
    }
    return h;
  }
  std::size_t stored_size() const {
    const SampleHeader last = sample(SAMPLES);
    return last.data_at + static_cast<std::size_t>(last.length);
  }

 private:
  int word(std::size_t at) const { return m_[at] << 8 | m_[at + 1]; }
  std::vector<uint8_t> m_;
};

Module module() { return Module(time_module, time_module_size); }

struct SongRow {
  int position, row;
};

// Every row of the song in play order, with the speed it plays at and the tick at which
// the player reads it. Effect F sets the speed in its own row (the row lasts the new
// speed; F00 counts as 1; in one row the highest channel wins); the speed then holds.
struct Walk {
  std::vector<SongRow> rows;
  std::vector<int> speed;
  std::vector<long> read_tick;
};

Walk walk(const Module& mod) {
  Walk w;
  int speed = START_SPEED;
  long tick = 0;
  for (int pos = 0; pos < mod.song_length(); ++pos)
    for (int row = 0; row < ROWS; ++row) {
      for (int ch = 0; ch < CHANNELS; ++ch) {
        const StoredCell c = mod.cell(mod.order(pos), row, ch);
        if (c.effect == 0xF) speed = c.param ? c.param : 1;
      }
      w.rows.push_back({pos, row});
      w.speed.push_back(speed);
      w.read_tick.push_back(tick);
      tick += speed;
    }
  return w;
}

// The cue slot a row carries for the dispatcher (first channel with effect 6), or -1.
int cue_of(const Module& mod, SongRow r) {
  for (int ch = 0; ch < CHANNELS; ++ch) {
    const StoredCell c = mod.cell(mod.order(r.position), r.row, ch);
    if (c.effect == CUE_EFFECT) return c.param;
  }
  return -1;
}

TEST(TimeModuleLayout, HeaderOrderListAndSize) {
  const Module mod = module();
  ASSERT_GE(mod.bytes().size(), PATTERNS_AT);
  EXPECT_EQ(0, std::memcmp(&mod.bytes()[SIGNATURE_AT], "M.K.", 4));
  // The music system takes the 15-sample layout when byte 471 is 78h.
  EXPECT_NE(0x78, mod.bytes()[471]);
  ASSERT_EQ(82, mod.song_length());
  for (int i = 0; i < 128; ++i) EXPECT_EQ(i < 82 ? ORDER[static_cast<std::size_t>(i)] : 0, mod.order(i)) << "position " << i;
  EXPECT_EQ(57, mod.pattern_count());
  // Every byte a sample header declares is stored: nothing plays past the module's end.
  EXPECT_EQ(mod.stored_size(), mod.bytes().size());
  EXPECT_LT(mod.bytes().size(), MAX_MODULE_BYTES);
}

TEST(TimeModuleLayout, SamplesAreSoundAndLoopSeamlessly) {
  const Module mod = module();
  std::set<int> played;
  for (int p = 0; p < mod.pattern_count(); ++p)
    for (int r = 0; r < ROWS; ++r)
      for (int ch = 0; ch < CHANNELS; ++ch)
        if (int s = mod.cell(p, r, ch).sample) played.insert(s);
  ASSERT_FALSE(played.empty());
  for (int n = 1; n <= SAMPLES; ++n) {
    const SampleHeader h = mod.sample(n);
    EXPECT_LE(h.volume, 64) << "sample " << n;
    if (!played.count(n)) continue;
    SCOPED_TRACE("sample " + std::to_string(n));
    ASSERT_GE(h.length, 2 * PLAY_END_MARGIN);
    const uint8_t* data = &mod.bytes()[h.data_at];
    // The music system plays from the first paragraph boundary above the data's start.
    const int skip = PARAGRAPH - static_cast<int>(h.data_at % PARAGRAPH);
    const int play_end = h.length - PLAY_END_MARGIN;
    if (h.repeat_length > 2) {
      ASSERT_LE(h.repeat_start + h.repeat_length, play_end);
      // Entered 1 to 16 bytes late, the loop sounds the same only if the data repeats
      // with the loop's length from the loop start to the end.
      for (int i = h.repeat_start; i + h.repeat_length < h.length; ++i)
        ASSERT_EQ(data[i], data[i + h.repeat_length]) << "at byte " << i;
    } else {
      // A played-out sample holds the byte at its play end, which must be silence.
      const std::size_t held = h.data_at + static_cast<std::size_t>(skip + play_end);
      ASSERT_LT(held, mod.bytes().size());
      EXPECT_EQ(0, mod.bytes()[held]);
    }
  }
}

TEST(TimeModulePatterns, CuesExactlyAsTheTableAndNoOtherEffectSix) {
  const Module mod = module();
  std::map<std::tuple<int, int, int>, int> expected;  // (pattern, row, channel 0-3) -> slot
  for (const auto& [pattern, cues] : cue_table())
    for (const Cue& c : cues) expected[{pattern, c.row, c.channel - 1}] = c.slot;
  int found = 0;
  for (int p = 0; p < mod.pattern_count(); ++p)
    for (int r = 0; r < ROWS; ++r) {
      int in_row = 0;
      for (int ch = 0; ch < CHANNELS; ++ch) {
        const StoredCell c = mod.cell(p, r, ch);
        auto it = expected.find({p, r, ch});
        if (it == expected.end()) {
          EXPECT_NE(CUE_EFFECT, c.effect) << "stray cue in pattern " << p << " row " << r << " channel " << ch + 1;
          continue;
        }
        ++found;
        ++in_row;
        EXPECT_EQ(CUE_EFFECT, c.effect) << "pattern " << p << " row " << r << " channel " << ch + 1;
        EXPECT_EQ(it->second, c.param) << "pattern " << p << " row " << r << " channel " << ch + 1;
      }
      EXPECT_LE(in_row, 1) << "pattern " << p << " row " << r << " has cues in two channels";
    }
  EXPECT_EQ(static_cast<int>(expected.size()), found);
}

TEST(TimeModulePatterns, EffectsAndNotesStayWithinThePlayersBounds) {
  const Module mod = module();
  const std::set<int> known = {0x0, 0x4, 0xA, 0xC, 0xF, CUE_EFFECT};
  for (int p = 0; p < mod.pattern_count(); ++p)
    for (int r = 0; r < ROWS; ++r)
      for (int ch = 0; ch < CHANNELS; ++ch) {
        const StoredCell c = mod.cell(p, r, ch);
        SCOPED_TRACE("pattern " + std::to_string(p) + " row " + std::to_string(r) + " channel " + std::to_string(ch + 1));
        // No jumps or breaks: the song plays its positions straight through.
        EXPECT_NE(0xB, c.effect);
        EXPECT_NE(0xD, c.effect);
        // Slides (1-3) would move notes off the period table, which the checks below
        // and the arpeggio rely on; the song uses none.
        EXPECT_TRUE(known.count(c.effect)) << "effect " << c.effect;
        if (c.effect == 0xC) {
          EXPECT_LE(c.param, 64);
        }
        if (c.period) {
          EXPECT_NE(PERIOD_TABLE.end(), std::find(PERIOD_TABLE.begin(), PERIOD_TABLE.end(), c.period)) << c.period;
          EXPECT_GE(c.period, PERIOD_HIGHEST_ALLOWED);
          EXPECT_NE(0, c.sample) << "a note without a sample number";
        }
      }
}

TEST(TimeModulePatterns, ArpeggiosAndVibratosKeepToThePeriodTable) {
  // Follows each channel's last note through the song; the arpeggio's upper notes must be
  // in the period table and a vibrato must not swing past its ends.
  const Module mod = module();
  std::array<int, CHANNELS> base{};
  for (int pos = 0; pos < mod.song_length(); ++pos)
    for (int r = 0; r < ROWS; ++r)
      for (int ch = 0; ch < CHANNELS; ++ch) {
        const StoredCell c = mod.cell(mod.order(pos), r, ch);
        if (c.period) base[static_cast<std::size_t>(ch)] = c.period;
        const int b = base[static_cast<std::size_t>(ch)];
        SCOPED_TRACE("position " + std::to_string(pos) + " row " + std::to_string(r) + " channel " + std::to_string(ch + 1));
        if (c.effect == 0 && c.param) {
          const auto it = std::find(PERIOD_TABLE.begin(), PERIOD_TABLE.end(), b);
          ASSERT_NE(PERIOD_TABLE.end(), it) << "arpeggio on period " << b;
          const int n = static_cast<int>(it - PERIOD_TABLE.begin());
          EXPECT_LT(n + std::max(c.param >> 4, c.param & 15), static_cast<int>(PERIOD_TABLE.size()));
        }
        if (c.effect == 4) {
          ASSERT_NE(0, b) << "vibrato before any note";
          // Depth d swings the period by up to floor(255 d / 64).
          const int swing = 255 * (c.param & 15) / 64;
          EXPECT_GE(b - swing, PERIOD_TABLE.back());
          EXPECT_LE(b + swing, PERIOD_TABLE.front());
        }
      }
}

TEST(TimeModuleTiming, SpeedsAreSixNineAndThreeWhereThePartNeedsThem) {
  const Module mod = module();
  const Walk w = walk(mod);
  ASSERT_EQ(82u * ROWS, w.rows.size());
  for (std::size_t i = 0; i < w.rows.size(); ++i) {
    const SongRow r = w.rows[i];
    int expected = 3;
    if (r.position <= 1) expected = 6;
    if (r.position == 80 && r.row <= 8) expected = 9;
    if (r.position == 81 && r.row >= 28) expected = 9;
    ASSERT_EQ(expected, w.speed[i]) << "position " << r.position << " row " << r.row;
  }
  // A pattern shared by several positions must not depend on the speed it inherits: the
  // speed is the same at each of its rows wherever it plays.
  std::map<std::pair<int, int>, int> speed_of;
  for (std::size_t i = 0; i < w.rows.size(); ++i) {
    const auto key = std::make_pair(mod.order(w.rows[i].position), w.rows[i].row);
    auto [it, inserted] = speed_of.emplace(key, w.speed[i]);
    EXPECT_EQ(it->second, w.speed[i]) << "pattern " << key.first << " row " << key.second;
  }
  // After the last position the song starts again from position 0, whose first row must
  // bring the intro's speed back.
  bool sets_speed = false;
  for (int ch = 0; ch < CHANNELS; ++ch) {
    const StoredCell c = mod.cell(mod.order(0), 0, ch);
    sets_speed |= c.effect == 0xF && c.param == START_SPEED;
  }
  EXPECT_TRUE(sets_speed);
}

TEST(TimeModuleTiming, CuesAreSeenWhenThePartExpectsThem) {
  // The player reads row 0 of position 0 at its start and then names the next row; a row
  // becomes the one the dispatcher sees when the row before it is read, and stays so for
  // that row's ticks. So row i + 1 is seen from the read tick of row i.
  const Module mod = module();
  const Walk w = walk(mod);
  long first_cue_tick = -1, exit_tick = -1;
  SongRow exit_row{-1, -1};
  int cue_rows = 0;
  std::map<int, int> seen;
  std::vector<int> order_seen;
  std::vector<std::pair<int, int>> captions;  // (slot, position)
  for (std::size_t i = 0; i + 1 < w.rows.size(); ++i) {
    const SongRow next = w.rows[i + 1];
    const int slot = cue_of(mod, next);
    if (slot < 0) continue;
    if (first_cue_tick < 0) {
      first_cue_tick = w.read_tick[i];
      EXPECT_EQ(1, next.position);
      EXPECT_EQ(0, next.row);
      EXPECT_EQ(0, slot);
    }
    ++cue_rows;
    ++seen[slot];
    order_seen.push_back(slot);
    if (slot < 15) captions.push_back({slot, next.position});
    if (slot == EXIT_SLOT) {
      exit_tick = w.read_tick[i];
      exit_row = next;
      break;
    }
  }
  EXPECT_EQ(378, first_cue_tick);
  EXPECT_EQ(16155, exit_tick);
  EXPECT_EQ(81, exit_row.position);
  EXPECT_EQ(38, exit_row.row);
  EXPECT_EQ(445, cue_rows);
  EXPECT_EQ(146, seen[18]);
  const std::vector<std::pair<int, int>> expected_captions = {{0, 1}, {1, 6}, {6, 12}, {2, 31}};
  EXPECT_EQ(expected_captions, captions);
  for (int slot = 15; slot <= 29; ++slot) EXPECT_GT(seen[slot], 0) << "slot " << slot;
  EXPECT_EQ(0, seen[30]);
  for (int slot : {23, 24, 25, 26, 31}) EXPECT_EQ(1, seen[slot]) << "slot " << slot;
  // The one-time scenes of the ending come in this order.
  std::vector<int> ending;
  for (int slot : order_seen)
    if (slot == 23 || slot == 24 || slot == 25 || slot == 26 || slot == EXIT_SLOT) ending.push_back(slot);
  EXPECT_EQ((std::vector<int>{23, 24, 25, 26, 31}), ending);
}

TEST(TimeModuleSource, GeneratorRebuildsTheEmbeddedModuleExactly) {
  // The generator is deterministic and the embedded module is the one the sources give.
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(std::string(SOURCE_DIR) + "/parts/time/data/song"))
    if (e.path().extension() == ".song") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  ASSERT_FALSE(files.empty());
  song_compiler::SongRules rules;
  rules.scene_cues = true;
  const std::vector<uint8_t> built = song_compiler::build_module(song_compiler::load_song_files(files), rules);
  EXPECT_TRUE(built == module().bytes());
  EXPECT_TRUE(song_compiler::build_module(song_compiler::load_song_folder(std::string(SOURCE_DIR) + "/parts/time/data/song"),
                                          rules) == module().bytes());
}

// Small song sources with one fault each; every one must be refused with a message that
// names the fault.
TEST(TimeModuleSource, FaultsInTheSourceAreRefusedWithAClearMessage) {
  const std::string base = R"(
instrument bd slot=1 kind=kick note=C-2
instrument ld slot=2 kind=lead note=C-2
track beat step=8
  bd . bd .
end
track tune inst=ld
  C-2/16 E-2:461~16
end
)";
  const std::string ok_pattern = "pattern 0\n  ch 1 beat\n  ch 2 tune\nend\norder 0\n";
  struct Case {
    std::string name, text, message;
    bool scene_cues = true;  // the TIME module's rules; false: any other part's song
  };
  const std::vector<Case> cases = {
      {"unknown track", "pattern 0\n  ch 1 nothing\nend\norder 0\n", "unknown track 'nothing'"},
      {"cue on an effect", "pattern 0\n  ch 2 tune\n  cue 2 20 5\nend\norder 0\n", "already carries effect 4"},
      {"effect 6 in a track", "track bad inst=ld\n  C-2:605/32\nend\n" + ok_pattern, "scene cue"},
      {"pattern break", "track bad inst=ld\n  C-2:D00/32\nend\n" + ok_pattern, "B and D"},
      {"transposed too high", "pattern 0\n  ch 2 tune+20\nend\norder 0\n", "leaves the range"},
      {"length not dividing 64", "track odd inst=ld\n  C-2/12\nend\npattern 0\n  ch 2 odd\nend\norder 0\n",
       "does not divide 64"},
      {"missing pattern", ok_pattern + "order 1\n", "pattern 1 is missing"},
      {"unknown kind", "instrument x slot=3 kind=theremin\n" + ok_pattern, "unknown instrument kind"},
      {"unknown parameter", "instrument x slot=3 kind=kick colour=2\n" + ok_pattern, "no parameter 'colour'"},
      {"slot taken", "instrument x slot=1 kind=hat\n" + ok_pattern, "slot 1 is already taken"},
      {"bad note", "track bad inst=ld\n  H-2/32\nend\n" + ok_pattern, "is not a note"},
      {"unterminated track", ok_pattern + "track open inst=ld\n  C-2\n", "has no 'end'"},
      {"cue in a song without scene cues", "pattern 0\n  ch 2 tune\n  cue 2 0 5\nend\norder 0\n", "no scene cues", false},
      {"sample longer than its bytes=", "instrument x slot=3 kind=hat bytes=100\n" + ok_pattern, "longer than its bytes=100"},
      {"odd bytes=", "instrument x slot=3 kind=hat bytes=101\n" + ok_pattern, "even number"},
      {"module size missed", "size 2000\n" + ok_pattern, "comes out at"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string message;
    try {
      song_compiler::Song song;
      song_compiler::parse_song_text(base + c.text, "test.song", song);
      song_compiler::SongRules rules;
      rules.scene_cues = c.scene_cues;
      song_compiler::build_module(song, rules);
    } catch (const song_compiler::SongError& e) {
      message = e.what();
    }
    EXPECT_NE(std::string::npos, message.find(c.message)) << "got: " << message;
  }
  song_compiler::Song song;
  song_compiler::parse_song_text(base + ok_pattern, "test.song", song);
  const std::vector<uint8_t> plain = song_compiler::build_module(song);
  EXPECT_FALSE(plain.empty());
  // bytes= pads a sample with silence and size= holds the total: 100 more bytes in slot 3.
  song_compiler::Song padded;
  song_compiler::parse_song_text("size " + std::to_string(plain.size() + 100) + "\ninstrument x slot=3 kind=hat length_ms=5 bytes=100\n" +
                                     base + ok_pattern,
                                 "test.song", padded);
  const std::vector<uint8_t> bigger = song_compiler::build_module(padded);
  ASSERT_EQ(plain.size() + 100, bigger.size());
  EXPECT_EQ(50, bigger[20 + 2 * 30 + 22] << 8 | bigger[20 + 2 * 30 + 23]);  // slot 3's length in words
  EXPECT_TRUE(std::equal(bigger.end() - 40, bigger.end(), std::vector<uint8_t>(40, 0).begin()));
}

TEST(TimeModuleSource, FolderWithoutSongsIsRefused) {
  EXPECT_THROW(song_compiler::load_song_folder(std::string(SOURCE_DIR) + "/no/such/folder"), song_compiler::SongError);
  EXPECT_THROW(song_compiler::load_song_folder(std::string(SOURCE_DIR) + "/cmake"), song_compiler::SongError);
}

}  // namespace
