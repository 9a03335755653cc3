// The polygon display mode and its page flip: registers after the mode set, what the screen
// shows (the window into the page and the caption strip below the split), the flip's start
// addresses, its pacing by the counter and the retrace, and the face lighting in the DAC.
#include <gtest/gtest.h>

#include "parts/common/crtc.h"
#include "parts/common/dac.h"
#include "parts/common/retrace.h"
#include "parts/vector/polygon_mode_test_rig.h"

namespace parts::vector {
namespace {

using test::PolygonRig;

TEST(PolygonVideoMode, RegistersAfterTheModeSet) {
  pc::Machine reference;
  pc::Regs r;
  r.ax = 0x000D;
  reference.cpu.software_int(pc::VIDEO_INT, r);

  PolygonRig rig;
  rig.ctx.face_palette[0] = 0x05, rig.ctx.face_palette[1] = 0x06, rig.ctx.face_palette[2] = 0x07;
  rig.mode.set_polygon_video_mode(rig.ctx);
  pc::Cpu& cpu = rig.machine.cpu;
  struct {
    uint8_t index, value;
  } expected[] = {{0x07, 0x3E}, {0x09, 0x01}, {0x18, 0x86}, {0x13, 0x28}, {0x15, 0xB6}, {0x16, 0x28}, {0x12, 0xDF}};
  for (const auto& e : expected) EXPECT_EQ(common::read_crtc(cpu, e.index), e.value) << "CRTC " << int(e.index);
  for (uint8_t i = 0; i <= 5; ++i)
    EXPECT_EQ(common::read_crtc(cpu, i), common::read_crtc(reference.cpu, i)) << "CRTC " << int(i) << " stays mode 0Dh's";
  const auto& regs = rig.machine.vga.registers();
  EXPECT_EQ(regs.misc, 0xA3);
  EXPECT_EQ(regs.attr.reg[0x11], 0x00) << "border colour 0";
  EXPECT_TRUE(regs.attr.pas);
  EXPECT_EQ(regs.dac.color[0], (std::array<uint8_t, 3>{5, 6, 7}));
  EXPECT_EQ(regs.dac.color[15], (std::array<uint8_t, 3>{0x3F, 0x3F, 0x00}));
  EXPECT_EQ(regs.seq.reg[SEQ_MAP_MASK], 0x0F);
  EXPECT_EQ(regs.gc.reg[GC_MODE] & 0x0B, 0x03);
  EXPECT_EQ(regs.gc.reg[GC_ENABLE_SET_RESET], 0x0F);
  EXPECT_EQ(regs.gc.reg[GC_SET_RESET], 0x00);
  EXPECT_EQ(regs.gc.reg[GC_BIT_MASK], 0xFF);
  EXPECT_EQ(regs.crtc.line_compare(), CAPTION_SPLIT_LINE);
}

// The picture: lines 40 to 390 show page rows 105 onward from pixel 320 of the 640-pixel row,
// the strip below the split shows video rows 0 onward, the rest is blanked.
TEST(PolygonVideoMode, ScreenShowsTheWindowThenTheCaptionStrip) {
  PolygonRig rig;
  rig.mode.set_polygon_video_mode(rig.ctx);
  for (int c = 1; c < 16; ++c) common::set_dac_colour(rig.machine.cpu, uint8_t(c), uint8_t(4 * c), uint8_t(63 - 4 * c), 20);
  // Each page row r has colour 1 + r mod 13 in its right half and 15 in its left half; the
  // strip rows 0-23 (video rows 0-23) have colour 14 at bytes 0-39.
  for (int row = 0; row < 400; ++row) {
    rig.fill_plane_bytes(uint16_t(row * 80), 40, 15);
    rig.fill_plane_bytes(uint16_t(row * 80 + 40), 40, 1 + row % 13);
  }
  common::set_start_address(rig.machine.cpu, POLY_VIEW_OFFSET);
  for (int row = 0; row < 24; ++row) rig.fill_plane_bytes(uint16_t(row * 80), 40, 14);
  for (int i = 0; i < 3; ++i) common::wait_next_retrace(rig.machine.cpu);
  ASSERT_TRUE(rig.frames.last);
  const pc::Frame& f = *rig.frames.last;
  ASSERT_EQ(f.height, 480);
  ASSERT_EQ(f.width, 320);
  const auto colour = [&](int c) { return pc::vga::Dac::rgb(rig.machine.vga.registers().dac.color[size_t(c)]); };
  EXPECT_EQ(f.at(100, 39), 0u) << "blanked above line 40";
  for (int line : {40, 41, 100, 389, 390}) {
    const int page_row = 105 + line / 2;
    EXPECT_EQ(f.at(0, line), colour(1 + page_row % 13)) << line;
    EXPECT_EQ(f.at(319, line), colour(1 + page_row % 13)) << line;
  }
  for (int line : {391, 400, 437}) EXPECT_EQ(f.at(5, line), colour(14)) << "strip at line " << line;
  EXPECT_EQ(f.at(5, 438), 0u) << "blanked from line 438";
}

TEST(PolygonPageFlip, StartAddressesAndPagesAlternate) {
  PolygonRig rig;
  rig.mode.set_polygon_video_mode(rig.ctx);
  rig.ctx.display_mode = MODE_BALLS;  // no face lighting needed here
  struct {
    uint16_t before, shown, after;
  } cases[] = {{0, 0x20F8, 32000}, {32000, 32000 + 0x20F8, 0}};
  for (const auto& c : cases) {
    rig.ctx.vector_draw_page = c.before;
    rig.set_counter(0x7000);
    rig.mode.flip_polygon_page_and_shade(rig.ctx);
    EXPECT_EQ(rig.machine.vga.registers().crtc.start_address(), c.shown);
    EXPECT_EQ(rig.ctx.vector_draw_page, c.after);
    EXPECT_EQ(rig.counter(), 0);
    EXPECT_TRUE(rig.machine.cpu.in8(0x3DA) & 0x08) << "returns at the start of a retrace";
  }
}

// With the counter at one count per timer tick (about 55 ms) and frame_samples 2, the flip may
// return only after the third tick: a counter equal to frame_samples does not release it.
TEST(PolygonPageFlip, WaitsUntilTheCounterExceedsFrameSamplesThenARetrace) {
  PolygonRig rig;
  rig.mode.set_polygon_video_mode(rig.ctx);
  rig.ctx.display_mode = MODE_BALLS;
  rig.ctx.frame_samples = 2;
  rig.count_timer_ticks();
  common::wait_retrace_start(rig.machine.cpu);
  for (int frame = 0; frame < 3; ++frame) {
    rig.set_counter(0);
    rig.ticks = 0;
    rig.mode.flip_polygon_page_and_shade(rig.ctx);
    EXPECT_EQ(rig.ticks, 3) << "frame " << frame;
    EXPECT_EQ(rig.counter(), 0);
    EXPECT_TRUE(rig.machine.cpu.in8(0x3DA) & 0x08);
  }
  // Negative counts (a wrapped counter) hold the frame as well: signed compare.
  rig.set_counter(0xFFFE);
  rig.ticks = 0;
  rig.mode.flip_polygon_page_and_shade(rig.ctx);
  EXPECT_EQ(rig.ticks, 5);
}

TEST(FaceLight, IntensityFromNormalAndLight) {
  struct {
    Vec3 normal, light;
    uint16_t intensity;
  } cases[] = {
      {{0, 0, -64}, {0, 0, 113}, 32},   // turned away: half the colour
      {{0, 0, 64}, {0, 0, 113}, 60},    // head-on with the stored light
      {{0, 0, 1}, {0, 0, 128}, 33},     // d = 2
      {{1, 1, 0}, {-65, 448, 0}, 33},   // floor(-65/64) = -2, so d = 5, not 6 (which gives 34)
      {{1, 1, 0}, {-64, 448, 0}, 34},   // d = 6
      {{-1, 0, 0}, {1, 0, 0}, 32},      // -1/64 rounds down to -1: d < 0 becomes 0
  };
  for (const auto& c : cases)
    EXPECT_EQ(face_light_intensity(c.normal, c.light), c.intensity)
        << c.normal.x << "," << c.normal.y << "," << c.normal.z << " . " << c.light.x << "," << c.light.y << "," << c.light.z;
}

struct ShadeCase {
  PolygonRig rig;
  ShadeCase() {
    for (int k = 0; k < 48; ++k) rig.ctx.face_palette[size_t(k)] = uint8_t(63 - k);
    rig.mode.set_polygon_video_mode(rig.ctx);
    rig.ctx.face_palette[0] = 1;  // a new entry 0 reaches the DAC only at the next mode set
    rig.ctx.light_vector = {0, 0, 113};
    rig.ctx.display_mode = MODE_POLYGONS;
    rig.ctx.shading_on = 1;
  }
  void face(int f, uint8_t visible, uint8_t colour, Vec3 normal) {
    rig.ctx.face_records[size_t(f)].visible = visible;
    rig.ctx.face_records[size_t(f)].colour = colour;
    rig.ctx.rotated_normals[size_t(f)] = normal;
    rig.ctx.face_count = uint16_t(std::max<int>(rig.ctx.face_count, f + 1));
  }
  std::array<uint8_t, 3> dac(int c) { return rig.machine.vga.registers().dac.color[size_t(c)]; }
  void flip() {
    rig.set_counter(0x7000);
    rig.mode.flip_polygon_page_and_shade(rig.ctx);
  }
};

TEST(PolygonShading, VisibleFacesLightTheirColoursAndTheLastOneWins) {
  ShadeCase s;
  common::set_dac_colour(s.rig.machine.cpu, 3, 1, 2, 3);
  s.face(0, 1, 1, {0, 0, 64});    // head-on: 60/64
  s.face(1, 1, 2, {0, 0, 64});    // colour 2 lit, then overridden by face 2
  s.face(2, 1, 2, {0, 0, -64});   // turned away: 32/64
  s.face(3, 0, 3, {0, 0, 64});    // invisible: DAC 3 untouched
  s.face(4, 1, 15, {0, 0, -64});  // a visible face of colour 15 overrides the unshaded value
  // Full components: turned away they show at 32/64, head-on at 60/64.
  for (int k = 15; k < 21; ++k) s.rig.ctx.face_palette[size_t(k)] = 63;
  s.face(5, 1, 5, {0, 0, -64});
  s.face(6, 1, 6, {0, 0, 64});
  s.flip();
  const auto& p = s.rig.ctx.face_palette;
  EXPECT_EQ(s.dac(1), (std::array<uint8_t, 3>{uint8_t(p[3] * 60 >> 6), uint8_t(p[4] * 60 >> 6), uint8_t(p[5] * 60 >> 6)}));
  EXPECT_EQ(s.dac(2), (std::array<uint8_t, 3>{uint8_t(p[6] * 32 >> 6), uint8_t(p[7] * 32 >> 6), uint8_t(p[8] * 32 >> 6)}));
  EXPECT_EQ(s.dac(3), (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(s.dac(14), (std::array<uint8_t, 3>{p[42], p[43], p[44]})) << "unshaded";
  EXPECT_EQ(s.dac(15), (std::array<uint8_t, 3>{uint8_t(p[45] * 32 >> 6), uint8_t(p[46] * 32 >> 6), uint8_t(p[47] * 32 >> 6)}));
  EXPECT_EQ(s.dac(0)[0], 63) << "colour 0 has no visible face: it keeps the mode set's value";
  EXPECT_EQ(s.dac(5), (std::array<uint8_t, 3>{31, 31, 31}));
  EXPECT_EQ(s.dac(6), (std::array<uint8_t, 3>{59, 59, 59}));
}

TEST(PolygonShading, OffLoadsBaseColoursAndOtherModesOnlyFourteenAndFifteen) {
  ShadeCase s;
  s.rig.ctx.shading_on = 0;
  s.face(0, 1, 4, {0, 0, -64});
  s.flip();
  const auto& p = s.rig.ctx.face_palette;
  EXPECT_EQ(s.dac(4), (std::array<uint8_t, 3>{p[12], p[13], p[14]}));

  ShadeCase t;
  common::set_dac_colour(t.rig.machine.cpu, 4, 9, 9, 9);
  t.rig.ctx.display_mode = MODE_COB_SCROLL;
  t.face(0, 1, 4, {0, 0, 64});
  t.flip();
  EXPECT_EQ(t.dac(4), (std::array<uint8_t, 3>{9, 9, 9}));
  EXPECT_EQ(t.dac(14), (std::array<uint8_t, 3>{p[42], p[43], p[44]}));
}

}  // namespace
}  // namespace parts::vector
