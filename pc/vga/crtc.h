// The VGA CRT controller: horizontal and vertical timing, the scan-out address counters' setup
// (start address, offset, addressing size), row height, split screen. Index port 3D4h (3B4h when
// MISC bit 0 = 0), bits 5-0 kept (IBM documents bits 4-0; keeping bit 5 stops a write to an
// index of 20h-3Fh from reaching 00h-1Fh); data port 3D5h (3B5h). Every register reads back.
//
// | Index | Name                  | Bits used by this model                          | Reset |
// |-------|-----------------------|--------------------------------------------------|-------|
// | 00h   | Horizontal Total      | chars per line - 5                               | 5Fh   |
// | 01h   | End Horizontal Display| displayed chars - 1                              | 4Fh   |
// | 02h   | Start Horiz. Blanking | char where blanking starts (black inside display)| 50h   |
// | 03h   | End Horiz. Blanking   | 4-0: EHB bits 4-0 (left border, raster.h)        | 82h   |
// | 04h   | Start Horiz. Retrace  | stored                                           | 55h   |
// | 05h   | End Horiz. Retrace    | 7: EHB bit 5                                     | 81h   |
// | 06h   | Vertical Total        | VT bits 7-0 (lines per frame = VT + 2)           | BFh   |
// | 07h   | Overflow              | 0 VT8, 1 VDE8, 2 VRS8, 3 SVB8, 4 LC8, 5 VT9,      | 1Fh   |
// |       |                       | 6 VDE9, 7 VRS9                                   |       |
// | 08h   | Preset Row Scan       | 4-0: first row scan; 6-5: byte panning           | 00h   |
// | 09h   | Maximum Scan Line     | 4-0 MSL; 5 SVB9; 6 LC9; 7 double scan            | 4Fh   |
// | 0Ah   | Cursor Start          | 4-0 first cursor line; 5 cursor off (text only)  | 0Dh   |
// | 0Bh   | Cursor End            | 4-0 last cursor line; 6-5 cursor skew (chars)    | 0Eh   |
// | 0Ch   | Start Address High    | start address bits 15-8                          | 00h   |
// | 0Dh   | Start Address Low     | start address bits 7-0                           | 00h   |
// | 0Eh   | Cursor Location High  | MA of the cursor cell, bits 15-8                 | 00h   |
// | 0Fh   | Cursor Location Low   | MA of the cursor cell, bits 7-0                  | 00h   |
// | 10h   | Vertical Retrace Start| VRS bits 7-0                                     | 9Ch   |
// | 11h   | Vertical Retrace End  | 3-0 VRE (vs. line bits 3-0); 4: 0 clears the     | 8Eh   |
// |       |                       | pending vertical interrupt; 7: protect 00h-07h   |       |
// | 12h   | Vertical Display End  | VDE bits 7-0 (lines shown = VDE + 1)             | 8Fh   |
// | 13h   | Offset                | row pitch: 2 x Offset MA units per row           | 28h   |
// | 14h   | Underline Location    | 4-0 underline line; 5 count by 4; 6 doubleword   | 1Fh   |
// | 15h   | Start Vert. Blanking  | SVB bits 7-0                                     | 96h   |
// | 16h   | End Vert. Blanking    | EVB, compared with line bits 7-0                 | B9h   |
// | 17h   | Mode Control          | 0: 0 = address bit 13 := row scan bit 0;         | A3h   |
// |       |                       | 1: 0 = address bit 14 := row scan bit 1;         |       |
// |       |                       | 3 count by 2; 5 word-mode wrap bit (MA15 / MA13);|       |
// |       |                       | 6 byte mode (0 = word mode); 7 syncs enabled     |       |
// | 18h   | Line Compare          | LC bits 7-0                                      | FFh   |
//
// Write protection: while 11h bit 7 is 1, writes to 00h-07h are ignored, except bit 4 of 07h
// (line compare bit 8), which is still written. Reset values are BIOS mode 03h's. Indexes
// 19h-3Fh ignore writes and read FFh. Not modelled (no program here uses them): bit 2 of 17h
// (vertical counter clocked every second line), display-enable and retrace skews.
#pragma once

#include <array>
#include <cstdint>

namespace pc::vga {

struct Crtc {
  static constexpr uint8_t HORIZONTAL_TOTAL = 0x00;
  static constexpr uint8_t HORIZONTAL_DISPLAY_END = 0x01;
  static constexpr uint8_t HORIZONTAL_BLANK_START = 0x02;
  static constexpr uint8_t HORIZONTAL_BLANK_END = 0x03;
  static constexpr uint8_t HORIZONTAL_RETRACE_END = 0x05;
  static constexpr uint8_t VERTICAL_TOTAL = 0x06;
  static constexpr uint8_t OVERFLOW = 0x07;
  static constexpr uint8_t PRESET_ROW_SCAN = 0x08;
  static constexpr uint8_t MAX_SCAN_LINE = 0x09;
  static constexpr uint8_t CURSOR_START = 0x0A;
  static constexpr uint8_t CURSOR_END = 0x0B;
  static constexpr uint8_t START_HIGH = 0x0C;
  static constexpr uint8_t START_LOW = 0x0D;
  static constexpr uint8_t CURSOR_HIGH = 0x0E;
  static constexpr uint8_t CURSOR_LOW = 0x0F;
  static constexpr uint8_t RETRACE_START = 0x10;
  static constexpr uint8_t RETRACE_END = 0x11;
  static constexpr uint8_t DISPLAY_END = 0x12;
  static constexpr uint8_t OFFSET = 0x13;
  static constexpr uint8_t UNDERLINE = 0x14;
  static constexpr uint8_t BLANK_START = 0x15;
  static constexpr uint8_t BLANK_END = 0x16;
  static constexpr uint8_t MODE_CONTROL = 0x17;
  static constexpr uint8_t LINE_COMPARE = 0x18;
  static constexpr int REGISTER_COUNT = 0x19;
  static constexpr uint8_t INDEX_MASK = 0x3F;
  static constexpr uint8_t LAST_PROTECTED = 0x07;

  static constexpr uint8_t OVERFLOW_LC8 = 0x10;
  static constexpr uint8_t CURSOR_OFF = 0x20;
  static constexpr uint8_t RETRACE_END_PROTECT = 0x80;
  static constexpr uint8_t RETRACE_END_KEEP_IRQ = 0x10;
  static constexpr uint8_t MSL_DOUBLE_SCAN = 0x80;
  static constexpr uint8_t UNDERLINE_DOUBLEWORD = 0x40;
  static constexpr uint8_t UNDERLINE_COUNT_BY_4 = 0x20;
  static constexpr uint8_t MODE_NO_CGA_BIT13 = 0x01;
  static constexpr uint8_t MODE_NO_CGA_BIT14 = 0x02;
  static constexpr uint8_t MODE_COUNT_BY_2 = 0x08;
  static constexpr uint8_t MODE_WRAP_MA15 = 0x20;
  static constexpr uint8_t MODE_BYTE = 0x40;
  static constexpr uint8_t MODE_SYNCS_ON = 0x80;

  uint8_t index = 0;
  std::array<uint8_t, REGISTER_COUNT> reg{};

  // A write through the data port, with the protection of 00h-07h.
  void write(uint8_t i, uint8_t value) {
    if (i >= REGISTER_COUNT) return;
    if (i <= LAST_PROTECTED && (reg[RETRACE_END] & RETRACE_END_PROTECT)) {
      if (i == OVERFLOW) reg[OVERFLOW] = uint8_t((reg[OVERFLOW] & ~OVERFLOW_LC8) | (value & OVERFLOW_LC8));
      return;
    }
    reg[i] = value;
  }

  int horizontal_total_chars() const { return reg[HORIZONTAL_TOTAL] + 5; }
  int display_chars() const { return reg[HORIZONTAL_DISPLAY_END] + 1; }
  int blank_start_char() const { return reg[HORIZONTAL_BLANK_START]; }
  // The 6 bits the character counter is compared with to end horizontal blanking.
  int blank_end_char_bits() const { return (reg[HORIZONTAL_BLANK_END] & 0x1F) | bit(HORIZONTAL_RETRACE_END, 7) << 5; }

  // The 10-bit vertical fields, assembled from their overflow bits.
  int vertical_total() const {
    return reg[VERTICAL_TOTAL] | bit(OVERFLOW, 0) << 8 | bit(OVERFLOW, 5) << 9;
  }
  int display_end() const { return reg[DISPLAY_END] | bit(OVERFLOW, 1) << 8 | bit(OVERFLOW, 6) << 9; }
  int retrace_start() const {
    return reg[RETRACE_START] | bit(OVERFLOW, 2) << 8 | bit(OVERFLOW, 7) << 9;
  }
  int blank_start() const { return reg[BLANK_START] | bit(OVERFLOW, 3) << 8 | bit(MAX_SCAN_LINE, 5) << 9; }
  int line_compare() const {
    return reg[LINE_COMPARE] | bit(OVERFLOW, 4) << 8 | bit(MAX_SCAN_LINE, 6) << 9;
  }
  int retrace_end_bits() const { return reg[RETRACE_END] & 0x0F; }
  int blank_end_bits() const { return reg[BLANK_END]; }

  uint16_t start_address() const { return uint16_t(reg[START_HIGH] << 8 | reg[START_LOW]); }
  int byte_panning() const { return (reg[PRESET_ROW_SCAN] >> 5) & 3; }
  int preset_row_scan() const { return reg[PRESET_ROW_SCAN] & 0x1F; }
  int max_scan_line() const { return reg[MAX_SCAN_LINE] & 0x1F; }
  bool double_scan() const { return reg[MAX_SCAN_LINE] & MSL_DOUBLE_SCAN; }
  uint16_t row_pitch() const { return uint16_t(2 * reg[OFFSET]); }
  int underline_line() const { return reg[UNDERLINE] & 0x1F; }
  bool cursor_off() const { return reg[CURSOR_START] & CURSOR_OFF; }
  int cursor_start_line() const { return reg[CURSOR_START] & 0x1F; }
  int cursor_end_line() const { return reg[CURSOR_END] & 0x1F; }
  // The MA value at which the cursor shows: its location delayed by the skew (0Bh bits 6-5).
  uint16_t cursor_address() const {
    return uint16_t((reg[CURSOR_HIGH] << 8 | reg[CURSOR_LOW]) + ((reg[CURSOR_END] >> 5) & 3));
  }
  bool syncs_on() const { return reg[MODE_CONTROL] & MODE_SYNCS_ON; }

 private:
  int bit(uint8_t r, int b) const { return (reg[r] >> b) & 1; }
};

}  // namespace pc::vga
