// Line and frame timing from the registers, read from the frame sink's timestamps, and the
// input status register's retrace and display-enable bits.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "pc/vga/vga_test_rig.h"

namespace pc::vga_test {
namespace {

// The 534-line mode: 320 x 240 unchained with 160-byte rows.
void set_wide_534_line_mode(Rig& rig) {
  rig.vga.set_mode(0x12);
  rig.vga.set_mode(0x13);
  rig.seq(0x04, 0x06);
  rig.seq(0x00, 0x01);
  rig.out(0x3C2, 0x43);
  rig.seq(0x00, 0x03);
  rig.unlock_crtc();
  const uint8_t pairs[][2] = {{0x00, 0x5F}, {0x01, 0x4F}, {0x02, 0x50}, {0x03, 0x82}, {0x04, 0x54}, {0x05, 0x80},
                              {0x06, 0x14}, {0x07, 0x3E}, {0x08, 0x00}, {0x09, 0x41}, {0x10, 0xEA}, {0x11, 0x84},
                              {0x12, 0xDF}, {0x13, 0x50}, {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x12}, {0x17, 0xE3}};
  for (const auto& p : pairs) rig.crtc(p[0], p[1]);
}

// The beam's line times, stepped one line at a time (with the remainder carried from line to
// line) and skipped many lines at once, against the line length's exact definition; and the
// count of lines started by a time, at each side of a line start.
TEST(VgaBeam, StepsAndSkipsKeepEveryLineStartExact) {
  struct Case {
    uint8_t misc;  // clock select
    uint8_t clocking;
    uint8_t horizontal_total;
  };
  for (const Case c : {Case{0x63, 0x01, 0x5F}, Case{0x67, 0x00, 0x5F}, Case{0x63, 0x09, 0x2D}, Case{0x67, 0x01, 0x63}}) {
    vga::Sequencer seq;
    vga::Crtc crtc;
    seq.reg[vga::Sequencer::CLOCKING_MODE] = c.clocking;
    crtc.reg[vga::Crtc::HORIZONTAL_TOTAL] = c.horizontal_total;
    crtc.reg[vga::Crtc::HORIZONTAL_DISPLAY_END] = 0x20;
    const vga::LineTiming timing = vga::LineTiming::derive(c.misc, seq, crtc);
    ASSERT_NE(timing.line_remainder, 0) << "a length of whole picoseconds would not test the carry";
    const Picoseconds epoch = 123'456'789;
    // Line n starts at epoch + floor(n x line_clocks / master_hz seconds).
    auto start_of = [&](int64_t n) {
      return epoch + Picoseconds((__int128(n) * timing.line_clocks * PS_PER_S) / timing.master_hz);
    };
    vga::Beam stepped, skipped;
    stepped.restart(epoch, timing);
    skipped.restart(epoch, timing);
    constexpr int TOTAL_LINES = 1 << 30;  // no wrap in this test
    int64_t n = 0;
    for (int64_t k : {1, 2, 7, 449, 1, 525, 3000, 100'000}) {
      for (int64_t i = 0; i < k; ++i) stepped.next_line(TOTAL_LINES, nullptr);
      ASSERT_EQ(skipped.lines_started_by(start_of(n + k) - 1), k - 1);
      ASSERT_EQ(skipped.lines_started_by(start_of(n + k)), k);
      skipped.skip_lines(k);
      n += k;
      ASSERT_EQ(stepped.line_end(), start_of(n + 1)) << "line " << n;
      ASSERT_EQ(skipped.line_end(), start_of(n + 1)) << "line " << n;
      ASSERT_EQ(skipped.line_start_after(0), start_of(n));
      ASSERT_EQ(skipped.line(), int(n));
      // A step after a skip carries on from where the skip left the remainder.
      stepped.next_line(TOTAL_LINES, nullptr);
      skipped.next_line(TOTAL_LINES, nullptr);
      ++n;
      ASSERT_EQ(skipped.line_end(), start_of(n + 1)) << "line " << n;
      ASSERT_EQ(stepped.line_end(), skipped.line_end());
    }
  }
}

struct RateCase {
  const char* name;
  std::function<void(Rig&)> setup;
  int64_t master_hz, clocks_per_line, lines;
  double frame_hz;
  int width, height;                               // the display area
  int raster_width, raster_height, left, top;     // the visible raster, the display's place in it
};

TEST(VgaTiming, FrameRatesComeFromTheRegisters) {
  const RateCase cases[] = {
      {"mode 13h", [](Rig& r) { r.vga.set_mode(0x13); }, 25'175'000, 800, 449, 70.086, 320, 400, 328, 414, 8, 8},
      {"mode 03h", [](Rig& r) { r.vga.set_mode(0x03); }, 28'322'000, 900, 449, 70.087, 720, 400, 738, 414, 18, 8},
      {"mode 0Dh", [](Rig& r) { r.vga.set_mode(0x0D); }, 25'175'000, 800, 449, 70.086, 320, 400, 336, 414, 16, 8},
      {"mode 12h", [](Rig& r) { r.vga.set_mode(0x12); }, 25'175'000, 800, 525, 59.940, 640, 480, 656, 496, 16, 9},
      {"527 lines (320x240 unchained)", set_unchained_320x240, 25'175'000, 800, 527, 59.713, 320, 480, 328, 496, 8,
       9},
      {"534 lines (wide unchained)", set_wide_534_line_mode, 25'175'000, 800, 534, 58.930, 320, 480, 328, 491, 8, 4},
  };
  for (const RateCase& c : cases) {
    Rig rig;
    c.setup(rig);
    rig.run_frames(2);  // the frame the set-up ran in may be short or dropped
    const size_t first = rig.frames.times.size();
    rig.run_frames(20);
    const Picoseconds span = rig.frames.times.back() - rig.frames.times[first];
    // 19 frame periods, exact to a picosecond per line: no drift.
    const double exact_ps = 19.0 * double(c.lines * c.clocks_per_line) * double(PS_PER_S) / double(c.master_hz);
    EXPECT_NEAR(double(span), exact_ps, 1.0 * 19 * c.lines) << c.name;
    EXPECT_NEAR(19.0 * PS_PER_S / double(span), c.frame_hz, 0.001) << c.name;
    EXPECT_NEAR(rig.vga.frame_rate_hz(), c.frame_hz, 0.001) << c.name;
    EXPECT_NEAR(rig.vga.line_rate_hz(), double(c.master_hz) / double(c.clocks_per_line), 1e-6) << c.name;
    EXPECT_EQ(rig.frames.last.width, c.width) << c.name;
    EXPECT_EQ(rig.frames.last.height, c.height) << c.name;
    const Frame& raster = rig.frames.last_raster;
    EXPECT_EQ(raster.width, c.raster_width) << c.name;
    EXPECT_EQ(raster.height, c.raster_height) << c.name;
    EXPECT_EQ(raster.display_x, c.left) << c.name;
    EXPECT_EQ(raster.display_y, c.top) << c.name;
    for (size_t i = first + 1; i < rig.frames.numbers.size(); ++i)
      ASSERT_EQ(rig.frames.numbers[i], rig.frames.numbers[i - 1] + 1) << c.name;
  }
}

TEST(VgaTiming, FramesArriveWhileTheProgramOnlyWaits) {
  Rig rig;
  rig.vga.set_mode(0x13);
  rig.cpu.run_until(rig.clock.now() + PS_PER_S);
  EXPECT_EQ(rig.frames.times.size(), 70u);
  EXPECT_EQ(rig.vga.frames_finished(), 70u);
}

TEST(VgaTiming, FramesNotTakenAreTimedAndCountedButNotDelivered) {
  // The same program twice: every frame taken, then only the even-numbered ones. The frames
  // delivered in the second run are those of the first, at the same times, with the same
  // pixels; the beam's retraces and the frame count do not change.
  auto run = [](bool takes_all, std::vector<Picoseconds>& retraces) {
    auto rig = std::make_unique<Rig>();
    rig->frames.takes_all = takes_all;
    rig->frames.keep_all = true;
    rig->vga.set_mode(0x13);
    for (int i = 0; i < 12; ++i) {
      rig->wait_retrace_start();
      retraces.push_back(rig->clock.now());
      rig->attr(0x11, uint8_t(i));
      rig->poke(0xA0000 + uint32_t(i) * 321, 0x0F);
    }
    return rig;
  };
  std::vector<Picoseconds> all_retraces, even_retraces;
  const auto all = run(true, all_retraces);
  const auto even = run(false, even_retraces);
  EXPECT_EQ(all_retraces, even_retraces);
  EXPECT_EQ(all->vga.frames_finished(), even->vga.frames_finished());
  ASSERT_GE(all->frames.numbers.size(), 10u);
  size_t k = 0;
  for (size_t i = 0; i < all->frames.numbers.size(); ++i) {
    if (all->frames.numbers[i] % 2) continue;
    ASSERT_LT(k, even->frames.numbers.size());
    EXPECT_EQ(even->frames.numbers[k], all->frames.numbers[i]);
    EXPECT_EQ(even->frames.times[k], all->frames.times[i]);
    EXPECT_EQ(even->frames.all_rasters[k].rgb, all->frames.all_rasters[i].rgb) << "frame " << all->frames.numbers[i];
    ++k;
  }
  EXPECT_EQ(k, even->frames.numbers.size());
}

TEST(VgaTiming, StatusRegisterShowsRetraceAndDisplayEnable) {
  Rig rig;
  rig.vga.set_mode(0x13);
  rig.wait_retrace_start();
  const Picoseconds first_start = rig.clock.now();
  rig.wait_retrace_end();
  const Picoseconds retrace = rig.clock.now() - first_start;
  rig.wait_retrace_start();
  const Picoseconds frame = rig.clock.now() - first_start;
  const double line_ps = 800.0 * PS_PER_S / 25'175'000.0;
  EXPECT_NEAR(double(retrace), 2 * line_ps, 1.5 * PS_PER_US) << "lines 412-413";
  EXPECT_NEAR(double(frame), 449 * line_ps, 1.5 * PS_PER_US);

  // In a displayed line, bit 0 is clear for 640 of 800 clocks (25.4 us) and set for the rest.
  rig.run_to_line(100);
  int enabled = 0, disabled = 0;
  while (rig.vga.beam_line() == 100) {
    const uint8_t s = rig.in(0x3DA);
    EXPECT_EQ(s & 0x08, 0);
    (s & 0x01 ? disabled : enabled)++;
    rig.vga.sync();
  }
  EXPECT_NEAR(enabled, 25, 1);
  EXPECT_NEAR(disabled, 6, 1);
  // Below the display end bit 0 stays set all through the line.
  rig.run_to_line(401);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(rig.in(0x3DA) & 0x01, 1);
}

TEST(VgaTiming, DisabledSyncsNeverShowARetrace) {
  Rig rig;
  rig.vga.set_mode(0x13);
  rig.crtc(0x17, 0x23);
  for (int i = 0; i < 20000; ++i) ASSERT_EQ(rig.in(0x3DA) & 0x08, 0);
}

TEST(VgaTiming, HorizontalTimingChangesAtTheNextLine) {
  Rig rig;
  rig.vga.set_mode(0x13);
  rig.run_frames(1);
  rig.unlock_crtc();
  rig.crtc(0x00, 0x6B);  // 112 characters per line instead of 100
  rig.run_frames(3);
  const Picoseconds period = rig.frames.times[3] - rig.frames.times[2];
  EXPECT_NEAR(double(period), 449.0 * 112 * 8 * PS_PER_S / 25'175'000.0, 449.0);
}

}  // namespace
}  // namespace pc::vga_test
