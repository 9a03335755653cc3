// The VGA as the parts program it: its ports (the colour I/O addresses every part uses), the
// register indices behind the sequencer's and the graphics controller's index ports, the values
// the parts write there, and the graphics window. The CRTC's indices are in crtc.h.
#pragma once

#include <cstdint>

namespace parts::common {

constexpr uint16_t ATTR_PORT = 0x3C0;           // attribute index / data (alternating)
constexpr uint16_t MISC_OUTPUT_PORT = 0x3C2;    // miscellaneous output (write)
constexpr uint16_t SEQ_INDEX_PORT = 0x3C4;      // sequencer index; data at 3C5h
constexpr uint16_t DAC_READ_INDEX_PORT = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX_PORT = 0x3C8;
constexpr uint16_t DAC_DATA_PORT = 0x3C9;
constexpr uint16_t GC_INDEX_PORT = 0x3CE;       // graphics controller index; data at 3CFh
constexpr uint16_t CRTC_INDEX_PORT = 0x3D4;     // CRTC index; data at 3D5h
constexpr uint16_t CRTC_DATA_PORT = 0x3D5;
constexpr uint16_t INPUT_STATUS_PORT = 0x3DA;   // input status 1; reading it resets the attribute flip-flop

// The graphics window: planar and chained modes alike, 64 KB from A000:0000.
constexpr uint16_t VIDEO_SEGMENT = 0xA000;

// Sequencer registers (index at 3C4h, data at 3C5h).
constexpr uint8_t SEQ_RESET = 0x00;
constexpr uint8_t SEQ_CLOCKING_MODE = 0x01;
constexpr uint8_t SEQ_MAP_MASK = 0x02;     // the planes a CPU write reaches, bits 0-3
constexpr uint8_t SEQ_MEMORY_MODE = 0x04;
constexpr uint8_t ALL_PLANES = 0x0F;       // map mask: planes 0-3
constexpr uint8_t SEQ_MEMORY_UNCHAINED = 0x06;  // memory mode: chain 4 off, odd/even off, extended memory
constexpr uint8_t SEQ_RESET_SYNC = 0x01;        // reset: synchronous reset, held while the clock changes
constexpr uint8_t SEQ_RESET_RUN = 0x03;         // reset: running

// Miscellaneous output values: bit 0 colour I/O at 3Dxh, bit 1 RAM enable, bits 3-2 the clock
// (00 = 25 MHz), bit 5 the odd/even page, bits 7-6 the sync polarities by which a monitor picks
// its vertical size (11 = 480 lines, 10 = 350 lines; the line count itself is the CRTC's).
constexpr uint8_t MISC_25MHZ_480_LINE_SYNC = 0xE3;
constexpr uint8_t MISC_25MHZ_350_LINE_SYNC = 0xA3;

// Graphics controller registers (index at 3CEh, data at 3CFh).
constexpr uint8_t GC_SET_RESET = 0x00;
constexpr uint8_t GC_ENABLE_SET_RESET = 0x01;
constexpr uint8_t GC_ROTATE_FUNCTION = 0x03;
constexpr uint8_t GC_READ_MAP_SELECT = 0x04;
constexpr uint8_t GC_MODE = 0x05;
constexpr uint8_t GC_BIT_MASK = 0x08;
// Graphics mode values: the write mode in bits 0-1 (read mode 0).
constexpr uint8_t GC_WRITE_MODE_0 = 0x00;  // CPU data through set/reset, bit mask and map mask
constexpr uint8_t GC_WRITE_MODE_1 = 0x01;  // each write stores the latches the last read loaded
constexpr uint8_t GC_WRITE_MODE_3 = 0x03;  // rotated CPU data ANDed with the bit mask picks set/reset
constexpr uint8_t GC_SHIFT_256 = 0x40;     // bit 6: the 256-colour shift mode
// The mode values of a 256-colour mode (shift bit kept) with write mode 0 or 1.
constexpr uint8_t GC_MODE_256_WRITE_0 = GC_SHIFT_256 | GC_WRITE_MODE_0;
constexpr uint8_t GC_MODE_256_WRITE_1 = GC_SHIFT_256 | GC_WRITE_MODE_1;  // latch copies

constexpr uint8_t STATUS_VERTICAL_RETRACE = 0x08;
constexpr int ATTR_PALETTE_REGISTERS = 16;           // attribute registers 00h-0Fh
constexpr uint8_t ATTR_PALETTE_SOURCE = 0x20;   // attribute index bit 5: the palette feeds the screen
constexpr uint8_t ATTR_HORIZONTAL_PANNING = 0x13;
// Index 13h with the palette source bit: selecting it keeps the screen on.
constexpr uint8_t ATTR_PANNING_SCREEN_ON = ATTR_HORIZONTAL_PANNING | ATTR_PALETTE_SOURCE;

}  // namespace parts::common
