// The rest of the PC as the parts program it: the keyboard's ports and the scan codes the parts
// read, the interrupt controller's ports, and the BIOS and DOS calls with their function
// numbers.
#pragma once

#include <cstdint>

namespace parts::common {

// Keyboard.
constexpr uint16_t KEYBOARD_DATA_PORT = 0x60;     // the scan code of the last key change
constexpr uint16_t KEYBOARD_CONTROL_PORT = 0x61;  // port B: bit 7 acknowledges the keyboard
constexpr uint8_t KEYBOARD_ACKNOWLEDGE = 0x80;
constexpr uint8_t ESC_SCAN_CODE = 0x01;           // make code; the release code has bit 7 set
constexpr uint8_t SCAN_RELEASE_BIT = 0x80;

// Interrupt controller (the first 8259A) and the vectors the parts take over.
constexpr uint16_t PIC_COMMAND_PORT = 0x20;
constexpr uint16_t PIC_MASK_PORT = 0x21;
constexpr uint8_t END_OF_INTERRUPT = 0x20;        // non-specific end of interrupt
constexpr uint8_t KEYBOARD_VECTOR = 0x09;

// BIOS video service (INT 10h, AH = 00h) and its modes.
constexpr uint8_t VIDEO_INT = 0x10;
constexpr uint8_t MODE_TEXT = 0x03;               // 80 x 25 colour text
constexpr uint8_t MODE_PLANAR_16 = 0x0D;          // 320 x 200, 16 colours, planar
constexpr uint8_t MODE_PLANAR_16_640 = 0x12;      // 640 x 480, 16 colours, planar
constexpr uint8_t MODE_CHAINED_256 = 0x13;        // 320 x 200, 256 colours, chained

// DOS (INT 21h, function in AH).
constexpr uint8_t DOS_INT = 0x21;
constexpr uint8_t DOS_PRINT = 0x09;               // DS:DX, a string ended by '$'
constexpr uint8_t DOS_SET_VECTOR = 0x25;
constexpr uint8_t DOS_GET_VECTOR = 0x35;
constexpr uint8_t DOS_ALLOCATE = 0x48;
constexpr uint8_t DOS_RESIZE = 0x4A;
constexpr uint8_t DOS_EXIT = 0x4C;
constexpr uint8_t EXIT_CODE_OK = 0;

}  // namespace parts::common
