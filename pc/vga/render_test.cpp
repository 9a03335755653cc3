// Scan-out: addressing (chain-4 canvas, doubleword wrap), rows and double scanning, preset row
// scan, the line-compare split, pel panning in each pixel path, what is latched when, the
// attribute stage and DAC, blanking, and text mode.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <random>
#include <vector>

#include "pc/vga/vga_test_rig.h"

namespace pc::vga_test {
namespace {

uint32_t dac_rgb(const Rig& rig, uint8_t index) { return vga::Dac::rgb(rig.vga.registers().dac.color[index]); }

// Chained (mode 13h) pixel at CPU offset a, stored straight into its plane.
void put_chained(Rig& rig, uint32_t a, uint8_t v) { rig.vga.poke_plane(int(a & 3), uint16_t(a & 0xFFFC), v); }

// Gives every DAC entry i a colour of its own, so a pixel's colour names its index.
void distinct_dac(Rig& rig) {
  for (int i = 0; i < 256; ++i) rig.dac(uint8_t(i), uint8_t(i & 0x3F), uint8_t(i >> 2), uint8_t((i * 5) & 0x3F));
}

// A frame that starts after everything written so far.
const Frame& next_full_frame(Rig& rig) {
  rig.run_frames(2);
  return rig.frames.last;
}

TEST(VgaScanOut, ChainFourCanvasIsBlackBelowItsLastRow) {
  Rig rig;
  rig.vga.set_mode(0x13);
  distinct_dac(rig);
  rig.crtc(0x13, 0x20);  // 256-byte rows
  for (uint32_t a = 0; a < 0x10000; ++a) put_chained(rig, a, uint8_t((a >> 8) * 3 + a) | 1);
  const uint16_t start = 64 * 200;  // displayed row n shows canvas row 200 + n
  rig.set_start(start);
  const Frame& f = next_full_frame(rig);
  ASSERT_EQ(f.width, 320);
  for (int y = 0; y < 400; y += 3)
    for (int x = 0; x < 320; x += 7) {
      const uint32_t a = 4u * (start + 64u * uint32_t(y / 2)) + uint32_t(x);
      const uint8_t expected = a < 0x10000 ? uint8_t(((a >> 8) * 3 + a) | 1) : 0;
      ASSERT_EQ(f.at(x, y), dac_rgb(rig, expected)) << "x " << x << " y " << y;
    }
}

TEST(VgaScanOut, ByteAddressingWrapsAt64KiB) {
  Rig rig;
  set_unchained_320x240(rig);
  distinct_dac(rig);
  for (uint32_t a : {0xFFFEu, 0xFFFFu, 0x0000u, 0x0001u})
    for (int p = 0; p < 4; ++p) rig.vga.poke_plane(p, uint16_t(a), uint8_t(a * 4 + uint32_t(p) + 1));
  rig.set_start(0xFFFE);
  const Frame& f = next_full_frame(rig);
  for (int x = 0; x < 16; ++x) {
    const uint16_t a = uint16_t(0xFFFE + x / 4);
    EXPECT_EQ(f.at(x, 0), dac_rgb(rig, uint8_t(a * 4 + uint32_t(x % 4) + 1))) << x;
  }
}

TEST(VgaScanOut, WordAndDoublewordAddressesFollowTheCounterAcrossItsHighBitsMidLine) {
  // Mode 13h's 256-colour scan-out with each addressing mode, the row starting 20 characters
  // before the counter's bit 13, 14 or 15 changes (or before it wraps): every location a
  // character reads is the one the address formula gives, on both sides of the change.
  struct Case {
    const char* name;
    uint8_t mode_control, underline;
    uint16_t start;
    uint16_t (*address)(uint16_t ma);
  };
  const Case cases[] = {
      {"word mode, MA13 to bit 0", 0xC3 & ~0x40 & ~0x20, 0x00, 0x2000 - 20,
       [](uint16_t ma) { return uint16_t(ma << 1 | ((ma >> 13) & 1)); }},
      {"word mode, MA15 to bit 0, the counter wrapping", 0xA3, 0x00, 0xFFFF - 19,
       [](uint16_t ma) { return uint16_t(ma << 1 | ((ma >> 15) & 1)); }},
      {"doubleword, MA15-14 to bits 1-0", 0xA3, 0x40, 0x4000 - 20,
       [](uint16_t ma) { return uint16_t(ma << 2 | ((ma >> 14) & 3)); }},
      {"byte mode across 64 KiB", 0xE3, 0x00, 0xFFFF - 19, [](uint16_t ma) { return ma; }},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.vga.set_mode(0x13);
    distinct_dac(rig);
    for (uint32_t a = 0; a < 0x10000; ++a)
      for (int p = 0; p < 4; ++p) rig.vga.poke_plane(p, uint16_t(a), uint8_t(a * 5 + uint32_t(p) * 3 + (a >> 8)));
    rig.crtc(0x17, c.mode_control);
    rig.crtc(0x14, c.underline);
    rig.set_start(c.start);
    const Frame& f = next_full_frame(rig);
    for (int x = 0; x < 320; ++x) {
      const uint16_t a = c.address(uint16_t(c.start + x / 4));
      const int p = x % 4;
      ASSERT_EQ(f.at(x, 0), dac_rgb(rig, uint8_t(a * 5 + uint32_t(p) * 3 + (a >> 8)))) << c.name << ", x " << x;
    }
  }
}

TEST(VgaScanOut, SplitScreenShowsAddressZeroFromTheLineAfterLineCompare) {
  for (bool pan_reset : {false, true}) {
    Rig rig;
    rig.vga.set_mode(0x13);
    distinct_dac(rig);
    for (uint32_t a = 0; a < 64000; ++a) put_chained(rig, a, uint8_t((a / 320) * 7 + a % 320));
    rig.set_start(80 * 50);  // row 50 at the top
    const int split = 101;
    rig.set_line_compare(split);
    rig.attr(0x10, pan_reset ? 0x61 : 0x41);
    rig.attr(0x13, 0x02);  // one 256-colour pixel
    const Frame& f = next_full_frame(rig);
    for (int y = 0; y < 400; ++y) {
      const int row = y <= split ? 50 + y / 2 : (y - split - 1) / 2;
      const int shift = (y > split && pan_reset) ? 0 : 1;
      for (int x : {0, 100, 318}) {
        const uint8_t expected = uint8_t(row * 7 + x + shift);
        ASSERT_EQ(f.at(x, y), dac_rgb(rig, expected)) << "y " << y << " x " << x << " pan reset " << pan_reset;
      }
    }
  }
}

TEST(VgaScanOut, PresetRowScanAndMaximumScanLine) {
  Rig rig;
  rig.vga.set_mode(0x13);
  distinct_dac(rig);
  for (uint32_t a = 0; a < 64000; ++a) put_chained(rig, a, uint8_t(a / 320 + 1));
  struct {
    uint8_t preset, msl;
    std::vector<int> rows;  // the row shown on lines 0, 1, 2, ...
  } cases[] = {
      {0x00, 0x41, {0, 0, 1, 1, 2, 2}},
      {0x01, 0x41, {0, 1, 1, 2, 2, 3}},
      {0x00, 0x43, {0, 0, 0, 0, 1, 1, 1, 1}},
      {0x02, 0x43, {0, 0, 1, 1, 1, 1, 2}},
      {0x00, 0xC0, {0, 0, 1, 1, 2}},  // double scan, one line per row
      {0x00, 0xC1, {0, 0, 0, 0, 1}},  // double scan of two-line rows
  };
  for (const auto& c : cases) {
    rig.crtc(0x08, c.preset);
    rig.crtc(0x09, c.msl);
    const Frame& f = next_full_frame(rig);
    for (size_t y = 0; y < c.rows.size(); ++y)
      EXPECT_EQ(f.at(5, int(y)), dac_rgb(rig, uint8_t(c.rows[y] + 1)))
          << "preset " << int(c.preset) << " 09h " << std::hex << int(c.msl) << " line " << std::dec << y;
  }
}

TEST(VgaScanOut, PelPanningInEachPixelPath) {
  // 16 colours (mode 0Dh): pixel x holds x AND 15; values 8-15 act as AND 7.
  {
    Rig rig;
    rig.vga.set_mode(0x0D);
    for (int x = 0; x < 328; ++x)
      for (int p = 0; p < 4; ++p)
        if ((x & 15) & (1 << p))
          rig.vga.poke_plane(p, uint16_t(x / 8), uint8_t(rig.vga.plane_byte(p, uint16_t(x / 8)) | (0x80 >> (x % 8))));
    const vga::Registers& r = rig.vga.registers();
    for (uint8_t pan = 0; pan < 16; ++pan) {
      rig.attr(0x13, pan);
      const Frame& f = next_full_frame(rig);
      for (int x : {0, 1, 7, 100, 319}) {
        const uint8_t value = uint8_t((x + (pan & 7)) & 15);
        ASSERT_EQ(f.at(x, 0), dac_rgb(rig, r.attr.reg[value])) << "pan " << int(pan) << " x " << x;
      }
    }
  }
  // 256 colours (mode 13h): even values move whole pixels, odd ones pair neighbouring nibbles.
  {
    Rig rig;
    rig.vga.set_mode(0x13);
    distinct_dac(rig);
    auto pixel = [](int x) { return uint8_t(x * 17 + 3); };
    for (int x = 0; x < 324; ++x) put_chained(rig, uint32_t(x), pixel(x));
    for (uint8_t pan : {0, 1, 2, 3, 4, 6, 7}) {
      rig.attr(0x13, pan);
      const Frame& f = next_full_frame(rig);
      for (int x : {0, 1, 50, 319}) {
        const int k = x + pan / 2;
        const uint8_t expected = (pan & 1) ? uint8_t((pixel(k) & 0x0F) << 4 | pixel(k + 1) >> 4) : pixel(k);
        ASSERT_EQ(f.at(x, 0), dac_rgb(rig, expected)) << "pan " << int(pan) << " x " << x;
      }
    }
  }
  // 9-dot text: 8 is no shift, 0-7 shift 1-8 dots.
  {
    Rig rig;
    rig.vga.set_mode(0x03);
    for (int c = 0; c < 81; ++c) {
      rig.poke(0xB8000 + 2 * uint32_t(c), 0x00);
      rig.poke(0xB8000 + 2 * uint32_t(c) + 1, uint8_t((c & 7) << 4));  // background c AND 7
    }
    for (int line = 0; line < 16; ++line) rig.vga.poke_plane(2, uint16_t(line), 0x00);  // code 0: empty
    const vga::Registers& r = rig.vga.registers();
    for (uint8_t pan : {8, 0, 3, 7}) {
      rig.attr(0x13, pan);
      const Frame& f = next_full_frame(rig);
      const int shift = pan == 8 ? 0 : pan + 1;
      for (int x : {0, 8, 9, 400, 719}) {
        const int cell = (x + shift) / 9;
        ASSERT_EQ(f.at(x, 3), dac_rgb(rig, r.attr.reg[cell & 7])) << "pan " << int(pan) << " x " << x;
      }
    }
  }
}

TEST(VgaScanOut, StartAddressIsLatchedAtTheEndOfTheRetrace) {
  Rig rig;
  rig.frames.keep_all = true;
  rig.vga.set_mode(0x13);
  distinct_dac(rig);
  for (uint32_t a = 0; a < 64000; ++a) put_chained(rig, a, uint8_t(a / 320 + 1));
  rig.run_frames(1);
  auto top_row = [&](const Frame& f) {
    for (int row = 0; row < 200; ++row)
      if (f.at(0, 0) == dac_rgb(rig, uint8_t(row + 1))) return row;
    return -1;
  };
  // Written right after a retrace begins: the very next frame shows it.
  rig.wait_retrace_start();
  rig.set_start(80 * 10);
  size_t next = rig.frames.all.size();
  rig.run_frames(1);
  EXPECT_EQ(top_row(rig.frames.all[next]), 10);
  // Written after the retrace has ended (line 420): the next frame still shows the old value.
  rig.run_to_line(420);
  rig.set_start(80 * 20);
  next = rig.frames.all.size();
  rig.run_frames(2);
  EXPECT_EQ(top_row(rig.frames.all[next]), 10);
  EXPECT_EQ(top_row(rig.frames.all[next + 1]), 20);
  // Byte panning comes with the start address.
  rig.wait_retrace_start();
  rig.crtc(0x08, 0x20);  // + 1 MA unit = 4 pixels
  next = rig.frames.all.size();
  rig.run_frames(1);
  EXPECT_EQ(rig.frames.all[next].at(0, 0), dac_rgb(rig, 21));
  EXPECT_EQ(rig.frames.all[next].at(316, 0), dac_rgb(rig, 22)) << "the row runs on into the next one";
}

TEST(VgaScanOut, MidFrameWritesTakeEffectOnTheFollowingLines) {
  Rig rig;
  rig.vga.set_mode(0x13);
  for (uint32_t a = 0; a < 64000; ++a) put_chained(rig, a, uint8_t(a % 320 == 0 ? 7 : 9));
  rig.run_frames(1);
  rig.run_to_line(200);  // line 200 has begun: its panning is sampled, its pixels not yet drawn
  rig.attr(0x13, 0x02);
  rig.dac(9, 0x3F, 0x00, 0x00);
  rig.run_frames(1);
  const Frame& f = rig.frames.last;
  const uint32_t old9 = vga::Dac::rgb({0x15, 0x15, 0x3F});  // mode 13h colour 9
  const uint32_t new9 = vga::Dac::rgb({0x3F, 0x00, 0x00});
  const uint32_t c7 = dac_rgb(rig, 7);
  EXPECT_EQ(f.at(1, 199), old9);
  EXPECT_EQ(f.at(0, 199), c7) << "no panning above the write";
  EXPECT_EQ(f.at(1, 200), new9) << "the DAC write shows on the line drawn after it";
  EXPECT_EQ(f.at(0, 200), c7) << "panning was sampled at the start of line 200, before the write";
  EXPECT_NE(f.at(0, 201), c7) << "panned from line 201";
  EXPECT_EQ(f.at(319, 201), c7) << "the next row's first pixel shifted in";
}

TEST(VgaScanOut, AttributeStageAndDac) {
  Rig rig;
  rig.vga.set_mode(0x0D);
  distinct_dac(rig);
  rig.seq(0x02, 0x0F);
  for (uint16_t i = 0; i < 8000; ++i) rig.vga.poke_plane(0, i, 0), rig.vga.poke_plane(1, i, 0xFF),
                                       rig.vga.poke_plane(2, i, 0xFF), rig.vga.poke_plane(3, i, 0xFF);
  // Every pixel has the value 0Eh.
  struct Case {
    const char* name;
    std::function<void(Rig&)> change;
    uint8_t dac_index;
  } cases[] = {
      {"palette", [](Rig& r) { r.attr(0x0E, 0x2B); }, 0x2B},
      {"colour plane enable", [](Rig& r) { r.attr(0x12, 0x07); }, 0x2C},  // value 6, palette 2Ch below
      {"colour select bits 7-6", [](Rig& r) { r.attr(0x14, 0x0C); }, 0xEB},
      {"colour select bits 5-4 with 10h bit 7", [](Rig& r) { r.attr(0x10, 0x81); r.attr(0x14, 0x01); }, 0x1B},
      {"PEL mask", [](Rig& r) { r.out(0x3C6, 0x0F); }, 0x0B},
  };
  rig.attr(0x06, 0x2C);
  for (const Case& c : cases) {
    rig.attr(0x0E, 0x2B);
    rig.attr(0x10, 0x01);
    rig.attr(0x12, 0x0F);
    rig.attr(0x14, 0x00);
    rig.out(0x3C6, 0xFF);
    c.change(rig);
    const Frame& f = next_full_frame(rig);
    const uint8_t index = uint8_t(c.dac_index & rig.vga.registers().dac.pel_mask);
    EXPECT_EQ(f.at(10, 10), dac_rgb(rig, index)) << c.name;
  }
  // The CPU owning the palette shows the overscan colour; screen off shows black.
  rig.out(0x3C6, 0xFF);
  rig.attr(0x11, 0x42);
  rig.in(0x3DA);
  rig.out(0x3C0, 0x11);
  EXPECT_EQ(next_full_frame(rig).at(10, 10), dac_rgb(rig, 0x42));
  rig.out(0x3C0, 0x20);
  rig.seq(0x01, 0x29);
  EXPECT_EQ(next_full_frame(rig).at(10, 10), 0u);
}

TEST(VgaScanOut, TwoHundredFiftySixColoursPassThePaletteAsNibbles) {
  Rig rig;
  rig.vga.set_mode(0x13);
  distinct_dac(rig);
  put_chained(rig, 0, 0x12);
  rig.attr(0x01, 0x0A);  // nibble 1 becomes Ah
  EXPECT_EQ(next_full_frame(rig).at(0, 0), dac_rgb(rig, 0xA2));
  rig.attr(0x12, 0x0D);  // plane enable drops bit 1: nibble 2 becomes 0
  EXPECT_EQ(next_full_frame(rig).at(0, 0), dac_rgb(rig, 0xA0));
}

TEST(VgaScanOut, VerticalBlankingInsideTheDisplayIsBlack) {
  // Mode 0Dh re-timed to 527 lines with 480 shown; blanking from SVB to the next line whose low
  // 8 bits equal EVB. The second case tells an 8-bit compare from a 7-bit one: from line 359
  // the low 7 bits reach 06h at line 390, the low 8 bits only at line 518, past the display.
  struct Case {
    uint8_t svb, evb;
    std::vector<int> black, shown;
  };
  const Case cases[] = {
      {0xB6, 0x28, {0, 39, 438, 479}, {40, 100, 437}},  // 1B6h to 40 of the next frame
      {0x67, 0x06, {359, 389, 390, 479}, {0, 358}},      // 167h to 517
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.vga.set_mode(0x0D);
    rig.seq(0x01, 0x89);
    rig.unlock_crtc();
    const uint8_t pairs[][2] = {{0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x41}, {0x10, 0xEA}, {0x11, 0xAC}, {0x12, 0xDF},
                                {0x13, 0x28}, {0x14, 0x00}, {0x15, c.svb}, {0x16, c.evb}, {0x17, 0xE3}};
    for (const auto& p : pairs) rig.crtc(p[0], p[1]);
    rig.seq(0x01, 0x09);
    for (int p = 0; p < 4; ++p)
      for (uint32_t i = 0; i < 0x10000; ++i) rig.vga.poke_plane(p, uint16_t(i), 0xFF);
    const Frame& f = next_full_frame(rig);
    ASSERT_EQ(f.height, 480);
    const uint32_t white = dac_rgb(rig, rig.vga.registers().attr.reg[15]);
    for (int y : c.black) EXPECT_EQ(f.at(100, y), 0u) << "SVB " << int(c.svb) << ", line " << y;
    for (int y : c.shown) EXPECT_EQ(f.at(100, y), white) << "SVB " << int(c.svb) << ", line " << y;
  }
}

TEST(VgaScanOut, TheBorderShowsTheOverscanColourUpToTheBlanking) {
  // Each case: a set-up, then a pixel of the raster and the DAC index it shows (-1: black).
  struct Probe {
    int x, y, index;
  };
  struct Case {
    const char* name;
    std::function<void(Rig&)> setup;
    std::vector<Probe> probes;
  };
  const Case cases[] = {
      {"mode 13h: 8 pixels left, 8 rows above, 6 below, none right",
       [](Rig& r) { r.attr(0x11, 0x2C); },
       {{0, 0, 0x2C}, {7, 100, 0x2C}, {8, 100, 0}, {327, 100, 0}, {200, 7, 0x2C}, {200, 8, 0}, {200, 407, 0},
        {200, 408, 0x2C}, {327, 413, 0x2C}}},
      {"the PEL mask applies to the border",
       [](Rig& r) {
         r.attr(0x11, 0x2C);
         r.out(0x3C6, 0x0F);
       },
       {{0, 0, 0x0C}, {327, 413, 0x0C}}},
      {"a 280-pixel display: border where it stops, up to the blanking",
       [](Rig& r) {
         r.attr(0x11, 0x2C);
         r.unlock_crtc();
         r.crtc(0x01, 0x45);
       },
       {{7, 100, 0x2C}, {8, 100, 0}, {287, 100, 0}, {288, 100, 0x2C}, {327, 100, 0x2C}}},
      {"screen off: black border",
       [](Rig& r) {
         r.attr(0x11, 0x2C);
         r.seq(0x01, 0x21);
       },
       {{0, 0, -1}, {7, 100, -1}, {200, 100, -1}}},
      {"blanking inside the display blacks the border of those lines",
       [](Rig& r) {
         r.attr(0x11, 0x2C);
         r.crtc(0x15, 0x68);  // blanking from line 168h, 360
       },
       {{0, 8 + 359, 0x2C}, {0, 8 + 360, -1}, {200, 8 + 399, -1}}},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.vga.set_mode(0x13);
    distinct_dac(rig);
    c.setup(rig);
    rig.run_frames(2);
    const Frame& f = rig.frames.last_raster;
    for (const Probe& p : c.probes)
      EXPECT_EQ(f.at(p.x, p.y), p.index < 0 ? 0u : dac_rgb(rig, uint8_t(p.index))) << c.name << ": " << p.x << "," << p.y;
  }
}

TEST(VgaScanOut, AStaticScreenShowsEveryChangeOfWhatALineIsDrawnFrom) {
  // A text screen that stays the same frame after frame; each change below, made between two
  // frames, must show in the next one at the probed pixel (the display area's coordinates).
  struct Case {
    const char* name;
    std::function<void(Rig&)> change;
    int x, y;
  };
  const Case cases[] = {
      {"a glyph row in the font (plane 2)", [](Rig& r) { r.vga.poke_plane(2, 0x41 * 32 + 4, 0x00); }, 0, 4},
      {"a DAC colour", [](Rig& r) { r.dac(0x01, 0x3F, 0, 0); }, 0, 0},
      {"a palette register", [](Rig& r) { r.attr(0x01, 0x04); }, 0, 0},
      {"the PEL mask", [](Rig& r) { r.out(0x3C6, 0x00); }, 0, 0},
      {"the cursor location", [](Rig& r) { r.crtc(0x0F, 0x00); }, 0, 13},
      {"the start address (the same cells, the cursor one to the left)", [](Rig& r) { r.set_start(1); }, 4 * 9, 13},
      {"the pel panning", [](Rig& r) { r.attr(0x13, 0x03); }, 0, 4},
      {"the font select", [](Rig& r) { r.seq(0x03, 0x04); }, 0, 4},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.vga.set_mode(0x03);
    for (uint32_t i = 0; i < 80 * 25; ++i) {
      rig.poke(0xB8000 + 2 * i, 0x41);
      rig.poke(0xB8000 + 2 * i + 1, 0x1F);
    }
    rig.crtc(0x0F, 0x05);  // the cursor at column 5
    rig.frames.keep_all = true;
    rig.run_frames(3);
    const uint32_t before = rig.frames.last.at(c.x, c.y);
    EXPECT_EQ(rig.frames.all[rig.frames.all.size() - 2].rgb, rig.frames.last.rgb) << c.name << ": a static screen";
    c.change(rig);
    rig.run_frames(2);
    EXPECT_NE(rig.frames.last.at(c.x, c.y), before) << c.name;
  }
}

TEST(VgaScanOut, AStaticDoubleScannedPictureShowsAChangeOnBothScanLines) {
  // Mode 13h shows each row on two scan lines, the second a copy of the first.
  for (int changed_row : {0, 5, 199}) {
    Rig rig;
    rig.vga.set_mode(0x13);
    distinct_dac(rig);
    rig.run_frames(3);
    put_chained(rig, uint32_t(changed_row) * 320 + 7, 0x42);
    rig.run_frames(2);
    const Frame& f = rig.frames.last;
    for (int y : {2 * changed_row, 2 * changed_row + 1}) EXPECT_EQ(f.at(7, y), dac_rgb(rig, 0x42)) << "line " << y;
    const int other = changed_row ? 2 * changed_row - 1 : 2;
    EXPECT_EQ(f.at(7, other), dac_rgb(rig, 0)) << "line " << other;
    rig.run_frames(2);
    EXPECT_EQ(rig.frames.last.at(7, 2 * changed_row + 1), dac_rgb(rig, 0x42)) << "and stays";
  }
}

// Takes frames only while open, and keeps the last whole raster.
struct GatedSink : FrameSink {
  void on_frame(const Frame& frame) override { last = frame; }
  bool takes_frame(uint64_t) const override { return open; }
  bool open = true;
  Frame last;
};

void run_to_frame(Rig& rig, uint64_t frames_finished) {
  while (rig.vga.frames_finished() < frames_finished) rig.cpu.run_until(rig.clock.next_event());
}

TEST(VgaScanOut, ARowRedrawnWhereItsCellsChangedShowsWhatAWholeRedrawShows) {
  // Each mode: frames are drawn while scattered locations of the shown memory (single cells,
  // neighbours, runs, the first and last of rows, the panned-in cell) change between them,
  // round after round, and change back. Every frame must equal the one a VGA that drew
  // nothing before shows from the same state, which draws every row whole.
  struct Case {
    const char* name;
    std::function<void(Rig&)> setup;
    uint32_t shown_locations;  // the changes fall in locations 0 .. this - 1
    uint8_t planes;            // the planes they write
    uint16_t flipped_start = 0;  // other than 0: odd rounds show the page from here
    // A few colours on each row (one per 64 locations, the planes' boundaries 16 apart, so
    // the last cells of a row show one the row shows nowhere else), and every other round some DAC
    // entries changed, which some rows show and others do not, the border's among them.
    bool recoloured = false;
  };
  const Case cases[] = {
      {"text 9-dot", [](Rig& r) { r.vga.set_mode(0x03); }, 2 * 80 * 25, 0x03},
      {"text 9-dot panned", [](Rig& r) { r.vga.set_mode(0x03); r.attr(0x13, 0x03); }, 2 * 80 * 25, 0x03},
      {"text 8-dot panned", [](Rig& r) { r.vga.set_mode(0x03); r.seq(0x01, 0x01); r.attr(0x13, 0x05); },
       2 * 80 * 25, 0x03},
      {"16 colours, double scanned", [](Rig& r) { r.vga.set_mode(0x0D); }, 40 * 200, 0x0F},
      {"16 colours panned", [](Rig& r) { r.vga.set_mode(0x0D); r.attr(0x13, 0x05); }, 40 * 200, 0x0F},
      {"16 colours, 640 x 480", [](Rig& r) { r.vga.set_mode(0x12); }, 80 * 480, 0x0F},
      {"16 colours, pages flipped", [](Rig& r) { r.vga.set_mode(0x0D); }, 0x4000, 0x0F, 0x2000},
      {"16 colours, blanking inside the display",
       [](Rig& r) { r.vga.set_mode(0x12); r.unlock_crtc(); r.crtc(0x02, 0x46); }, 80 * 480, 0x0F},
      {"256 colours chained", [](Rig& r) { r.vga.set_mode(0x13); distinct_dac(r); }, 0x10000, 0x0F},
      {"256 colours panned a whole pixel", [](Rig& r) { r.vga.set_mode(0x13); distinct_dac(r); r.attr(0x13, 0x02); },
       0x10000, 0x0F},
      {"256 colours panned half a pixel", [](Rig& r) { r.vga.set_mode(0x13); distinct_dac(r); r.attr(0x13, 0x03); },
       0x10000, 0x0F},
      {"256 colours through a palette", [](Rig& r) { r.vga.set_mode(0x13); distinct_dac(r); r.attr(0x05, 0x0A); },
       0x10000, 0x0F},
      {"256 colours unchained, 240 rows", [](Rig& r) { set_unchained_320x240(r); distinct_dac(r); }, 80 * 240, 0x0F},
      {"256 colours, DAC entries changed", [](Rig& r) { r.vga.set_mode(0x13); distinct_dac(r); }, 0x10000, 0x0F, 0,
       true},
  };
  constexpr int ROUNDS = 5;
  constexpr int CHANGES_PER_ROUND = 60;
  // The same on every page of 2000h locations.
  auto pattern = [](const Case& c, uint32_t location, int plane) {
    const uint32_t a = location & 0x1FFF;
    return c.recoloured ? uint8_t((location + 16 * uint32_t(plane)) / 64) : uint8_t(a * 7 + uint32_t(plane) * 31 + (a >> 7));
  };
  // Even rounds write new values at scattered locations, odd rounds put back the pattern
  // there (a cell that returns to what an earlier picture showed), from the same seed. With
  // `recoloured`, odd rounds write new values and even rounds change DAC entries instead.
  auto change = [&pattern](Rig& rig, const Case& c, int round) {
    uint32_t seed = 12345u + uint32_t(round / 2) * 7919u;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    const bool restore = round % 2 && !c.recoloured;
    for (int i = 0; i < CHANGES_PER_ROUND && (!c.recoloured || round % 2); ++i) {
      const uint32_t location = next() % c.shown_locations;
      const int run = (i % 6 == 0) ? 5 : 1;  // some runs of neighbouring locations
      for (int k = 0; k < run; ++k)
        for (int p = 0; p < 4; ++p) {
          const uint32_t a = location + uint32_t(k);
          const uint8_t value = uint8_t(next());
          if (c.planes & (1 << p)) rig.vga.poke_plane(p, uint16_t(a), restore ? pattern(c, a, p) : value);
        }
    }
    if (c.flipped_start) rig.set_start(round % 2 ? c.flipped_start : 0);
    if (c.recoloured && round % 2 == 0) {
      constexpr int ENTRIES = 24;
      for (int j = 0; j < ENTRIES; ++j) {
        const uint8_t entry = uint8_t(round == 4 && j == 0 ? 0 : 37 * round + 11 * j + 1);  // 0: the border
        rig.dac(entry, uint8_t(round * 9 + j), uint8_t(0x3F - round), uint8_t(j * 2));
      }
      // In round 2 one more in the middle of the next frame, from line 150 on (rows below and
      // above were drawn with the same colours before).
      if (round == 2) {
        rig.run_to_line(150);
        rig.dac(uint8_t(37 * round + 11 * ENTRIES + 1), 0x10, 0x20, 0x10);
      }
    }
  };
  auto prepare = [&pattern](Rig& rig, const Case& c) {
    c.setup(rig);
    for (uint32_t a = 0; a < c.shown_locations; ++a)
      for (int p = 0; p < 4; ++p)
        if (c.planes & (1 << p)) rig.vga.poke_plane(p, uint16_t(a), pattern(c, a, p));
  };
  for (const Case& c : cases) {
    Rig drawn;
    GatedSink drawn_sink;
    drawn.vga.set_frame_sink(&drawn_sink);
    prepare(drawn, c);
    const uint64_t first = drawn.vga.frames_finished() + 3;
    run_to_frame(drawn, first);
    for (int round = 0; round < ROUNDS; ++round) {
      change(drawn, c, round);
      run_to_frame(drawn, first + uint64_t(round) + 1);

      Rig whole;
      GatedSink whole_sink;
      whole_sink.open = false;
      whole.vga.set_frame_sink(&whole_sink);
      prepare(whole, c);
      run_to_frame(whole, first);
      for (int k = 0; k <= round; ++k) {
        if (k == round) whole_sink.open = true;
        change(whole, c, k);
        run_to_frame(whole, first + uint64_t(k) + 1);
      }
      ASSERT_EQ(whole_sink.last.number, drawn_sink.last.number) << c.name;
      ASSERT_EQ(whole_sink.last.width, drawn_sink.last.width) << c.name;
      ASSERT_TRUE(whole_sink.last.rgb == drawn_sink.last.rgb) << c.name << ", round " << round;
    }
  }
}

TEST(VgaScanOut, SixteenColourCellsEightDotsAtOnceAsDotByDot) {
  if (!vga::wide_planar_available()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 random(16);
  std::array<uint32_t, 16> colors{};
  for (uint32_t& c : colors) c = random() & 0xFFFFFF;
  std::vector<uint32_t> cells = {0x00000000, 0xFFFFFFFF, 0x80808080, 0x01010101, 0x000000FF, 0xFF000000, 0x0F0F0F0F};
  for (int i = 0; i < 2000; ++i) cells.push_back(uint32_t(random()));
  std::vector<uint32_t> out(8 * cells.size());
  vga::expand_planar_cells_wide(cells.data(), int(cells.size()), colors, out.data());
  for (size_t c = 0; c < cells.size(); ++c)
    for (int dot = 0; dot < 8; ++dot) {
      // Bit 7 - dot of plane p is bit p of the dot's value.
      int value = 0;
      for (int p = 0; p < 4; ++p) value |= int((cells[c] >> (8 * p + 7 - dot)) & 1) << p;
      ASSERT_EQ(out[8 * c + size_t(dot)], colors[size_t(value)]) << std::hex << "cell " << cells[c] << " dot " << dot;
    }
}

TEST(VgaScanOut, FrameSizeFollowsTheDisplayRegisters) {
  Rig rig;
  rig.vga.set_mode(0x13);
  rig.unlock_crtc();
  rig.crtc(0x01, 0x45);  // 70 characters
  EXPECT_EQ(next_full_frame(rig).width, 280);
  rig.crtc(0x12, 0x78);  // vertical display end 178h
  EXPECT_EQ(next_full_frame(rig).height, 377);
}

TEST(VgaText, CellsGlyphsNinthDotBlinkAndUnderline) {
  Rig rig;
  rig.vga.set_mode(0x03);
  // Our own glyphs: code 41h and C4h both a single column at the right edge on every line.
  for (uint8_t code : {0x41, 0xC4})
    for (int line = 0; line < 16; ++line) rig.vga.poke_plane(2, uint16_t(code * 32 + line), 0x01);
  const uint8_t cells[][2] = {{0x41, 0x1F}, {0xC4, 0x1F}, {0x41, 0x9F}, {0x41, 0x01}};
  for (int c = 0; c < 4; ++c) {
    rig.poke(0xB8000 + 2 * uint32_t(c), cells[c][0]);
    rig.poke(0xB8000 + 2 * uint32_t(c) + 1, cells[c][1]);
  }
  rig.crtc(0x14, 0x05);  // underline on line 5
  rig.frames.keep_all = true;
  rig.run_frames(34);
  const vga::Registers& r = rig.vga.registers();
  const uint32_t white = dac_rgb(rig, r.attr.reg[15]), blue = dac_rgb(rig, r.attr.reg[1]);
  const uint32_t black = dac_rgb(rig, r.attr.reg[0]);
  for (const Frame& f : rig.frames.all) {
    const bool blink_on = ((f.number >> 4) & 1) == 0;
    for (int y : {0, 5, 15}) {
      // 'A': dot 7 foreground, the 9th dot background.
      EXPECT_EQ(f.at(6, y), blue);
      EXPECT_EQ(f.at(7, y), white);
      EXPECT_EQ(f.at(8, y), blue);
      // A line-graphics code repeats dot 7 into the 9th dot.
      EXPECT_EQ(f.at(9 + 8, y), white);
      // Blinking: the foreground comes and goes every 16 frames.
      EXPECT_EQ(f.at(18 + 7, y), blink_on ? white : blue) << "frame " << f.number;
      // Underlined attribute 01h: the whole cell in foreground on line 5.
      EXPECT_EQ(f.at(27 + 2, y), y == 5 ? blue : black);
    }
  }
}

TEST(VgaText, TheCursorShowsItsLinesAtItsCellAndBlinks) {
  // Each case: cursor registers, then the cell (column, row) and cell lines that must show the
  // cursor in the on phase; every other cell line shows the plain cell.
  struct Case {
    const char* name;
    uint8_t start, end;
    uint16_t location, start_address;
    int column, row;  // -1: no cursor anywhere
    int first_line, last_line;
  };
  const Case cases[] = {
      {"the BIOS shape, lines 13-14", 0x0D, 0x0E, 0, 0, 0, 0, 13, 14},
      {"a block at row 2, column 5", 0x00, 0x0F, 2 * 80 + 5, 0, 5, 2, 0, 15},
      {"one line", 0x07, 0x07, 81, 0, 1, 1, 7, 7},
      {"location counts from the start address", 0x0D, 0x0E, 0x0100 + 3, 0x0100, 3, 0, 13, 14},
      {"skew 1 shows it a cell later", 0x0D, 0x2E, 10, 0, 11, 0, 13, 14},
      {"disabled", 0x2D, 0x0E, 0, 0, -1, -1, 0, 0},
      {"start after end: none", 0x0E, 0x0D, 0, 0, -1, -1, 0, 0},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.vga.set_mode(0x03);
    // Every cell a space in white on blue: the cursor shows in white.
    for (uint32_t i = 0; i < 0x1000; ++i) {
      rig.poke(0xB8000 + 2 * i, 0x20);
      rig.poke(0xB8000 + 2 * i + 1, 0x1F);
    }
    rig.set_start(c.start_address);
    rig.crtc(0x0A, c.start);
    rig.crtc(0x0B, c.end);
    rig.crtc(0x0E, uint8_t(c.location >> 8));
    rig.crtc(0x0F, uint8_t(c.location));
    rig.frames.keep_all = true;
    rig.run_frames(34);
    const vga::Registers& r = rig.vga.registers();
    const uint32_t white = dac_rgb(rig, r.attr.reg[15]), blue = dac_rgb(rig, r.attr.reg[1]);
    int on_frames = 0;
    for (const Frame& f : rig.frames.all) {
      if (f.number < 2) continue;  // the frame the set-up ran in
      const bool on = ((f.number >> 3) & 1) == 0;  // 8 frames on, 8 off
      on_frames += on;
      for (int row = 0; row < 25; ++row)
        for (int column : {0, 1, 3, 4, 5, 6, 10, 11, 79}) {
          if (row > 3 && column != 0) continue;
          for (int line = 0; line < 16; ++line) {
            const bool cursor = on && column == c.column && row == c.row && line >= c.first_line && line <= c.last_line;
            for (int dot : {0, 4, 8})
              ASSERT_EQ(f.at(column * 9 + dot, row * 16 + line), cursor ? white : blue)
                  << c.name << ": frame " << f.number << ", cell " << column << "," << row << " line " << line;
          }
        }
    }
    EXPECT_GT(on_frames, 8) << c.name;
    EXPECT_LT(on_frames, 24) << c.name;
  }
}

}  // namespace
}  // namespace pc::vga_test
