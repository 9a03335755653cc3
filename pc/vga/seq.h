// The VGA sequencer: character clock, dot clock halving, plane write enable, font banks and the
// CPU memory mode. Index port 3C4h (bits 2-0), data port 3C5h.
//
// | Index | Name                 | Bits used by this model                               | Reset |
// |-------|----------------------|-------------------------------------------------------|-------|
// | 00h   | Reset                | 1-0: stored only (the beam keeps running in reset)    | 03h   |
// | 01h   | Clocking Mode        | 0: 8-dot chars (1) / 9-dot (0); 3: dot clock = master | 00h   |
// |       |                      | / 2; 5: screen off (black picture, syncs keep going)  |       |
// | 02h   | Map Mask             | 3-0: planes the CPU writes                            | 03h   |
// | 03h   | Character Map Select | font A = bits 5,3,2; font B = bits 4,1,0              | 00h   |
// | 04h   | Memory Mode          | 2: odd/even disable (1 = planar writes); 3: chain-4   | 02h   |
//
// Reset values are those of BIOS mode 03h, which `Vga` sets up when it is constructed (the
// BIOS's power-on mode). Bits 2 and 4 of 01h (serializer load every 2nd/4th char), bit 1 of 04h
// (memory size) and the reset bits are stored and read back but change nothing here: no
// program of this machine uses them. Writes to indexes 05h-07h are ignored; reads give FFh.
#pragma once

#include <array>
#include <cstdint>

namespace pc::vga {

struct Sequencer {
  static constexpr uint8_t RESET = 0x00;
  static constexpr uint8_t CLOCKING_MODE = 0x01;
  static constexpr uint8_t MAP_MASK = 0x02;
  static constexpr uint8_t CHARACTER_MAP = 0x03;
  static constexpr uint8_t MEMORY_MODE = 0x04;
  static constexpr int REGISTER_COUNT = 5;
  static constexpr uint8_t INDEX_MASK = 0x07;

  static constexpr uint8_t CLOCK_EIGHT_DOT = 0x01;
  static constexpr uint8_t CLOCK_HALF_DOT = 0x08;
  static constexpr uint8_t CLOCK_SCREEN_OFF = 0x20;
  static constexpr uint8_t MEMORY_PLANAR_WRITES = 0x04;
  static constexpr uint8_t MEMORY_CHAIN4 = 0x08;

  uint8_t index = 0;
  std::array<uint8_t, REGISTER_COUNT> reg{};

  int char_dots() const { return (reg[CLOCKING_MODE] & CLOCK_EIGHT_DOT) ? 8 : 9; }
  bool dot_clock_halved() const { return reg[CLOCKING_MODE] & CLOCK_HALF_DOT; }
  bool screen_off() const { return reg[CLOCKING_MODE] & CLOCK_SCREEN_OFF; }
  uint8_t map_mask() const { return reg[MAP_MASK] & 0x0F; }
  bool chain4() const { return reg[MEMORY_MODE] & MEMORY_CHAIN4; }
  bool odd_even_writes() const { return !(reg[MEMORY_MODE] & MEMORY_PLANAR_WRITES); }

  // Plane-2 offset of the 8 KiB font bank for font number n (3 bits, high bit first): banks
  // 0-3 at 16 KiB steps, 4-7 in the gaps between them.
  static uint16_t font_bank_offset(int n) {
    return uint16_t((n & 3) * 0x4000 + ((n >> 2) & 1) * 0x2000);
  }
  // Font A is used for characters whose attribute has bit 3 set, font B for the others.
  uint16_t font_a_offset() const {
    const uint8_t v = reg[CHARACTER_MAP];
    return font_bank_offset(((v >> 3) & 4) | ((v >> 2) & 3));
  }
  uint16_t font_b_offset() const {
    const uint8_t v = reg[CHARACTER_MAP];
    return font_bank_offset(((v >> 2) & 4) | (v & 3));
  }
};

}  // namespace pc::vga
