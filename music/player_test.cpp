// The player: reset, slice schedule, row pointer timing, every effect, master volume and the
// handover to the mixer. Runs the player's slices directly on emulated memory, without the timer.
#include <gtest/gtest.h>

#include <set>

#include "music/mixer.h"
#include "music/module.h"
#include "music/music_test_support.h"
#include "music/player.h"
#include "music/tables.h"

namespace music {
namespace {

using testing::ModuleBuilder;
using namespace channel_state;

constexpr uint16_t WS = 0x1000;
constexpr uint16_t MOD = 0x3000;
constexpr uint16_t RATE = 12000;  // slice length 40
constexpr uint16_t ROW0 = 1084;

struct Rig {
  pc::Memory mem;
  SegmentView ws{mem, WS};
  SegmentView module{mem, MOD};
  Mixer mixer{mem};
  Player player{mem, mixer};
  uint64_t slices = 0;

  explicit Rig(const ModuleBuilder& b, uint16_t options = player_params::CENTERED_VOLUME) {
    const std::vector<uint8_t> bytes = b.bytes();
    mem.load(pc::Memory::lin(MOD, 0), bytes.data(), bytes.size());
    ws.set_word(workspace::PARAMS + player_params::RATE, RATE);
    ws.set_word(workspace::PARAMS + player_params::MODULE_SEGMENT, MOD);
    ws.set_word(workspace::PARAMS + player_params::DEVICE_PARAMETER, 0x378);
    ws.set_word(workspace::PARAMS + player_params::OPTIONS, options);
    read_module_layout(ws);
    convert_patterns(ws);
    build_volume_tables(ws);
    const uint16_t slice_length = build_step_table(ws);
    build_note_table(ws);
    build_vibrato_table(ws);
    mixer.bind(WS, uint32_t(MOD) * 16, uint32_t(MOD) * 16 + uint32_t(bytes.size()));
    player.reset_player(WS, slice_length);
  }
  void slice() {
    player.run_slice();
    ++slices;
  }
  void tick() {
    for (int i = 0; i < 6; ++i) slice();
  }
  // Runs up to and including the next handover.
  void to_handover() {
    do slice(); while (ws.word(workspace::SLICE_CURSOR) != 0);
  }
  uint16_t row_pointer() { return ws.word(workspace::ROW_POINTER); }
  uint16_t ticks_left() { return ws.word(workspace::TICKS_LEFT); }
  uint16_t cursor() { return ws.word(workspace::SLICE_CURSOR); }
  int16_t current(int c) { return ws.signed_word(uint16_t(workspace::CHANNEL_STATE_SECOND + 16 * c + CURRENT_STEP)); }
  int16_t base(int c) { return ws.signed_word(uint16_t(workspace::CHANNEL_STATE + 16 * c + BASE_STEP)); }
  uint8_t volume(int c) { return ws.byte(uint16_t(workspace::CHANNEL_STATE + 16 * c + VOLUME)); }
  uint16_t first(int c, uint16_t f) { return ws.word(uint16_t(workspace::CHANNEL_STATE + 16 * c + f)); }
  uint16_t second(int c, uint16_t f) { return ws.word(uint16_t(workspace::CHANNEL_STATE_SECOND + 16 * c + f)); }
  uint16_t sample_segment(int n) { return ws.word(uint16_t(workspace::SAMPLE_SEGMENTS + 2 * (n - 1))); }
};

// A module with two looping samples and cells given by the test.
ModuleBuilder base_module() {
  ModuleBuilder b;
  b.samples[0].length_words = 200;
  b.samples[0].volume = 48;
  b.samples[0].repeat_start_words = 10;
  b.samples[0].repeat_length_words = 100;
  b.samples[1].length_words = 300;
  b.samples[1].volume = 20;
  return b;
}

// Step index of a period: four per period above 112.
uint16_t step(uint16_t period) { return uint16_t(4 * (period - 112)); }

TEST(PlayerReset, ReadsRowZeroAndLeavesTheHandoverFirst) {
  ModuleBuilder b = base_module();
  b.cell(0, 0, 0, 428, 1, 0, 0);
  b.cell(0, 0, 3, 214, 2, 0, 0);
  Rig r(b);
  EXPECT_EQ(r.row_pointer(), ROW0 + 16);  // row 1 of position 0's pattern
  EXPECT_EQ(r.ticks_left(), 5);
  EXPECT_EQ(r.cursor(), 0x50);
  EXPECT_EQ(r.ws.word(workspace::SLICE_COUNTDOWN), RATE / 300);
  EXPECT_EQ(r.ws.byte(workspace::MASTER_VOLUME), 0xFF);
  EXPECT_EQ(r.player.player_speed(), 6);
  EXPECT_EQ(r.player.next_position(), 1);
  EXPECT_EQ(r.player.pattern_end(), ROW0 + 1024);
  EXPECT_EQ(r.volume(0), 48);
  EXPECT_EQ(r.volume(1), 0);
  EXPECT_EQ(r.current(0), step(428));
  EXPECT_EQ(r.second(0, RESTART_MASK), RESTART);
  EXPECT_EQ(r.first(1, SAMPLE_END), 0x8000);  // a channel without a sample keeps the reset end

  // The first slice is the handover of row 0: all four channels restart.
  r.slice();
  EXPECT_EQ(r.cursor(), 0);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(r.mixer.channel(c).position, 0);
    EXPECT_EQ(r.second(c, RESTART_MASK), KEEP_PLAYING);
  }
  EXPECT_EQ(r.mixer.channel(0).level, 48);
  EXPECT_EQ(r.mixer.channel(0).sample_segment, r.sample_segment(1));
  EXPECT_EQ(r.mixer.channel(3).level, 20);
  const uint16_t at = uint16_t(workspace::STEP_TABLE + step(428));
  EXPECT_EQ(r.mixer.channel(0).step_fraction, r.ws.word(at));
  EXPECT_EQ(r.mixer.channel(0).step_integer, r.ws.word(uint16_t(at + 2)));
}

TEST(SliceSchedule, ReadTickThenEffectTicksAndRowPointerTiming) {
  ModuleBuilder b = base_module();
  for (int row = 0; row < 64; ++row) b.cell(0, row, 0, 428, 1, 0, 0);
  Rig r(b);
  r.slice();  // row 0's handover
  // Effect ticks: slices 0-3 see ticks_left 5..1, slice 4 lowers it; the row pointer stays.
  for (int t = 5; t >= 1; --t) {
    for (int s = 0; s < 4; ++s) {
      EXPECT_EQ(r.ticks_left(), t);
      r.slice();
    }
    r.slice();
    EXPECT_EQ(r.ticks_left(), t - 1);
    EXPECT_EQ(r.row_pointer(), ROW0 + 16);
    r.slice();
  }
  // The read tick of row 1: slices 0-3 read, slice 4 advances the pointer to row 2, and the
  // handover follows one slice later.
  for (int s = 0; s < 4; ++s) r.slice();
  EXPECT_EQ(r.row_pointer(), ROW0 + 16);
  r.slice();
  EXPECT_EQ(r.row_pointer(), ROW0 + 32);
  EXPECT_EQ(r.ticks_left(), 5);
  EXPECT_EQ(r.cursor(), 0x50);
  r.slice();
  EXPECT_EQ(r.cursor(), 0);
  // A row is named 6 x speed + 1 slices before its handover, and moves once per 36 slices.
  uint16_t last = r.row_pointer();
  uint64_t changed_at = r.slices - 1;
  for (int i = 0; i < 36 * 5; ++i) {
    r.slice();
    if (r.row_pointer() != last) {
      EXPECT_EQ(r.slices - changed_at, 36u);
      EXPECT_EQ(r.cursor(), 0x50);  // just after slice 4
      changed_at = r.slices;
      last = r.row_pointer();
    }
  }
}

TEST(Notes, SampleWithoutNoteAndNoteWithoutSample) {
  ModuleBuilder b = base_module();
  b.cell(0, 0, 0, 428, 1, 0, 0);
  b.cell(0, 1, 0, 0, 2, 0, 0);    // sample 2, no note: changes sample, keeps position
  b.cell(0, 2, 0, 0, 0, 0xC, 10); // volume 10
  b.cell(0, 3, 0, 320, 0, 0, 0);  // note, no sample: restarts sample 2, keeps volume 10
  Rig r(b);
  r.to_handover();
  for (int i = 0; i < 100; ++i) r.mixer.mix_sample();
  const uint16_t position = r.mixer.channel(0).position;
  EXPECT_GT(position, 0);
  for (int i = 0; i < 36; ++i) r.slice();  // row 1's handover
  EXPECT_EQ(r.mixer.channel(0).sample_segment, r.sample_segment(2));
  EXPECT_EQ(r.mixer.channel(0).position, position);  // not restarted
  EXPECT_EQ(r.mixer.channel(0).level, 20);
  EXPECT_EQ(r.mixer.channel(0).sample_end, 600 - 16);
  EXPECT_EQ(r.current(0), step(428));  // pitch kept
  for (int i = 0; i < 36; ++i) r.slice();
  EXPECT_EQ(r.mixer.channel(0).level, 10);
  for (int i = 0; i < 100; ++i) r.mixer.mix_sample();
  for (int i = 0; i < 36; ++i) r.slice();
  EXPECT_EQ(r.mixer.channel(0).position, 0);
  EXPECT_EQ(r.mixer.channel(0).level, 10);
  EXPECT_EQ(r.current(0), step(320));
}

TEST(Notes, SampleNumbersAboveTheSampleCountAreIgnored) {
  ModuleBuilder b = base_module();
  b.fifteen_samples = true;
  b.samples.resize(15);
  b.cell(0, 0, 0, 428, 1, 0, 0);
  b.cell(0, 1, 0, 428, 20, 0, 0);  // the 15-sample layout has no sample 20
  Rig r(b);
  for (int i = 0; i < 37; ++i) r.slice();
  EXPECT_EQ(r.mixer.channel(0).sample_segment, r.sample_segment(1));
  EXPECT_EQ(r.volume(0), 48);
}

TEST(Effects, TonePortamentoKeepsTheSampleAndSlidesToTheTarget) {
  ModuleBuilder b = base_module();
  b.cell(0, 0, 0, 428, 1, 0xC, 30);
  b.cell(0, 1, 0, 400, 2, 0x3, 0x04);  // target 400, 4 periods a tick; sample 2 ignored
  b.cell(0, 3, 0, 0, 0, 0x3, 0x00);    // row 2 is empty; 300 on row 3
  Rig r(b);
  r.to_handover();
  for (int i = 0; i < 50; ++i) r.mixer.mix_sample();
  for (int i = 0; i < 36; ++i) r.slice();
  EXPECT_EQ(r.mixer.channel(0).sample_segment, r.sample_segment(1));
  EXPECT_EQ(r.volume(0), 30);
  EXPECT_NE(r.mixer.channel(0).position, 0);
  EXPECT_EQ(r.base(0), step(428));
  r.tick();
  EXPECT_EQ(r.base(0), step(428) - 16);
  for (int i = 0; i < 4; ++i) r.tick();
  EXPECT_EQ(r.base(0), step(408));
  // Row 2 (empty) has no effect: the pitch holds for its six ticks.
  for (int i = 0; i < 6; ++i) {
    r.tick();
    EXPECT_EQ(r.base(0), step(408)) << "row 2, tick " << i;
  }
  // Row 3's 300 goes on toward the old target at the old speed and stops on it.
  r.tick();  // its read tick
  EXPECT_EQ(r.base(0), step(408));
  r.tick();
  EXPECT_EQ(r.base(0), step(404));
  r.tick();
  EXPECT_EQ(r.base(0), step(400));
  EXPECT_EQ(r.first(0, PORTA_STEP), 0) << "the slide ends on reaching its target";
  r.tick();
  EXPECT_EQ(r.base(0), step(400)) << "held at the target";
  EXPECT_EQ(r.current(0), step(400));
}

TEST(Effects, SlidesStopAtTheirLimitsAnd300ContinuesTheLastSlide) {
  ModuleBuilder b = base_module();
  b.cell(0, 0, 0, 120, 1, 0x1, 0x02);  // slide up 2 periods a tick from 120
  b.cell(0, 1, 0, 0, 0, 0x3, 0x00);    // 300: keeps going toward step index 4
  b.cell(0, 2, 1, 850, 1, 0x2, 0x03);  // slide down from 850: stops at 856
  Rig r(b);
  r.slice();
  r.tick();
  EXPECT_EQ(r.base(0), step(118));
  for (int i = 0; i < 4; ++i) r.tick();
  EXPECT_EQ(r.base(0), 4) << "120 - 2 x 5 would pass 113: held at step index 4 (period 113)";
  EXPECT_EQ(r.first(0, PORTA_STEP), 0);
  r.tick();  // row 1: 300 with porta_step already 0 stays at the limit
  EXPECT_EQ(r.current(0), 4);
  for (int i = 0; i < 6; ++i) r.tick();  // row 2
  for (int i = 0; i < 3; ++i) r.tick();
  EXPECT_EQ(r.base(1), 2976) << "held at step index 2976 (period 856)";
}

TEST(Effects, ThreeHundredAfterSlideUpGoesOnSliding) {
  ModuleBuilder b = base_module();
  b.cell(0, 0, 0, 428, 1, 0x1, 0x01);
  b.cell(0, 1, 0, 0, 0, 0x3, 0x00);
  Rig r(b);
  r.slice();
  for (int i = 0; i < 6; ++i) r.tick();  // row 0: 5 effect ticks, then row 1's read tick
  EXPECT_EQ(r.base(0), step(423));
  r.tick();
  EXPECT_EQ(r.base(0), step(422));
  EXPECT_EQ(r.first(0, TICK_EFFECT), TICK_PORTAMENTO);
}

TEST(Effects, ThreeXXWithoutNoteAndALowerKeptLimitEndsAtOnce) {
  ModuleBuilder b = base_module();
  b.cell(0, 0, 0, 428, 1, 0x3, 0x00);  // no slide yet: limit and step are reset's (0)
  b.cell(0, 1, 0, 300, 1, 0, 0);
  b.cell(0, 2, 0, 200, 0, 0x3, 0x08);  // target 200 (index below): step negative
  b.cell(0, 3, 0, 0, 0, 0x3, 0x08);    // no note: limit kept (200), step positive: ends at once
  Rig r(b);
  for (int i = 0; i < 1 + 36 * 3; ++i) r.slice();
  // Row 3's read tick has run: porta_step +32, limit step(200) below base.
  EXPECT_EQ(int16_t(r.first(0, PORTA_STEP)), 32);
  r.tick();
  EXPECT_EQ(r.base(0), step(200));
  EXPECT_EQ(r.first(0, PORTA_STEP), 0);
}

TEST(Effects, VibratoContinuesAndDepthZeroReturnsToTheNote) {
  ModuleBuilder b = base_module();
  b.cell(0, 0, 0, 428, 1, 0x4, 0x4F);  // speed 4, depth 15
  b.cell(0, 1, 0, 0, 0, 0x4, 0x00);    // continues
  b.cell(0, 2, 0, 0, 0, 0x4, 0x40);    // depth 0: back on the note, position moves on
  Rig r(b);
  r.slice();
  std::vector<int16_t> offsets;
  for (int i = 0; i < 5; ++i) {
    r.tick();
    offsets.push_back(int16_t(r.current(0) - step(428)));
  }
  // Entries 0, 4, 8, 12, 16 of depth 15: 4 x floor(sine x 15 / 64).
  const int expected[] = {0, 4 * (97 * 15 / 64), 4 * (180 * 15 / 64), 4 * (235 * 15 / 64), 4 * (255 * 15 / 64)};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(offsets[size_t(i)], expected[i]);
  r.tick();  // row 1's read tick: 400 keeps speed, depth and position
  EXPECT_EQ(r.second(0, VIBRATO_POSITION), 2 * 4 * 5);
  r.tick();
  EXPECT_EQ(int16_t(r.current(0) - step(428)), 4 * (235 * 15 / 64));  // entry 20
  for (int i = 0; i < 5; ++i) r.tick();  // rest of row 1 and row 2's read tick
  const uint16_t position = r.second(0, VIBRATO_POSITION);
  r.tick();
  EXPECT_EQ(r.current(0), step(428));
  EXPECT_EQ(r.second(0, VIBRATO_POSITION), (position + 8) & 0x7F);
}

// The vibrato depth word is also the arpeggio's upper note, and the workspace is not cleared
// between starts: a 400 must still read its offsets from the vibrato table, at depth 0 when
// the reset left it so, and at most at the last depth when an arpeggio left a step index there.
TEST(Effects, VibratoReadsOnlyItsTable) {
  constexpr uint16_t TABLE_END = workspace::VIBRATO_TABLE + VIBRATO_DEPTHS * workspace::VIBRATO_ROW_BYTES;
  constexpr uint16_t UNUSED_END = workspace::SAMPLE_SEGMENTS;  // the spare bytes after the table
  constexpr uint16_t SENTINEL = 0x1111;
  struct Case {
    const char* what;
    uint16_t depth_before_reset;  // what an earlier use of the workspace left in the word
    uint8_t row0_effect, row0_parameter;
    uint16_t period;
    bool pitch_stays;  // the vibrato runs at depth 0
  };
  const Case cases[] = {
      {"reused workspace", 0x0C00, 0x4, 0x00, 428, true},
      {"after an arpeggio on the lowest note", 0, 0x0, 0x10, 856, false},
  };
  for (const Case& k : cases) {
    ModuleBuilder b = base_module();
    b.cell(0, 0, 0, k.period, 1, k.row0_effect, k.row0_parameter);
    b.cell(0, 1, 0, 0, 0, 0x4, 0x00);
    Rig r(b);
    r.ws.set_word(uint16_t(workspace::CHANNEL_STATE_SECOND + VIBRATO_DEPTH), k.depth_before_reset);
    r.player.reset_player(WS, 40);
    for (uint16_t at = TABLE_END; at < UNUSED_END; at = uint16_t(at + 2)) r.ws.set_word(at, SENTINEL);
    std::set<int16_t> table;
    for (uint16_t at = workspace::VIBRATO_TABLE; at < TABLE_END; at = uint16_t(at + 2)) table.insert(r.ws.signed_word(at));
    r.slice();
    for (int i = 0; i < 12; ++i) {
      r.tick();
      const int16_t offset = int16_t(r.current(0) - step(k.period));
      if (i < 6 && k.row0_effect == 0x0) continue;  // row 0 plays the arpeggio, row 1 reads its 400
      EXPECT_TRUE(table.count(offset)) << k.what << ": offset " << offset << " at tick " << i;
      if (k.pitch_stays) {
        EXPECT_EQ(offset, 0) << k.what << " at tick " << i;
      }
    }
  }
}

TEST(Effects, VolumeSlidesAndSetVolume) {
  struct Case {
    uint8_t start_volume, parameter;
    std::vector<int> after_ticks;  // volume after each effect tick
  };
  const Case cases[] = {
      {12, 0x05, {7, 2, 0, 0, 0}},
      {50, 0x50, {55, 60, 64, 64, 64}},
      {10, 0x55, {15, 20, 25, 30, 35}},  // x wins: raises
      {33, 0x00, {33, 33, 33, 33, 33}},
  };
  for (const Case& c : cases) {
    ModuleBuilder b = base_module();
    b.cell(0, 0, 0, 428, 1, 0xC, c.start_volume);
    b.cell(0, 1, 0, 0, 0, 0xA, c.parameter);
    Rig r(b);
    SCOPED_TRACE(::testing::Message() << "A" << std::hex << int(c.parameter));
    for (int i = 0; i < 1 + 36; ++i) r.slice();  // row 1 read tick done and handed over
    EXPECT_EQ(r.volume(0), c.start_volume);
    for (int v : c.after_ticks) {
      r.tick();
      EXPECT_EQ(r.volume(0), v);
    }
  }
  // C00 silences, C40 is full, above 64 counts as 64.
  for (auto [parameter, volume] : {std::pair{0x00, 0}, {0x40, 64}, {0x50, 64}, {0x21, 33}}) {
    ModuleBuilder b = base_module();
    b.cell(0, 0, 0, 428, 1, 0xC, uint8_t(parameter));
    Rig r(b);
    EXPECT_EQ(r.volume(0), volume);
    r.slice();
    EXPECT_EQ(r.mixer.channel(0).level, volume);
  }
}

TEST(Effects, VolumeSlideReturnsThePitchToTheNote) {
  ModuleBuilder b = base_module();
  b.cell(0, 0, 0, 428, 1, 0x4, 0x4F);
  b.cell(0, 1, 0, 0, 0, 0xA, 0x00);
  Rig r(b);
  for (int i = 0; i < 1 + 30; ++i) r.slice();
  EXPECT_NE(r.current(0), step(428));
  for (int i = 0; i < 6; ++i) r.slice();
  EXPECT_EQ(r.current(0), step(428));
}

TEST(Effects, ArpeggioPlaysBaseYXAndKeepsTheLastPitch) {
  ModuleBuilder b = base_module();
  b.cell(0, 0, 0, 428, 1, 0x0, 0x47);  // x = 4, y = 7 semitones
  Rig r(b);
  // Notes 13 (428), 17 (340 is not in the table: index 17 is 339), 20 (285).
  const int16_t base = int16_t(step(428)), x = int16_t(step(PERIOD_TABLE[17])), y = int16_t(step(PERIOD_TABLE[20]));
  std::vector<int16_t> heard;
  r.slice();
  heard.push_back(r.current(0));
  for (int i = 0; i < 5; ++i) {
    r.tick();
    heard.push_back(r.current(0));
  }
  EXPECT_EQ(heard, (std::vector<int16_t>{base, y, x, base, y, x}));
  r.tick();  // row 1 is empty: keeps the x note's pitch
  EXPECT_EQ(r.current(0), x);
}

TEST(Effects, ArpeggioOffTheTableUsesTheNearestNoteAndClampsAtTheTop) {
  ModuleBuilder b = base_module();
  b.cell(0, 0, 0, 430, 1, 0x0, 0x0F);  // 430 is not a table period: nearest is 428 (index 13)
  b.cell(0, 1, 1, 120, 1, 0x0, 0xF1);  // index 35: +15 past the table's end, +1 is 113
  Rig r(b);
  EXPECT_EQ(r.second(0, ARPEGGIO_X), step(428));
  EXPECT_EQ(r.second(0, ARPEGGIO_Y), step(PERIOD_TABLE[28]));
  EXPECT_EQ(r.second(0, ARPEGGIO_BASE), step(430));
  for (int i = 0; i < 1 + 36; ++i) r.slice();
  EXPECT_EQ(r.second(1, ARPEGGIO_X), step(113));
  EXPECT_EQ(r.second(1, ARPEGGIO_Y), step(113));
}

TEST(Effects, SpeedCommands) {
  for (auto [parameter, speed] : {std::pair{0x00, 1}, {0x01, 1}, {0x1F, 31}, {0x03, 3}}) {
    ModuleBuilder b = base_module();
    b.cell(0, 0, 2, 0, 0, 0xF, uint8_t(parameter));
    Rig r(b);
    SCOPED_TRACE(parameter);
    EXPECT_EQ(r.player.player_speed(), speed);
    EXPECT_EQ(r.ticks_left(), speed - 1);  // the row that holds it already lasts the new speed
    const uint16_t first_row = r.row_pointer();
    r.slice();
    for (int t = 0; t < speed - 1; ++t) r.tick();
    for (int s = 0; s < 5; ++s) r.slice();
    EXPECT_EQ(r.row_pointer(), first_row + 16);
  }
}

TEST(Effects, TwoSpeedsInOneRowTheHigherChannelWins) {
  ModuleBuilder b = base_module();
  b.cell(0, 0, 0, 0, 0, 0xF, 3);
  b.cell(0, 0, 2, 0, 0, 0xF, 9);
  EXPECT_EQ(Rig(b).player.player_speed(), 9);
}

// Song order: plays rows at speed 1 and reports which pattern row each read tick named.
struct Song {
  ModuleBuilder b = base_module();
  Song() {
    b.song_length = 3;
    b.order[0] = 0;
    b.order[1] = 1;
    b.order[2] = 2;
    for (int p = 0; p < 3; ++p) b.cell(p, 0, 3, 0, 0, 0xF, 1);
  }
  // (pattern, row) of the first `count` rows read, row 0 (read by the reset) first.
  std::vector<std::pair<int, int>> rows(int count) {
    Rig r(b);
    std::vector<std::pair<int, int>> out = {{0, 0}};
    for (int i = 1; i < count; ++i) {
      const int offset = r.row_pointer() - ROW0;
      out.push_back({offset / 1024, (offset % 1024) / 16});
      r.tick();
    }
    return out;
  }
};

TEST(Effects, PositionJumpAndPatternBreak) {
  {
    Song s;
    s.b.cell(0, 2, 0, 0, 0, 0xB, 2);  // jump to position 2 after row 2
    s.b.cell(0, 2, 1, 0, 0, 0xD, 0x30);  // break too: row 0 of position 2
    const auto rows = s.rows(5);
    EXPECT_EQ(rows[2], (std::pair{0, 2}));
    EXPECT_EQ(rows[3], (std::pair{2, 0}));
    EXPECT_EQ(rows[4], (std::pair{2, 1}));
  }
  {
    Song s;
    s.b.cell(0, 1, 0, 0, 0, 0xB, 2);
    s.b.cell(0, 1, 2, 0, 0, 0xB, 1);  // the higher channel wins
    EXPECT_EQ(s.rows(3)[2], (std::pair{1, 0}));
  }
  {
    Song s;
    s.b.cell(2, 0, 0, 0, 0, 0xB, 7);  // beyond the song: position 0, then 1
    const auto rows = s.rows(194);
    EXPECT_EQ(rows[128], (std::pair{2, 0}));
    EXPECT_EQ(rows[129], (std::pair{0, 0}));
    EXPECT_EQ(rows[193], (std::pair{1, 0}));
  }
  {
    Song s;
    s.b.cell(0, 63, 0, 0, 0, 0xD, 0);  // a break on the last row changes the position once
    const auto rows = s.rows(66);
    EXPECT_EQ(rows[63], (std::pair{0, 63}));
    EXPECT_EQ(rows[64], (std::pair{1, 0}));
    EXPECT_EQ(rows[65], (std::pair{1, 1}));
  }
}

TEST(Effects, SongWrapsToPositionZeroAndZeroLengthRepeatsPositionZero) {
  Song s;
  const auto rows = s.rows(64 * 3 + 65);
  EXPECT_EQ(rows[63], (std::pair{0, 63}));
  EXPECT_EQ(rows[64], (std::pair{1, 0}));
  EXPECT_EQ(rows[192], (std::pair{0, 0}));
  EXPECT_EQ(rows[256], (std::pair{1, 0}));

  for (uint8_t length : {uint8_t(0), uint8_t(1)}) {
    Song z;
    z.b.song_length = length;
    const auto again = z.rows(130);
    EXPECT_EQ(again[64], (std::pair{0, 0}));
    EXPECT_EQ(again[129], (std::pair{0, 1}));
  }
}

TEST(MasterVolume, AttenuatesFromTheNextTick) {
  ModuleBuilder b = base_module();
  b.cell(0, 0, 0, 428, 1, 0xC, 64);
  b.cell(0, 0, 1, 428, 1, 0xC, 1);
  Rig r(b);
  // 675Bh belongs to no one in the music system: a marker there must survive every tick.
  constexpr uint8_t MARKER = 0x5A;
  r.ws.set_byte(workspace::MASTER_VOLUME + 1, MARKER);
  r.slice();
  EXPECT_EQ(r.mixer.channel(0).level, 64);
  struct Case {
    uint8_t master;
    int level0, level1;
  };
  for (const Case c : {Case{0xFE, 64, 1}, Case{0x80, 64 - 31, 1}, Case{0x00, 1, 1}, Case{0xFF, 64, 1}}) {
    r.ws.set_byte(workspace::MASTER_VOLUME, c.master);
    r.tick();
    EXPECT_EQ(r.mixer.channel(0).level, c.level0) << int(c.master);
    EXPECT_EQ(r.mixer.channel(1).level, c.level1) << int(c.master);
  }
  EXPECT_EQ(r.ws.byte(workspace::MASTER_VOLUME + 1), MARKER) << "675Bh is never written";
  // A part that writes the volume as the low byte of a word puts 0 at 675Bh: only 675Ah counts.
  r.ws.set_word(workspace::MASTER_VOLUME, 0x0080);
  r.tick();
  EXPECT_EQ(r.mixer.channel(0).level, 64 - 31);
}

}  // namespace
}  // namespace music
