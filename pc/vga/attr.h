// The VGA attribute controller: the 16-entry palette between pixel values and DAC indexes, the
// mode control, overscan colour, colour plane enable, pixel panning and colour select.
// Port 3C0h takes an index and then a data byte in turn (an internal flip-flop says which comes
// next); reading 3DAh sets the flip-flop back to "index". Reading 3C0h gives the index and the
// palette address source bit, reading 3C1h the indexed register; neither moves the flip-flop.
// Writes to 3C1h are ignored, as on the VGA (the EGA took them).
//
// | Index   | Name               | Bits                                                 | Reset      |
// |---------|--------------------|------------------------------------------------------|------------|
// | 00h-0Fh | Palette            | 5-0: DAC index bits 5-0 for pixel value 0-15         | 00 01 02 03|
// |         |                    |                                                      | 04 05 14 07|
// |         |                    |                                                      | 38 39 3A 3B|
// |         |                    |                                                      | 3C 3D 3E 3F|
// | 10h     | Mode Control       | 0 graphics; 2 line graphics (9th dot of C0h-DFh);    | 0Ch        |
// |         |                    | 3 blink; 5 split resets panning; 6 8-bit colour;     |            |
// |         |                    | 7 palette bits 5-4 from 14h                          |            |
// | 11h     | Overscan Color     | 7-0: DAC index of the border                         | 00h        |
// | 12h     | Color Plane Enable | 3-0: planes that reach the palette                   | 0Fh        |
// | 13h     | Horizontal Panning | 3-0: pixel shift (meaning per mode, see render.h)    | 08h        |
// | 14h     | Color Select       | 1-0: index bits 5-4 (with 10h bit 7); 3-2: bits 7-6  | 00h        |
//
// Index byte: bits 4-0 register, bit 5 palette address source (PAS). With PAS = 0 the CPU owns
// the palette and the picture shows the overscan colour (what several cards do). Palette writes
// while PAS = 1 are accepted (IBM's "type 2" behaviour). Indexes 15h-1Fh ignore writes and read
// 00h. Reset values are BIOS mode 03h's.
#pragma once

#include <array>
#include <cstdint>

namespace pc::vga {

struct AttributeController {
  static constexpr uint8_t PALETTE_ENTRIES = 16;
  static constexpr uint8_t MODE_CONTROL = 0x10;
  static constexpr uint8_t OVERSCAN = 0x11;
  static constexpr uint8_t PLANE_ENABLE = 0x12;
  static constexpr uint8_t PANNING = 0x13;
  static constexpr uint8_t COLOR_SELECT = 0x14;
  static constexpr int REGISTER_COUNT = 0x15;
  static constexpr uint8_t INDEX_BITS = 0x1F;
  static constexpr uint8_t PAS_BIT = 0x20;

  static constexpr uint8_t MODE_GRAPHICS = 0x01;
  static constexpr uint8_t MODE_LINE_GRAPHICS = 0x04;
  static constexpr uint8_t MODE_BLINK = 0x08;
  static constexpr uint8_t MODE_SPLIT_PAN_RESET = 0x20;
  static constexpr uint8_t MODE_8BIT = 0x40;
  static constexpr uint8_t MODE_P54_SELECT = 0x80;

  uint8_t index = 0;        // bits 4-0
  bool pas = false;         // palette address source
  bool expect_data = false; // the flip-flop: false = next 3C0h write is an index
  std::array<uint8_t, REGISTER_COUNT> reg{};

  void reset_flip_flop() { expect_data = false; }
  uint8_t read_index() const { return uint8_t(index | (pas ? PAS_BIT : 0)); }
  uint8_t read_data() const { return index < REGISTER_COUNT ? reg[index] : 0; }

  // A write to 3C0h. Returns true when a register changed.
  bool write(uint8_t value) {
    if (!expect_data) {
      index = value & INDEX_BITS;
      pas = value & PAS_BIT;
      expect_data = true;
      return true;  // PAS may have changed what the screen shows
    }
    expect_data = false;
    if (index >= REGISTER_COUNT) return false;
    reg[index] = value;
    return true;
  }

  bool graphics() const { return reg[MODE_CONTROL] & MODE_GRAPHICS; }
  bool eight_bit() const { return reg[MODE_CONTROL] & MODE_8BIT; }
  bool blink() const { return reg[MODE_CONTROL] & MODE_BLINK; }
  bool line_graphics() const { return reg[MODE_CONTROL] & MODE_LINE_GRAPHICS; }
  bool split_resets_panning() const { return reg[MODE_CONTROL] & MODE_SPLIT_PAN_RESET; }
  uint8_t panning() const { return reg[PANNING] & 0x0F; }

  // The DAC index of a 4-bit pixel value in text and 16-colour modes: plane enable, palette,
  // colour select (before the PEL mask).
  uint8_t dac_index(uint8_t c) const {
    uint8_t p = reg[c & reg[PLANE_ENABLE] & 0x0F] & 0x3F;
    if (reg[MODE_CONTROL] & MODE_P54_SELECT) p = uint8_t((p & 0x0F) | ((reg[COLOR_SELECT] & 3) << 4));
    return uint8_t(p | ((reg[COLOR_SELECT] & 0x0C) << 4));
  }
  // The nibble a 4-bit value becomes in 256-colour mode: plane enable, then the palette,
  // keeping its low four bits.
  uint8_t nibble(uint8_t c) const { return reg[c & reg[PLANE_ENABLE] & 0x0F] & 0x0F; }
};

}  // namespace pc::vga
