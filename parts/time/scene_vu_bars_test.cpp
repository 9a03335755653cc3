#include "parts/time/scene_vu_bars.h"

#include <gtest/gtest.h>

#include <vector>

#include "parts/time/scene_noise_test_rig.h"

namespace parts::time {
namespace {

using test::SceneRig;

constexpr int SLOT = VuBarsScene::SLOT;
constexpr uint16_t ROW_A = SceneRig::FIRST_ROW;
constexpr uint16_t ROW_B = SceneRig::FIRST_ROW + 0x10;
constexpr uint16_t ROW_C = SceneRig::FIRST_ROW + 0x20;
constexpr uint16_t ROW_BYTES = VuBarsScene::ROW_BYTES;
constexpr uint8_t CUE = 6;

// Plane 3 as the rows of one bar: true where the bar's word is lit (FFFFh), checking that a
// bar row is either all lit or all dark.
std::vector<bool> bar_rows(const SceneRig& rig, int bar) {
  std::vector<bool> lit;
  for (uint16_t row = 0; row <= VuBarsScene::REST_ROW; ++row) {
    const uint16_t at = uint16_t(row * ROW_BYTES + 2 * bar);
    const uint8_t a = rig.plane(3, at), b = rig.plane(3, uint16_t(at + 1));
    EXPECT_EQ(a, b) << "bar " << bar << " row " << row;
    EXPECT_TRUE(a == 0x00 || a == 0xFF) << "bar " << bar << " row " << row;
    lit.push_back(a == 0xFF);
  }
  return lit;
}

// Rows lit from `first` to `last` (inclusive), the others dark.
std::vector<bool> lit_range(int first, int last) {
  std::vector<bool> lit(VuBarsScene::REST_ROW + 1, false);
  for (int r = first; r <= last; ++r) lit[size_t(r)] = true;
  return lit;
}

TEST(SceneVuBars, FirstEntryShowsOnlyTheBaseLine) {
  SceneRig rig;
  VuBarsScene scene;
  rig.run(scene, SLOT, 1);

  EXPECT_EQ(rig.start_address(), 0x0000);
  EXPECT_EQ(rig.crtc(common::CRTC_MAX_SCAN_LINE), 0x07);
  EXPECT_EQ(rig.crtc(common::CRTC_OFFSET), 0x14);
  EXPECT_EQ(rig.crtc(common::CRTC_VERTICAL_DISPLAY_END), 0x78);
  EXPECT_EQ(rig.gfx(common::GC_MODE), 0x00);
  EXPECT_EQ(rig.seq(common::SEQ_MAP_MASK), 0x08);
  const std::array<std::array<uint8_t, 3>, 16> palette = {{{0, 0, 0},  {0, 0, 0},  {0, 0, 0},  {0, 0, 0},
                                                           {0, 0, 0},  {0, 0, 0},  {0, 0, 0},  {0, 0, 0},
                                                           {0, 0, 0},  {22, 0, 0}, {29, 0, 0}, {36, 0, 0},
                                                           {43, 0, 0}, {49, 1, 0}, {56, 1, 0}, {63, 1, 0}}};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(rig.dac(c), palette[size_t(c)]) << c;

  EXPECT_TRUE(scene.loaded());
  for (uint16_t top : scene.bar_top()) EXPECT_EQ(top, VuBarsScene::REST_TOP);
  // Plane 3: rows 0-46 dark, row 47 the base line. Planes 0-2: the texture.
  for (uint16_t i = 0; i < 47 * ROW_BYTES; ++i) ASSERT_EQ(rig.plane(3, i), 0x00) << i;
  for (uint16_t i = 47 * ROW_BYTES; i < 48 * ROW_BYTES; ++i) ASSERT_EQ(rig.plane(3, i), 0xFF) << i;
  for (int p = 0; p < 3; ++p)
    for (uint16_t i = 0; i < 48 * ROW_BYTES; ++i)
      ASSERT_EQ(rig.plane(p, i), vu_texture[size_t(p) * 48 * ROW_BYTES + i]) << p << " " << i;

  // The picture: 377 scan lines, black but for the one-line base line, which shows colour
  // 8 + texture value of row 47.
  const pc::Frame& frame = rig.capture_frame();
  ASSERT_EQ(frame.height, 377);
  int wrong = 0;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      uint32_t expected = 0;
      if (y == 376) {
        int t = 0;
        for (int p = 0; p < 3; ++p) t |= ((rig.plane(p, uint16_t(47 * ROW_BYTES + x / 8)) >> (7 - x % 8)) & 1) << p;
        expected = pc::vga::Dac::rgb(palette[size_t(8 + t)]);
      }
      wrong += frame.at(x, y) != expected;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(SceneVuBars, BarOfNote) {
  SceneRig rig;
  struct Case {
    uint16_t step_word;
    int bar;
  };
  const std::vector<Case> cases = {
      {music::step_index_of(856), 0},   // index 1
      {music::step_index_of(808), 1},   // index 2
      {music::step_index_of(762), 1},   // index 3
      {music::step_index_of(720), 2},   // index 4
      {music::step_index_of(127), 17},  // index 34
      {music::step_index_of(120), 17},  // index 35
      {music::step_index_of(113), -1},  // index 36 would be a nineteenth bar
      {music::step_index_of(500), -1},  // not in the table
      {0x0000, -1},                     // no note
      {0xF000, -1},                     // a sample number's high nibble, no note
      {uint16_t(0x3000 | music::step_index_of(428)), 6},  // index 13, sample bits ignored
      {0x0FFF, -1},                     // period 1135: past the note table
      {0x0001, -1},                     // period 112
  };
  for (const Case& c : cases) EXPECT_EQ(VuBarsScene::bar_of_note(rig.ctx, c.step_word), c.bar) << c.step_word;
}

// At call k of the frame loop the hook sees fall k done and the raise of call k not yet:
// a row seen at call k is raised right after it.
TEST(SceneVuBars, HeightsFollowTheVolumeAndBarsFallOneRowAFrame) {
  SceneRig rig;
  rig.set_cell(ROW_A, 0, 856);  // bar 0, volume 64: 33 rows
  rig.set_cell(ROW_A, 1, 720);  // bar 2, volume 0: 1 row
  rig.set_cell(ROW_A, 2, 480);  // bar 5 (index 11), volume 31: 16 rows
  rig.set_cell(ROW_A, 3, 113);  // no bar
  rig.set_volume(0, 64);
  rig.set_volume(1, 0);
  rig.set_volume(2, 31);
  rig.set_volume(3, 64);
  VuBarsScene scene;
  std::vector<std::vector<bool>> bar0, bar2, bar5;
  std::vector<uint16_t> top0;
  // The first frame sees a new row (nothing was handled yet) and raises at once.
  rig.run(scene, SLOT, 40, [&](int call) {
    bar0.push_back(bar_rows(rig, 0));
    bar2.push_back(bar_rows(rig, 2));
    bar5.push_back(bar_rows(rig, 5));
    top0.push_back(scene.bar_top()[0]);
  });
  auto at_call = [](const auto& v, int call) { return v[size_t(call - 1)]; };
  EXPECT_EQ(at_call(bar0, 1), lit_range(47, 46));  // nothing yet
  // Raised from rest by volume 64: rows 14-46 lit, top at row 13; the next fall clears the
  // dark row 13, so the full bar stays one more frame; then one row a frame.
  EXPECT_EQ(at_call(bar0, 2), lit_range(14, 46));
  EXPECT_EQ(at_call(top0, 2), 14 * ROW_BYTES);
  EXPECT_EQ(at_call(bar0, 3), lit_range(15, 46));
  EXPECT_EQ(at_call(bar0, 34), lit_range(46, 46));
  EXPECT_EQ(at_call(top0, 34), VuBarsScene::REST_TOP);
  EXPECT_EQ(at_call(bar0, 35), lit_range(47, 46));
  EXPECT_EQ(at_call(top0, 40), VuBarsScene::REST_TOP);
  // Volume 0 still lights one row; volume 31 lights 16.
  EXPECT_EQ(at_call(bar2, 2), lit_range(46, 46));
  EXPECT_EQ(at_call(bar2, 3), lit_range(47, 46));
  EXPECT_EQ(at_call(bar5, 2), lit_range(31, 46));
  // Nothing else was lit: period 113 raised no bar.
  for (int bar = 0; bar < VuBarsScene::BARS; ++bar) EXPECT_EQ(bar_rows(rig, bar), lit_range(47, 46)) << bar;

}

TEST(SceneVuBars, LitRowsShowTheShadingInRed) {
  SceneRig rig;
  const std::array<uint16_t, 4> periods = {856, 428, 226, 120};
  const std::array<uint8_t, 4> volumes = {64, 40, 20, 50};
  for (int c = 0; c < 4; ++c) {
    rig.set_cell(ROW_A, c, periods[size_t(c)]);
    rig.set_cell(ROW_B, c, uint16_t(periods[size_t(c)] - 20 * c - 30));  // other bars, some not in the table
    rig.set_volume(c, volumes[size_t(c)]);
  }
  VuBarsScene scene;
  rig.run(scene, SLOT, 6, [&](int call) { if (call == 3) rig.set_row_pointer(ROW_B); });
  const pc::Frame& frame = rig.capture_frame();
  ASSERT_EQ(frame.height, 377);
  EXPECT_EQ(rig.frame_mismatches(frame, 0, 8, rig.dac16()), 0);
  // Bar 0 stands, and its lit rows show red.
  int red = 0;
  for (uint32_t c : frame.rgb) red += (c >> 16) > 0 && (c & 0xFFFF) < 0x0800;
  EXPECT_GT(red, 16 * 8 * 20);
  rig.dump_frames("vu_bars", {0});
}

TEST(SceneVuBars, RaisesAddUpAndStopAtRowZero) {
  SceneRig rig;
  // Row A: two channels on bar 0: 33 + 1 rows. Row B: bar 0 again at full volume while it
  // still stands high.
  rig.set_cell(ROW_A, 0, 856);
  rig.set_cell(ROW_A, 1, 856);
  rig.set_cell(ROW_B, 0, 856);
  rig.set_volume(0, 64);
  rig.set_volume(1, 0);
  VuBarsScene scene;
  std::vector<std::vector<bool>> bar0;
  std::vector<uint16_t> top0;
  rig.run(scene, SLOT, 6, [&](int call) {
    bar0.push_back(bar_rows(rig, 0));
    top0.push_back(scene.bar_top()[0]);
    if (call == 2) rig.set_row_pointer(ROW_B);
  });
  // Row A from rest: 46 - 34 = 12 became the top; fall 2 cleared it and moved to 13.
  EXPECT_EQ(bar0[1], lit_range(13, 46));
  EXPECT_EQ(top0[1], 13 * ROW_BYTES);
  // Fall 3 moves the top to 14; row B raises from there by 33: rows 14 up to 0, top 0. Fall 4
  // clears row 0, which is lit.
  EXPECT_EQ(bar0[2], lit_range(14, 46));
  EXPECT_EQ(bar0[3], lit_range(1, 46));
  EXPECT_EQ(top0[3], 1 * ROW_BYTES);
  EXPECT_EQ(bar0[4], lit_range(2, 46));
}

TEST(SceneVuBars, ACueRowRaisesNoBar) {
  SceneRig rig;
  rig.set_cell(ROW_A, 0, 856);
  rig.set_cell(ROW_A, 2, 0, CUE, 16);
  rig.set_volume(0, 64);
  VuBarsScene scene;
  EXPECT_THROW(rig.run(scene, SLOT, 10), SceneChange);
  EXPECT_EQ(scene.last_row(), ROW_A);
  EXPECT_EQ(bar_rows(rig, 0), lit_range(47, 46));
}

TEST(SceneVuBars, ReentriesDuringTheCueRowOnlyFallAndLaterVisitsCarryOn) {
  SceneRig rig;
  rig.set_cell(ROW_C, 0, 856);               // bar 0 at full volume
  rig.set_cell(ROW_A, 1, 720);               // bar 2, on the cue row: never raised
  rig.set_cell(ROW_A, 3, 0, CUE, SLOT);      // the cue that keeps entering slot 15
  rig.set_cell(ROW_B, 2, 480);               // bar 5
  for (int c = 0; c < 4; ++c) rig.set_volume(c, 64);
  rig.set_row_pointer(ROW_C);
  VuBarsScene scene;
  std::vector<std::vector<bool>> bar0;
  rig.run(scene, SLOT, 9, [&](int call) {
    bar0.push_back(bar_rows(rig, 0));
    if (call == 2) {
      rig.set_row_pointer(ROW_A);
      // Marks the texture: a re-entry must not load it again.
      rig.ctx.set_map_mask(0x01);
      rig.ctx.video_write(0, 0x5A);
      rig.ctx.set_map_mask(0x08);
    }
    if (call == 6) rig.set_row_pointer(ROW_B);
  });
  // Calls 3-6 come from four entries; each ran one fall, so bar 0 went on falling a row a
  // frame as if nothing had happened.
  for (int call = 2; call <= 9; ++call) EXPECT_EQ(bar0[size_t(call - 1)], lit_range(call + 12, 46)) << call;
  EXPECT_EQ(bar_rows(rig, 2), lit_range(47, 46));
  // Row B was seen at call 7 and raised (rows 14-46, top 13); falls 8 and 9 took two rows.
  EXPECT_EQ(bar_rows(rig, 5), lit_range(15, 46));
  EXPECT_EQ(rig.plane(0, 0), 0x5A);

  // A later visit carries on with the bars where they stood.
  const auto tops = scene.bar_top();
  rig.run(scene, SLOT, 1);
  EXPECT_EQ(scene.bar_top()[0], tops[0] + ROW_BYTES);
  EXPECT_EQ(scene.bar_top()[5], tops[5] + ROW_BYTES);
  EXPECT_EQ(rig.plane(0, 0), 0x5A);
  EXPECT_EQ(bar_rows(rig, 0), lit_range(22, 46));
}

TEST(SceneVuBars, TheLastBarAndTheRightEdge) {
  SceneRig rig;
  // Bar 17 at full volume again and again: pixels 288-319 are never lit, and rows 0-46 above
  // the base line stay dark there.
  rig.set_cell(ROW_A, 0, 120);
  rig.set_cell(ROW_A, 1, 127);
  rig.set_cell(ROW_B, 0, 120);
  rig.set_cell(ROW_B, 1, 127);
  for (int c = 0; c < 4; ++c) rig.set_volume(c, 64);
  VuBarsScene scene;
  rig.run(scene, SLOT, 12, [&](int call) { rig.set_row_pointer(call % 2 ? ROW_B : ROW_A); });
  EXPECT_EQ(scene.bar_top()[17], 1 * ROW_BYTES);  // raised to row 0, then one fall
  for (uint16_t row = 0; row <= VuBarsScene::REST_ROW; ++row)
    for (uint16_t b = 36; b < 40; ++b) ASSERT_EQ(rig.plane(3, uint16_t(row * ROW_BYTES + b)), 0) << row << " " << b;
  for (uint16_t b = 0; b < 40; ++b) EXPECT_EQ(rig.plane(3, uint16_t(47 * ROW_BYTES + b)), 0xFF) << b;
  EXPECT_EQ(bar_rows(rig, 17), lit_range(1, 46));
}

// In the running part, as the song cues it: the bars follow the music, and every frame keeps
// the scene's picture rules.
TEST(SceneVuBarsInThePart, BarsFollowTheSong) {
  test::PartRun part;
  const std::array<std::array<uint8_t, 3>, 16> palette = {{{0, 0, 0},  {0, 0, 0},  {0, 0, 0},  {0, 0, 0},
                                                           {0, 0, 0},  {0, 0, 0},  {0, 0, 0},  {0, 0, 0},
                                                           {0, 0, 0},  {22, 0, 0}, {29, 0, 0}, {36, 0, 0},
                                                           {43, 0, 0}, {49, 1, 0}, {56, 1, 0}, {63, 1, 0}}};
  int calls = 0, raises = 0, tallest = 0;
  std::array<int, VuBarsScene::BARS> height{};
  bool first = true;
  const pc::RunResult result = part.run(test::PartRun::ms(55000), [&](int slot) {
    if (slot != SLOT) return;
    ++calls;
    const auto& regs = part.regs();
    ASSERT_EQ(part.start_address(), 0x0000);
    ASSERT_EQ(regs.crtc.reg[common::CRTC_MAX_SCAN_LINE], 0x07);
    ASSERT_EQ(regs.crtc.reg[common::CRTC_OFFSET], 0x14);
    ASSERT_EQ(regs.crtc.reg[common::CRTC_VERTICAL_DISPLAY_END], 0x78);
    ASSERT_EQ(regs.gc.reg[common::GC_MODE], 0x00);
    ASSERT_EQ(regs.seq.reg[common::SEQ_MAP_MASK], 0x08);
    for (int c = 0; c < 16; ++c) ASSERT_EQ(regs.dac.color[size_t(c)], palette[size_t(c)]) << c;
    for (uint16_t b = 0; b < ROW_BYTES; ++b) ASSERT_EQ(part.plane(3, uint16_t(47 * ROW_BYTES + b)), 0xFF);
    for (uint16_t row = 0; row <= 46; ++row)
      for (uint16_t b = 36; b < ROW_BYTES; ++b) ASSERT_EQ(part.plane(3, uint16_t(row * ROW_BYTES + b)), 0x00);
    if (first) {
      for (int p = 0; p < 3; ++p)
        for (uint16_t i = 0; i < 48 * ROW_BYTES; ++i)
          ASSERT_EQ(part.plane(p, i), vu_texture[size_t(p) * 48 * ROW_BYTES + i]);
    }
    for (int bar = 0; bar < VuBarsScene::BARS; ++bar) {
      // A bar is a solid column standing on row 46, of whole words.
      int h = 0;
      bool gap = false;
      for (int row = 46; row >= 0; --row) {
        const uint16_t at = uint16_t(row * ROW_BYTES + 2 * bar);
        const uint8_t a = part.plane(3, at), b = part.plane(3, uint16_t(at + 1));
        ASSERT_EQ(a, b);
        ASSERT_TRUE(a == 0x00 || a == 0xFF);
        if (a == 0xFF) {
          ASSERT_FALSE(gap) << "bar " << bar << " row " << row;
          ++h;
        } else {
          gap = true;
        }
      }
      if (first) {
        ASSERT_EQ(h, 0) << "the first entry shows only the base line";
      }
      // Bars sink at most one row a frame; a rise is a raise.
      ASSERT_GE(h, height[size_t(bar)] - 1) << "bar " << bar << " call " << calls;
      raises += h > height[size_t(bar)];
      tallest = std::max(tallest, h);
      height[size_t(bar)] = h;
    }
    first = false;
  });
  ASSERT_FALSE(result.exited);
  EXPECT_GT(calls, 500);
  EXPECT_GT(raises, 100);
  EXPECT_GT(tallest, 20);
}

}  // namespace
}  // namespace parts::time
