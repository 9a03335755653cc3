// The zoom curve, one zoom frame's geometry at the scales the scenes reach, and the presents
// scene's tables, against the machine's VGA in the INTRO canvas mode.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "embedded/comeback_picture.h"
#include "embedded/group_logo_picture.h"
#include "embedded/title_picture.h"
#include "parts/common/crtc.h"
#include "parts/common/paletted_picture.h"
#include "parts/common/retrace.h"
#include "parts/intro/intro_run.h"
#include "parts/intro/presents.h"
#include "parts/intro/zoom.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/vga/vga.h"

namespace parts::intro {
namespace {

constexpr uint16_t PICTURE_SEGMENT = 0x2000;

struct Rig {
  Rig() : cpu(clock, mem, ports), vga(clock) {
    mem.attach_video(&vga, &cpu, pc::VRAM_CYCLE);
    ports.map(pc::Vga::FIRST_PORT, pc::Vga::PORT_COUNT, &vga);
    vga.set_mode(0x13);
    common::write_crtc(cpu, 0x13, 0x20);
  }
  // A picture of 256 columns whose pixel (x, y) is `pattern(x, y)`, palette zero.
  common::PalettedPicture load(uint16_t rows, uint8_t (*pattern)(int, int)) {
    std::vector<uint8_t> bytes(common::paletted_picture_bytes(256, rows), 0);
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < 256; ++x) bytes[768 + size_t(y) * 256 + size_t(x)] = pattern(x, y);
    mem.load(pc::FarPtr{0, PICTURE_SEGMENT}.linear(), bytes.data(), bytes.size());
    return {PICTURE_SEGMENT, 0, 256, rows};
  }
  uint8_t at(int row, int column) { return common::canvas_read(cpu, common::canvas_address(uint16_t(row), uint16_t(column))); }
  // The canvas rows holding any non-zero byte.
  std::pair<int, int> ink_rows() {
    int first = -1, last = -1;
    for (int r = 0; r < 256; ++r)
      for (int c = 0; c < 256; ++c)
        if (at(r, c)) {
          if (first < 0) first = r;
          last = r;
          break;
        }
    return {first, last};
  }
  pc::Clock clock;
  pc::Memory mem;
  pc::PortMap ports;
  pc::Cpu cpu;
  pc::Vga vga;
};

// Source pixel = 1 + row (so every row is told apart), 0 in the 16 columns on either side.
uint8_t row_pattern(int x, int y) { return x < 16 || x >= 240 ? 0 : uint8_t(1 + y); }
// Source pixel by column, never 0: shows where each source column lands.
uint8_t column_value(int x) { return uint8_t(x % 200 + 1); }
uint8_t column_pattern(int x, int) { return column_value(x); }

TEST(ZoomCurve, TheScalesTheFramesRead) {
  const std::array<uint8_t, ZOOM_CURVE_ENTRIES> curve = make_zoom_curve();
  const std::array<int, 32> grow = {0,   2,   5,   9,   15,  21,  28,  37,  46,  56,  67,  78,  90,  102, 115, 127,
                                    140, 152, 164, 176, 188, 198, 208, 218, 226, 234, 240, 246, 250, 253, 255, 255};
  const std::array<int, 32> shrink = {255, 253, 250, 246, 240, 234, 226, 218, 209, 199, 188, 177, 165, 153, 140, 128,
                                      115, 103, 90,  79,  67,  57,  46,  37,  29,  21,  15,  9,   5,   2,   0,   0};
  for (int f = 0; f < 32; ++f) {
    EXPECT_EQ(curve[uint8_t(0x84 + 4 * f)], grow[size_t(f)]) << "growing frame " << f;
    EXPECT_EQ(curve[uint8_t(0x04 + 4 * f)], shrink[size_t(f)]) << "shrinking frame " << f;
  }
  EXPECT_EQ(curve[0], 255);
  EXPECT_EQ(curve[256], 255);
  EXPECT_EQ(curve[48], 176 + 1) << "an entry one more than the rule (128 + 48.98)";
  EXPECT_EQ(curve[155], 27 - 1) << "an entry one less than the rule (128 - 100.9)";
}

// At v = 0 every source pixel of a row lands on columns c0 and c0 + 1; the final clear starts
// at the last pixel written (c0 + 1), so the frame leaves a speck of one pixel at c0.
TEST(ZoomFrame, AtScaleZeroASpeck) {
  struct Case {
    ZoomScene scene;
    int column;
    uint8_t source_row;  // which row's pixels the speck shows (+1)
  };
  for (const Case& c : {Case{COMEBACK_ZOOM, 128, 64}, Case{TITLE_ZOOM, 124, 1}}) {
    SCOPED_TRACE(int(c.scene.id));
    Rig rig;
    // The row pattern with its blank sides filled in, so the last pixels of a row count.
    const common::PalettedPicture pic = rig.load(64, [](int, int y) { return uint8_t(1 + y); });
    draw_zoom_frame(rig.cpu, c.scene, pic, 0);
    EXPECT_EQ(rig.ink_rows(), std::make_pair(100, 100));
    EXPECT_EQ(rig.at(100, c.column), c.source_row);
    EXPECT_EQ(rig.at(100, c.column + 1), 0) << "the last pixel written, cleared by the final clear";
    EXPECT_EQ(rig.at(100, c.column - 1), 0);
  }
}

// At v = 255 source column s lands at column c0 + s of its row (modulo 256), so the last one
// wraps. The 3 bytes cleared after the last pixel (c0 - 1) then fall on columns c0 to c0 + 2,
// the 3 bytes cleared before the next row reach back to columns 254-255 when c0 is 1, and the
// final clear from the last pixel on wipes the last row drawn from column c0 - 1: those
// columns and the last source row are not left on the canvas (the pictures keep them blank).
TEST(ZoomFrame, FullSizeRowsAndColumns) {
  struct Case {
    ZoomScene scene;
    uint16_t rows;
    int first_row, last_row, start_column;
  };
  for (const Case& c : {Case{COMEBACK_ZOOM, 64, 69, 130, 1}, Case{PRESENTS_ZOOM, 58, 41, 93, 1},
                        Case{TITLE_ZOOM, 64, 51, 113, 253}}) {
    SCOPED_TRACE(int(c.scene.id));
    Rig rig;
    common::PalettedPicture pic = rig.load(c.rows, row_pattern);
    draw_zoom_frame(rig.cpu, c.scene, pic, 255);
    EXPECT_EQ(rig.ink_rows(), std::make_pair(c.first_row, c.last_row));
    pic = rig.load(c.rows, column_pattern);
    draw_zoom_frame(rig.cpu, c.scene, pic, 255);
    const int row = c.first_row + 20;
    for (int s = 0; s < 256; ++s) {
      const int column = (c.start_column + s) % 256;
      // The next row's 3 bytes cleared before c0 reach back into this row when c0 < 3.
      const bool cleared_by_next_row = column >= 256 + c.start_column - 3;
      ASSERT_EQ(rig.at(row, column), s < 3 || cleared_by_next_row ? 0 : column_value(s)) << "source column " << s;
    }
  }
  // Scene 1: the first two source rows share row 69; the last column of row 69 stays at column 0.
  Rig rig;
  const common::PalettedPicture pic = rig.load(64, [](int x, int y) { return uint8_t(x == 255 ? 200 : 1 + y); });
  draw_zoom_frame(rig.cpu, COMEBACK_ZOOM, pic, 255);
  EXPECT_EQ(rig.at(69, 100), 2) << "source row 1 overwrote row 0";
  EXPECT_EQ(rig.at(70, 100), 3);
  EXPECT_EQ(rig.at(130, 100), 63);
  EXPECT_EQ(rig.at(131, 100), 0) << "source row 63 landed on row 131 and was cleared";
  EXPECT_EQ(rig.at(69, 0), 200) << "the last source column wraps to column 0 of its row";
}

TEST(ZoomFrame, ShrinkingLeavesNoTrail) {
  // Every frame of a zoom out over the real pictures leaves exactly the picture of that frame:
  // the borders it clears cover what the previous, larger frame drew.
  struct Case {
    ZoomScene scene;
    const unsigned char* bytes;
    std::size_t size;
    uint16_t rows;
  };
  for (const Case& c : {Case{COMEBACK_ZOOM, comeback_picture, comeback_picture_size, 64},
                        Case{TITLE_ZOOM, title_picture, title_picture_size, 64}}) {
    SCOPED_TRACE(int(c.scene.id));
    Rig rig;
    rig.mem.load(pc::FarPtr{0, PICTURE_SEGMENT}.linear(), c.bytes, c.size);
    const common::PalettedPicture pic{PICTURE_SEGMENT, 0, 256, c.rows};
    const std::array<uint8_t, ZOOM_CURVE_ENTRIES> curve = make_zoom_curve();
    Rig fresh;
    fresh.mem.load(pc::FarPtr{0, PICTURE_SEGMENT}.linear(), c.bytes, c.size);
    for (int phase = 0x00; phase <= 0x80; phase += 4) {
      const uint8_t v = curve[size_t(phase)];
      draw_zoom_frame(rig.cpu, c.scene, pic, v);
      common::clear_canvas(fresh.cpu);
      draw_zoom_frame(fresh.cpu, c.scene, pic, v);
      for (uint32_t a = 0; a < common::CANVAS_BYTES; ++a)
        ASSERT_EQ(common::canvas_read(rig.cpu, uint16_t(a)), common::canvas_read(fresh.cpu, uint16_t(a)))
            << "phase " << phase << " v " << int(v) << " address " << a;
    }
  }
}

// Scene 1 in retraces: palette 2, growing 32, holding 120, shrinking 32. Its hold flag is not
// reset by the scene, so a second call would not hold; scene 3 resets it.
TEST(ZoomScenes, RetracesAndTheHoldFlag) {
  Rig rig;
  rig.mem.load(pc::FarPtr{0, PICTURE_SEGMENT}.linear(), comeback_picture, comeback_picture_size);
  IntroRun run(rig.cpu, {});
  run.comeback = {PICTURE_SEGMENT, 0, 256, 64};
  run.title = run.comeback;
  auto retraces = [&](void (*scene)(IntroRun&)) {
    rig.vga.sync();
    const uint64_t before = rig.vga.frames_finished();
    scene(run);
    rig.vga.sync();
    return rig.vga.frames_finished() - before;
  };
  common::wait_retrace_start(rig.cpu);
  EXPECT_EQ(retraces(play_comeback_scene), 186u);
  EXPECT_EQ(run.hold_done, 1);
  EXPECT_EQ(run.zoom_phase, ZOOM_PHASE_START);
  EXPECT_EQ(retraces(play_comeback_scene), 66u) << "no hold the second time";
  EXPECT_EQ(retraces(play_title_scene), 246u);
  const auto& crtc = rig.vga.registers().crtc.reg;
  EXPECT_EQ(crtc[0x0C] << 8 | crtc[0x0D], 0x3A) << "scene 3 leaves its start address";
  // The palette went in whole.
  for (int i = 0; i < 256; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(rig.vga.registers().dac.color[size_t(i)][size_t(c)], comeback_picture[3 * i + c]);
}

TEST(PresentsTables, FadePalettesAndSlide) {
  EXPECT_EQ(fade_component(0, 0), 63);
  for (int k = 0; k < FADE_STEPS; ++k) EXPECT_EQ(fade_component(0, k), 63 - 2 * k) << "a component 0 goes down by 2";
  EXPECT_EQ(fade_component(63, 31), 63);
  EXPECT_EQ(fade_component(31, 16), 47) << "63 + floor(-32 x 16 / 32)";
  EXPECT_EQ(fade_component(62, 1), 62) << "63 + floor(-1 / 32): the shift rounds down";
  const std::array<int, SLIDE_STEPS> lines = {0,  0,  0,  0,  0,  0,  0,  0,  0,  1,   1,   2,   3,   3,   4,   5,   7,
                                              8,  10, 11, 13, 15, 18, 20, 23, 26,  29,  33,  37,  41,  45,  50,  54,
                                              60, 65, 71, 77, 84, 91, 98, 106, 114, 122, 131, 140, 150, 160, 171, 182, 194};
  for (int i = 0; i < SLIDE_STEPS; ++i) EXPECT_EQ(slide_line(i), 200 + lines[size_t(i)]) << "step " << i;
  EXPECT_EQ(slide_start_address(200), 100 * 64 + 0x3C);
  EXPECT_EQ(slide_start_address(394), 197 * 64 + 0x3C);
}

}  // namespace
}  // namespace parts::intro
