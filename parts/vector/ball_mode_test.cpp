#include "parts/vector/ball_mode.h"

#include <gtest/gtest.h>

#include <vector>

#include "music/music.h"
#include "parts/vector/ball_art.h"
#include "pc/machine.h"

namespace parts::vector {
namespace {

constexpr uint8_t BACKGROUND = 0xEE;

struct BallRig {
  static constexpr uint16_t WORKSPACE = 0x3000;
  pc::Machine machine;
  VectorContext ctx{machine.cpu};
  CompiledBallMode balls;

  BallRig() {
    ctx.workspace_segment = WORKSPACE;
    balls.compile_ball_sprites(ctx);
    balls.enter_ball_mode(ctx);
  }
  // Pixel x of video row `row` in the unchained layout: byte x >> 2 of the row, plane x mod 4.
  uint8_t pixel(int row, int x) const { return machine.vga.plane_byte(x & 3, uint16_t(row * BALL_ROW_BYTES + (x >> 2))); }
  void fill(int first_row, int rows, uint8_t v) {
    for (int a = first_row * BALL_ROW_BYTES; a < (first_row + rows) * BALL_ROW_BYTES; ++a)
      for (int p = 0; p < 4; ++p) machine.vga.poke_plane(p, uint16_t(a), v);
  }
  const pc::vga::Registers& regs() const { return machine.vga.registers(); }
};

std::span<const uint8_t> image(size_t k) {
  return std::span<const uint8_t>(ball_images()).subspan(ball_image_offset(k), ball_image_side(k) * ball_image_side(k));
}

TEST(BallArt, LayoutCountsAndRamps) {
  const auto& pal = ball_palette();
  EXPECT_EQ(pal[3 * 15 + 0], 63);  // EGA white
  EXPECT_EQ(pal[3 * 1 + 2], 42);   // EGA blue
  for (size_t i = 3 * 176; i < BALL_PALETTE_BYTES; ++i) ASSERT_EQ(pal[i], 0) << i;
  for (size_t k = 0; k < BALL_IMAGE_COUNT; ++k) {
    size_t opaque = 0;
    for (uint8_t v : image(k)) {
      if (v == 0) continue;
      ++opaque;
      EXPECT_GE(v, ball_ramp_first(k % BALL_RAMPS)) << "image " << k;
      EXPECT_LT(v, ball_ramp_first(k % BALL_RAMPS) + BALL_RAMP_STEPS) << "image " << k;
    }
    EXPECT_EQ(opaque, k < BALL_RAMPS ? SMALL_BALL_OPAQUE_PIXELS : LARGE_BALL_OPAQUE_PIXELS) << "image " << k;
  }
}

TEST(BallSprites, CompilerEmitsPrologueStoresPerPassPlaneStepsAndReturn) {
  // Pixels (row, column): (0, 0) colour 5, (1, 3) colour 7, (2, 6) colour 9.
  std::vector<uint8_t> img(64, 0);
  img[0] = 5;
  img[1 * 8 + 3] = 7;
  img[2 * 8 + 6] = 9;
  std::vector<uint8_t> out(200, SPRITE_FILLER);
  const size_t n = compile_sprite(img, 8, 8, out);
  std::vector<uint8_t> expected(SPRITE_PROLOGUE.begin(), SPRITE_PROLOGUE.end());
  expected.reserve(out.size());
  auto step = [&] { expected.insert(expected.end(), SPRITE_PLANE_STEP.begin(), SPRITE_PLANE_STEP.end()); };
  expected.insert(expected.end(), {0xC6, 0x85, 0x00, 0x00, 5});  // pass 0: column 0, row 0
  step();
  step();                                                       // pass 1: nothing
  expected.insert(expected.end(), {0xC6, 0x85, 0x41, 0x01, 9});  // pass 2: column 6 = 4 + 2, row 2: 321
  step();
  expected.insert(expected.end(), {0xC6, 0x85, 0xA0, 0x00, 7});  // pass 3: column 3, row 1: 160
  step();
  expected.push_back(SPRITE_RETURN);
  ASSERT_EQ(n, expected.size());
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + long(n)), expected);
  EXPECT_EQ(out[n], SPRITE_FILLER);
}

TEST(BallSprites, StartUpFillsTwentyRoutinesAndLeavesTheOtherEntriesAtTheStart) {
  CompiledBallMode balls;
  pc::Machine machine;
  VectorContext ctx{machine.cpu};
  balls.compile_ball_sprites(ctx);
  const auto& r = balls.sprite_routines();
  for (size_t k = 0; k < 10; ++k) EXPECT_EQ(r[k], 247 * k) << k;
  for (size_t k = 10; k < 20; ++k) EXPECT_EQ(r[k], 2470 + 947 * (k - 10)) << k;
  for (size_t k = 20; k < SPRITE_ROUTINE_SLOTS; ++k) EXPECT_EQ(r[k], 0) << k;
  const auto& code = balls.sprite_code_buffer();
  EXPECT_EQ(code[11939], SPRITE_RETURN);
  for (size_t i = 11940; i < SPRITE_CODE_BUFFER_BYTES; ++i) ASSERT_EQ(code[i], SPRITE_FILLER) << i;
}

// Every opaque pixel (r, c) of the image lands on pixel x + c of row y + r; every other pixel
// keeps the background; for each x mod 4.
TEST(BallSprites, RoutinePlacesEveryPixelForEachPlaneAlignment) {
  BallRig rig;
  for (size_t k : {size_t(1), size_t(11)}) {
    const int side = int(ball_image_side(k));
    for (uint16_t x : {uint16_t(100), uint16_t(101), uint16_t(102), uint16_t(103)}) {
      const uint16_t y = 30;
      rig.fill(20, 40, BACKGROUND);
      rig.balls.call_sprite(rig.machine.cpu, uint16_t(k), x, y);
      int wrong = 0;
      for (int row = 20; row < 60; ++row) {
        for (int px = int(x) - 8; px < int(x) + side + 8; ++px) {
          const int r = row - y, c = px - x;
          uint8_t want = BACKGROUND;
          if (r >= 0 && r < side && c >= 0 && c < side && image(k)[size_t(r * side + c)] != 0)
            want = image(k)[size_t(r * side + c)];
          wrong += rig.pixel(row, px) != want;
        }
      }
      EXPECT_EQ(wrong, 0) << "image " << k << " x " << x;
    }
  }
}

TEST(BallSprites, ThirdPlaneStartWritesPlaneThreeThenTheNextByte) {
  // A hand-worked case: x = 7 (x mod 4 = 3), y = 10, pixels as in the compiler test.
  BallRig rig;
  std::vector<uint8_t> img(64, 0);
  img[0] = 5;
  img[1 * 8 + 3] = 7;
  img[2 * 8 + 6] = 9;
  std::vector<uint8_t> code(200, SPRITE_FILLER);
  compile_sprite(img, 8, 8, code);
  rig.fill(0, 40, BACKGROUND);
  run_sprite_routine(rig.machine.cpu, code, 7, 10);
  const auto& vga = rig.machine.vga;
  EXPECT_EQ(vga.plane_byte(3, 10 * 160 + 1), 5);  // pixel 7 of row 10
  EXPECT_EQ(vga.plane_byte(2, 11 * 160 + 2), 7);  // pixel 10 of row 11
  EXPECT_EQ(vga.plane_byte(1, 12 * 160 + 3), 9);  // pixel 13 of row 12
  int changed = 0;
  for (int p = 0; p < 4; ++p)
    for (int a = 0; a < 40 * 160; ++a) changed += vga.plane_byte(p, uint16_t(a)) != BACKGROUND;
  EXPECT_EQ(changed, 3);
  // Four plane steps turn the mask once round: it ends on the starting plane 3 (88h).
  EXPECT_EQ(rig.regs().seq.reg[2] & 0x0F, 0x08);
}

TEST(BallMode, ModeSetSendsTheBallTableAndThePalette) {
  BallRig rig;
  for (const auto& pair : BALL_CRTC_TABLE) EXPECT_EQ(rig.regs().crtc.reg[pair.index], pair.value) << int(pair.index);
  EXPECT_EQ(rig.regs().seq.reg[4], 0x06);
  EXPECT_EQ(rig.regs().crtc.reg[0x11], 0xAC);
}

TEST(BallMode, FlipShowsTheDrawnPageAndToggles) {
  BallRig rig;
  rig.ctx.frame_samples = 114;
  for (auto [page, start, next] : {std::tuple{0, 80, 200}, std::tuple{200, 32080, 0}}) {
    rig.ctx.vector_draw_page = uint16_t(page);
    rig.machine.mem.write16(BallRig::WORKSPACE, music::workspace::PACING_COUNTER, 115);
    rig.balls.flip_ball_page(rig.ctx);
    EXPECT_EQ(rig.regs().crtc.reg[0x0C] << 8 | rig.regs().crtc.reg[0x0D], start);
    EXPECT_EQ(rig.ctx.vector_draw_page, next);
    EXPECT_EQ(rig.machine.mem.read16(BallRig::WORKSPACE, music::workspace::PACING_COUNTER), 0);
  }
}

TEST(BallMode, FrameClearsTheBoxAndDrawsFarToNearAtTheBallCentres) {
  BallRig rig;
  VectorContext& ctx = rig.ctx;
  ctx.vector_draw_page = 200;
  ctx.centre_x = 480;
  ctx.centre_y = 120;
  rig.fill(200, 200, BACKGROUND);
  // Vertex 0 far (z = 50: depth grows away from the viewer), a large ball (word 22, image 11);
  // vertex 1 near (z = -50), a small one (word 2, image 1) overlapping it.
  ctx.projected_vertices[0] = {480, 120, 50};
  ctx.projected_vertices[1] = {484, 122, -50};
  ctx.ball_colour_words[0] = 22;
  ctx.ball_colour_words[1] = 2;
  ctx.depth_list.reset();
  ctx.depth_list.file(-50, 1);
  ctx.depth_list.file(50, 0);
  rig.balls.draw_ball_frame(ctx);

  auto expect_ball = [&](size_t k, int left, int top, const char* what) {
    const int side = int(ball_image_side(k));
    int wrong = 0;
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c)
        if (image(k)[size_t(r * side + c)] != 0)
          wrong += rig.pixel(200 + top + r, left + c) != image(k)[size_t(r * side + c)];
    EXPECT_EQ(wrong, 0) << what;
  };
  expect_ball(1, 484 - 4, 122 - 4, "the near small ball, drawn last, whole");
  // The far large ball shows where the small one does not cover it: its top-left pixels.
  EXPECT_EQ(rig.pixel(200 + 120 - 8 + 7, 480 - 8 + 1), image(11)[7 * 16 + 1]);
  // The clear box: pixels 480 - 72 to 480 + 71 of rows 65 to 174 of the page, black where no
  // ball is; outside it the background stays.
  EXPECT_EQ(rig.pixel(200 + 65, 480 - 72), 0);
  EXPECT_EQ(rig.pixel(200 + 174, 480 + 71), 0);
  EXPECT_EQ(rig.pixel(200 + 64, 480), BACKGROUND);
  EXPECT_EQ(rig.pixel(200 + 175, 480), BACKGROUND);
  EXPECT_EQ(rig.pixel(200 + 120, 480 - 73), BACKGROUND);
  EXPECT_EQ(rig.pixel(200 + 120, 480 + 72), BACKGROUND);
  EXPECT_EQ(rig.regs().gc.reg[5], 0x40);
}

// A page value carried over from the polygon mode (32000): drawing and the shown window use it
// in the same 16-bit arithmetic, so the ball shows where it would at page 0.
TEST(BallMode, CarriedPageValueDrawsWhereTheWindowShows) {
  BallRig rig;
  VectorContext& ctx = rig.ctx;
  constexpr uint16_t CARRIED = 32000;
  ctx.vector_draw_page = CARRIED;
  ctx.projected_vertices[0] = {500, 100, 0};
  ctx.ball_colour_words[0] = 2;
  ctx.depth_list.reset();
  ctx.depth_list.file(0, 0);
  rig.balls.draw_ball_frame(ctx);
  const uint16_t start = uint16_t(CARRIED * BALL_ROW_BYTES + BALL_VIEW_OFFSET);
  int wrong = 0;
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 8; ++c) {
      const uint8_t want = image(1)[size_t(r * 8 + c)];
      if (want == 0) continue;
      const int shown_x = 500 - 4 + c - 4 * BALL_VIEW_OFFSET, shown_row = 100 - 4 + r;
      const uint16_t at = uint16_t(start + shown_row * BALL_ROW_BYTES + (shown_x >> 2));
      wrong += rig.machine.vga.plane_byte(shown_x & 3, at) != want;
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace parts::vector
