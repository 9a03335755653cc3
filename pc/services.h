// The PC as its programs call it: the keyboard's ports and scan codes, the interrupt
// controller's ports, the interrupt vectors the programs take over or call, the BIOS video
// service with its modes, and the DOS functions. Every program (the loader, the music system,
// the parts) and the front ends that feed the keyboard take these names from here; the chips
// keep their own register tables in their headers.
#pragma once

#include <cstdint>

namespace pc {

// Timer (8253/8254): its input clock, the constant the programs divide by for a rate.
constexpr uint32_t TIMER_CLOCK_HZ = 1193180;

// The sound devices' ports the loader offers: the parallel-port DAC on LPT1's data register and
// the Sound Blaster at its usual base.
constexpr uint16_t LPT1_DATA_PORT = 0x378;
constexpr uint16_t BLASTER_BASE_PORT = 0x220;

// Keyboard (scan-code set 1, as the keyboard controller delivers it at port 60h).
constexpr uint16_t KEYBOARD_DATA_PORT = 0x60;     // the scan code of the last key change
constexpr uint16_t SYSTEM_CONTROL_PORT = 0x61;    // port B: bit 7 acknowledges the keyboard,
                                                  // bits 0-1 gate timer 2 and the speaker
constexpr uint8_t KEYBOARD_ACKNOWLEDGE = 0x80;
constexpr uint8_t SCAN_BREAK_BIT = 0x80;          // a release: the make code with bit 7 set
// Make codes of the named keys (US layout).
constexpr uint8_t SCAN_ESC = 0x01;
constexpr uint8_t SCAN_MINUS = 0x0C;
constexpr uint8_t SCAN_EQUALS = 0x0D;
constexpr uint8_t SCAN_BACKSPACE = 0x0E;
constexpr uint8_t SCAN_TAB = 0x0F;
constexpr uint8_t SCAN_LEFT_BRACKET = 0x1A;
constexpr uint8_t SCAN_RIGHT_BRACKET = 0x1B;
constexpr uint8_t SCAN_ENTER = 0x1C;
constexpr uint8_t SCAN_CTRL = 0x1D;

// Interrupt controller (the first 8259A).
constexpr uint16_t PIC_COMMAND_PORT = 0x20;
constexpr uint16_t PIC_MASK_PORT = 0x21;
constexpr uint8_t END_OF_INTERRUPT = 0x20;        // non-specific end of interrupt

// Interrupt vectors.
constexpr uint8_t TIMER_VECTOR = 0x08;            // IRQ0, the timer's channel 0
constexpr uint8_t KEYBOARD_VECTOR = 0x09;         // IRQ1
constexpr uint8_t VIDEO_INT = 0x10;
constexpr uint8_t DOS_INT = 0x21;

// BIOS video service (INT 10h, function in AH) and the modes the programs set.
constexpr uint8_t VIDEO_SET_MODE = 0x00;          // AL: the mode
constexpr uint8_t VIDEO_SET_CURSOR = 0x02;        // BH page, DH row, DL column
constexpr uint8_t VIDEO_TELETYPE = 0x0E;          // AL: the character
constexpr uint8_t MODE_TEXT = 0x03;               // 80 x 25 colour text
constexpr uint8_t MODE_PLANAR_16 = 0x0D;          // 320 x 200, 16 colours, planar
constexpr uint8_t MODE_PLANAR_16_640 = 0x12;      // 640 x 480, 16 colours, planar
constexpr uint8_t MODE_CHAINED_256 = 0x13;        // 320 x 200, 256 colours, chained

// DOS (INT 21h, function in AH).
constexpr uint8_t DOS_PRINT = 0x09;               // DS:DX, a string ended by '$'
constexpr uint8_t DOS_SET_TRANSFER_ADDRESS = 0x1A;
constexpr uint8_t DOS_SET_VECTOR = 0x25;
constexpr uint8_t DOS_GET_VECTOR = 0x35;
constexpr uint8_t DOS_KEEP_RESIDENT = 0x31;       // AL exit code, DX paragraphs kept
constexpr uint8_t DOS_OPEN = 0x3D;
constexpr uint8_t DOS_CLOSE = 0x3E;
constexpr uint8_t DOS_READ = 0x3F;
constexpr uint8_t DOS_ALLOCATE = 0x48;
constexpr uint8_t DOS_FREE = 0x49;
constexpr uint8_t DOS_RESIZE = 0x4A;
constexpr uint8_t DOS_EXEC = 0x4B;
constexpr uint8_t DOS_EXIT = 0x4C;
constexpr uint8_t DOS_CHILD_EXIT_CODE = 0x4D;
constexpr uint8_t DOS_FIND_FIRST = 0x4E;
constexpr uint8_t EXIT_CODE_OK = 0;

}  // namespace pc
