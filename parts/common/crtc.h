// CRTC and attribute-controller helpers shared by the parts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/cpu.h"

namespace parts::common {

constexpr uint8_t CRTC_OVERFLOW = 0x07;
constexpr uint8_t CRTC_MAX_SCAN_LINE = 0x09;
constexpr uint8_t CRTC_START_HIGH = 0x0C;
constexpr uint8_t CRTC_START_LOW = 0x0D;
constexpr uint8_t CRTC_RETRACE_END = 0x11;
constexpr uint8_t CRTC_VERTICAL_DISPLAY_END = 0x12;
constexpr uint8_t CRTC_OFFSET = 0x13;  // words (or double words) from one row to the next
constexpr uint8_t CRTC_START_VBLANK = 0x15;
constexpr uint8_t CRTC_END_VBLANK = 0x16;
constexpr uint8_t CRTC_LINE_COMPARE = 0x18;
constexpr uint8_t CRTC_PROTECT = 0x80;  // 11h bit 7: registers 00h-07h read only

// A CRTC (index, value) pair as stored in the parts' tables, index first.
struct CrtcPair {
  uint8_t index;
  uint8_t value;
};

// One register as one 16-bit write to 3D4h: index in the low byte, value in the high byte.
void write_crtc(pc::Cpu& cpu, uint8_t index, uint8_t value);
uint8_t read_crtc(pc::Cpu& cpu, uint8_t index);
// Clears 11h bit 7 (read, change, write back), so that 00h-07h can be written.
void unlock_crtc(pc::Cpu& cpu);
// `load_crtc_table`: unlocks 00h-07h, then sends `count` pairs in order, each as one word.
void load_crtc_table(pc::Cpu& cpu, const CrtcPair* pairs, size_t count);
// `set_line_compare`: the split screen begins on the scan line after `line` (10 bits) and shows
// video memory from address 0. Writes 18h, then sets 07h bit 4 to bit 8 and 09h bit 6 to bit 9
// by read-modify-write; 07h bit 4 is writable even while 00h-07h are protected.
void set_line_compare(pc::Cpu& cpu, uint16_t line);
// The start address, high byte (0Ch) first.
void set_start_address(pc::Cpu& cpu, uint16_t start);

// An attribute register, with the flip-flop reset first (read 3DAh) and the display kept on
// (palette address source set in the index).
void write_attribute(pc::Cpu& cpu, uint8_t index, uint8_t value);
// `set_identity_attribute_palette`: for n = 15 down to 0, read 3DAh, write n as the index and n
// as the value (the screen shows the overscan colour meanwhile); then write 20h, which gives
// the palette back to the display.
void set_identity_attribute_palette(pc::Cpu& cpu);

}  // namespace parts::common
