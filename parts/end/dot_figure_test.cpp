// The dot figure's tables and routines on a machine in mode 0Dh: perspective, sprites, the
// periodic tables' stated shape, one dot projected by hand, the frequency aliases, the speaker's
// half count, the colour fade, the figure cycle and the plane-3-only erase.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "parts/end/dot_figure.h"
#include "parts/end/end_part.h"
#include "parts/end/end_tables.h"
#include "pc/machine.h"
#include "pc/services.h"

namespace parts::end {
namespace {

struct Rig {
  explicit Rig(uint16_t dots = DOTS_FULL) : figure((machine.vga.set_mode(pc::MODE_PLANAR_16), machine.cpu), dots) {}
  pc::Machine machine;
  DotFigure figure;
  uint8_t plane(int p, uint16_t address) const { return machine.vga.plane_byte(p, address); }
  std::array<uint8_t, 3> dac8() const { return machine.vga.registers().dac.color[DOT_DAC_COLOUR]; }
};

TEST(DotTables, PerspectiveAndPeriodicTablesHaveTheirStatedShape) {
  Rig rig;
  const auto& px = rig.figure.perspective_x();
  const auto& py = rig.figure.perspective_y();
  for (auto [k, v] : {std::pair{0, 256}, {1, 254}, {127, 145}, {254, 101}, {255, 101}}) {
    EXPECT_EQ(px[size_t(k)], v) << k;
    EXPECT_EQ(py[size_t(k)], v) << k;
  }
  const PeriodicTable& z = cosine_z();
  const PeriodicTable& y = cosine_y();
  const PeriodicTable& x = sine_x();
  for (int k = 0; k < PERIODIC_ENTRIES; ++k) {
    EXPECT_LE(z[size_t(k)], 255);
    EXPECT_EQ(z[size_t(k)] == 255, k <= 5 || k >= 252) << k;
    EXPECT_EQ(z[size_t(k)] == 0, k >= 123 && k <= 133) << k;
    EXPECT_LE(y[size_t(k)], 180);
    EXPECT_EQ(y[size_t(k)] == 180, k == 0) << k;
    EXPECT_EQ(y[size_t(k)] == 0, k >= 122 && k <= 134) << k;
    EXPECT_LE(x[size_t(k)], 253);
    EXPECT_LE(std::abs(x[size_t(k)] - (126.5 + 126.5 * std::sin(2 * M_PI * k / 256))), 3.4) << k;
  }
  // Every entry that differs from the rule, with its value, and a neighbour that follows it.
  struct Entry {
    int k;
    uint16_t value;
  };
  const Entry z_entries[] = {
      {48, 177}, {56, 153}, {73, 100}, {74, 97},  {79, 82},  {85, 65},  {88, 57},  {111, 11}, {155, 26},
      {156, 28}, {157, 30}, {158, 32}, {162, 41}, {170, 61}, {175, 75}, {176, 78}, {184, 102}, {185, 105},
      {186, 108}, {193, 130}, {194, 133}, {201, 155}, {202, 158}, {203, 161}, {204, 164}, {205, 167},
      {206, 170}, {207, 173}, {213, 190}, {216, 198}, {218, 203}, {220, 208}, {233, 235}, {239, 244},
      {251, 254}, {47, 179},  {250, 254}};
  for (const Entry& e : z_entries) EXPECT_EQ(z[size_t(e.k)], e.value) << "COSINE_Z " << e.k;
  const Entry y_entries[] = {{69, 79},   {75, 66},   {88, 40},   {95, 28},   {105, 14},  {143, 5},
                             {155, 18},  {182, 67},  {188, 80},  {193, 91},  {197, 100}, {198, 102},
                             {203, 113}, {204, 115}, {215, 137}, {216, 139}, {220, 146}, {223, 151},
                             {227, 157}, {233, 165}, {250, 178}, {68, 81},   {32, 153}};
  for (const Entry& e : y_entries) EXPECT_EQ(y[size_t(e.k)], e.value) << "COSINE_Y " << e.k;
  // SINE_X's supplied landmarks.
  for (int k = 0; k <= 19; ++k) EXPECT_EQ(x[size_t(k)], 127 + 3 * k) << k;
  for (int k = 59; k <= 68; ++k) EXPECT_EQ(x[size_t(k)], 253) << k;
  for (int k = 186; k <= 196; ++k) EXPECT_EQ(x[size_t(k)], 0) << k;
  EXPECT_EQ(x[128], 124);
  EXPECT_EQ(x[255], 126);
}

TEST(DotFigure, SpritesAreTheCirclesShiftedWithinSixteenPixels) {
  Rig rig;
  for (int j = 0; j < DOT_SIZES; ++j)
    for (int s = 0; s < DOT_SHIFTS; ++s)
      for (int r = 0; r < DOT_ROWS; ++r)
        ASSERT_EQ(rig.figure.sprite_row(j, s, r), uint16_t((DOT_BITMAPS[size_t(j)][size_t(r)] << 8) >> s));
  EXPECT_EQ(rig.figure.sprite_row(0, 7, 0), 0x0078);  // 3Ch shifted by 7: across both bytes
}

// Figure 0 on the very first frame, window at (300, 10): dot 0 lies at depth COSINE_Z[16] =
// 246 (the smallest circle, scale 103), dy = ((153 - 128) x 103) >> 8 = 10 and
// dx = ((127 - 128) x 103) >> 8 = -1: row 148, column 427.
TEST(DotFigure, FirstDotOfTheFirstFrameLandsWhereTheTablesPutIt) {
  Rig rig;
  rig.figure.load_next_figure();
  ASSERT_EQ(rig.figure.state().current_figure, 0);
  rig.figure.draw_dot_figure(DISPLAY_PAGE_BYTES, 1, 300, 10);
  const uint16_t address = 148 * 80 + (427 >> 3) + DISPLAY_PAGE_BYTES + DOT_ADDRESS_BASE;
  EXPECT_EQ(rig.figure.erase_list(1)[0], address);
  // The one-pixel circle (10h in row 3) shifted by x mod 8 = 3, its only row drawn at the address.
  EXPECT_EQ(rig.plane(3, address) & 0x02, 0x02);
  EXPECT_EQ(rig.plane(0, address), 0) << "dots go to plane 3 only";
  // Depth frequency 0: every dot at the same depth, so all 128 are one-pixel dots here.
  for (int i = 0; i < DOTS_FULL; ++i) {
    const uint16_t a = rig.figure.erase_list(1)[size_t(i)];
    int bits = 0;
    for (int r = 0; r < DOT_ROWS; ++r)
      for (int b = 0; b < 2; ++b) bits += __builtin_popcount(rig.plane(3, uint16_t(a + 80 * r + b)));
    EXPECT_GE(bits, 1) << i;
  }
  EXPECT_EQ(rig.figure.erase_list(0)[0], ERASE_LIST_INITIAL) << "the other page's list is untouched";
  // The phases moved on.
  EXPECT_EQ(rig.figure.state().phase_depth, 2);
  EXPECT_EQ(rig.figure.state().phase_x, 1);
  EXPECT_EQ(rig.figure.state().phase_y, 2);
}

// Only the low nine bits of t x f count: with 128 dots t is a multiple of 4, with 64 of 8.
TEST(DotFigure, FrequencyAliasesDrawTheSameCurve) {
  struct Case {
    uint16_t dots;
    int8_t f, alias;
  };
  for (const Case& c : {Case{DOTS_FULL, 127, -1}, Case{DOTS_SPEAKER, 3, 67}, Case{DOTS_SPEAKER, -14, 50}}) {
    Rig a(c.dots), b(c.dots);
    for (Rig* r : {&a, &b}) r->figure.load_next_figure();
    a.figure.state().x_frequency = a.figure.state().y_frequency = a.figure.state().depth_frequency = c.f;
    b.figure.state().x_frequency = b.figure.state().y_frequency = b.figure.state().depth_frequency = c.alias;
    a.figure.draw_dot_figure(0, 0, 300, 10);
    b.figure.draw_dot_figure(0, 0, 300, 10);
    EXPECT_EQ(a.figure.erase_list(0), b.figure.erase_list(0)) << int(c.f) << " and " << int(c.alias);
  }
}

TEST(DotFigure, SpeakerHalvesTheDotsAndUsesHalfTheEraseList) {
  Rig rig(DOTS_SPEAKER);
  EXPECT_EQ(rig.figure.loop_step(), 8);
  rig.figure.load_next_figure();
  rig.figure.draw_dot_figure(0, 0, 300, 10);
  const auto& list = rig.figure.erase_list(0);
  for (int i = 0; i < ERASE_LIST_WORDS; ++i)
    EXPECT_EQ(list[size_t(i)] == ERASE_LIST_INITIAL, i >= DOTS_SPEAKER) << i;
  EXPECT_EQ(Rig(DOTS_FULL).figure.loop_step(), 4);
}

TEST(DotFigure, EraseClearsSixteenByEightBlocksOfPlaneThreeOnly) {
  Rig rig;
  rig.figure.load_next_figure();
  rig.figure.draw_dot_figure(0, 0, 300, 10);
  const uint16_t a = rig.figure.erase_list(0)[5];
  for (int p = 0; p < 4; ++p)
    for (int r = 0; r < 9; ++r)
      for (int b = 0; b < 3; ++b) rig.machine.vga.poke_plane(p, uint16_t(a + 80 * r + b), 0xFF);
  rig.figure.erase_dots(0);
  // A byte lies in a cleared block when some dot's address is at most 7 rows above it and at
  // most 1 byte to its left.
  auto covered = [&rig](uint16_t at) {
    for (int i = 0; i < DOTS_FULL; ++i) {
      const int d = int(at) - int(rig.figure.erase_list(0)[size_t(i)]);
      if (d >= 0 && d % 80 <= 1 && d / 80 < 8) return true;
    }
    return false;
  };
  for (int r = 0; r < 9; ++r)
    for (int b = 0; b < 3; ++b) {
      const uint16_t at = uint16_t(a + 80 * r + b);
      const bool inside = r < 8 && b < 2;
      if (inside) {
        EXPECT_TRUE(covered(at));
      }
      EXPECT_EQ(rig.plane(3, at), covered(at) ? 0 : 0xFF) << r << "," << b;
      for (int p = 0; p < 3; ++p) EXPECT_EQ(rig.plane(p, at), 0xFF);
    }
}

TEST(DotFigure, ColourFadesInOverSixtyFourFramesAndOutOverSixtyThree) {
  Rig rig;
  rig.figure.load_next_figure();  // figure 0: (63, 20, 20)
  std::vector<std::array<uint8_t, 3>> seen;
  for (int f = 0; f < FIGURE_FRAMES; ++f) {
    rig.machine.cpu.out8(0x3C8, DOT_DAC_COLOUR);
    for (int i = 0; i < 3; ++i) rig.machine.cpu.out8(0x3C9, 33);  // a marker: no write keeps it
    rig.figure.fade_dot_colour();
    seen.push_back(rig.dac8());
    rig.figure.count_frame();
  }
  using C = std::array<uint8_t, 3>;
  EXPECT_EQ(seen[0], (C{0, 0, 0}));
  EXPECT_EQ(seen[1], (C{63 - 62, 20 - 20, 20 - 20}));  // 63 + (-63 x 62 >> 6) = 63 - 62
  EXPECT_EQ(seen[63], (C{63, 20, 20}));
  EXPECT_EQ(seen[64], (C{33, 33, 33})) << "no write between the fades";
  EXPECT_EQ(seen[296], (C{33, 33, 33}));
  EXPECT_EQ(seen[297], (C{63, 20, 20}));
  EXPECT_EQ(seen[359][0], 1);
  // The next figure starts from black.
  rig.figure.load_next_figure();
  EXPECT_EQ(rig.figure.state().current_figure, 1);
  rig.figure.fade_dot_colour();
  EXPECT_EQ(rig.dac8(), (C{0, 0, 0}));
}

TEST(DotFigure, FiguresRunInOrderAndWrapAfterTheLast) {
  Rig rig;
  std::vector<int> order;
  for (int n = 0; n < FIGURE_COUNT + 2; ++n) {
    rig.figure.load_next_figure();
    order.push_back(rig.figure.state().current_figure);
    EXPECT_EQ(rig.figure.state().figure_frame, 0);
    rig.figure.load_next_figure();  // not at the figure's end: nothing happens
    EXPECT_EQ(rig.figure.state().current_figure, order.back());
    for (int f = 0; f < FIGURE_FRAMES; ++f) rig.figure.count_frame();
  }
  for (int n = 0; n < FIGURE_COUNT + 2; ++n) EXPECT_EQ(order[size_t(n)], n % FIGURE_COUNT);
  const FigureRecord& last = FIGURE_TABLE[1];
  EXPECT_EQ(rig.figure.state().x_frequency, last.x_frequency);
  EXPECT_EQ(rig.figure.state().dot_colour.green, last.green);
}

TEST(SwingWindow, StaysInItsRange) {
  for (uint16_t phase = 0; phase < 512; phase = uint16_t(phase + 2)) {
    uint16_t x = 0, y = 0;
    swing_window(phase, x, y);
    EXPECT_GE(x, 270);
    EXPECT_LE(x, 360);
    EXPECT_GE(y, 4);
    EXPECT_LE(y, 19);
    const uint16_t start = uint16_t(y * 80 + (x >> 3));
    EXPECT_GE(start, 353);
    EXPECT_LE(start, 1565);
  }
}

}  // namespace
}  // namespace parts::end
