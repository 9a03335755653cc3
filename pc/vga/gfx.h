// The VGA graphics controller: the CPU's data path into and out of the four planes (write
// modes, read modes, set/reset, rotate, logical function, bit mask) and the memory map.
// Index port 3CEh (bits 3-0), data port 3CFh. The data path itself is in memory.h.
//
// | Index | Name             | Bits                                                       | Reset |
// |-------|------------------|------------------------------------------------------------|-------|
// | 00h   | Set/Reset        | 3-0: one bit per plane                                     | 00h   |
// | 01h   | Enable Set/Reset | 3-0: one bit per plane                                     | 00h   |
// | 02h   | Color Compare    | 3-0                                                        | 00h   |
// | 03h   | Data Rotate      | 2-0: rotate right count; 4-3: 0 replace, 1 AND, 2 OR, 3 XOR | 00h   |
// | 04h   | Read Map Select  | 1-0: plane of read mode 0                                  | 00h   |
// | 05h   | Graphics Mode    | 1-0: write mode; 3: read mode; 4: odd/even reads;          | 10h   |
// |       |                  | 6: 256-colour shift (nibbles of one plane byte per dot)   |       |
// | 06h   | Miscellaneous    | 0: graphics; 1: odd/even addressing (CPU bit 0 cleared);   | 0Eh   |
// |       |                  | 3-2: map 0 A0000h/128K, 1 A0000h/64K, 2 B0000h/32K,        |       |
// |       |                  | 3 B8000h/32K                                               |       |
// | 07h   | Color Don't Care | 3-0: 1 = the plane takes part in the read mode 1 compare   | 00h   |
// | 08h   | Bit Mask         | 7-0: 1 = bit from the data path, 0 = bit from the latch    | FFh   |
//
// Reset values are BIOS mode 03h's (07h = 00h as in IBM's table). Bit 5 of 05h (CGA packed
// shift) is stored but not modelled: no program here uses the CGA 4-colour layout. Indexes
// 09h-0Fh ignore writes and read FFh.
#pragma once

#include <array>
#include <cstdint>

namespace pc::vga {

struct GraphicsController {
  static constexpr uint8_t SET_RESET = 0x00;
  static constexpr uint8_t ENABLE_SET_RESET = 0x01;
  static constexpr uint8_t COLOR_COMPARE = 0x02;
  static constexpr uint8_t DATA_ROTATE = 0x03;
  static constexpr uint8_t READ_MAP = 0x04;
  static constexpr uint8_t MODE = 0x05;
  static constexpr uint8_t MISC = 0x06;
  static constexpr uint8_t COLOR_DONT_CARE = 0x07;
  static constexpr uint8_t BIT_MASK = 0x08;
  static constexpr int REGISTER_COUNT = 9;
  static constexpr uint8_t INDEX_MASK = 0x0F;

  static constexpr uint8_t MODE_READ_COMPARE = 0x08;
  static constexpr uint8_t MODE_ODD_EVEN_READS = 0x10;
  static constexpr uint8_t MODE_SHIFT_256 = 0x40;
  static constexpr uint8_t MISC_GRAPHICS = 0x01;
  static constexpr uint8_t MISC_ODD_EVEN_ADDRESS = 0x02;

  uint8_t index = 0;
  std::array<uint8_t, REGISTER_COUNT> reg{};

  int write_mode() const { return reg[MODE] & 3; }
  bool read_mode_compare() const { return reg[MODE] & MODE_READ_COMPARE; }
  bool odd_even_reads() const { return reg[MODE] & MODE_ODD_EVEN_READS; }
  bool shift_256() const { return reg[MODE] & MODE_SHIFT_256; }
  bool odd_even_address() const { return reg[MISC] & MISC_ODD_EVEN_ADDRESS; }
  int memory_map() const { return (reg[MISC] >> 2) & 3; }
  int rotate_count() const { return reg[DATA_ROTATE] & 7; }
  int logical_function() const { return (reg[DATA_ROTATE] >> 3) & 3; }
};

}  // namespace pc::vga
