// The colour pulse (slot 16): the strip's copy, the DAC window of every frame, the idle end,
// and the restart on re-entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "parts/time/scene_portrait_test_rig.h"
#include "parts/time/scene_pulse.h"

namespace parts::time::picture_test {
namespace {

constexpr int SLOT = 16;
constexpr Rgb MARKER = {1, 2, 3};
constexpr int WINDOWS = 32;

Colours window_colours(int window) {
  Colours c{};
  c[0] = MARKER;  // colour 0 is never written
  for (int i = 1; i < 16; ++i) {
    const size_t ramp = size_t(window + i - 1) * 3;
    c[size_t(i)] = {PULSE_RAMP[ramp], PULSE_RAMP[ramp + 1], PULSE_RAMP[ramp + 2]};
  }
  return c;
}

// A rig whose DAC colours 0-16 hold a marker, as if a previous scene had left them.
struct PulseRig : PictureRig {
  PulseRig() {
    for (uint8_t c = 0; c <= 16; ++c) set_dac(c, MARKER);
  }
  // Index of the first frame whose colours 1-15 are all black: the frame after the entry's
  // retrace, which shows window 0.
  size_t first_black_frame() const {
    for (size_t i = 0; i < frames.size(); ++i) {
      bool black = true;
      for (int c = 1; c < 16; ++c) black = black && frames[i].dac[size_t(c)] == Rgb{0, 0, 0};
      if (black) return i;
    }
    return frames.size();
  }
};

TEST(PulseScene, RampTableHoldsTheFourteenPulseColoursBetweenBlack) {
  for (int c = 0; c < PULSE_RAMP_COLOURS; ++c) {
    const bool pulse = c >= 17 && c <= 30;
    const bool black = PULSE_RAMP[size_t(c) * 3] == 0 && PULSE_RAMP[size_t(c) * 3 + 1] == 0;
    EXPECT_EQ(pulse, !black) << c;
  }
  EXPECT_EQ(PULSE_RAMP[17 * 3 + 0], 8);
  EXPECT_EQ(PULSE_RAMP[24 * 3 + 1], 61);  // the peak, (63, 61, 0)
  EXPECT_EQ(PULSE_RAMP[30 * 3 + 0], 9);
}

TEST(PulseScene, FirstRunCopiesTheStripAndShowsOneWindowPerFrameThenIdles) {
  PulseRig rig;
  rig.keep_images = true;
  rig.run(SLOT, 45);
  rig.pass_frames(1);  // the frame of the last window, shown while the scene idles
  auto& pulse = rig.scene<PulseScene>(SLOT);
  EXPECT_EQ(pulse.pulse_loaded(), 1);
  EXPECT_EQ(pulse.pulse_window(), 31);

  EXPECT_EQ(rig.start_address(), 0x0780);
  EXPECT_EQ(rig.crtc(common::CRTC_MAX_SCAN_LINE), 0x09);
  EXPECT_EQ(rig.crtc(common::CRTC_OFFSET), 0x14);

  // The strip, plane after plane, at row 51 of 40-byte rows.
  int wrong = 0;
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 32 * 40; ++i)
      wrong += rig.plane(p, uint16_t(0x07F8 + i)) != time_strip[size_t(p) * 1280 + size_t(i)];
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(rig.plane(3, 0x07F7), 0);
  EXPECT_EQ(rig.plane(0, 0x07F8 + 32 * 40), 0);

  // Frame k after the entry's retrace shows window k: colour c = PULSE_RAMP[k + c - 1].
  const size_t first = rig.first_black_frame();
  ASSERT_LT(first + WINDOWS, rig.frames.size() + 1);
  for (int k = 0; k < WINDOWS; ++k) EXPECT_EQ(rig.frames[first + size_t(k)].dac, window_colours(k)) << k;
  // The pulse enters colour 16 on frame 2 (its first colour) and has left colour 1 after 30.
  EXPECT_EQ(rig.frames[first + 1].dac[15], (Rgb{0, 0, 0}));
  EXPECT_EQ(rig.frames[first + 30].dac[1], (Rgb{9, 8, 0}));
  EXPECT_EQ(rig.dac(16), (Rgb{0, 0, 0}));

  // One call per frame after windows 0 to 30; then calls without any retrace wait.
  ASSERT_EQ(rig.calls.size(), 45u);
  for (size_t n = 0; n < 31; ++n) EXPECT_EQ(rig.calls[n].frames, first + n) << n;
  for (size_t n = 31; n < 45; ++n) EXPECT_EQ(rig.calls[n].frames, first + 31) << n;
  EXPECT_EQ(rig.entries, 1);

  // The picture: every row ten scan lines high, from 0780h, through that frame's colours.
  for (int k : {0, 4, 9, 16, 24, 31})
    EXPECT_EQ(rig.mismatches(rig.frames[first + size_t(k)].image, 0x0780, 40, 10, rig.frames[first + size_t(k)].dac), 0)
        << k;
  rig.dump("pulse", first, first + WINDOWS - 1);
}

TEST(PulseScene, ReentryRestartsAtWindowZeroWithoutCopyingAgain) {
  PulseRig rig;
  rig.run(SLOT, 35);
  // A byte of the strip changed after the copy: a second copy would put it back.
  const uint8_t copied = rig.plane(2, 0x0900);
  rig.put_plane_byte(2, 0x0900, uint8_t(copied ^ 0xFF));
  rig.calls.clear();
  rig.entries = 0;

  // The cue row is current for the first three calls, then the row moves on.
  auto& pulse = rig.scene<PulseScene>(SLOT);
  std::vector<int> windows;
  rig.cue(SLOT);
  rig.run(SLOT, 40, [&](int call) {
    windows.push_back(pulse.pulse_window());
    if (call == 3) rig.quiet();  // the third call has read the row already
  });
  EXPECT_EQ(rig.plane(2, 0x0900), uint8_t(copied ^ 0xFF));
  EXPECT_EQ(pulse.pulse_loaded(), 1);
  EXPECT_EQ(rig.entries, 4) << "the first entry and one for each call while the cue row was current";
  // Each entry restarts at window 0 and calls after loading it (the window counter is then
  // 1); from the fourth entry on the pulse runs through its 32 windows, one frame each.
  ASSERT_EQ(windows.size(), 40u);
  for (size_t n = 0; n < 40; ++n) EXPECT_EQ(windows[n], n < 3 ? 1 : std::min<int>(int(n) - 2, 31)) << n;
  // The third entry begins inside the retrace the second one waited for; its wait for bit 3
  // returns at once, so calls 1 and 2 fall in one refresh. Then one frame per call.
  for (size_t n = 1; n < 35; ++n) EXPECT_EQ(rig.calls[n].frames, rig.calls[0].frames + (n < 2 ? n : n - 1)) << n;
  EXPECT_EQ(rig.calls[33].dac, window_colours(30));
  EXPECT_EQ(rig.calls[34].dac, window_colours(31));
  EXPECT_EQ(rig.calls[35].frames, rig.calls[34].frames) << "idle: no more retrace waits";
}

}  // namespace
}  // namespace parts::time::picture_test
