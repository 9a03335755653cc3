// The text pages on a machine in mode 0Dh with page streams and a font made here: page timing
// (the first transition, long and short page times), the blinds rows, the half-step wrap, the
// restart and the shipped stream's layout.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "embedded/end_page_font.h"
#include "embedded/end_page_text.h"
#include "parts/common/planar_glyph.h"
#include "parts/end/text_pages.h"
#include "pc/machine.h"
#include "pc/services.h"

namespace parts::end {
namespace {
constexpr uint16_t TEXT_SEGMENT = 0x3000;

// A font whose glyph i has byte (i + 1) in every left byte of plane 0 and (i + 1) | 80h in
// every right byte of plane 0; planes 1 and 2 are (i + 1) too: each glyph is recognisable.
std::vector<uint8_t> test_font() {
  std::vector<uint8_t> f(END_FONT_BYTES, 0);
  for (int g = 0; g < END_FONT_GLYPHS; ++g)
    for (int p = 0; p < END_GLYPH_PLANES; ++p)
      for (int r = 0; r < END_GLYPH_ROWS; ++r) {
        const size_t at = size_t(g * END_GLYPH_BYTES + (p * END_GLYPH_ROWS + r) * 2);
        f[at] = uint8_t(g + 1);
        f[at + 1] = uint8_t((g + 1) | 0x80);
      }
  return f;
}

// A page: PAGE_TIME n, then 102 characters (the given lines, each padded with 'A' to 17).
std::vector<uint8_t> page(uint8_t n, char fill = 'A') {
  std::vector<uint8_t> p = {PAGE_TIME, n};
  for (int i = 0; i < PAGE_LINES * PAGE_LINE_CHARACTERS; ++i) p.push_back(uint8_t(fill));
  return p;
}

struct Rig {
  explicit Rig(std::vector<uint8_t> stream, std::vector<uint8_t> font_bytes = test_font()) : font(std::move(font_bytes)) {
    machine.vga.set_mode(pc::MODE_PLANAR_16);
    for (size_t i = 0; i < stream.size(); ++i) machine.mem.write8(TEXT_SEGMENT, uint16_t(i), stream[i]);
    text = std::make_unique<TextPages>(machine.cpu, TEXT_SEGMENT, font);
  }
  pc::Machine machine;
  std::vector<uint8_t> font;
  std::unique_ptr<TextPages> text;
  uint64_t frame = 0;  // frames run so far (the next frame's number)

  // Runs frames until a transition starts; returns that frame's number.
  uint64_t next_transition(uint64_t limit = 5000) {
    for (; frame < limit; ++frame) {
      const bool idle = text->state().transition_idle == 1;
      text->run_frame();
      if (idle && text->state().transition_idle == 0) return frame++;
    }
    ADD_FAILURE() << "no transition";
    return 0;
  }
  uint8_t plane(int p, uint16_t at) const { return machine.vga.plane_byte(p, at); }
};

std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(TextPages, TransitionsStartWhenThePageTimesSay) {
  struct Case {
    uint8_t n;
    uint64_t second_transition;  // frames after the first
  };
  // n x 60 of 90 or more: n x 60 + 101 after; n = 1: 221 after.
  for (const Case& c : {Case{9, 641}, Case{34, 2141}, Case{1, 221}, Case{2, 221}}) {
    Rig rig(concat({page(c.n), page(c.n, 'B'), {PAGE_RESTART}}));
    const uint64_t first = rig.next_transition();
    EXPECT_EQ(first, 160u) << "composed on frames 0 to 101, then the initial 60";
    EXPECT_EQ(rig.text->state().page_countdown, c.n * 60);
    EXPECT_EQ(rig.next_transition(first + 3000) - first, c.second_transition) << int(c.n);
  }
}

TEST(TextPages, ShortPageLeavesItsCountdownAt31AfterTheTransition) {
  Rig rig(concat({page(1), {PAGE_RESTART}}));
  rig.next_transition();
  for (int i = 1; i < BLINDS_FRAMES; ++i) rig.text->run_frame();
  EXPECT_EQ(rig.text->state().transition_idle, 1);
  EXPECT_EQ(rig.text->state().page_ready, 0);
  EXPECT_EQ(rig.text->state().page_countdown, 31);
}

TEST(TextPages, BlindsCopyRowsFromBothEndsOntoBothPagesInPlanesZeroToTwo) {
  Rig rig(concat({page(9, 'C'), {PAGE_RESTART}}));
  // Plane 3 of the text box holds dots, which the copy must leave alone.
  for (uint16_t at = 0; at < 2 * DISPLAY_PAGE_BYTES; ++at) rig.machine.vga.poke_plane(3, at, 0x5A);
  rig.next_transition();  // transition frame 0 has run
  auto box = [](int page, int k, int byte) {
    return uint16_t(page * DISPLAY_PAGE_BYTES + (TEXT_BOX_ROW + k) * TEXT_ROW_BYTES + TEXT_BOX_BYTE + byte);
  };
  auto copied = [&](int k) {
    for (int page = 0; page < 2; ++page)
      for (int b = 0; b < PAGE_BUFFER_ROW_BYTES; ++b)
        for (int p = 0; p < 3; ++p)
          if (rig.plane(p, box(page, k, b)) != rig.plane(p, uint16_t(PAGE_BUFFER_OFFSET + k * PAGE_BUFFER_ROW_BYTES + b)))
            return false;
    return true;
  };
  const uint8_t c_left = 3;  // glyph 'C' is index 2
  ASSERT_EQ(rig.plane(0, PAGE_BUFFER_OFFSET), c_left);
  EXPECT_TRUE(copied(0));
  EXPECT_TRUE(copied(179));
  EXPECT_EQ(rig.plane(0, box(1, 2, 0)), 0) << "row 2 waits for transition frame 1";
  rig.text->run_frame();
  EXPECT_TRUE(copied(2));
  EXPECT_TRUE(copied(177));
  EXPECT_EQ(rig.plane(0, box(0, 4, 0)), 0);
  for (int i = 2; i < BLINDS_FRAMES; ++i) rig.text->run_frame();
  for (int k = 0; k < PAGE_BUFFER_ROWS; ++k) EXPECT_TRUE(copied(k)) << k;
  EXPECT_EQ(rig.plane(0, box(0, 0, 0)), c_left);
  for (uint16_t at = 0; at < 2 * DISPLAY_PAGE_BYTES; ++at) ASSERT_EQ(rig.plane(3, at), 0x5A) << at;
  // Nothing outside the box, in either page.
  EXPECT_EQ(rig.plane(0, box(0, 0, -1)), 0);
  EXPECT_EQ(rig.plane(0, box(1, 179, PAGE_BUFFER_ROW_BYTES)), 0);
  EXPECT_EQ(rig.plane(0, box(0, -1, 0)), 0);
}

TEST(TextPages, HalfStepLineWrapsItsLastByteIntoTheNextPixelRow) {
  // Line 0 begins with a half step and ends with 'Z' (index 25): its 17th cell starts at byte
  // 33, so its right byte lands in byte 0 of the buffer's next pixel row.
  std::vector<uint8_t> s = {PAGE_TIME, 5, PAGE_HALF_STEP};
  for (int i = 0; i < 16; ++i) s.push_back('A');
  s.push_back('Z');
  for (int i = 17; i < PAGE_LINES * PAGE_LINE_CHARACTERS; ++i) s.push_back('B');
  s.push_back(PAGE_RESTART);
  Rig rig(s);
  for (int f = 0; f < 17; ++f) rig.text->run_frame();
  EXPECT_EQ(rig.text->state().text_line, LINE_PITCH_ROWS);
  EXPECT_EQ(rig.text->state().text_column, 0);
  const uint8_t z_right = (25 + 1) | 0x80;
  EXPECT_EQ(rig.plane(0, PAGE_BUFFER_OFFSET + 33), 26) << "the left byte at column 33";
  for (int r = 1; r <= 27; ++r)
    EXPECT_EQ(rig.plane(0, uint16_t(PAGE_BUFFER_OFFSET + r * PAGE_BUFFER_ROW_BYTES)), z_right) << r;
  EXPECT_EQ(rig.plane(0, PAGE_BUFFER_OFFSET), 0) << "byte 0 was skipped by the half step";
  EXPECT_EQ(rig.plane(0, uint16_t(PAGE_BUFFER_OFFSET + 1)), 1) << "the first 'A' at byte 1";
}

TEST(TextPages, RestartGoesOnInTheSameFrameAndTransitionsPauseComposing) {
  Rig rig(concat({page(3, 'D'), {PAGE_RESTART}}));
  const uint64_t first = rig.next_transition();
  // During the transition nothing is read.
  const uint16_t pointer = rig.text->state().text_pointer;
  for (int i = 1; i < BLINDS_FRAMES; ++i) rig.text->run_frame();
  EXPECT_EQ(rig.text->state().text_pointer, pointer);
  // The next frame meets PAGE_RESTART, then the first page's PAGE_TIME, and draws its first
  // character.
  rig.text->run_frame();
  EXPECT_EQ(rig.text->state().text_pointer, 3);
  EXPECT_EQ(rig.text->state().text_column, 2);
  EXPECT_EQ(rig.text->state().page_time, 180);
  EXPECT_GT(first, 0u);
}

// The shipped pages with the shipped font: one pass through all 46 pages takes 25286 frames,
// after which the first page comes round again with the same timing.
TEST(TextPages, ShippedPagesTakeTheirWholeCycle) {
  Rig rig(std::vector<uint8_t>(end_page_text, end_page_text + end_page_text_size),
          std::vector<uint8_t>(end_page_font, end_page_font + end_page_font_size));
  std::vector<uint64_t> starts;
  for (int i = 0; i <= PAGE_COUNT + 1; ++i) starts.push_back(rig.next_transition(60000));
  EXPECT_EQ(starts[0], 160u);
  EXPECT_EQ(starts[PAGE_COUNT] - starts[0], 25286u);
  EXPECT_EQ(starts[PAGE_COUNT + 1] - starts[PAGE_COUNT], starts[1] - starts[0]);
  // Page 43 (n = 1) is followed 221 frames later; page 44 (n = 34) 2040 + 101 frames later.
  EXPECT_EQ(starts[44] - starts[43], 221u);
  EXPECT_EQ(starts[45] - starts[44], 2141u);
}

// The shipped stream: 46 pages, each PAGE_TIME n then 102 characters of the font, half steps
// only on pages 13 to 17 and 29 and each before a line whose 17th character is a space, the
// times in order, one PAGE_RESTART at the end.
TEST(TextPages, ShippedPagesKeepTheirLayout) {
  const std::vector<int> times = {9, 4, 5, 6, 7, 8, 7, 5, 7, 6, 6, 5, 8, 8, 8, 8, 8, 10, 5, 14, 7, 7, 7,
                                  7, 7, 14, 14, 14, 6, 10, 5, 8, 8, 8, 5, 5, 5, 4, 4, 4, 4, 4, 4, 1, 34, 3};
  ASSERT_EQ(end_page_text_size, size_t(PAGE_TEXT_BYTES));
  ASSERT_EQ(end_page_font_size, size_t(END_FONT_BYTES));
  size_t at = 0;
  int half_steps = 0;
  for (int p = 0; p < PAGE_COUNT; ++p) {
    ASSERT_EQ(end_page_text[at], PAGE_TIME) << p;
    EXPECT_EQ(end_page_text[at + 1], times[size_t(p)]) << p;
    at += 2;
    for (int line = 0; line < PAGE_LINES; ++line) {
      int column = 0;
      if (end_page_text[at] == PAGE_HALF_STEP) {
        EXPECT_TRUE(p == 13 || p == 14 || p == 15 || p == 16 || p == 17 || p == 29) << p;
        ++half_steps;
        ++at;
        column = 1;
      }
      for (int c = 0; c < PAGE_LINE_CHARACTERS; ++c, ++at) {
        ASSERT_NE(END_FONT_ORDER.find(char(end_page_text[at])), std::string_view::npos) << p << " " << line;
        if (column == 1 && c == PAGE_LINE_CHARACTERS - 1) {
          EXPECT_EQ(end_page_text[at], ' ');
        }
      }
    }
  }
  EXPECT_EQ(half_steps, 15);
  EXPECT_EQ(end_page_text[at], PAGE_RESTART);
  EXPECT_EQ(at + 1, size_t(PAGE_TEXT_BYTES));
  // The last page is empty, and the space glyph is blank.
  for (size_t i = at - PAGE_LINES * PAGE_LINE_CHARACTERS; i < at; ++i) EXPECT_EQ(end_page_text[i], ' ');
  const std::span<const uint8_t> font(end_page_font, end_page_font_size);
  const common::PlanarGlyph space = common::find_glyph(' ', END_FONT_ORDER, font, END_GLYPH_ROWS);
  for (uint8_t b : space.bytes()) EXPECT_EQ(b, 0);
  // Every glyph's top pixel row is blank, so byte 0 of a half-step line's top row, which the
  // wrap leaves as the previous page drew it, is always paper.
  for (char c : END_FONT_ORDER) {
    const common::PlanarGlyph g = common::find_glyph(uint8_t(c), END_FONT_ORDER, font, END_GLYPH_ROWS);
    for (size_t x = 0; x < 16; ++x) EXPECT_EQ(g.pixel(x, 0), 0) << c;
  }
  const common::PlanarGlyph a = common::find_glyph('A', END_FONT_ORDER, font, END_GLYPH_ROWS);
  int ink = 0;
  for (size_t y = 0; y < END_GLYPH_ROWS; ++y)
    for (size_t x = 0; x < 16; ++x) ink += a.pixel(x, y) != 0;
  EXPECT_GT(ink, 100);
}

// The shipped font is shaded as light on rounded strokes, not as a ramp by row: along the
// straight stems of I, H, L and T every column keeps one grey from below the top bevel to
// above the bottom one, and each stem is lit on its left side and shadowed on its right.
TEST(TextPages, ShippedFontShadesStemsAcrossNotByRow) {
  const std::span<const uint8_t> font(end_page_font, end_page_font_size);
  // Glyph, stem columns (left, right) and the rows of its straight run.
  struct Stem {
    char glyph;
    size_t left, right, top, bottom;
  };
  const std::vector<Stem> stems = {{'I', 4, 7, 4, 16}, {'H', 0, 3, 13, 19}, {'L', 0, 3, 4, 16}, {'T', 4, 7, 4, 20}};
  // Grey numbers by brightness (the part's TEXT_GREYS): 6 darkest, then 5, 4, 3, 2, 1, 7.
  auto brightness = [](int v) { return v == 7 ? 7 : v == 0 ? 0 : 7 - v; };
  for (const Stem& s : stems) {
    SCOPED_TRACE(s.glyph);
    const common::PlanarGlyph g = common::find_glyph(uint8_t(s.glyph), END_FONT_ORDER, font, END_GLYPH_ROWS);
    for (size_t x = s.left; x <= s.right; ++x)
      for (size_t y = s.top; y <= s.bottom; ++y) EXPECT_EQ(g.pixel(x, y), g.pixel(x, s.top)) << x << "," << y;
    EXPECT_GT(brightness(g.pixel(s.left, s.top)), brightness(g.pixel(s.right, s.top))) << "lit from the left";
  }
}

}  // namespace
}  // namespace parts::end
