#include "parts/time/scene_dial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "parts/time/scene_noise_test_rig.h"

namespace parts::time {
namespace {

using test::SceneRig;
using Pixel = std::pair<int, int>;  // x, y of a clock page

constexpr uint16_t PAGE_0 = DialScene::PAGE_0;
constexpr uint16_t PAGE_1_OFFSET = DialScene::PAGE_BYTES;
constexpr uint16_t ROW_BYTES = DialScene::ROW_BYTES;
constexpr int PAGE_ROWS = 200;
constexpr uint8_t CUE = 6;

// The pixels set in plane 3 of the page at `page_offset`.
std::set<Pixel> hand_pixels(const SceneRig& rig, uint16_t page_offset) {
  std::set<Pixel> pixels;
  for (int y = 0; y < PAGE_ROWS; ++y)
    for (int b = 0; b < ROW_BYTES; ++b) {
      const uint8_t v = rig.plane(3, uint16_t(PAGE_0 + page_offset + y * ROW_BYTES + b));
      for (int bit = 0; bit < 8; ++bit)
        if (v & (0x80 >> bit)) pixels.insert({b * 8 + bit, y});
    }
  return pixels;
}

// The state the line drawer expects: plane 3 only, read map 3, write mode 0.
void prepare_line_state(SceneRig& rig) {
  rig.ctx.set_map_mask(0x08);
  rig.ctx.gfx_write(common::GC_READ_MAP_SELECT, 3);
  rig.ctx.gfx_write(common::GC_MODE, 0);
}

std::set<Pixel> column(int x, int y_first, int y_last) {
  std::set<Pixel> p;
  for (int y = y_first; y <= y_last; ++y) p.insert({x, y});
  return p;
}
std::set<Pixel> row(int y, int x_first, int x_last) {
  std::set<Pixel> p;
  for (int x = x_first; x <= x_last; ++x) p.insert({x, y});
  return p;
}

TEST(DialCosine, FollowsItsRuleWithTheProgramsTurn) {
  const auto table = make_dial_cosine();
  const std::vector<std::pair<int, int>> telling = {{0, 255},   {128, 218}, {256, 128}, {384, 37}, {512, 0},
                                                    {640, 37},  {768, 127}, {896, 218}, {1023, 255}};
  for (const auto& [i, v] : telling) EXPECT_EQ(table[size_t(i)], v) << i;
}

TEST(DialScene, HandsReachTheirStatedExtents) {
  const DialScene scene;
  int lx0 = 1000, lx1 = -1000, ly0 = 1000, ly1 = -1000, sx0 = 1000, sx1 = -1000, sy0 = 1000, sy1 = -1000;
  for (int i = 0; i < DIAL_COSINE_ENTRIES; ++i) {
    const uint16_t angle = uint16_t(i << 6);
    const HandEnd l = scene.hand_end(angle, 145, 120);
    const HandEnd s = scene.hand_end(angle, 108, 80);
    lx0 = std::min<int>(lx0, l.x), lx1 = std::max<int>(lx1, l.x), ly0 = std::min<int>(ly0, l.y), ly1 = std::max<int>(ly1, l.y);
    sx0 = std::min<int>(sx0, s.x), sx1 = std::max<int>(sx1, s.x), sy0 = std::min<int>(sy0, s.y), sy1 = std::max<int>(sy1, s.y);
  }
  EXPECT_EQ(std::vector<int>({lx0, lx1, ly0, ly1}), std::vector<int>({84, 228, 40, 159}));
  EXPECT_EQ(std::vector<int>({sx0, sx1, sy0, sy1}), std::vector<int>({103, 210, 60, 139}));
  // Straight up, as at the first clock entry of a run.
  EXPECT_EQ(scene.hand_end(DialScene::UP, 145, 120), (HandEnd{157, 40}));
  EXPECT_EQ(scene.hand_end(DialScene::UP, 108, 80), (HandEnd{157, 60}));
}

TEST(DrawLineXor, PlotsFromTheUpperPointAndLeavesTheLowerOneOut) {
  struct Case {
    const char* what;
    int16_t x0, y0, x1, y1;
    std::set<Pixel> pixels;
  };
  const std::vector<Case> cases = {
      {"equal points", 157, 100, 157, 100, {}},
      {"up: from the end toward the centre", 157, 100, 157, 40, column(157, 40, 99)},
      {"down: from the centre toward the end", 157, 100, 157, 150, column(157, 100, 149)},
      {"level to the right: the second point starts", 157, 100, 200, 100, row(100, 158, 200)},
      {"level to the left", 157, 100, 100, 100, row(100, 100, 156)},
      {"diagonal, |dx| = dy", 157, 100, 167, 110,
       {{157, 100}, {158, 101}, {159, 102}, {160, 103}, {161, 104}, {162, 105}, {163, 106}, {164, 107}, {165, 108}, {166, 109}}},
      {"y-major", 10, 20, 12, 25, {{10, 20}, {10, 21}, {11, 22}, {11, 23}, {12, 24}}},
      {"x-major up and left", 20, 12, 15, 10, {{15, 10}, {16, 10}, {17, 11}, {18, 11}, {19, 12}}},
  };
  for (const Case& c : cases) {
    SceneRig rig;
    prepare_line_state(rig);
    for (uint16_t page : {uint16_t(0), PAGE_1_OFFSET}) {
      draw_line_xor(rig.ctx, page, c.x0, c.y0, c.x1, c.y1, PlotOp::Xor);
      EXPECT_EQ(hand_pixels(rig, page), c.pixels) << c.what;
      const int dx = std::abs(c.x1 - c.x0), dy = std::abs(c.y1 - c.y0);
      EXPECT_EQ(hand_pixels(rig, page).size(), size_t(std::max(dx, dy))) << c.what;
      EXPECT_EQ(rig.gfx(common::GC_BIT_MASK), 0xFF);
      // The same call again removes the line exactly.
      draw_line_xor(rig.ctx, page, c.x0, c.y0, c.x1, c.y1, PlotOp::Xor);
      EXPECT_TRUE(hand_pixels(rig, page).empty()) << c.what;
    }
  }
}

TEST(DrawLineXor, XorAndOrCombineWithWhatIsThere) {
  SceneRig rig;
  prepare_line_state(rig);
  // Crossing lines: XOR clears the shared pixel, OR keeps it.
  draw_line_xor(rig.ctx, 0, 10, 10, 10, 20, PlotOp::Xor);
  draw_line_xor(rig.ctx, 0, 5, 15, 15, 15, PlotOp::Xor);
  EXPECT_FALSE(hand_pixels(rig, 0).count({10, 15}));
  EXPECT_TRUE(hand_pixels(rig, 0).count({10, 14}));
  draw_line_xor(rig.ctx, 0, 5, 15, 15, 15, PlotOp::Or);
  EXPECT_TRUE(hand_pixels(rig, 0).count({10, 15}));
  // Planes 0-2 are not touched.
  for (int p = 0; p < 3; ++p)
    for (uint16_t i = 0; i < PAGE_1_OFFSET; ++i) ASSERT_EQ(rig.plane(p, uint16_t(PAGE_0 + i)), 0);
}

TEST(DialScene, FirstEntryLoadsTheFaceAndDrawsBothHandsStraightUp) {
  SceneRig rig;
  DialScene scene;
  rig.run(scene, 17, 1);
  const auto colours = rig.dac16();
  const uint16_t shown = rig.start_address();
  // Registers as the scene leaves them after its first frame.
  EXPECT_EQ(rig.crtc(common::CRTC_MAX_SCAN_LINE), 0x01);
  EXPECT_EQ(rig.crtc(common::CRTC_OFFSET), 0x14);
  EXPECT_EQ(rig.crtc(common::CRTC_VERTICAL_DISPLAY_END), 0x78);
  EXPECT_EQ(rig.gfx(common::GC_MODE), 0x00);
  EXPECT_EQ(rig.gfx(common::GC_READ_MAP_SELECT), 0x03);
  EXPECT_EQ(rig.gfx(common::GC_BIT_MASK), 0xFF);
  EXPECT_EQ(rig.seq(common::SEQ_MAP_MASK), 0x08);
  EXPECT_EQ(scene.hand_accel(), 1);
  // The face's own colours 0-7, and one grey for the hands, also in the stored palette.
  for (int c = 0; c < 16; ++c) {
    for (int k = 0; k < 3; ++k) {
      const uint8_t expected = c < 8 ? dial_face[size_t(3 * c + k)] : 42;
      EXPECT_EQ(colours[size_t(c)][size_t(k)], expected) << c;
      EXPECT_EQ(rig.peek8(SceneRig::DIAL_FACE_SEGMENT, uint16_t(3 * c + k)), expected) << c;
    }
  }
  // The face on page 0 (rows 22-177, bytes 8-30), and its first 155 rows on page 1.
  int wrong = 0;
  for (int p = 0; p < 3; ++p)
    for (int r = 0; r < 156; ++r)
      for (int b = 0; b < 23; ++b) {
        const size_t half = r < 78 ? 48 : 5430;
        const uint8_t expected = dial_face[half + size_t(p) * 78 * 23 + size_t(r % 78) * 23 + size_t(b)];
        const uint16_t at = uint16_t(0x1278 + r * ROW_BYTES + b);
        wrong += rig.plane(p, at) != expected;
        if (r < 155) wrong += rig.plane(p, uint16_t(at + PAGE_1_OFFSET)) != expected;
      }
  EXPECT_EQ(wrong, 0);

  // Frame 1: both hands drawn up on page 0, shown; the long one from y 40, the short one
  // from y 60 toward the centre. XOR removes the rows both share, so plane 3 holds rows 40-59.
  EXPECT_EQ(shown, PAGE_0);
  EXPECT_EQ(scene.long_hand_end()[0], (HandEnd{157, 40}));
  EXPECT_EQ(scene.short_hand_end()[0], (HandEnd{157, 60}));
  EXPECT_EQ(hand_pixels(rig, 0), column(157, 40, 59));
  // Page 1's ends start at (0, 0): its first erase drew one line twice and changed nothing.
  EXPECT_EQ(scene.long_hand_end()[1], (HandEnd{0, 0}));
  EXPECT_TRUE(hand_pixels(rig, PAGE_1_OFFSET).empty());
  EXPECT_EQ(scene.face_page_offset(), PAGE_1_OFFSET);
  EXPECT_EQ(scene.face_page_index(), 1);

  const pc::Frame& frame = rig.capture_frame();
  EXPECT_EQ(frame.height, 377);
  EXPECT_EQ(rig.frame_mismatches(frame, PAGE_0, 2, colours), 0);
}

TEST(DialScene, FirstFrameStepAndTheSlotsAccelerations) {
  struct Case {
    int slot;
    uint16_t accel;
    uint16_t step;
  };
  for (const Case& c : {Case{17, 1, 5}, Case{27, 5, 5}, Case{28, 15, 5}, Case{29, 40, 7}}) {
    SceneRig rig;
    DialScene scene;
    rig.run(scene, c.slot, 1);
    EXPECT_EQ(scene.hand_accel(), c.accel) << c.slot;
    EXPECT_EQ(scene.hand_speed(), 80 + c.accel) << c.slot;
    EXPECT_EQ(scene.short_hand_angle(), uint16_t(0x4000 - c.step)) << c.slot;
    EXPECT_EQ(scene.long_hand_angle(), uint16_t(0x4000 - 12 * c.step)) << c.slot;
  }
}

TEST(DialScene, SpeedWrapsAndTheHandsSlowDown) {
  SceneRig rig;
  DialScene scene;
  scene.set_hand_speed(65530);
  rig.run(scene, 29, 1);
  EXPECT_EQ(scene.hand_speed(), 34);
  EXPECT_EQ(scene.short_hand_angle(), uint16_t(0x4000 - 2));
  EXPECT_EQ(scene.long_hand_angle(), uint16_t(0x4000 - 24));
}

// After each frame the hidden page holds no hands and the shown page exactly the hands last
// drawn on it; this holds across slot changes and re-entries while a cue row is current, and
// the speed and the angles carry on.
TEST(DialScene, PagesStayCleanAcrossSlotsAndReentries) {
  SceneRig rig;
  constexpr uint16_t PLAIN = SceneRig::FIRST_ROW, CUED = SceneRig::FIRST_ROW + 0x10;
  rig.set_cell(CUED, 2, 0, CUE, 27);
  DialScene scene;
  // The angles the scene drew with in the frame that the hook is called in.
  uint16_t speed = 80, short_angle = 0x4000, long_angle = 0x4000;
  int frames = 0;
  auto check_and_turn = [&](int call, uint16_t accel) {
    const uint16_t hidden = scene.face_page_offset();
    const uint16_t shown = uint16_t(hidden ^ PAGE_1_OFFSET);
    const size_t k = shown ? 1 : 0;
    EXPECT_EQ(rig.start_address(), PAGE_0 + shown) << call;
    EXPECT_EQ(scene.long_hand_end()[k], scene.hand_end(long_angle, 145, 120)) << call;
    EXPECT_EQ(scene.short_hand_end()[k], scene.hand_end(short_angle, 108, 80)) << call;
    ASSERT_TRUE(hand_pixels(rig, hidden).empty()) << call;
    SceneRig fresh;
    prepare_line_state(fresh);
    draw_line_xor(fresh.ctx, 0, 157, 100, scene.long_hand_end()[k].x, scene.long_hand_end()[k].y, PlotOp::Xor);
    draw_line_xor(fresh.ctx, 0, 157, 100, scene.short_hand_end()[k].x, scene.short_hand_end()[k].y, PlotOp::Xor);
    ASSERT_EQ(hand_pixels(rig, shown), hand_pixels(fresh, 0)) << call;
    // The turn that the frame made after drawing.
    speed = uint16_t(speed + accel);
    const uint16_t step = uint16_t(speed >> 4);
    short_angle = uint16_t(short_angle - step);
    long_angle = uint16_t(long_angle - 12 * step);
    ++frames;
  };
  rig.run(scene, 17, 20, [&](int call) { check_and_turn(call, 1); });
  EXPECT_EQ(scene.hand_speed(), speed);

  // Slot 27, whose cue row stays current for four frames: each of them enters again.
  rig.set_row_pointer(CUED);
  rig.run(
      scene, 27, 30,
      [&](int call) {
        check_and_turn(call, 5);
        if (call == 4) rig.set_row_pointer(PLAIN);
      },
      {17, 27, 28, 29});
  EXPECT_EQ(frames, 50);
  EXPECT_EQ(scene.hand_accel(), 5);
  EXPECT_EQ(scene.hand_speed(), speed);
  EXPECT_EQ(scene.short_hand_angle(), short_angle);
  EXPECT_EQ(scene.long_hand_angle(), long_angle);
}

TEST(DialScene, LookAtTheClock) {
  SceneRig rig;
  DialScene scene;
  constexpr int FRAME = 150;
  rig.run(scene, 28, FRAME);
  const pc::Frame& frame = rig.capture_frame();
  EXPECT_EQ(rig.frame_mismatches(frame, rig.start_address(), 2, rig.dac16()), 0);
  // The hands on the shown page are those of the last frame, drawn before its turn: from
  // straight up (4000h) and speed 80, each frame adds 15 to the speed and turns the short hand
  // back by speed >> 4 and the long hand by twelve times that.
  uint16_t speed = 80, short_angle = 0x4000, long_angle = 0x4000;
  for (int f = 0; f < FRAME - 1; ++f) {
    speed = uint16_t(speed + 15);
    short_angle = uint16_t(short_angle - (speed >> 4));
    long_angle = uint16_t(long_angle - 12 * (speed >> 4));
  }
  const uint16_t shown = uint16_t(rig.start_address() - 0x0F00);
  ASSERT_TRUE(shown == 0 || shown == PAGE_1_OFFSET) << rig.start_address();
  SceneRig hands;
  prepare_line_state(hands);
  const HandEnd l = scene.hand_end(long_angle, 145, 120), s = scene.hand_end(short_angle, 108, 80);
  draw_line_xor(hands.ctx, 0, 157, 100, l.x, l.y, PlotOp::Xor);
  draw_line_xor(hands.ctx, 0, 157, 100, s.x, s.y, PlotOp::Xor);
  EXPECT_EQ(hand_pixels(rig, shown), hand_pixels(hands, 0));
  EXPECT_TRUE(hand_pixels(rig, uint16_t(shown ^ PAGE_1_OFFSET)).empty());
  rig.dump_frames("dial", {0});
}

// In the running part, through the whole song as it cues the clock (up to the zoom, which
// overwrites the clock pages after the last clock cue): at every clock frame the hidden page
// holds no hands and the shown one exactly the two hands at the angles that the speed rule
// gives, counted from the first clock frame of the run; the speed wraps past 65535 once.
TEST(DialSceneInThePart, HandsFollowTheSpeedRuleThroughTheSong) {
  test::PartRun part;
  const DialScene model;  // for hand_end only
  SceneRig scratch;
  prepare_line_state(scratch);
  uint16_t speed = DialScene::INITIAL_SPEED, short_angle = DialScene::UP, long_angle = DialScene::UP;
  int calls = 0, wraps = 0;
  std::set<int> slots_seen;
  bool zoomed = false;
  constexpr int ZOOM_SLOT = 24;
  const pc::RunResult result = part.run(test::PartRun::ms(330000), [&](int slot) {
    zoomed = zoomed || slot == ZOOM_SLOT;
    const uint16_t accel = DialScene::accel_of_slot(slot);
    if (zoomed || (slot != 17 && slot != 27 && slot != 28 && slot != 29)) return;
    slots_seen.insert(slot);
    ++calls;
    const auto& regs = part.regs();
    ASSERT_EQ(regs.crtc.reg[common::CRTC_MAX_SCAN_LINE], 0x01);
    ASSERT_EQ(regs.crtc.reg[common::CRTC_OFFSET], 0x14);
    ASSERT_EQ(regs.crtc.reg[common::CRTC_VERTICAL_DISPLAY_END], 0x78);
    ASSERT_EQ(regs.gc.reg[common::GC_MODE], 0x00);
    ASSERT_EQ(regs.gc.reg[common::GC_READ_MAP_SELECT], 0x03);
    for (int c = 0; c < 8; ++c)
      for (int k = 0; k < 3; ++k) ASSERT_EQ(regs.dac.color[size_t(c)][size_t(k)], dial_face[size_t(3 * c + k)]);
    for (int c = 8; c < 16; ++c) ASSERT_EQ(regs.dac.color[size_t(c)], (std::array<uint8_t, 3>{42, 42, 42}));

    const uint16_t shown = uint16_t(part.start_address() - PAGE_0);
    ASSERT_TRUE(shown == 0 || shown == PAGE_1_OFFSET) << part.start_address();
    const uint16_t hidden = uint16_t(shown ^ PAGE_1_OFFSET);
    const HandEnd l = model.hand_end(long_angle, 145, 120), s = model.hand_end(short_angle, 108, 80);
    draw_line_xor(scratch.ctx, 0, 157, 100, l.x, l.y, PlotOp::Xor);
    draw_line_xor(scratch.ctx, 0, 157, 100, s.x, s.y, PlotOp::Xor);
    for (uint16_t i = 0; i < PAGE_1_OFFSET; ++i) {
      ASSERT_EQ(part.plane(3, uint16_t(PAGE_0 + hidden + i)), 0) << "call " << calls << " byte " << i;
      ASSERT_EQ(part.plane(3, uint16_t(PAGE_0 + shown + i)), scratch.plane(3, uint16_t(PAGE_0 + i)))
          << "call " << calls << " byte " << i;
    }
    if (calls == 1) {
      EXPECT_EQ(shown, 0);
      EXPECT_EQ(hand_pixels(scratch, 0), column(157, 40, 59));
    }
    draw_line_xor(scratch.ctx, 0, 157, 100, l.x, l.y, PlotOp::Xor);
    draw_line_xor(scratch.ctx, 0, 157, 100, s.x, s.y, PlotOp::Xor);
    wraps += speed + accel > 0xFFFF;
    speed = uint16_t(speed + accel);
    const uint16_t step = uint16_t(speed >> 4);
    short_angle = uint16_t(short_angle - step);
    long_angle = uint16_t(long_angle - 12 * step);
  });
  EXPECT_TRUE(result.exited);  // the song's exit cue
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(zoomed);
  EXPECT_EQ(slots_seen, (std::set<int>{17, 27, 28, 29}));
  EXPECT_GT(calls, 3000);
  EXPECT_EQ(wraps, 1);
}

}  // namespace
}  // namespace parts::time
