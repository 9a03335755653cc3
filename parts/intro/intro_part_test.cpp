// INTRO.EXE run whole on the machine: its course in retraces, the scales of every zoom frame,
// the flash, the fade palettes and the slide as they reach the VGA, the exit, and what it
// leaves alone.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "embedded/group_logo_picture.h"
#include "embedded/presents_strip.h"
#include "parts/common/paletted_picture.h"
#include "parts/intro/intro_part.h"
#include "parts/intro/presents.h"
#include "parts/intro/zoom.h"
#include "pc/machine.h"

namespace parts::intro {
namespace {

constexpr pc::Picoseconds RUN_LIMIT = 30 * pc::PS_PER_S;
constexpr uint32_t LOADER_LINK = 0x4F0;  // 0040:00F0
constexpr size_t LOADER_LINK_BYTES = 16;

// Checks every frame the VGA finishes: the 16 pixels at the left edge of each line, which show
// the border and the end of the canvas row above, keep the background's colour; the frame
// named by `uniform_frame` shows nothing but one colour, and `white_frame` only white.
struct EdgeSink : pc::FrameSink {
  void on_frame(const pc::Frame& frame) override {
    ++frames;
    width = frame.width;
    const uint32_t background = frame.at(0, 0);
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < LEFT_EDGE_PX; ++x)
        if (frame.at(x, y) != background) {
          ++edge_mismatches;
          if (first_bad_frame < 0) first_bad_frame = int64_t(frame.number);
        }
    if (frame.number == uniform_frame) {
      uniform_checked = true;
      for (uint32_t c : frame.rgb) uniform_mismatches += c != background;
    }
    if (frame.number == white_frame) {
      // The flash: every colour white, the border (colour 0) included, edge to edge.
      white_checked = true;
      for (uint32_t c : frame.rgb) white_mismatches += c != WHITE;
    }
  }
  static constexpr uint32_t WHITE = 0xFFFFFF;
  static constexpr int LEFT_EDGE_PX = 16;
  uint64_t uniform_frame = ~uint64_t(0), white_frame = ~uint64_t(0);
  int frames = 0, width = 0;
  int64_t edge_mismatches = 0, uniform_mismatches = 0, white_mismatches = 0, first_bad_frame = -1;
  bool uniform_checked = false, white_checked = false;
};

// What one run saw.
struct Trace {
  std::map<SceneId, std::vector<int>> scales;        // v of every zoom frame, per scene
  std::map<SceneId, uint64_t> scene_end_frame;       // VGA frame count at each scene's end
  uint64_t exit_frame = 0;
  int fade_mismatches = 0;
  int flash_checked = 0;
  std::vector<uint16_t> slide_lines;
  int slide_register_mismatches = 0;
};

struct IntroRunFixture {
  IntroRunFixture() {
    // A recognisable loader link, to see that INTRO leaves it alone.
    std::array<uint8_t, LOADER_LINK_BYTES> link{};
    for (size_t i = 0; i < link.size(); ++i) link[i] = uint8_t(0xA0 + i);
    machine.mem.load(LOADER_LINK, link.data(), link.size());
  }

  pc::RunResult run(IntroObserver observer) {
    install(machine.dos, std::move(observer));
    return machine.run(INTRO_PROGRAM_NAME, "", RUN_LIMIT);
  }

  const pc::vga::Registers& regs() { return machine.vga.registers(); }
  uint64_t frames() {
    machine.vga.sync();
    return machine.vga.frames_finished();
  }
  uint8_t canvas(uint16_t address) { return machine.vga.plane_byte(address & 3, uint16_t(address & 0xFFFC)); }

  pc::Machine machine;
};

// Fade palette k's component for a logo component L: 63 + floor((L - 63) x k / 32).
uint8_t faded(uint8_t L, int k) { return uint8_t(63 + int(std::floor((L - 63) * k / 32.0))); }

TEST(IntroPart, WholeRun) {
  IntroRunFixture f;
  Trace t;
  EdgeSink sink;
  f.machine.set_frame_sink(&sink);
  IntroObserver obs;
  obs.on_zoom_frame = [&](SceneId s, uint8_t, uint8_t v) { t.scales[s].push_back(v); };
  obs.on_scene_end = [&](SceneId s) { t.scene_end_frame[s] = f.frames(); };
  obs.on_flash = [&] {
    // Every colour white, the border black; the canvas rebuilt behind it.
    for (const auto& c : f.regs().dac.color) ASSERT_EQ(c, (std::array<uint8_t, 3>{63, 63, 63}));
    EXPECT_EQ(f.regs().attr.reg[0x11], 0);
    // Strip row j at 062Fh + 256 j, logo pixel (r, c) at 8B03h + 256 r + c.
    for (uint16_t j = 0; j < STRIP_ROWS; ++j)
      for (uint16_t x = 0; x < STRIP_WIDTH_PX; ++x)
        ASSERT_EQ(f.canvas(uint16_t(STRIP_CANVAS_ADDRESS + 256 * j + x)), presents_strip[STRIP_PIXELS_OFFSET + 206 * j + x]);
    for (uint16_t r = 0; r < LOGO_SHOWN_ROWS; ++r)
      for (uint16_t c = 0; c < 256; ++c) {
        if (r == 0 && c == 0) continue;  // the copy starts at the logo's byte 769
        ASSERT_EQ(f.canvas(uint16_t(0x8B03 + 256 * r + c)), group_logo_picture[768 + 256 * r + c]) << r << "," << c;
      }
    EXPECT_EQ(f.canvas(0x8B03), 0) << "before the copied block";
    EXPECT_EQ(f.canvas(0x0000), 0);
    ++t.flash_checked;
    sink.white_frame = f.frames() + 1;
  };
  obs.on_fade_step = [&](int k) {
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c)
        if (f.regs().dac.color[size_t(i)][size_t(c)] != faded(group_logo_picture[3 * i + c], k)) ++t.fade_mismatches;
    // A logo component of 0 goes 63, 61, ..., 1: two less per step.
    if (f.regs().dac.color[0][0] != 63 - 2 * k) ++t.fade_mismatches;
  };
  obs.on_slide_step = [&](int i, uint16_t p) {
    // The last step's registers take effect with the next frame.
    if (i == SLIDE_STEPS - 1) sink.uniform_frame = f.frames();
    t.slide_lines.push_back(p);
    const auto& crtc = f.regs().crtc.reg;
    const uint16_t start = uint16_t(crtc[0x0C] << 8 | crtc[0x0D]);
    const uint16_t line = uint16_t(crtc[0x18] | ((crtc[0x07] >> 4) & 1) << 8 | ((crtc[0x09] >> 6) & 1) << 9);
    // The upper half follows the split: canvas row p / 2, 16 bytes before it (3Ch units of 4).
    if (start != (p >> 1) * 64 + 0x3C || line != p) ++t.slide_register_mismatches;
  };
  obs.on_exit = [&] { t.exit_frame = f.frames(); };

  ASSERT_EQ(group_logo_picture[0], 0) << "the logo's colour 0 is black";
  const pc::RunResult result = f.run(obs);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);

  // The zoom frames: 32 growing and 32 shrinking in scenes 1 and 3, 32 growing in scene 2.
  const std::array<uint8_t, ZOOM_CURVE_ENTRIES> curve = make_zoom_curve();
  std::vector<int> grow, grow_shrink;
  for (int f2 = 1; f2 <= 32; ++f2) grow.push_back(curve[uint8_t(0x80 + 4 * f2)]);
  grow_shrink = grow;
  for (int f2 = 1; f2 <= 32; ++f2) grow_shrink.push_back(curve[uint8_t(4 * f2)]);
  EXPECT_EQ(t.scales[SceneId::comeback], grow_shrink);
  EXPECT_EQ(t.scales[SceneId::presents], grow);
  EXPECT_EQ(t.scales[SceneId::title], grow_shrink);
  EXPECT_EQ(grow.back(), 255);
  EXPECT_EQ(grow_shrink.back(), 0);

  // The course in retraces: 186, 189 and 246 for the scenes, 635 with the 14 at the start
  // (every frame is drawn well within one retrace period).
  EXPECT_EQ(t.scene_end_frame[SceneId::presents] - t.scene_end_frame[SceneId::comeback], 189u);
  EXPECT_EQ(t.scene_end_frame[SceneId::title] - t.scene_end_frame[SceneId::presents], 246u);
  EXPECT_GE(t.exit_frame, 635u);
  EXPECT_LE(t.exit_frame, 635u + 3) << "plus the frames of the mode sets and the start-up clear";

  EXPECT_EQ(t.flash_checked, 1);
  EXPECT_EQ(t.fade_mismatches, 0);
  // The split line of each of the 50 steps: 200 plus the even entries of the cubic curve
  // floor((i + 1)^3 / 5000); the first nine do not move, the last is 394.
  const std::vector<uint16_t> slide = {0,  0,  0,  0,  0,  0,  0,  0,  0,   1,   1,   2,   3,   3,   4,   5,   7,
                                       8,  10, 11, 13, 15, 18, 20, 23, 26,  29,  33,  37,  41,  45,  50,  54,
                                       60, 65, 71, 77, 84, 91, 98, 106, 114, 122, 131, 140, 150, 160, 171, 182, 194};
  ASSERT_EQ(t.slide_lines.size(), slide.size());
  for (size_t i = 0; i < slide.size(); ++i) EXPECT_EQ(t.slide_lines[i], 200 + slide[i]) << "slide step " << i;
  EXPECT_EQ(t.slide_register_mismatches, 0);

  EXPECT_GT(sink.frames, 600);
  EXPECT_EQ(sink.edge_mismatches, 0) << "first in frame " << sink.first_bad_frame << " (width " << sink.width << ")";
  EXPECT_TRUE(sink.uniform_checked);
  EXPECT_EQ(sink.uniform_mismatches, 0) << "after the slide the screen shows only colour 0";
  EXPECT_TRUE(sink.white_checked);
  EXPECT_EQ(sink.white_mismatches, 0) << "frame " << sink.white_frame << " of the flash";

  // The state it exits with: the changed mode 13h, start 3Ah, no split, a black palette.
  const auto& crtc = f.regs().crtc.reg;
  EXPECT_EQ(crtc[0x13], 0x20);
  EXPECT_EQ(crtc[0x01], 0x45);
  EXPECT_EQ(f.regs().misc, 0xE3);
  EXPECT_EQ(uint16_t(crtc[0x0C] << 8 | crtc[0x0D]), 0x3A);
  EXPECT_EQ(crtc[0x18] | ((crtc[0x07] >> 4) & 1) << 8 | ((crtc[0x09] >> 6) & 1) << 9, 480);
  for (const auto& c : f.regs().dac.color) ASSERT_EQ(c, (std::array<uint8_t, 3>{0, 0, 0}));

  // The loader link is untouched.
  const std::vector<uint8_t> link = f.machine.mem.peek(LOADER_LINK, LOADER_LINK_BYTES);
  for (size_t i = 0; i < LOADER_LINK_BYTES; ++i) EXPECT_EQ(link[i], 0xA0 + i) << "link byte " << i;
}

}  // namespace
}  // namespace parts::intro
