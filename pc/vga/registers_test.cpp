// Register access: read-back, CRTC write protection, the attribute flip-flop, the DAC's
// indexes, word port access, I/O address selection, and what a BIOS mode set loads.
#include <gtest/gtest.h>

#include "pc/vga/modes.h"
#include "pc/vga/vga_test_rig.h"

#include "pc/fonts/rom_fonts.h"

namespace pc::vga_test {
namespace {

TEST(VgaRegisters, CrtcReadsBackAndProtectsOnlyTimingRegisters) {
  Rig rig;
  ASSERT_TRUE(rig.read_crtc(0x11) & 0x80) << "BIOS modes leave the protection on";
  // Protected: 00h-06h keep their value; 07h takes only bit 4 (line compare bit 8).
  for (uint8_t i = 0; i <= 0x06; ++i) {
    const uint8_t before = rig.read_crtc(i);
    rig.crtc(i, uint8_t(~before));
    EXPECT_EQ(rig.read_crtc(i), before) << "CRTC " << int(i);
  }
  rig.crtc(0x07, 0x00);
  EXPECT_EQ(rig.read_crtc(0x07), 0x0F) << "1Fh with only bit 4 cleared";
  rig.crtc(0x07, 0xFF);
  EXPECT_EQ(rig.read_crtc(0x07), 0x1F);
  // Unprotected registers read back whatever is written.
  for (uint8_t i = 0x08; i <= 0x18; ++i) {
    if (i == 0x11) continue;
    rig.crtc(i, uint8_t(0x5A ^ i));
    EXPECT_EQ(rig.read_crtc(i), uint8_t(0x5A ^ i)) << "CRTC " << int(i);
  }
  rig.unlock_crtc();
  rig.crtc(0x01, 0x45);
  rig.crtc(0x07, 0xE0);
  EXPECT_EQ(rig.read_crtc(0x01), 0x45);
  EXPECT_EQ(rig.read_crtc(0x07), 0xE0);
  // Index read-back; indexes past 18h hold nothing.
  rig.out(0x3D4, 0x13);
  EXPECT_EQ(rig.in(0x3D4), 0x13);
  rig.crtc(0x22, 0x12);
  EXPECT_EQ(rig.read_crtc(0x22), 0xFF);
}

TEST(VgaRegisters, CrtcAndStatusFollowTheIoAddressSelect) {
  Rig rig;
  rig.out(0x3C2, uint8_t(rig.in(0x3CC) & ~0x01));  // monochrome addresses 3Bxh
  EXPECT_EQ(rig.in(0x3CC) & 0x01, 0);
  EXPECT_EQ(rig.in(0x3D5), 0xFF);
  EXPECT_EQ(rig.in(0x3DA), 0xFF);
  rig.out(0x3B4, 0x13);
  EXPECT_EQ(rig.in(0x3B5), 0x28);
  rig.out(0x3C2, 0x67);
  EXPECT_EQ(rig.in(0x3B5), 0xFF);
  rig.out(0x3D4, 0x13);
  EXPECT_EQ(rig.in(0x3D5), 0x28);
}

TEST(VgaRegisters, AttributeFlipFlopAlternatesAndStatusReadResetsIt) {
  Rig rig;
  rig.in(0x3DA);
  rig.out(0x3C0, 0x31);  // index 11h (overscan), PAS set
  EXPECT_EQ(rig.in(0x3C0), 0x31) << "reading the index does not move the flip-flop";
  EXPECT_EQ(rig.in(0x3C1), 0x00);
  rig.out(0x3C0, 0x2A);  // data
  EXPECT_EQ(rig.vga.registers().attr.reg[0x11], 0x2A);
  rig.out(0x3C0, 0x33);  // the flip-flop is back at index: this selects 13h
  rig.in(0x3DA);         // ...but a status read resets it before the data
  rig.out(0x3C0, 0x32);  // so this is an index again, not 13h's value
  rig.out(0x3C0, 0x05);
  EXPECT_EQ(rig.vga.registers().attr.reg[0x13], 0x08) << "panning untouched";
  EXPECT_EQ(rig.vga.registers().attr.reg[0x12], 0x05);
  // A word write puts its high byte on 3C1h, which the VGA ignores: only the index is taken,
  // and the next byte to 3C0h is the data.
  rig.in(0x3DA);
  rig.cpu.out16(0x3C0, 0x0734);
  EXPECT_EQ(rig.vga.registers().attr.reg[0x14], 0x00);
  rig.out(0x3C0, 0x07);
  EXPECT_EQ(rig.vga.registers().attr.reg[0x14], 0x07);
  // 3C1h does not take writes; the palette address source bit reads back.
  rig.in(0x3DA);
  rig.out(0x3C0, 0x02);
  rig.out(0x3C1, 0x3F);
  EXPECT_EQ(rig.vga.registers().attr.reg[0x02], 0x02);
  EXPECT_EQ(rig.in(0x3C0), 0x02) << "PAS clear: the CPU owns the palette";
}

TEST(VgaRegisters, DacIndexesAutoIncrementAndKeepSixBits) {
  Rig rig;
  rig.out(0x3C8, 0xFF);
  for (uint8_t v : {0x3F, 0x40 | 0x15, 0xFF, 0x01, 0x02, 0x03}) rig.out(0x3C9, v);
  EXPECT_EQ(rig.in(0x3C8), 0x01) << "write index wrapped past FFh";
  EXPECT_EQ(rig.in(0x3C7) & 3, 0) << "state: write";
  rig.out(0x3C7, 0xFF);
  EXPECT_EQ(rig.in(0x3C7) & 3, 3) << "state: read";
  EXPECT_EQ(rig.in(0x3C8), 0x00) << "a read-index write sets the write index to value + 1";
  const uint8_t expected[] = {0x3F, 0x15, 0x3F, 0x01, 0x02, 0x03};
  for (uint8_t e : expected) EXPECT_EQ(rig.in(0x3C9), e);
  // A colour changes only when its blue is written.
  rig.out(0x3C8, 0x10);
  rig.out(0x3C9, 0x20);
  rig.out(0x3C9, 0x21);
  EXPECT_EQ(rig.vga.registers().dac.color[0x10], (std::array<uint8_t, 3>{0x00, 0x15, 0x00}));
  rig.out(0x3C9, 0x22);
  EXPECT_EQ(rig.vga.registers().dac.color[0x10], (std::array<uint8_t, 3>{0x20, 0x21, 0x22}));
  rig.out(0x3C6, 0x0F);
  EXPECT_EQ(rig.in(0x3C6), 0x0F);
}

TEST(VgaRegisters, IndexedUnitsReadBackThroughByteAndWordAccess) {
  Rig rig;
  rig.cpu.out16(0x3C4, 0x0A02);  // map mask := 0Ah
  EXPECT_EQ(rig.in(0x3C4), 0x02);
  EXPECT_EQ(rig.in(0x3C5), 0x0A);
  rig.cpu.out16(0x3CE, 0xC308);  // bit mask := C3h
  EXPECT_EQ(rig.cpu.in16(0x3CE), 0xC308);
  rig.out(0x3C4, 0x06);
  EXPECT_EQ(rig.in(0x3C5), 0xFF) << "no sequencer register 06h";
  rig.out(0x3CE, 0x0B);
  EXPECT_EQ(rig.in(0x3CF), 0xFF) << "no graphics register 0Bh";
  EXPECT_EQ(rig.in(0x3CC), 0x67);
}

TEST(VgaModeSet, LoadsTheTablesAndRejectsUnknownModes) {
  Rig rig;
  ASSERT_TRUE(rig.vga.set_mode(0x13));
  const vga::Registers& r = rig.vga.registers();
  EXPECT_EQ(r.misc, 0x63);
  EXPECT_EQ(r.seq.reg[4], 0x0E);
  EXPECT_EQ(r.crtc.reg[0x09], 0x41);
  EXPECT_EQ(r.crtc.reg[0x14], 0x40);
  EXPECT_EQ(r.crtc.line_compare(), 0x3FF);
  EXPECT_EQ(r.crtc.vertical_total(), 0x1BF);
  EXPECT_EQ(r.gc.reg[5], 0x40);
  EXPECT_EQ(r.attr.reg[0x10], 0x41);
  const vga::Registers before = r;
  EXPECT_FALSE(rig.vga.set_mode(0x04));
  EXPECT_FALSE(rig.vga.set_mode(0x8E));
  EXPECT_EQ(rig.vga.registers().crtc.reg, before.crtc.reg);
  EXPECT_EQ(rig.vga.registers().misc, before.misc);
  ASSERT_TRUE(rig.vga.set_mode(0x12));
  EXPECT_EQ(r.crtc.vertical_total(), 0x20B);
  EXPECT_EQ(r.crtc.display_end(), 0x1DF);
}

TEST(VgaModeSet, ClearsAllPlanesUnlessBit7AsksToKeepThem) {
  Rig rig;
  rig.vga.set_mode(0x0D);
  rig.seq(0x02, 0x0F);
  rig.poke(0xA0000 + 0xFFFF, 0x5A);  // the last byte of every plane
  rig.vga.set_mode(0x93);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(rig.vga.plane_byte(p, 0xFFFF), 0x5A) << "kept, plane " << p;
  rig.vga.set_mode(0x13);
  for (int p = 0; p < 4; ++p) EXPECT_EQ(rig.vga.plane_byte(p, 0xFFFF), 0x00) << "cleared, plane " << p;
}

TEST(VgaModeSet, DefaultColours) {
  Rig rig;
  using C = std::array<uint8_t, 3>;
  struct Case {
    uint8_t mode;
    int entry;
    C rgb;
  };
  const Case cases[] = {
      {0x03, 0x14, {0x2A, 0x15, 0x00}},  // EGA 64: the palette's brown
      {0x03, 0x3F, {0x3F, 0x3F, 0x3F}},
      {0x12, 0x07, {0x2A, 0x2A, 0x2A}},
      {0x0D, 0x06, {0x2A, 0x15, 0x00}},  // CGA brown
      {0x0D, 0x10, {0x15, 0x15, 0x15}},  // pixel 8 (palette 10h): dark grey
      {0x0D, 0x2F, {0x2A, 0x2A, 0x2A}},  // 32-63 repeat 0-31: 2Fh is 0Fh, colour 7 again
      {0x0D, 0x3F, {0x3F, 0x3F, 0x3F}},  // 3Fh is 1Fh, colour 15 again
      {0x13, 0x06, {0x2A, 0x15, 0x00}},
      {0x13, 0x0C, {0x3F, 0x15, 0x15}},
      {0x13, 0x1F, {0x3F, 0x3F, 0x3F}},  // end of the grey ramp
      {0x13, 0x18, {0x1C, 0x1C, 0x1C}},
      {0x13, 0x20, {0x00, 0x00, 0x3F}},  // first hue circle starts at blue
      {0x13, 0x28, {0x3F, 0x00, 0x00}},  // ... red at step 8
      {0x13, 0x39, {0x27, 0x1F, 0x3F}},  // second circle, step 1 (1Fh is its low level)
      {0x13, 0xF7, {0x0B, 0x0C, 0x10}},  // last entry of the last circle
      {0x13, 0xF8, {0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    rig.vga.set_mode(c.mode);
    EXPECT_EQ(rig.vga.registers().dac.color[size_t(c.entry)], c.rgb)
        << "mode " << std::hex << int(c.mode) << " entry " << c.entry;
  }
}

TEST(VgaModeSet, TextModeLoadsTheFontIntoPlaneTwo) {
  Rig rig;
  rig.vga.set_mode(0x13);
  rig.vga.set_mode(0x03);
  for (int code : {0x00, 0x41, 0xB3, 0xFF})
    for (int line = 0; line < 16; ++line)
      EXPECT_EQ(rig.vga.plane_byte(2, uint16_t(code * 32 + line)), FONT_8X16[size_t(code * 16 + line)])
          << "code " << code << " line " << line;
  EXPECT_EQ(rig.vga.plane_byte(2, 0x41 * 32 + 16), 0) << "lines 16-31 of a glyph stay empty";
}

}  // namespace
}  // namespace pc::vga_test
