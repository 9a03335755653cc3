// A test-pattern program, written the way the parts drive the VGA (BIOS mode set, ports and
// video memory through the processor), whose pictures are compared with golden images:
//   a mode 13h gradient, a page flip in the 320 x 240 unchained mode, and a mode 0Dh picture
//   with a panned upper window over an unpanned split-screen strip.
// The golden images are pc/vga/golden/*.png; run with UPDATE_GOLDEN=1 to rewrite them.
#include <gtest/gtest.h>

#include <utility>

#include "pc/vga/vga_test_rig.h"

namespace pc::vga_test {
namespace {

constexpr uint16_t VIDEO_SEGMENT = uint16_t(VIDEO_WINDOW_START / PARAGRAPH_BYTES);

class TestPattern {
 public:
  explicit TestPattern(Cpu& cpu) : cpu_(cpu) {}

  void set_mode(Vga& vga, uint8_t mode) { vga.set_mode(mode); }

  void wait_retrace_start() {
    while (cpu_.in8(0x3DA) & 0x08) {
    }
    while (!(cpu_.in8(0x3DA) & 0x08)) {
    }
  }

  // Mode 13h: pixel (x, y) = (x + 2y) AND FFh over a palette that walks red to green to blue.
  void gradient() {
    cpu_.out8(0x3C8, 0);
    for (int i = 0; i < 256; ++i) {
      const int phase = i % 128, rise = phase < 64 ? phase : 127 - phase;
      cpu_.out8(0x3C9, uint8_t(i < 128 ? 63 - rise : rise / 2));
      cpu_.out8(0x3C9, uint8_t(rise));
      cpu_.out8(0x3C9, uint8_t(i < 128 ? rise / 3 : 63 - rise));
    }
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) cpu_.mem().write8(VIDEO_SEGMENT, uint16_t(y * 320 + x), uint8_t(x + 2 * y));
    // The overscan border in DAC colour BORDER, around the picture.
    cpu_.in8(0x3DA);
    cpu_.out8(0x3C0, 0x31);
    cpu_.out8(0x3C0, BORDER);
  }
  static constexpr uint8_t BORDER = 0xC0;

  // Unchained 320 x 240: page 0 at 0000h, page 1 at 4B00h, each pixel written to its plane.
  static uint8_t page0(int x, int y) { return uint8_t(((x / 20 + y / 20) & 1) ? 32 + (x + y) % 24 : 16 + y % 16); }
  static uint8_t page1(int x, int y) {
    const int dx = x - 160, dy = y - 120;
    if (x == 0 || y == 0 || x == 319 || y == 239) return 15;
    return uint8_t(104 + ((dx * dx + dy * dy) / 200) % 72);
  }
  void draw_unchained_page(uint16_t base, uint8_t (*pixel)(int, int)) {
    for (int plane = 0; plane < 4; ++plane) {
      cpu_.out16(0x3C4, uint16_t(0x02 | (0x100 << plane)));
      for (int y = 0; y < 240; ++y)
        for (int x = plane; x < 320; x += 4)
          cpu_.mem().write8(VIDEO_SEGMENT, uint16_t(base + y * 80 + x / 4), pixel(x, y));
    }
    cpu_.out16(0x3C4, 0x0F02);
  }
  void show_start(uint16_t start) {
    cpu_.out16(0x3D4, uint16_t(0x0C | (start & 0xFF00)));
    cpu_.out16(0x3D4, uint16_t(0x0D | (start << 8)));
  }

  // Mode 0Dh: a 320 x 200 picture at 2000h, shown with a pel panning of 3; a 50-row strip at
  // address 0 below line compare 299, which the attribute mode's panning reset keeps still.
  static uint8_t picture(int x, int y) {
    if (x < 2 || y < 2 || x > 317 || y > 197) return 15;
    if (y < 100) return uint8_t(x / 20);
    return uint8_t(((x ^ y) >> 3) & 15);
  }
  static uint8_t strip(int x, int y) {
    if (y == 0 || y == 49) return 14;
    return uint8_t((((x >> 2) + (y >> 2)) & 1) ? 9 : 1);
  }
  void draw_planar(uint16_t base, int rows, uint8_t (*pixel)(int, int)) {
    for (int plane = 0; plane < 4; ++plane) {
      cpu_.out16(0x3C4, uint16_t(0x02 | (0x100 << plane)));
      for (int y = 0; y < rows; ++y)
        for (int byte = 0; byte < 40; ++byte) {
          uint8_t bits = 0;
          for (int i = 0; i < 8; ++i)
            if (pixel(byte * 8 + i, y) & (1 << plane)) bits = uint8_t(bits | (0x80 >> i));
          cpu_.mem().write8(VIDEO_SEGMENT, uint16_t(base + y * 40 + byte), bits);
        }
    }
    cpu_.out16(0x3C4, 0x0F02);
  }
  void planar_split() {
    draw_planar(0x0000, 50, strip);
    draw_planar(0x2000, 200, picture);
    show_start(0x2000);
    const int line_compare = 299;
    cpu_.out16(0x3D4, uint16_t(0x18 | (line_compare & 0xFF) << 8));
    cpu_.out8(0x3D4, 0x07);
    cpu_.out8(0x3D5, uint8_t((cpu_.in8(0x3D5) & ~0x10) | ((line_compare >> 4) & 0x10)));
    cpu_.out8(0x3D4, 0x09);
    cpu_.out8(0x3D5, uint8_t((cpu_.in8(0x3D5) & ~0x40) | ((line_compare >> 3) & 0x40)));
    cpu_.in8(0x3DA);
    cpu_.out8(0x3C0, 0x30);
    cpu_.out8(0x3C0, 0x21);  // graphics, panning reset below the split
    cpu_.out8(0x3C0, 0x33);
    cpu_.out8(0x3C0, 0x03);
  }

 private:
  Cpu& cpu_;
};

uint32_t dac_rgb(const Rig& rig, uint8_t index) { return vga::Dac::rgb(rig.vga.registers().dac.color[index]); }

TEST(VgaTestPattern, Mode13Gradient) {
  Rig rig;
  TestPattern program(rig.cpu);
  program.set_mode(rig.vga, 0x13);
  program.gradient();
  rig.run_frames(2);
  const Frame& f = rig.frames.last;
  EXPECT_EQ(f.at(17, 2 * 33 + 1), dac_rgb(rig, uint8_t(17 + 2 * 33)));
  // The raster: 8 pixels of border left of the picture, 8 rows above it, 6 below.
  const Frame& raster = rig.frames.last_raster;
  ASSERT_EQ(raster.width, 328);
  ASSERT_EQ(raster.height, 414);
  for (const auto& [x, y] : {std::pair{0, 0}, {7, 200}, {327, 7}, {100, 408}, {327, 413}})
    EXPECT_EQ(raster.at(x, y), dac_rgb(rig, TestPattern::BORDER)) << x << "," << y;
  EXPECT_EQ(raster.at(8 + 17, 8 + 2 * 33 + 1), dac_rgb(rig, uint8_t(17 + 2 * 33)));
  EXPECT_TRUE(matches_golden(raster, "mode13_gradient"));
}

TEST(VgaTestPattern, UnchainedPageFlip) {
  Rig rig;
  rig.frames.keep_all = true;
  TestPattern program(rig.cpu);
  set_unchained_320x240(rig);
  program.draw_unchained_page(0x0000, TestPattern::page0);
  program.draw_unchained_page(0x4B00, TestPattern::page1);
  rig.run_frames(2);
  const Frame& before = rig.frames.all.back();
  ASSERT_EQ(before.width, 320);
  ASSERT_EQ(before.height, 480);
  for (int y = 0; y < 480; y += 5)
    for (int x = 0; x < 320; x += 3)
      ASSERT_EQ(before.at(x, y), dac_rgb(rig, TestPattern::page0(x, y / 2))) << x << "," << y;
  program.wait_retrace_start();
  program.show_start(0x4B00);
  const size_t flipped = rig.frames.all.size();
  rig.run_frames(1);
  EXPECT_TRUE(matches_golden(rig.frames.all_rasters[flipped], "unchained_320x240_page1"));
  for (int y = 0; y < 480; y += 5)
    for (int x = 0; x < 320; x += 3)
      ASSERT_EQ(rig.frames.all[flipped].at(x, y), dac_rgb(rig, TestPattern::page1(x, y / 2))) << x << "," << y;
}

TEST(VgaTestPattern, PlanarPictureWithSplitScreen) {
  Rig rig;
  TestPattern program(rig.cpu);
  program.set_mode(rig.vga, 0x0D);
  program.planar_split();
  rig.run_frames(2);
  const Frame& f = rig.frames.last;
  const vga::Registers& r = rig.vga.registers();
  // Upper window: picture row y / 2 shifted left by 3 pixels; lower: strip from address 0.
  EXPECT_EQ(f.at(100, 3), vga::Dac::rgb({0x3F, 0x3F, 0x3F})) << "the picture's white top edge, rows 0-1";
  EXPECT_EQ(f.at(100, 4), dac_rgb(rig, r.attr.reg[TestPattern::picture(103, 2)]));
  EXPECT_EQ(f.at(100, 40), dac_rgb(rig, r.attr.reg[TestPattern::picture(103, 20)]));
  EXPECT_EQ(f.at(100, 299), dac_rgb(rig, r.attr.reg[TestPattern::picture(103, 149)]));
  EXPECT_EQ(f.at(100, 300), dac_rgb(rig, r.attr.reg[TestPattern::strip(100, 0)]));
  EXPECT_EQ(f.at(101, 341), dac_rgb(rig, r.attr.reg[TestPattern::strip(101, 20)]));
  EXPECT_TRUE(matches_golden(rig.frames.last_raster, "planar_0dh_split"));
}

}  // namespace
}  // namespace pc::vga_test
