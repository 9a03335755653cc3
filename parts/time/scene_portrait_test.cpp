// The portrait strip (slots 19-22) and the portrait fade (slot 23): windows and palettes by
// slot, the 80 start addresses of a pan, the one-time copy, the fade's 42 frames.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <vector>

#include "parts/time/scene_portrait.h"
#include "parts/time/scene_portrait_test_rig.h"

namespace parts::time::picture_test {
namespace {

constexpr uint16_t STRIP = 0xBB80, RIGHT_HALF = 0xBBA8, PORTRAIT = 0xC50D;

Colours own_palette() { return colours_of(portrait_picture); }
Colours green_ramp() { return colours_of(GREEN_RAMP.data()); }

// Bytes of the portrait in video memory that differ from portrait_picture.
int portrait_mismatches(const PictureRig& rig) {
  int wrong = 0;
  for (int p = 0; p < 4; ++p)
    for (int row = 0; row < 133; ++row)
      for (int b = 0; b < 24; ++b)
        wrong += rig.plane(p, uint16_t(PORTRAIT + row * 80 + b)) !=
                 portrait_picture[48 + size_t(p) * 3192 + size_t(row) * 24 + size_t(b)];
  return wrong;
}

TEST(PortraitTables, GreenRampIsTheFirstFadePaletteAndEndsInYellowGreen) {
  // The green ramp of slots 20 and 21, colours 0-15 as red,green,blue.
  const char* const ramp = "0,1,0 0,5,0 1,9,0 2,13,0 4,17,0 6,22,0 8,26,0 11,30,0 15,34,0 18,38,0 23,42,0 27,46,0 "
                           "32,50,0 37,55,0 44,59,0 51,63,0";
  Colours expected{};
  int read = 0;
  for (int c = 0, at = 0; c < 16; ++c, at += read) {
    int r = 0, g = 0, b = 0;
    ASSERT_EQ(std::sscanf(ramp + at, " %d,%d,%d%n", &r, &g, &b, &read), 3) << c;
    expected[size_t(c)] = Rgb{uint8_t(r), uint8_t(g), uint8_t(b)};
  }
  EXPECT_EQ(green_ramp(), expected);
  EXPECT_EQ(colours_of(PORTRAIT_FADE[0].data()), expected);
  EXPECT_EQ(colours_of(PORTRAIT_FADE[13].data())[1], (Rgb{52, 63, 0}));
  EXPECT_EQ(colours_of(PORTRAIT_FADE[7].data())[15], (Rgb{60, 63, 45}));
  for (const Palette& p : PORTRAIT_FADE) {
    EXPECT_EQ(colours_of(p.data())[0], (Rgb{0, 1, 0}));
    for (uint8_t v : p) EXPECT_LE(v, 63);
  }
}

struct WindowCase {
  int slot;
  uint16_t first_start;
  bool own_palette;
  bool pans;
};

class PortraitWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(PortraitWindow, ShowsItsWindowsWithItsPalette) {
  const WindowCase c = GetParam();
  PictureRig rig;
  rig.keep_images = true;
  const int calls = 90;
  rig.run(c.slot, calls);
  rig.pass_frames(2);  // the last window shows one frame after its start address was written

  EXPECT_EQ(rig.scene<PortraitScene>(c.slot).portrait_loaded(), 1);
  EXPECT_EQ(portrait_mismatches(rig), 0);
  EXPECT_EQ(rig.plane(0, PORTRAIT - 1), 0);
  EXPECT_EQ(rig.plane(3, PORTRAIT + 24), 0);
  EXPECT_EQ(rig.crtc(common::CRTC_MAX_SCAN_LINE), 0x01);
  EXPECT_EQ(rig.crtc(common::CRTC_OFFSET), 0x28);
  EXPECT_EQ(rig.gfx(common::GC_MODE), 0x00);
  const Colours palette = c.own_palette ? own_palette() : green_ramp();
  EXPECT_EQ(rig.dac16(), palette);

  ASSERT_EQ(rig.calls.size(), size_t(calls));
  std::set<uint16_t> starts;
  for (size_t i = 0; i < rig.calls.size(); ++i) {
    const CallRecord& call = rig.calls[i];
    if (c.pans) {
      // Call n follows the window BB80h + n - 1; after the 80th window (BBCFh) it idles.
      EXPECT_EQ(call.start, uint16_t(c.first_start + std::min<size_t>(i, 79))) << i;
      if (i > 0 && i < 80) {
        EXPECT_EQ(call.frames, rig.calls[i - 1].frames + 1) << i;
      } else if (i >= 80) {
        EXPECT_EQ(call.frames, rig.calls[79].frames) << "idle, no retrace wait";
      }
    } else {
      EXPECT_EQ(call.start, c.first_start) << i;
      if (i > 0) {
        EXPECT_EQ(call.frames, rig.calls[i - 1].frames + 1) << i;
      }
    }
  }
  for (const FrameRecord& r : rig.frames) starts.insert(r.start);
  EXPECT_EQ(starts.size(), c.pans ? 80u : 1u);
  EXPECT_EQ(*starts.begin(), c.first_start);
  EXPECT_EQ(*starts.rbegin(), c.pans ? 0xBBCF : c.first_start);

  // The pictures: each frame shows the window latched at its retrace's end, i.e. the start
  // written before it (two scan lines a row, 80-byte rows).
  for (size_t i : {size_t(3), size_t(20), size_t(40), size_t(60), rig.frames.size() - 1}) {
    ASSERT_LT(i, rig.frames.size());
    EXPECT_EQ(rig.mismatches(rig.frames[i].image, rig.frames[i - 1].start, 80, 2, palette), 0) << i;
  }
  rig.dump("portrait" + std::to_string(c.slot), 0, rig.frames.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(Slots, PortraitWindow,
                         ::testing::Values(WindowCase{19, STRIP, true, true}, WindowCase{20, STRIP, false, true},
                                           WindowCase{21, RIGHT_HALF, false, false},
                                           WindowCase{22, RIGHT_HALF, true, false}),
                         [](const auto& info) { return "slot" + std::to_string(info.param.slot); });

TEST(PortraitScene, StillWindowShowsThePortraitAtPixels40To231OfRows30To162) {
  PictureRig rig;
  rig.keep_images = true;
  rig.run(22, 5);
  const pc::Frame& image = rig.frames.back().image;
  ASSERT_EQ(image.width, 320);
  ASSERT_EQ(image.height, 400);
  const Colours palette = own_palette();
  // Pixel (x, y) of the portrait is screen pixel (40 + x, 30 + y), on scan lines 60 + 2y and
  // 61 + 2y.
  int wrong = 0;
  for (int y = 0; y < 133; ++y)
    for (int x = 0; x < 192; ++x) {
      int v = 0;
      for (int p = 0; p < 4; ++p)
        v |= ((portrait_picture[48 + size_t(p) * 3192 + size_t(y) * 24 + size_t(x / 8)] >> (7 - x % 8)) & 1) << p;
      const uint32_t want = pc::vga::Dac::rgb(palette[size_t(v)]);
      wrong += image.at(40 + x, 60 + 2 * y) != want;
      wrong += image.at(40 + x, 61 + 2 * y) != want;
    }
  EXPECT_EQ(wrong, 0);
}

TEST(PortraitScene, ReentryRestartsThePanAndTheCopyIsMadeOnce) {
  PictureRig rig;
  rig.run(19, 10);
  // A changed byte of the portrait: a second copy would put it back.
  const uint16_t at = uint16_t(PORTRAIT + 60 * 80 + 12);
  const uint8_t copied = rig.plane(1, at);
  rig.put_plane_byte(1, at, uint8_t(copied ^ 0xFF));
  rig.calls.clear();
  rig.entries = 0;
  // The cue row of slot 20 is current for the first three calls.
  rig.cue(20);
  rig.run(20, 10, [&](int call) {
    if (call == 3) rig.quiet();  // the third call has read the row already
  });
  EXPECT_EQ(rig.entries, 4);
  EXPECT_EQ(rig.plane(1, at), uint8_t(copied ^ 0xFF));
  const std::vector<uint16_t> want = {STRIP, STRIP, STRIP, STRIP, STRIP + 1, STRIP + 2, STRIP + 3,
                                      STRIP + 4, STRIP + 5, STRIP + 6};
  for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(rig.calls[i].start, want[i]) << i;
  EXPECT_EQ(rig.calls.back().dac, green_ramp());
}

TEST(PortraitFade, ThreeFramesForEachOfTheFourteenPalettesWithoutACallThenIdle) {
  PictureRig rig;
  rig.keep_images = true;
  rig.run(20, 5);  // loads the portrait; leaves the green ramp on show
  const size_t base = rig.frames.size();
  rig.calls.clear();
  rig.run(23, 4);
  rig.pass_frames(2);  // the last fade frame, and one more of the idle loop

  // No call during the fade: the first comes when the last palette has had its three frames,
  // and the calls after it come without a retrace wait.
  ASSERT_EQ(rig.calls.size(), 4u);
  EXPECT_EQ(rig.calls[0].frames, rig.calls[3].frames);
  EXPECT_EQ(rig.calls[0].dac, colours_of(PORTRAIT_FADE[13].data()));
  EXPECT_EQ(rig.calls[0].start, RIGHT_HALF);

  // Frames since the entry: the green ramp until the entry's retrace, then one frame of the
  // portrait's own palette, then each fade palette for three frames.
  std::vector<Colours> seen;
  for (size_t i = base; i < rig.frames.size(); ++i) seen.push_back(rig.frames[i].dac);
  size_t i = 0;
  while (i < seen.size() && seen[i] == green_ramp()) ++i;
  ASSERT_EQ(seen.size() - i, 44u);
  EXPECT_EQ(seen[i], own_palette());
  for (int step = 0; step < PORTRAIT_FADE_STEPS; ++step)
    for (int f = 0; f < 3; ++f)
      EXPECT_EQ(seen[i + 1 + size_t(step * 3 + f)], colours_of(PORTRAIT_FADE[size_t(step)].data())) << step << " " << f;

  EXPECT_EQ(rig.crtc(common::CRTC_MAX_SCAN_LINE), 0x01);
  EXPECT_EQ(rig.crtc(common::CRTC_OFFSET), 0x28);
  EXPECT_EQ(portrait_mismatches(rig), 0);
  const FrameRecord& last = rig.frames.back();
  EXPECT_EQ(rig.mismatches(last.image, RIGHT_HALF, 80, 2, last.dac), 0);
  rig.dump("fade", base + i, rig.frames.size() - 1);
}

TEST(PortraitFade, CopiesNothingItself) {
  // The part's start-up enters slot 19 before any cue, so the fade finds the portrait in
  // video memory; on its own it leaves the area as it was.
  PictureRig rig;
  rig.run(23, 1);
  EXPECT_EQ(rig.scene<PortraitScene>(23).portrait_loaded(), 0);
  int written = 0;
  for (int p = 0; p < 4; ++p)
    for (int row = 0; row < 133; ++row)
      for (int b = 0; b < 24; ++b) written += rig.plane(p, uint16_t(PORTRAIT + row * 80 + b)) != 0;
  EXPECT_EQ(written, 0);
  EXPECT_EQ(rig.dac16(), colours_of(PORTRAIT_FADE[13].data()));
}

}  // namespace
}  // namespace parts::time::picture_test
