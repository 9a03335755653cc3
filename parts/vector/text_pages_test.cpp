#include "parts/vector/text_pages.h"
#include "pc/services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "parts/common/planar_glyph.h"
#include "parts/vector/scene_script.h"
#include "parts/vector/text_pages_art.h"
#include "pc/machine.h"

namespace parts::vector {
namespace {

constexpr uint16_t MASK = WIPE_MASK_BYTES;
constexpr uint16_t FULL = uint16_t(WIPE_FULL_MASK * WIPE_MASK_BYTES);
const std::vector<uint8_t> NEXT_OP = {TEXT_OP_END, 0x00, 0x02, 0x00};  // OP_MODE 2 follows

// The shipped script and the offsets of its four pages (the bytes after each OP_MODE 0, which
// all begin with an effect op).
struct ShippedPages {
  std::vector<uint8_t> script = build_scene_script();
  std::vector<uint16_t> pages;
  ShippedPages() {
    const std::vector<uint8_t> mode0 = {uint8_t(OP_MODE), 0, 0, 0, TEXT_OP_EFFECT};
    for (size_t i = 0; i + mode0.size() <= script.size(); ++i)
      if (std::equal(mode0.begin(), mode0.end(), script.begin() + long(i))) pages.push_back(uint16_t(i + 4));
  }
  uint16_t page(int n) const { return pages.at(size_t(n - 1)); }
};

struct PageRig {
  pc::Machine machine;
  VectorContext ctx{machine.cpu};
  TextPageEngine engine;
  std::vector<TextPageState> frames;  // frames[f] is the state at the end of page frame f
  std::function<void(int)> at_frame;
  int total_frames = 0;

  PageRig() {
    machine.vga.set_mode(pc::MODE_PLANAR_16);
    frames.emplace_back();
    engine.on_page_frame = [this](int f, const TextPageState& s) {
      EXPECT_EQ(f, int(frames.size()));
      frames.push_back(s);
      if (at_frame) at_frame(f);
    };
  }
  // Runs a page from script offset 0; returns the offset it ends on.
  uint16_t run(std::vector<uint8_t> page) {
    page.insert(page.end(), NEXT_OP.begin(), NEXT_OP.end());
    return run_in(page, 0);
  }
  // Runs the page at `offset` of a whole script.
  uint16_t run_in(const std::vector<uint8_t>& script, uint16_t offset) {
    ctx.script = script;
    const uint16_t end = engine.run_text_page(ctx, offset);
    total_frames = int(frames.size());  // the frames seen plus the one that met the end byte
    return end;
  }
  uint8_t plane(int p, uint16_t at) const { return machine.vga.plane_byte(p, at); }
  // Plane 3 of every cell holds the mask the state names.
  int cells_off_mask(const TextPageState& s) const {
    int wrong = 0;
    for (int c = 0; c < TEXT_CELLS; ++c)
      for (uint16_t i = 0; i < MASK; ++i)
        wrong += plane(3, uint16_t(text_cell_offset(c) + TEXT_ROW_BYTES * (i / 2) + i % 2)) !=
                 wipe_masks()[s.cell_frames[size_t(c)] + i];
    return wrong;
  }
};

TEST(TextPageArt, FontAndMasksKeepTheirLayout) {
  const auto& font = vector_page_font();
  const std::vector<uint8_t> palette = {0, 0, 0, 28, 28, 0, 34, 33, 0, 39, 39, 0,
                                        45, 45, 0, 51, 50, 0, 57, 56, 0, 63, 62, 0};
  EXPECT_EQ(std::vector<uint8_t>(font.begin(), font.begin() + 24), palette);
  for (size_t i = 24; i < 48; ++i) ASSERT_EQ(font[i], 0);
  for (size_t i = 4638; i < PAGE_FONT_BYTES; ++i) ASSERT_EQ(font[i], 0);
  const std::span<const uint8_t> glyphs = std::span<const uint8_t>(font).subspan(PAGE_FONT_GLYPHS_OFFSET);
  for (char ch : VECTOR_FONT_ORDER) {
    const auto g = common::find_glyph(uint8_t(ch), VECTOR_FONT_ORDER, glyphs, PAGE_GLYPH_ROWS);
    int set = 0;
    for (uint8_t b : g.bytes()) set += b != 0;
    if (ch == ' ') EXPECT_EQ(set, 0);
    else EXPECT_GT(set, 0) << ch;
  }

  const auto& masks = wipe_masks();
  auto bits = [&](size_t k) {
    int n = 0;
    for (size_t i = 0; i < MASK; ++i) n += __builtin_popcount(masks[k * MASK + i]);
    return n;
  };
  EXPECT_EQ(bits(0), 0);
  EXPECT_EQ(bits(WIPE_FULL_MASK), 240);
  for (size_t k = 1; k < WIPE_MASK_COUNT; ++k) {
    EXPECT_GT(bits(k), bits(k - 1)) << k;
    for (size_t i = 0; i < MASK; ++i) ASSERT_EQ(masks[(k - 1) * MASK + i] & ~masks[k * MASK + i], 0) << k;
  }
  // The hand starts at twelve o'clock and sweeps clockwise: a quarter turn covers the top right.
  EXPECT_EQ(masks[1 * MASK + 0], 0);      // nothing left of the centre at first
  EXPECT_NE(masks[1 * MASK + 1], 0);      // but something right of it on the top row
  EXPECT_EQ(masks[14 * MASK + 2 * 13 + 1], 0);  // bottom right still dark at a quarter
  for (size_t i = WIPE_MASK_COUNT * MASK; i < WIPE_MASKS_BYTES; ++i) ASSERT_EQ(masks[i], 0);
}

TEST(TextPages, ShippedPagesLastTheirFrameCounts) {
  const ShippedPages shipped;
  ASSERT_EQ(shipped.pages.size(), 4u);
  const std::map<int, int> expected = {{1, 714}, {2, 985}, {3, 984}, {4, 984}};
  for (auto [page, count] : expected) {
    PageRig rig;
    const uint16_t end = rig.run_in(shipped.script, shipped.page(page));
    // The end byte is the low byte of the OP_MODE (1 to 3) that follows.
    EXPECT_EQ(shipped.script.at(end), TEXT_OP_END) << "page " << page;
    EXPECT_EQ(shipped.script.at(end + 1u), 0) << "page " << page;
    EXPECT_GE(shipped.script.at(end + 2u), 1) << "page " << page;
    EXPECT_LE(shipped.script.at(end + 2u), 3) << "page " << page;
    EXPECT_EQ(rig.total_frames, count) << "page " << page;
    // Every cell is hidden again at the end.
    for (uint16_t m : rig.frames.back().cell_frames) ASSERT_EQ(m, 0) << "page " << page;
  }
}

TEST(TextPages, FullPageRevealsForwardAndSleepsThroughItsWait) {
  PageRig rig;
  int mask_faults = 0;
  rig.at_frame = [&](int f) {
    if (f == 2 || f == 30 || f == 150 || f == 237) mask_faults += rig.cells_off_mask(rig.frames.back());
  };
  const ShippedPages shipped;
  rig.run_in(shipped.script, shipped.page(2));
  const auto& fr = rig.frames;
  // 180 characters: the frame after the last one reads the go.
  EXPECT_EQ(fr[1].cells_done, TEXT_CELLS + 1);
  EXPECT_EQ(fr[2].cells_done, 0);
  // Go in frame 2: cell 0 shows mask 2 there and mask 58 from frame 58 on.
  EXPECT_EQ(fr[2].cell_frames[0], 2 * MASK);
  EXPECT_EQ(fr[57].cell_frames[0], 57 * MASK);
  EXPECT_EQ(fr[58].cell_frames[0], FULL);
  // The last cell (started at step 179, frame 181) is shown on frame 237, 235 after the go.
  EXPECT_EQ(fr[236].cell_frames[179], 57 * MASK);
  EXPECT_EQ(fr[236].cells_done, 179);
  EXPECT_EQ(fr[237].cells_done, 180);
  for (uint16_t m : fr[237].cell_frames) ASSERT_EQ(m, FULL);
  // Reading resumes in frame 238 with the wait of 600: frames 239-837 sleep, 838 reads on.
  EXPECT_EQ(fr[238].text_wait, 600);
  EXPECT_EQ(fr[837].text_wait, 1);
  EXPECT_EQ(fr[837].text_direction, 1);
  EXPECT_EQ(fr[838].text_direction, 0);
  EXPECT_EQ(fr[838].cells_done, 0);
  EXPECT_EQ(mask_faults, 0);
  // The glyphs stand in planes 0-2 of their cells.
  const auto glyphs = std::span<const uint8_t>(vector_page_font()).subspan(PAGE_FONT_GLYPHS_OFFSET);
  int glyph_faults = 0;
  const size_t first_char = shipped.page(2) + 6 + 1;  // after the effect and the clear
  for (int c = 0; c < TEXT_CELLS; ++c) {
    const auto g = common::find_glyph(shipped.script.at(first_char + size_t(c)), VECTOR_FONT_ORDER, glyphs,
                                      PAGE_GLYPH_ROWS);
    for (int p = 0; p < 3; ++p)
      for (size_t r = 0; r < PAGE_GLYPH_ROWS; ++r)
        for (size_t h = 0; h < 2; ++h)
          glyph_faults += rig.plane(p, uint16_t(text_cell_offset(c) + TEXT_ROW_BYTES * r + h)) != g.row_byte(size_t(p), r, h);
  }
  EXPECT_EQ(glyph_faults, 0);
}

TEST(TextPages, FromMiddleRevealAndFromEndsHideOrderTheirCells) {
  PageRig rig;
  const ShippedPages shipped;
  rig.run_in(shipped.script, shipped.page(1));
  const auto& fr = rig.frames;
  // 160 characters: the go is read in the same frame; effect 2 starts 89 and 90 first.
  EXPECT_EQ(fr[1].cells_done, 0);
  EXPECT_EQ(fr[1].cell_frames[89], 2 * MASK);
  EXPECT_EQ(fr[1].cell_frames[90], 2 * MASK);
  EXPECT_EQ(fr[1].cell_frames[88], 0);
  EXPECT_EQ(fr[89].cell_frames[0], 0);
  EXPECT_EQ(fr[90].cell_frames[0], 2 * MASK);  // step 89, the last
  EXPECT_EQ(fr[90].cell_frames[179], 2 * MASK);
  // The hide (effect 1) starts 0 and 179 first; its step 90 restarts 90 and 89, which finish
  // two frames after 88 and 91, last of all.
  int hide_go = 0;
  for (size_t f = 2; f < fr.size(); ++f)
    if (fr[f].text_direction == 0 && fr[f - 1].text_direction != 0) hide_go = int(f);
  ASSERT_GT(hide_go, 0);
  EXPECT_EQ(fr[size_t(hide_go)].cell_frames[0], 56 * MASK);
  EXPECT_EQ(fr[size_t(hide_go)].cell_frames[179], 56 * MASK);
  auto hidden_at = [&](int c) {
    for (size_t f = size_t(hide_go); f < fr.size(); ++f)
      if (fr[f].cell_frames[size_t(c)] == 0) return int(f);
    return -1;
  };
  EXPECT_EQ(hidden_at(89), hidden_at(88) + 2);
  EXPECT_EQ(hidden_at(90), hidden_at(91) + 2);
  EXPECT_EQ(hidden_at(89), int(fr.size()) - 1);
}

TEST(TextPages, WaitOfOneReadsInTheNextFrameAndHidingHiddenCellsShowsThemBriefly) {
  PageRig rig;
  // Effect 3 hiding on cleared cells, a wait of 1 first, then two characters and a go.
  const std::vector<uint8_t> page = {TEXT_OP_EFFECT, 0, 3, 0, 0, 0, TEXT_OP_CLEAR, TEXT_OP_WAIT, 0, 1, 0,
                                     'A', 'B', TEXT_OP_GO};
  rig.run(page);
  const auto& fr = rig.frames;
  EXPECT_EQ(fr[1].text_wait, 1);
  EXPECT_EQ(fr[2].cells_done, 0);              // frame 2 read on: the go
  EXPECT_EQ(fr[2].cell_frames[0], 56 * MASK);  // a hidden cell shows mask 56 as it starts
  EXPECT_EQ(fr[3].cell_frames[0], 55 * MASK);
  EXPECT_EQ(fr[3].cell_frames[1], 56 * MASK);
  // The last cell, started at step 179 (frame 181), is hidden again 56 frames later; the end
  // byte is read the frame after.
  EXPECT_EQ(rig.total_frames, 2 + 179 + 56 + 1);
}

}  // namespace
}  // namespace parts::vector
