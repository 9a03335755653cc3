// The lookup tables built at every start: pulse, volume, step, note and vibrato tables.
#include <gtest/gtest.h>

#include "music/music.h"
#include "music/tables.h"

namespace music {
namespace {

// Each test fills a fresh emulated memory through a `Workspace`, runs one or two builders on its
// view and checks entries against values worked out by hand. The accessors compute their offsets
// with literal sizes, so a change of table layout shows up here as well as in the builders.
constexpr uint16_t WS = 0x2000;

// The builders read their inputs from the parameter block, so the constructor must store it first.
// `mem` is declared before `ws` because the view keeps a pointer to it; a copied `Workspace` would
// still look into the source's memory.
struct Workspace {
  pc::Memory mem;
  SegmentView ws{mem, WS};
  Workspace(uint16_t rate, uint16_t device_parameter, uint16_t options) {
    ws.set_word(workspace::PARAMS + player_params::RATE, rate);
    ws.set_word(workspace::PARAMS + player_params::DEVICE_PARAMETER, device_parameter);
    ws.set_word(workspace::PARAMS + player_params::OPTIONS, options);
  }
  uint8_t pulse(int i) { return ws.byte(uint16_t(workspace::PULSE_TABLE + i)); }
  // Adds no table base, so it holds only while the volume table starts at offset 0 of the segment.
  uint8_t volume(int level, int column) { return ws.byte(uint16_t(level * 256 + column)); }
  uint32_t step(uint16_t period) {
    // Entries are four bytes, fraction word first, counted from period 112.
    const uint16_t at = uint16_t(workspace::STEP_TABLE + 4 * (period - 112));
    return uint32_t(ws.word(uint16_t(at + 2))) << 16 | ws.word(at);
  }
  int16_t vibrato(int depth, int j) {
    return ws.signed_word(uint16_t(workspace::VIBRATO_TABLE + depth * 128 + 2 * j));
  }
};

TEST(PulseTable, EntriesFollowTheRangeAndTheNoteTableSharesEntryZero) {
  Workspace w(11000, 64, 0);  // Q = 512
  build_volume_tables(w.ws);
  EXPECT_EQ(w.pulse(0), 1);
  EXPECT_EQ(w.pulse(15), 1);
  // floor(32 x 255 / 512) + 1 = 15 + 1.
  EXPECT_EQ(w.pulse(255), 16);
  EXPECT_EQ(w.pulse(510), 32);
  EXPECT_EQ(w.pulse(1020), 64);
  build_note_table(w.ws);
  // The pulse table must be built first, or it would overwrite this 2 with its own 1.
  EXPECT_EQ(w.pulse(0), 2);  // the note table's byte for period 856

  Workspace r136(11000, 136, 0);
  build_volume_tables(r136.ws);
  // Q = floor(32768 / 136) = 240, so the entry is 32640 / 240 + 1 = 137.
  EXPECT_EQ(r136.pulse(1020), 137);

  Workspace r255(11000, 255, 0);
  build_volume_tables(r255.ws);
  EXPECT_EQ(r255.pulse(1020), 0);  // wraps: why the speaker's range stays at most 254
}

TEST(VolumeTable, PlainAndCentredRows) {
  struct Case {
    uint16_t options;
    int level;
    uint8_t c00, c7f, c80, cff;
  };
  // At level 32 each column adds one half: 80h gives 0, FFh floor(63.5) = 63, 00h 64 and 7Fh 127.
  // Centring adds 128 - 2 x 32 = 64 to each.
  const Case cases[] = {
      {0, 32, 64, 127, 0, 63},
      {0, 64, 128, 255, 0, 127},
      {0, 0, 0, 0, 0, 0},
      {player_params::CENTERED_VOLUME, 0, 128, 128, 128, 128},
      {player_params::CENTERED_VOLUME, 32, 128, 191, 64, 127},
      {player_params::CENTERED_VOLUME, 64, 128, 255, 0, 127},
  };
  for (const Case& c : cases) {
    Workspace w(11000, 64, c.options);
    build_volume_tables(w.ws);
    SCOPED_TRACE(::testing::Message() << "options " << c.options << " level " << c.level);
    EXPECT_EQ(w.volume(c.level, 0x00), c.c00);
    EXPECT_EQ(w.volume(c.level, 0x7F), c.c7f);
    EXPECT_EQ(w.volume(c.level, 0x80), c.c80);
    EXPECT_EQ(w.volume(c.level, 0xFF), c.cff);
  }
  // Level 0 plain is silent in every column; centred level 0 is 128 in every column.
  Workspace plain(11000, 64, 0), centred(11000, 64, player_params::CENTERED_VOLUME);
  build_volume_tables(plain.ws);
  build_volume_tables(centred.ws);
  for (int col = 0; col < 256; ++col) {
    EXPECT_EQ(plain.volume(0, col), 0);
    EXPECT_EQ(centred.volume(0, col), 128);
    // The centring offset at level 64 is 128 - 2 x 64 = 0, so both tables agree.
    EXPECT_EQ(centred.volume(64, col), plain.volume(64, col));
    EXPECT_EQ(plain.volume(64, col), (col ^ 0x80));
  }
}

TEST(StepTable, StepsAndSliceLengthsAtThePartsRates) {
  Workspace w11(11000, 64, 0);
  EXPECT_EQ(build_step_table(w11.ws), 36);
  EXPECT_EQ(w11.step(428), 0x0000C2A1u);
  // 3579364 / 113 gives 31675; over 11000 that is 2, remainder 9675, and 9675 x 65536 / 11000 =
  // E129h.
  EXPECT_EQ(w11.step(113), 0x0002E129u);
  EXPECT_EQ(w11.step(856), 0x0000614Du);
  // The four bytes of step index 0 are never written.
  EXPECT_EQ(w11.ws.word(workspace::STEP_TABLE), 0);

  // floor(floor(3579364 / period) x 65536 / rate) at the parts' lowest and highest rates.
  Workspace w4(4000, 64, 0);
  EXPECT_EQ(build_step_table(w4.ws), 13);
  EXPECT_EQ(w4.step(428), 0x0002173Bu);  // 8363 / 4000 = 2.09075
  EXPECT_EQ(w4.step(113), 0x0007EB33u);
  EXPECT_EQ(w4.step(856), 0x00010B95u);

  Workspace w18(18000, 64, 0);
  EXPECT_EQ(build_step_table(w18.ws), 60);
  EXPECT_EQ(w18.step(428), 0x000076F0u);
  EXPECT_EQ(w18.step(113), 0x0001C27Du);
  EXPECT_EQ(w18.step(856), 0x00003B76u);
}

TEST(NoteTable, TablePeriodsGiveTwiceTheirIndexOthersZero) {
  Workspace w(11000, 64, 0);
  // The filler shows that the zeros checked below were written by the builder, not left over from
  // fresh memory.
  for (uint16_t p = 0; p <= 856; ++p) w.ws.set_byte(uint16_t(workspace::NOTE_TABLE + p), 0xEE);
  build_note_table(w.ws);
  auto note = [&](uint16_t p) { return w.ws.byte(uint16_t(workspace::NOTE_TABLE + p)); };
  EXPECT_EQ(note(856), 2);
  EXPECT_EQ(note(428), 26);
  EXPECT_EQ(note(120), 70);
  EXPECT_EQ(note(113), 72);
  EXPECT_EQ(note(0), 0);
  EXPECT_EQ(note(500), 0);
  EXPECT_EQ(note(855), 0);
}

TEST(VibratoTable, DepthsScaleTheSineInStepUnits) {
  Workspace w(11000, 64, 0);
  build_vibrato_table(w.ws);
  // 255 x 15 / 64 truncates to 59 before the multiplication by 4, hence 236 and not 239.
  EXPECT_EQ(w.vibrato(15, 16), 236);
  EXPECT_EQ(uint16_t(w.vibrato(15, 48)), 0xFF14);
  EXPECT_EQ(w.vibrato(1, 16), 12);
  for (int j = 0; j < 64; ++j) EXPECT_EQ(w.vibrato(0, j), 0);
  for (int d = 0; d < 16; ++d)
    for (int j = 0; j < 32; ++j) {
      // Multiples of 4 keep an offset on whole four-byte step entries.
      EXPECT_EQ(w.vibrato(d, j) % 4, 0);
      EXPECT_EQ(w.vibrato(d, j + 32), -w.vibrato(d, j));
    }
}

}  // namespace
}  // namespace music
