// The BIOS as the programs use it: the data area at 0040:0000, the default INT 8 (time of day)
// and INT 9 (keyboard to type-ahead buffer) handlers, INT 10h (video: function 00h set mode,
// dispatched to the VGA; 02h cursor, 0Eh teletype, 0Fh get mode), and the ROM images: video
// BIOS bytes of our own at C000:0000 and the 8x8 character set at F000:FA6E.
//
// Data area fields used here (offsets in segment 0040h):
//   10h word   equipment list            13h word  memory size in KiB (640)
//   17h byte   keyboard shift flags      1Ah word  type-ahead head    1Ch word type-ahead tail
//   1Eh-3Dh    type-ahead buffer: 16 words (ASCII, scan code); full when tail + 2 == head
//   49h byte   video mode                4Ah word  text columns       50h word cursor of page 0
//   6Ch dword  timer ticks since midnight   70h byte midnight flag
//   80h word   buffer start (001Eh)      82h word  buffer end (003Eh)
//   F0h-FFh    inter-application communication area (the loader link), zero at power-on
#pragma once

#include <cstdint>
#include <string>

#include "pc/cpu.h"

namespace pc {

class Vga;

class Bios {
 public:
  static constexpr uint16_t DATA_SEGMENT = 0x0040;
  static constexpr uint16_t KEY_HEAD = 0x1A;
  static constexpr uint16_t KEY_TAIL = 0x1C;
  static constexpr uint16_t KEY_BUFFER_START = 0x1E;
  static constexpr uint16_t KEY_BUFFER_END = 0x3E;
  static constexpr uint16_t TIMER_TICKS = 0x6C;
  static constexpr uint16_t VIDEO_MODE = 0x49;
  static constexpr uint16_t LINK_AREA = 0xF0;
  static constexpr uint16_t CODE_SEGMENT = 0xF000;
  static constexpr uint16_t VIDEO_ROM_SEGMENT = 0xC000;
  static constexpr uint32_t TICKS_PER_DAY = 0x1800B0;

  Bios(Cpu& cpu, Vga& vga);

  // Power-on: data area, vectors 08h, 09h, 10h, ROM images, video mode 03h.
  void power_on();

  // Text written by INT 10h teletype (and so by DOS function 09h), for the host to show.
  const std::string& console_text() const { return console_; }

 private:
  void int08(Regs& r);
  void int09(Regs& r);
  void int10(Regs& r);
  void teletype(uint8_t ch);
  // The cursor position of page 0 (row in the high byte), in the BIOS data area and the CRTC.
  void set_cursor(uint16_t position);
  void build_roms();

  Cpu& cpu_;
  Vga& vga_;
  std::string console_;
};

}  // namespace pc
