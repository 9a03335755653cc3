// The zoom (slot 24): the seven screens in video memory, the retraces on which the start
// address changes, the pictures shown, the silhouette, the single dispatch_cue call, and
// what the zoom leaves alone. Also: the picture scenes' places in the scene table.
#include <gtest/gtest.h>

#include <vector>

#include "parts/time/scene_globe.h"
#include "parts/time/scene_portrait.h"
#include "parts/time/scene_portrait_test_rig.h"
#include "parts/time/scene_pulse.h"
#include "parts/time/scene_zoom.h"
#include "parts/time/data/time_art_layout.h"

namespace parts::time::picture_test {
namespace {

constexpr int SLOT = 24;

// The scene's sprite table agrees with the pictures' layout and placement.
constexpr bool sprites_match_the_art() {
  for (size_t i = 0; i < ZoomScene::SPRITES.size(); ++i) {
    const auto& s = ZoomScene::SPRITES[i];
    const auto& a = time_art::ZOOM_SPRITES[i];
    const size_t screen_x_byte = (i % 2 ? 40 : 0) + a.screen_x_px / 8;
    const size_t screen_row = (i / 2) * 200 + a.screen_y_rows;
    if (s.width_px != a.width_px || s.height_rows != a.height_rows || s.source != a.offset ||
        s.destination != screen_row * 80 + screen_x_byte)
      return false;
  }
  return ZoomScene::ZOOM_PICTURE_SOURCE == time_art::ZOOM_PICTURE_OFFSET;
}
static_assert(sprites_match_the_art());

Colours zoom_palette() { return colours_of(zoom_images); }
Colours silhouette() { return colours_of(SILHOUETTE_PALETTE.data()); }

TEST(ZoomScene, BuildsTheSevenScreensAndLeavesThePortraitHalfAlone) {
  PictureRig rig;
  rig.run(19, 2);  // the portrait in the right half of rows 600-799
  // Marks: a byte of screen 0 away from its sprite (cleared by the zoom), a byte of the
  // right half of rows 600-799 outside the portrait (kept).
  rig.put_plane_byte(1, 0x0005, 0xA5);
  rig.put_plane_byte(2, uint16_t(0xBB80 + 50 * 80 + 70), 0xA5);
  std::vector<uint8_t> right_half;
  for (int p = 0; p < 4; ++p)
    for (int row = 0; row < 200; ++row)
      for (int b = 40; b < 80; ++b) right_half.push_back(rig.plane(p, uint16_t(0xBB80 + row * 80 + b)));

  rig.run(SLOT, 1);

  EXPECT_EQ(rig.plane(1, 0x0005), 0);
  size_t k = 0;
  int changed = 0;
  for (int p = 0; p < 4; ++p)
    for (int row = 0; row < 200; ++row)
      for (int b = 40; b < 80; ++b) changed += rig.plane(p, uint16_t(0xBB80 + row * 80 + b)) != right_half[k++];
  EXPECT_EQ(changed, 0);

  // Screens 0-3: the sprites plane by plane at their places, colour 0 everywhere else.
  std::vector<bool> sprite_byte(0x7D00, false);
  int wrong = 0;
  for (const ZoomScene::Sprite& s : ZoomScene::SPRITES) {
    const int row_bytes = s.width_px / 8, plane_bytes = row_bytes * s.height_rows;
    for (int p = 0; p < 4; ++p)
      for (int row = 0; row < s.height_rows; ++row)
        for (int b = 0; b < row_bytes; ++b) {
          const uint16_t at = uint16_t(s.destination + row * 80 + b);
          sprite_byte[at] = true;
          wrong += rig.plane(p, at) != zoom_images[s.source + size_t(p * plane_bytes + row * row_bytes + b)];
        }
  }
  EXPECT_EQ(wrong, 0);
  int dirty = 0;
  for (uint16_t at = 0; at < 0x7D00; ++at)
    if (!sprite_byte[at])
      for (int p = 0; p < 4; ++p) dirty += rig.plane(p, at) != 0;
  EXPECT_EQ(dirty, 0);

  // Screens 4-6: the pictures row by row into 40 bytes of each 80-byte row.
  struct Picture {
    const unsigned char* data;
    uint16_t destination;
  };
  for (const Picture& pic : {Picture{zoom_images + 27168, 0x7D00}, Picture{blast_pictures, 0x7D28},
                             Picture{blast_pictures + 32000, 0xBB80}}) {
    int bad = 0;
    for (int row = 0; row < 200; ++row)
      for (int p = 0; p < 4; ++p)
        for (int b = 0; b < 40; ++b)
          bad += rig.plane(p, uint16_t(pic.destination + row * 80 + b)) != pic.data[row * 160 + p * 40 + b];
    EXPECT_EQ(bad, 0) << std::hex << pic.destination;
  }

  EXPECT_EQ(rig.crtc(common::CRTC_MAX_SCAN_LINE), 0x01);
  EXPECT_EQ(rig.crtc(common::CRTC_OFFSET), 0x28);
}

TEST(ZoomScene, StartAddressChangesAfterTheRetracesOfTheTableAndTheSilhouetteEnds) {
  PictureRig rig;
  rig.keep_images = true;
  // A manual selection right after the VU bars: CRTC 09h stands at 07h.
  rig.ctx.crtc_write(common::CRTC_MAX_SCAN_LINE, 0x07);
  rig.run(SLOT, 3);
  rig.pass_frames(2);

  // The retrace at which the zoom palette is loaded is the one before the first frame
  // recorded with it; count the retraces after it.
  size_t f0 = 0;
  while (f0 < rig.frames.size() && rig.frames[f0].dac != zoom_palette()) ++f0;
  ASSERT_LT(f0, rig.frames.size());
  ASSERT_GT(f0, 0u);
  // Frame record i (from f0) ends between retraces i and i + 1. The start address changes
  // right after the ends of the 4th, 9th, 14th, 19th, 24th and 29th retrace.
  const std::vector<uint16_t> written = {0x0000, 0x0028, 0x3E80, 0x3EA8, 0x7D00, 0x7D28, 0xBB80};
  const std::vector<int> changes_after = {0, 4, 9, 14, 19, 24, 29};
  for (size_t i = 0; i < 34; ++i) {
    size_t screen = 0;
    while (screen + 1 < changes_after.size() && int(i) >= changes_after[screen + 1]) ++screen;
    const FrameRecord& r = rig.frames[f0 + i];
    EXPECT_EQ(r.start, written[screen]) << i;
    EXPECT_EQ(r.dac, zoom_palette()) << i;
    EXPECT_EQ(r.max_scan_line, 0x01) << i;
    EXPECT_EQ(r.row_offset, 0x28) << i;
  }
  // The silhouette comes at the start of the 34th retrace, and with it the first call.
  EXPECT_EQ(rig.frames[f0 + 34].dac, silhouette());
  ASSERT_EQ(rig.calls.size(), 3u);
  EXPECT_EQ(rig.calls[0].frames, f0 + 34);
  EXPECT_EQ(rig.calls[0].dac, silhouette());
  EXPECT_EQ(rig.calls[2].frames, rig.calls[0].frames) << "then idle, no retrace wait";
  EXPECT_EQ(rig.entries, 1);

  // What the frames show: each the screen latched at its retrace's end, two scan lines a
  // row: screen 0 from the palette's retrace for five frames, screens 1-5 five each, screen
  // 6 four, then its silhouette.
  std::vector<int> shown;
  for (size_t i = f0; i < rig.frames.size(); ++i) {
    int match = -1;
    for (size_t s = 0; s < ZoomScene::SCREENS.size() && match < 0; ++s)
      if (rig.mismatches(rig.frames[i].image, ZoomScene::SCREENS[s].start, 80, 2, rig.frames[i].dac) == 0)
        match = int(s);
    shown.push_back(match);
  }
  std::vector<int> want;
  for (int s = 0; s < 6; ++s) want.insert(want.end(), 5, s);
  want.insert(want.end(), 4 + 2, 6);  // with the silhouette and the idle frame
  EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + long(want.size())), want);
  rig.dump("zoom", f0, rig.frames.size() - 1);
}

TEST(ZoomScene, AnExitRequestWaitsForTheEndAndEveryEntryBuildsAgain) {
  PictureRig rig;
  rig.run(SLOT, 1);
  rig.put_plane_byte(0, 0x0000, 0xFF);  // screen 0, away from its sprite
  const uint64_t frames_before = rig.machine.vga.frames_finished();
  rig.state.exit_requested = 1;
  int exit_slot = -1;
  try {
    rig.table.scene(SLOT).enter(rig.ctx, SLOT);
  } catch (const SceneChange& change) {
    exit_slot = change.slot;
  }
  EXPECT_EQ(exit_slot, SLOT_EXIT);
  EXPECT_GE(rig.machine.vga.frames_finished(), frames_before + 34) << "the whole sequence ran first";
  EXPECT_EQ(rig.dac16(), silhouette());
  EXPECT_EQ(rig.plane(0, 0x0000), 0) << "screens 0-3 cleared again";
}

TEST(ZoomScene, PortraitPanAfterTheZoomCrossesScreenSixAndTheFadeStillShowsThePortrait) {
  PictureRig rig;
  rig.keep_images = true;
  rig.run(19, 1);
  rig.run(SLOT, 1);
  rig.frames.clear();
  rig.run(23, 1);
  rig.pass_frames(1);
  const FrameRecord& last = rig.frames.back();
  EXPECT_EQ(rig.mismatches(last.image, 0xBBA8, 80, 2, colours_of(PORTRAIT_FADE[13].data())), 0);
  // The window from BB80h shows the zoom's last picture in its left half now.
  rig.frames.clear();
  rig.run(19, 2);
  EXPECT_EQ(rig.mismatches(rig.frames.back().image, 0xBB80, 80, 2, colours_of(portrait_picture)), 0);
  EXPECT_EQ(rig.plane(0, 0xBB80), blast_pictures[32000]);
}

TEST(SceneTable, PictureScenesServeTheirSlots) {
  PictureRig rig;
  EXPECT_NE(dynamic_cast<PulseScene*>(&rig.table.scene(16)), nullptr);
  EXPECT_NE(dynamic_cast<GlobeScene*>(&rig.table.scene(18)), nullptr);
  for (int slot = 19; slot <= 23; ++slot) {
    EXPECT_NE(dynamic_cast<PortraitScene*>(&rig.table.scene(slot)), nullptr) << slot;
    EXPECT_EQ(&rig.table.scene(slot), &rig.table.scene(19)) << "one object, one portrait_loaded";
  }
  EXPECT_NE(dynamic_cast<ZoomScene*>(&rig.table.scene(SLOT)), nullptr);
}

}  // namespace
}  // namespace parts::time::picture_test
