// The re-timed 16-colour mode: registers after `retime_ega_mode`, its refresh rate and frame
// size from the frame sink, and the pre-shifted bitmaps.
#include <gtest/gtest.h>

#include <vector>

#include "parts/common/ega_240.h"
#include "parts/common/preshift.h"
#include "parts/common/retrace.h"
#include "pc/frame.h"
#include "pc/machine.h"

namespace parts::common {
namespace {

// Keeps the time of every frame but only the last frame's size.
struct FrameTimes : pc::FrameSink {
  void on_frame(const pc::Frame& frame) override {
    times.push_back(frame.time);
    height = frame.display_height;
    width = frame.display_width;
  }
  std::vector<pc::Picoseconds> times;
  int width = 0, height = 0;
};

uint8_t crtc(pc::Machine& m, uint8_t index) { return read_crtc(m.cpu, index); }

TEST(RetimeEgaMode, LeavesMode0DhScanLinesAndTheTablesVerticalTiming) {
  pc::Machine ref;
  pc::Regs r;
  // AH = 0 with AL = 0Dh is the BIOS call that sets the mode, so the reference machine holds plain
  // mode 0Dh values.
  r.ax = 0x000D;
  ref.cpu.software_int(pc::VIDEO_INT, r);

  pc::Machine m;
  retime_ega_mode(m.cpu, EGA_240_CRTC_TABLE);
  for (uint8_t i = 0x00; i <= 0x05; ++i) EXPECT_EQ(crtc(m, i), crtc(ref, i)) << "horizontal register " << int(i);
  // 15h and 16h are expected as B6h and 28h, not the table's EAh and 06h, because the blanking
  // values are written after the table.
  struct {
    uint8_t index, value;
  } expected[] = {{0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x41}, {0x10, 0xEA}, {0x11, 0xAC}, {0x12, 0xDF},
                  {0x13, 0x14}, {0x14, 0x00}, {0x15, 0xB6}, {0x16, 0x28}, {0x17, 0xE3}};
  for (const auto& e : expected) EXPECT_EQ(crtc(m, e.index), e.value) << "CRTC " << int(e.index);
  EXPECT_TRUE(crtc(m, CRTC_RETRACE_END) & CRTC_PROTECT) << "11h = ACh protects 00h-07h again";
  m.cpu.out8(0x3C4, 0x01);
  EXPECT_EQ(m.cpu.in8(0x3C5), 0x89);
  const auto& attr = m.vga.registers().attr;
  for (uint8_t n = 0; n < 16; ++n) EXPECT_EQ(attr.reg[n], n);
  EXPECT_TRUE(attr.pas) << "display re-enabled";
}

TEST(RetimeEgaMode, RefreshesAbout59point7TimesASecondWith480Lines) {
  pc::Machine m;
  FrameTimes sink;
  m.set_frame_sink(&sink);
  retime_ega_mode(m.cpu, EGA_240_CRTC_TABLE);
  wait_retrace_start(m.cpu);
  for (int i = 0; i < 12; ++i) wait_next_retrace(m.cpu);
  ASSERT_GE(sink.times.size(), 10u);
  const size_t n = sink.times.size();
  // Entries n - 1 and n - 9 are eight refreshes apart. With at least ten entries, n - 9 is 1 or
  // more, so the first recorded frame, which the mode change may have disturbed, stays out of the
  // average.
  const double period_s = double(sink.times[n - 1] - sink.times[n - 9]) / 8.0 / double(pc::PS_PER_S);
  // 25.175 MHz / 800 dots per line / 527 lines.
  constexpr double EXPECTED_HZ = 25'175'000.0 / 800.0 / 527.0;
  EXPECT_NEAR(1.0 / period_s, EXPECTED_HZ, 0.01);
  EXPECT_NEAR(m.vga.frame_rate_hz(), 59.71, 0.01);
  // The reported height follows the display end, not the shorter span that blanking leaves
  // visible.
  EXPECT_EQ(sink.height, 480);
  EXPECT_EQ(sink.width, 320);
}

TEST(PreshiftBitmap, EachCopyIsTheRowShiftedAcrossTwoBytes) {
  const uint8_t source[PRESHIFT_ROWS] = {0x70, 0xF8, 0xF8, 0xF8, 0x70, 0x00, 0x81, 0xFF};
  uint8_t out[PRESHIFT_BYTES];
  preshift_bitmap(source, out);
  EXPECT_EQ(out[0], 0x70);
  EXPECT_EQ(out[1], 0x00);
  EXPECT_EQ(out[16 * 5 + 0], 0x03) << "row 70h shifted by 5";
  EXPECT_EQ(out[16 * 5 + 1], 0x80);
  for (size_t s = 0; s < PRESHIFT_COPIES; ++s)
    for (size_t r = 0; r < PRESHIFT_ROWS; ++r) {
      // Copy s starts at byte 16 * s and gives each row two bytes, left byte first. Row 70h in
      // copy 5 is 7000h >> 5 = 0380h, stored as 03h, 80h.
      const unsigned pair = unsigned(out[16 * s + 2 * r]) << 8 | out[16 * s + 2 * r + 1];
      EXPECT_EQ(pair, (unsigned(source[r]) << 8) >> s) << "copy " << s << " row " << r;
    }
}

}  // namespace
}  // namespace parts::common
