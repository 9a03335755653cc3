#include "parts/time/scene_noise.h"

#include <gtest/gtest.h>

#include <vector>

#include "parts/time/scene_noise_test_rig.h"

namespace parts::time {
namespace {

using test::SceneRig;

constexpr int SLOT_NOISE = NoiseScene::SLOT_NOISE;
constexpr int SLOT_FADEOUT = NoiseScene::SLOT_FADEOUT;
constexpr uint16_t CUE_ROW = SceneRig::FIRST_ROW + 0x10;
constexpr uint16_t PLAIN_ROW = SceneRig::FIRST_ROW;
constexpr uint8_t CUE = 6;

// The grey of `colour` as the DAC holds it, checking that the colour is a grey.
uint8_t grey_of(const SceneRig& rig, int colour) {
  const auto rgb = rig.dac(colour);
  EXPECT_EQ(rgb[0], rgb[1]);
  EXPECT_EQ(rgb[0], rgb[2]);
  return rgb[0];
}

// At each dispatch_cue call the start address and the DAC are those of the frame being shown.
struct NoiseRecord {
  std::vector<uint16_t> start;
  std::vector<std::array<uint8_t, NoiseScene::COLOURS>> grey;
};

NoiseRecord record(SceneRig& rig, NoiseScene& scene, int slot, int calls,
                   const SceneRig::PerCall& also = {}) {
  NoiseRecord r;
  rig.run(
      scene, slot, calls,
      [&](int call) {
        r.start.push_back(rig.start_address());
        std::array<uint8_t, NoiseScene::COLOURS> g{};
        for (int c = 0; c < NoiseScene::COLOURS; ++c) g[size_t(c)] = grey_of(rig, c);
        r.grey.push_back(g);
        if (also) also(call);
      },
      {SLOT_NOISE, SLOT_FADEOUT});
  return r;
}

TEST(SceneNoise, EntryCopiesTheBufferAndSetsItsRegisters) {
  SceneRig rig;
  // Bytes just past the copied area keep what they held.
  rig.ctx.set_map_mask(common::ALL_PLANES);
  rig.ctx.video_write(NoiseScene::PLANE_BYTES, 0xA5);
  NoiseScene scene;
  rig.run(scene, SLOT_NOISE, 1);

  for (int p = 0; p < 4; ++p) {
    int mismatches = 0;
    for (uint16_t i = 0; i < NoiseScene::PLANE_BYTES; ++i) {
      const uint8_t expected =
          rig.peek8(uint16_t(SceneRig::NOISE_SEGMENT + p * NoiseScene::PLANE_PARAGRAPHS), i);
      mismatches += rig.plane(p, i) != expected;
    }
    EXPECT_EQ(mismatches, 0) << "plane " << p;
    EXPECT_EQ(rig.plane(p, NoiseScene::PLANE_BYTES), 0xA5) << "plane " << p;
  }
  // The first bytes of the snow are the same on every machine.
  const std::vector<uint8_t> first = {0x00, 0x1C, 0xFF, 0xC8, 0x17, 0x9E, 0x32, 0x58};
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(rig.plane(0, uint16_t(i)), first[i]);

  EXPECT_EQ(rig.crtc(common::CRTC_MAX_SCAN_LINE), 0x01);
  EXPECT_EQ(rig.crtc(common::CRTC_OFFSET), 0x14);
  EXPECT_EQ(rig.gfx(common::GC_MODE), 0x00);
  EXPECT_EQ(rig.seq(common::SEQ_MAP_MASK), 0x08);  // the last plane copied
}

TEST(SceneNoise, StartAddressesFollowTheFrameGenerator) {
  SceneRig rig;
  NoiseScene scene;
  const NoiseRecord r = record(rig, scene, SLOT_NOISE, 400);
  const std::vector<uint16_t> first = {0, 97, 7178, 1339, 3252, 5941, 8574};
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(r.start[i], first[i]) << "frame " << i + 1;
  uint16_t x = 0;
  for (size_t i = 0; i < r.start.size(); ++i) {
    ASSERT_EQ(r.start[i], x % NoiseScene::START_ADDRESS_RANGE) << "frame " << i + 1;
    x = noise_step(x);
  }
}

TEST(SceneNoise, ColoursSinkOneGreyEveryOtherFrameToOneAboveTheirTargets) {
  SceneRig rig;
  NoiseScene scene;
  const NoiseRecord r = record(rig, scene, SLOT_NOISE, 300);
  auto shown = [&](int frame, int colour) { return r.grey[size_t(frame - 1)][size_t(colour)]; };

  // Colour 1 (target 9): white for 3 frames, then one grey lower every second frame.
  for (int f = 1; f <= 3; ++f) EXPECT_EQ(shown(f, 1), 63) << f;
  EXPECT_EQ(shown(4, 1), 62);
  EXPECT_EQ(shown(5, 1), 62);
  EXPECT_EQ(shown(6, 1), 61);
  EXPECT_EQ(shown(107, 1), 11);
  for (int f = 108; f <= 300; ++f) ASSERT_EQ(shown(f, 1), 10) << f;
  // Colours 6, 8 and 10 (target 1) are the last to arrive, at grey 2.
  for (int c : {6, 8, 10}) {
    EXPECT_EQ(shown(123, c), 3) << c;
    EXPECT_EQ(shown(124, c), 2) << c;
    EXPECT_EQ(shown(300, c), 2) << c;
  }
  // Colour 0 stays black and colour 15 white; the others end one above their target.
  const std::array<uint8_t, 16> end = {0, 10, 38, 10, 14, 20, 2, 39, 2, 37, 2, 28, 31, 22, 44, 63};
  for (int f = 1; f <= 300; ++f) {
    ASSERT_EQ(shown(f, 0), 0) << f;
    ASSERT_EQ(shown(f, 15), 63) << f;
  }
  for (int c = 0; c < 16; ++c) EXPECT_EQ(shown(300, c), end[size_t(c)]) << c;
}

TEST(SceneNoise, ReentryWhileTheCueRowIsCurrentRestartsTheSnowButNotTheFade) {
  SceneRig rig;
  rig.set_cell(CUE_ROW, 2, 0, CUE, SLOT_NOISE);
  rig.set_row_pointer(CUE_ROW);
  NoiseScene scene;
  // The cue row stays current for four frames, as a row of three ticks does.
  const NoiseRecord r = record(rig, scene, SLOT_NOISE, 120, [&](int call) {
    if (call == 4) rig.set_row_pointer(PLAIN_ROW);
  });
  for (int f = 1; f <= 5; ++f) EXPECT_EQ(r.start[size_t(f - 1)], 0) << f;
  EXPECT_EQ(r.start[5], 97);
  EXPECT_EQ(r.start[6], 7178);
  // One fade step per frame, re-entries included: colour 1 still reaches grey 10 at frame 108.
  EXPECT_EQ(r.grey[106][1], 11);
  EXPECT_EQ(r.grey[107][1], 10);
}

TEST(SceneNoise, FadeoutSinksEveryColourToGreyOneForGood) {
  SceneRig rig;
  NoiseScene scene;
  const NoiseRecord before = record(rig, scene, SLOT_NOISE, 200);
  const uint16_t last_start = scene.start_address();
  const uint16_t last_generator = scene.generator();
  EXPECT_EQ(last_start, before.start.back());

  // The fade-out copies nothing and writes none of the entry's registers.
  rig.ctx.crtc_write(common::CRTC_MAX_SCAN_LINE, 0x07);
  rig.ctx.set_map_mask(common::ALL_PLANES);
  rig.ctx.video_write(0, 0x5A);
  const NoiseRecord r = record(rig, scene, SLOT_FADEOUT, 300);
  EXPECT_EQ(rig.crtc(common::CRTC_MAX_SCAN_LINE), 0x07);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(rig.plane(p, 0), 0x5A);
  // The generator runs on from where the noise left it.
  EXPECT_EQ(r.start[0], last_start);
  EXPECT_EQ(r.start[1], noise_step(last_generator) % NoiseScene::START_ADDRESS_RANGE);

  auto shown = [&](int frame, int colour) { return r.grey[size_t(frame - 1)][size_t(colour)]; };
  // Colour 15 leaves white like the others did.
  for (int f = 1; f <= 3; ++f) EXPECT_EQ(shown(f, 15), 63) << f;
  EXPECT_EQ(shown(125, 15), 2);
  for (int f = 126; f <= 300; ++f) ASSERT_EQ(shown(f, 15), 1) << f;
  for (int c = 1; c < 16; ++c) EXPECT_EQ(shown(300, c), 1) << c;
  for (int f = 1; f <= 300; ++f) ASSERT_EQ(shown(f, 0), 0) << f;

  // A later visit to slot 25 shows snow that stays at grey 1.
  const NoiseRecord again = record(rig, scene, SLOT_NOISE, 10);
  for (int c = 1; c < 16; ++c) EXPECT_EQ(again.grey[9][size_t(c)], 1) << c;
  EXPECT_EQ(again.start[0], 0);
}

TEST(SceneNoise, TheFrameShowsTheSnowFromTheStartAddress) {
  SceneRig rig;
  NoiseScene scene;
  rig.run(scene, SLOT_NOISE, 150);
  const pc::Frame& frame = rig.capture_frame();
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 400);
  EXPECT_EQ(rig.frame_mismatches(frame, rig.start_address(), 2, rig.dac16()), 0);
  rig.dump_frames("noise", {0});
}

// In the running part: the noise and its fade-out chosen with the manual selection (the
// song cues them only at its end).
TEST(SceneNoiseInThePart, ManualNoiseThenItsFadeout) {
  test::PartRun part;
  using test::PartRun;
  part.unlock(PartRun::ms(1300));
  part.select(PartRun::ms(2000), SLOT_NOISE);
  part.select(PartRun::ms(4000), SLOT_FADEOUT);
  std::vector<uint16_t> starts;
  std::vector<uint8_t> colour1, colour15_fading;
  std::vector<uint8_t> first_bytes;
  const pc::RunResult result = part.run(PartRun::ms(6300), [&](int slot) {
    const auto& dac = part.regs().dac.color;
    if (slot == SLOT_NOISE) {
      if (starts.empty())
        for (uint16_t i = 0; i < 8; ++i) first_bytes.push_back(part.plane(0, i));
      starts.push_back(part.start_address());
      colour1.push_back(dac[1][0]);
      EXPECT_EQ(part.regs().crtc.reg[common::CRTC_MAX_SCAN_LINE], 0x01);
      EXPECT_EQ(part.regs().crtc.reg[common::CRTC_OFFSET], 0x14);
    }
    if (slot == SLOT_FADEOUT) {
      colour15_fading.push_back(dac[15][0]);
      EXPECT_EQ(dac[0], (std::array<uint8_t, 3>{0, 0, 0}));
    }
  });
  ASSERT_FALSE(result.exited) << int(result.exit_code);
  EXPECT_EQ(part.entries, (std::vector<int>{19, SLOT_NOISE, SLOT_FADEOUT}));
  EXPECT_EQ(first_bytes, (std::vector<uint8_t>{0x00, 0x1C, 0xFF, 0xC8, 0x17, 0x9E, 0x32, 0x58}));
  ASSERT_GT(starts.size(), 120u);
  EXPECT_EQ(std::vector<uint16_t>(starts.begin(), starts.begin() + 7),
            (std::vector<uint16_t>{0, 97, 7178, 1339, 3252, 5941, 8574}));
  EXPECT_EQ(std::vector<uint8_t>(colour1.begin(), colour1.begin() + 6), (std::vector<uint8_t>{63, 63, 63, 62, 62, 61}));
  EXPECT_EQ(colour1[106], 11);
  EXPECT_EQ(colour1[107], 10);
  EXPECT_EQ(colour1.back(), 10);
  ASSERT_GT(colour15_fading.size(), 130u);
  EXPECT_EQ(colour15_fading[0], 63);
  EXPECT_EQ(colour15_fading[124], 2);
  EXPECT_EQ(colour15_fading[125], 1);
  EXPECT_EQ(colour15_fading.back(), 1);
}

}  // namespace
}  // namespace parts::time
