// The 1 MiB real-mode address space.
//
//   00000h-9FFFFh  RAM (640 KiB)
//   A0000h-BFFFFh  video window, handed to the VGA (which decodes it per its memory map)
//   C0000h-C7FFFh  video BIOS ROM (our own bytes: signature, name, seed-like code bytes)
//   C8000h-EFFFFh  nothing: reads FFh (floating bus), writes are lost
//   F0000h-FFFFFh  system BIOS ROM, with the 8x8 character set at F000:FA6E
//
// Addresses are formed as segment * 16 + offset and wrap at 1 MiB, as on the 8086. A word at
// offset FFFFh takes its high byte from offset 0000h of the same segment (8086 behaviour; a
// 286 or later would fault). Writes to ROM are ignored, as on the real bus.
// Every byte access to the video window costs the window's access time in virtual time
// (charged through `BusTimer`), so drawing takes time the way it did on the ISA bus.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/types.h"

namespace pc {

constexpr uint32_t ADDRESS_SPACE_BYTES = 0x100000;
constexpr uint32_t RAM_END = 0xA0000;
constexpr uint32_t VIDEO_WINDOW_START = 0xA0000;
constexpr uint32_t VIDEO_WINDOW_END = 0xC0000;
constexpr uint32_t VIDEO_ROM_START = 0xC0000;
constexpr uint32_t VIDEO_ROM_BYTES = 0x8000;
constexpr uint32_t SYSTEM_ROM_START = 0xF0000;
constexpr FarPtr FONT_8X8_ADDRESS{0xFA6E, 0xF000};

// The device behind the video window: gets the full linear address (A0000h-BFFFFh).
class MemoryWindow {
 public:
  virtual ~MemoryWindow() = default;
  virtual uint8_t window_read(uint32_t linear) = 0;
  virtual void window_write(uint32_t linear, uint8_t value) = 0;
};

// Lets memory charge virtual time for slow accesses without knowing who keeps time.
class BusTimer {
 public:
  virtual ~BusTimer() = default;
  virtual void elapse(Picoseconds duration) = 0;
};

class Memory {
 public:
  Memory();
  Memory(const Memory&) = delete;  // ram_ points into bytes_
  Memory& operator=(const Memory&) = delete;

  void attach_video(MemoryWindow* window, BusTimer* timer, Picoseconds access_ps);

  // RAM, the common case, is handled inline; the window and the ROMs out of line.
  uint8_t read8(uint32_t linear) {
    linear &= ADDRESS_SPACE_BYTES - 1;
    return linear < RAM_END ? ram_[linear] : read_above_ram(linear);
  }
  void write8(uint32_t linear, uint8_t value) {
    linear &= ADDRESS_SPACE_BYTES - 1;
    if (linear < RAM_END)
      ram_[linear] = value;
    else
      write_above_ram(linear, value);
  }

  uint8_t read8(uint16_t segment, uint16_t offset) { return read8(lin(segment, offset)); }
  void write8(uint16_t segment, uint16_t offset, uint8_t value) { write8(lin(segment, offset), value); }
  uint16_t read16(uint16_t segment, uint16_t offset) {
    const uint8_t lo = read8(segment, offset);
    const uint8_t hi = read8(segment, uint16_t(offset + 1));
    return uint16_t(lo | (hi << 8));
  }
  void write16(uint16_t segment, uint16_t offset, uint16_t value) {
    write8(segment, offset, uint8_t(value));
    write8(segment, uint16_t(offset + 1), uint8_t(value >> 8));
  }
  FarPtr read_far(uint16_t segment, uint16_t offset) {
    return FarPtr{read16(segment, offset), read16(segment, uint16_t(offset + 2))};
  }
  void write_far(uint16_t segment, uint16_t offset, FarPtr value);

  // Host-side access for loading images and for tests: RAM and ROM only, no time cost, no
  // video window. A range that leaves the address space or touches the window is a fault.
  void load(uint32_t linear, const uint8_t* bytes, size_t count);
  void peek(uint32_t linear, uint8_t* out, size_t count) const;
  std::vector<uint8_t> peek(uint32_t linear, size_t count) const;
  // Writes ROM areas (used once, when the BIOS builds its ROM images).
  void load_rom(uint32_t linear, const uint8_t* bytes, size_t count);
  // The host bytes of RAM [first, end), or nullptr when the range reaches past RAM. Within it
  // they are what read8 and write8 reach at those linear addresses (RAM has no access time and
  // no side effect), so a program's own hot loop over its data in RAM may use them instead.
  uint8_t* ram_range(uint32_t first, uint32_t end) { return first <= end && end <= RAM_END ? ram_ + first : nullptr; }

  static constexpr uint32_t lin(uint16_t segment, uint16_t offset) {
    return ((uint32_t(segment) << 4) + offset) & (ADDRESS_SPACE_BYTES - 1);
  }

 private:
  uint8_t read_above_ram(uint32_t linear);
  void write_above_ram(uint32_t linear, uint8_t value);
  void check_host_range(uint32_t linear, size_t count, bool allow_rom) const;

  std::vector<uint8_t> bytes_;  // the whole 1 MiB; the window's part is unused
  uint8_t* ram_;                // bytes_.data(), which never moves
  MemoryWindow* video_ = nullptr;
  BusTimer* timer_ = nullptr;
  Picoseconds video_access_ps_ = 0;
};

}  // namespace pc
