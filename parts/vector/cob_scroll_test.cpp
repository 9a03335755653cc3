#include "parts/vector/cob_scroll.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/machine.h"

namespace parts::vector {
namespace {

std::vector<uint8_t> text_of(const std::string& s) {
  std::vector<uint8_t> t(s.begin(), s.end());
  t.push_back(0);
  return t;
}

struct CobRig {
  pc::Machine machine;
  VectorContext ctx{machine.cpu};
  // Bit `column` (0 = leftmost) of row `row` of character c in the machine's ROM set.
  int rom_pixel(uint8_t c, int row, int column) {
    const uint8_t b = machine.mem.read8(COB_ROM_FONT_SEGMENT, uint16_t(COB_ROM_FONT_OFFSET + 8 * c + row));
    return (b >> (7 - column)) & 1;
  }
};

TEST(CobScroll, ShippedTextKeepsItsLayout) {
  const auto t = cob_text();
  ASSERT_EQ(t.size(), 105u);
  EXPECT_EQ(t[104], 0);
  for (size_t i = 0; i < 104; ++i) {
    EXPECT_GE(t[i], 0x20) << i;
    EXPECT_LT(t[i], 0x80) << i;  // the ROM set's 128 characters
  }
  EXPECT_EQ(std::string(t.begin(), t.begin() + 9), std::string(9, ' '));
  EXPECT_EQ(std::string(t.begin() + 88, t.begin() + 104), std::string(16, ' '));
  EXPECT_NE(t[9], ' ');
  EXPECT_NE(t[87], ' ');
}

// The grid against a model of the stream of glyph columns: moving step n (the 2n-th call) feeds
// stream column n - 1 (character (n - 1) / 8 of the repeating text, column (n - 1) mod 8) at the
// right; ball column c shows stream column n - 1 - (12 - c). Run across a wrap of the text.
TEST(CobScroll, GridShowsTheTextColumnsScrollingLeftAcrossTheWrap) {
  CobRig rig;
  const std::string text = "AB%Q";
  CobScroller cob(text_of(text));
  const uint16_t untouched = 0x5A5A;
  for (size_t i = 91; i < BALL_COLOUR_WORDS; ++i) rig.ctx.ball_colour_words[i] = uint16_t(untouched + i);
  auto stream = [&](int n, int row) {
    const uint8_t c = uint8_t(text[size_t(n / 8) % text.size()]);
    return rig.rom_pixel(c, row, n % 8);
  };
  int mismatches = 0;
  for (int call = 1; call <= 2 * 8 * int(text.size()) * 2 + 5; ++call) {
    const auto before = rig.ctx.ball_colour_words;
    cob.cob_scroll_step(rig.ctx);
    if (call % 2 == 1) {
      ASSERT_EQ(rig.ctx.ball_colour_words, before) << "odd call " << call << " changed the words";
      continue;
    }
    const int n = call / 2;
    for (int r = 0; r < COB_GRID_ROWS; ++r) {
      for (int c = 0; c < COB_GRID_COLUMNS; ++c) {
        const int s = n - 1 - (12 - c);
        const uint16_t want = s < 0 ? 0 : uint16_t(COB_RED_BALL * stream(s, r));
        mismatches += rig.ctx.ball_colour_words[size_t(13 * r + c)] != want;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  // Word 91 is read (it moves into word 90, which the feed overwrites), 91 on are never written.
  for (size_t i = 91; i < BALL_COLOUR_WORDS; ++i) ASSERT_EQ(rig.ctx.ball_colour_words[i], uint16_t(untouched + i));
}

TEST(CobScroll, TheStepThatReadsTheEndByteFeedsTheFirstCharacter) {
  CobRig rig;
  CobScroller cob(text_of("AB"));
  // Two characters, 8 moving steps each: the 17th moving step (call 34) meets the 00h byte.
  for (int call = 1; call <= 32; ++call) cob.cob_scroll_step(rig.ctx);
  EXPECT_EQ(cob.cob_text_pos, 2);
  cob.cob_scroll_step(rig.ctx);
  cob.cob_scroll_step(rig.ctx);
  EXPECT_EQ(cob.cob_text_pos, 1);
  EXPECT_EQ(cob.cob_glyph_offset, 'A' * 8);
  EXPECT_EQ(cob.cob_column, 0);
}

TEST(CobScroll, ASetPixelEntersTopRightAndLeavesAfterTwelveSteps) {
  CobRig rig;
  // Code 01h's ROM glyph has row 0 = 0111 1100: column 1 is set, column 0 clear.
  ASSERT_EQ(rig.rom_pixel(1, 0, 1), 1);
  CobScroller cob(text_of("\x01"));
  for (int i = 0; i < 4; ++i) cob.cob_scroll_step(rig.ctx);  // moving steps 1 and 2: column 1 fed
  EXPECT_EQ(rig.ctx.ball_colour_words[12], COB_RED_BALL);
  for (int i = 0; i < 24; ++i) cob.cob_scroll_step(rig.ctx);  // 12 more moving steps
  EXPECT_EQ(rig.ctx.ball_colour_words[0], COB_RED_BALL);
  cob.cob_scroll_step(rig.ctx);
  cob.cob_scroll_step(rig.ctx);
  // The step after drops it: ball 0 takes what stood at ball 1, the glyph's column 2.
  EXPECT_EQ(rig.ctx.ball_colour_words[0], uint16_t(COB_RED_BALL * rig.rom_pixel(1, 0, 2)));
}

TEST(CobScroll, TextWithoutCharactersOrEndOrWithHighCodesIsRefused) {
  EXPECT_THROW(CobScroller(text_of("")), std::invalid_argument);
  const std::vector<uint8_t> no_end = {'A', 'B'};
  EXPECT_THROW(CobScroller{no_end}, std::invalid_argument);
  EXPECT_THROW(CobScroller(text_of("A\x80")), std::invalid_argument);
}

}  // namespace
}  // namespace parts::vector
