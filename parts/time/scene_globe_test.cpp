// The globe (slot 18): two refreshes per globe frame, the page flip, what it never writes,
// frames that are never torn, and the turn that carries on across visits.
#include <gtest/gtest.h>

#include <vector>

#include "parts/time/scene_globe.h"
#include "parts/time/scene_portrait_test_rig.h"

namespace parts::time::picture_test {
namespace {

constexpr int SLOT = 18;
constexpr uint16_t PAGE_0 = 0x83E0, PAGE_1 = 0xA320;
constexpr uint16_t BOX = 0x082E;  // row 52, byte 14 of a page
constexpr Rgb MARKER = {1, 2, 3};
constexpr uint8_t PLANE_MARK = 0x5A;

// Pixel value (0-3) of globe frame f at (x, y) of its 96 x 96 box.
int globe_value(int f, int x, int y) {
  const size_t at = size_t(f) * 2304 + size_t(y) * 12 + size_t(x / 8);
  const int bit = 7 - x % 8;
  return ((globe_frames[at] >> bit) & 1) | (((globe_frames[at + 1152] >> bit) & 1) << 1);
}

// Bytes of the box of `page` that differ from globe frame f in planes 0 and 1.
int box_mismatches(const PictureRig& rig, uint16_t page, int f) {
  int wrong = 0;
  for (int p = 0; p < 2; ++p)
    for (int row = 0; row < 96; ++row)
      for (int b = 0; b < 12; ++b)
        wrong += rig.plane(p, uint16_t(page + BOX + row * 40 + b)) !=
                 globe_frames[size_t(f) * 2304 + size_t(p) * 1152 + size_t(row) * 12 + size_t(b)];
  return wrong;
}

// The globe frame a displayed frame shows in its box (two scan lines a row: box rows 52-147
// are scan lines 104-295, pixels 112-207), or -1 for an empty box, or -2 for a box that is no
// single globe frame (a torn picture).
int shown_globe_frame(const pc::Frame& image) {
  auto value_at = [&](int x, int y) {
    const uint32_t c = image.at(112 + x, 104 + 2 * y);
    if (c == 0) return 0;
    if (c == 0x0000FF) return 1;
    if (c == 0x00FF00) return 2;
    return 3;
  };
  bool empty = true;
  for (int y = 0; y < 96 && empty; ++y)
    for (int x = 0; x < 96 && empty; ++x) empty = value_at(x, y) == 0;
  if (empty) return -1;
  for (int f = 0; f < 24; ++f) {
    bool same = true;
    for (int y = 0; y < 96 && same; ++y)
      for (int x = 0; x < 96 && same; ++x) same = value_at(x, y) == globe_value(f, x, y);
    if (same) return f;
  }
  return -2;
}

TEST(GlobeScene, FramesUseOnlyValuesZeroToTwo) {
  for (int f = 0; f < 24; ++f)
    for (int y = 0; y < 96; ++y)
      for (int x = 0; x < 96; ++x) ASSERT_LE(globe_value(f, x, y), 2) << f << " " << x << " " << y;
}

TEST(GlobeScene, EachGlobeFrameTakesTwoRefreshesOnAlternatingPages) {
  PictureRig rig;
  rig.set_dac(3, MARKER);
  // Planes 2 and 3 of both boxes and a byte just outside a box hold marks.
  for (uint16_t page : {PAGE_0, PAGE_1})
    for (int row = 0; row < 96; ++row)
      for (int p = 2; p < 4; ++p) rig.put_plane_byte(p, uint16_t(page + BOX + row * 40 + 5), PLANE_MARK);
  rig.put_plane_byte(0, uint16_t(PAGE_1 + BOX - 1), PLANE_MARK);

  const int calls = 50;
  auto& globe = rig.scene<GlobeScene>(SLOT);
  std::vector<int> frame_at_call;
  std::vector<int> box_ok;
  rig.run(SLOT, calls, [&](int call) {
    frame_at_call.push_back(globe.globe_frame());
    // Call n follows globe frame n - 1, drawn into page 1 for odd n, page 0 for even n.
    box_ok.push_back(box_mismatches(rig, call % 2 ? PAGE_1 : PAGE_0, (call - 1) % 24));
  });
  ASSERT_EQ(rig.calls.size(), size_t(calls));
  for (int n = 1; n <= calls; ++n) {
    const size_t i = size_t(n - 1);
    EXPECT_EQ(frame_at_call[i], n % 24) << n;
    EXPECT_EQ(box_ok[i], 0) << n;
    // The page drawn last is on show: page 0 first (still empty on this first run).
    EXPECT_EQ(rig.calls[i].start, n % 2 ? PAGE_0 : PAGE_1) << n;
    if (n > 1) {
      EXPECT_EQ(rig.calls[i].frames, rig.calls[i - 1].frames + 2) << n;
    }
  }
  EXPECT_EQ(globe.globe_page_offset(), 0) << "after an even number of globe frames";

  // Never written: DAC colour 3, planes 2 and 3 of the box, bytes outside it.
  EXPECT_EQ(rig.dac(3), MARKER);
  EXPECT_EQ(rig.dac(1), (Rgb{0, 0, 63}));
  EXPECT_EQ(rig.dac(2), (Rgb{0, 63, 0}));
  for (uint16_t page : {PAGE_0, PAGE_1})
    for (int row = 0; row < 96; ++row)
      for (int p = 2; p < 4; ++p) ASSERT_EQ(rig.plane(p, uint16_t(page + BOX + row * 40 + 5)), PLANE_MARK);
  EXPECT_EQ(rig.plane(0, uint16_t(PAGE_1 + BOX - 1)), PLANE_MARK);
  EXPECT_EQ(rig.crtc(common::CRTC_MAX_SCAN_LINE), 0x01);
  EXPECT_EQ(rig.crtc(common::CRTC_OFFSET), 0x14);
  EXPECT_EQ(rig.gfx(common::GC_MODE), 0x00);
}

TEST(GlobeScene, EveryDisplayedFrameShowsOneWholeGlobeFrameForTwoRefreshes) {
  PictureRig rig;
  rig.keep_images = true;
  rig.run(SLOT, 30);
  // What the screen showed: page 0 empty at first, then every globe frame for two refreshes
  // in order, never a picture half of one frame and half of another.
  std::vector<int> shown;
  for (const FrameRecord& r : rig.frames)
    if (r.dac[1] == Rgb{0, 0, 63}) shown.push_back(shown_globe_frame(r.image));
  ASSERT_GT(shown.size(), 40u);
  size_t i = 0;
  while (i < shown.size() && shown[i] == -1) ++i;
  EXPECT_GE(i, 2u) << "the empty page 0 shows first";
  for (int f = 0; i + 1 < shown.size() && f < 20; ++f, i += 2) {
    EXPECT_EQ(shown[i], f % 24) << i;
    EXPECT_EQ(shown[i + 1], f % 24) << i;
  }
  size_t last = 0;
  while (last < rig.frames.size() && rig.frames[last].dac[1] != Rgb{0, 0, 63}) ++last;
  rig.dump("globe", last, last + 12);
}

TEST(GlobeScene, ALaterVisitCarriesOnTheTurnAndShowsPageZeroAtTheEntry) {
  PictureRig rig;
  rig.run(SLOT, 29);
  auto& globe = rig.scene<GlobeScene>(SLOT);
  EXPECT_EQ(globe.globe_frame(), 29 % 24);
  EXPECT_EQ(globe.globe_page_offset(), 0x1F40);

  // Another scene moved the start address meanwhile.
  rig.ctx.set_start_address(0x1234);
  rig.calls.clear();
  int first_box = -1;
  rig.run(SLOT, 3, [&](int call) {
    if (call == 1) first_box = box_mismatches(rig, PAGE_0, 29 % 24);
  });
  // Globe frame 29 went into page 0 while page 1 (drawn last) was on show; the turn goes on.
  EXPECT_EQ(rig.calls[0].start, PAGE_1);
  EXPECT_EQ(first_box, 0);
  EXPECT_EQ(globe.globe_frame(), 32 % 24);
}

TEST(GlobeScene, EntryWritesPageZeroBeforeItsFirstRetrace) {
  PictureRig rig;
  rig.run(SLOT, 1);  // page offset 1F40h now
  rig.ctx.set_start_address(0x1234);
  rig.frames.clear();
  rig.run(SLOT, 1);
  // The first frame ending after the re-entry: the entry's 83E0h was written before its
  // retrace, the next write (page 1, drawn last) comes only after that retrace has ended.
  ASSERT_FALSE(rig.frames.empty());
  EXPECT_EQ(rig.frames[0].start, PAGE_0);
  EXPECT_EQ(rig.calls.back().start, PAGE_1);
}

}  // namespace
}  // namespace parts::time::picture_test
