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
// Every byte access to the video window costs the window's access time in virtual time, so
// drawing takes time the way it did on the ISA bus. An access whose time ends before the
// clock's next event only moves the clock (nothing can happen in between); one that reaches
// the event goes through `BusTimer`, which fires it and delivers interrupts.
//
// String stores and moves (fill8, fill16, copy8) are REP STOSB, REP STOSW and REP MOVSB with
// the direction flag clear, scatter8 and fill8_at the loops that store a row of bytes at
// addresses of their own, and or8_at the loop that ORs bytes into memory at such addresses:
// the same bytes in the same order at the same virtual times as the loop of single accesses,
// with events fired and interrupts taken between the same two bytes.
// Inside the window they go in stretches that end before the clock's next event and before the
// window's device must catch up with time; the byte whose access reaches the event goes alone,
// as a single access.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/clock.h"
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

// Byte writes into the video window that follow one another: write i (from 0) stores
// values[(first + i) & repeat_mask] at linear + i, or, with `offsets`, at linear + offsets[i]
// (a loop that stores a row of bytes at addresses of its own).
struct WindowWrites {
  uint32_t linear = 0;
  const uint16_t* offsets = nullptr;
  const uint8_t* values = nullptr;
  size_t repeat_mask = 0;
  size_t first = 0;

  uint32_t address(size_t i) const { return linear + (offsets ? offsets[i] : uint32_t(i)); }
  uint8_t value(size_t i) const { return values[(first + i) & repeat_mask]; }
  // The writes from write n on.
  void skip(size_t n) {
    if (offsets)
      offsets += n;
    else
      linear += uint32_t(n);
    first += n;
  }
};

// The device behind the video window: gets the full linear address (A0000h-BFFFFh).
class MemoryWindow {
 public:
  virtual ~MemoryWindow() = default;
  virtual uint8_t window_read(uint32_t linear) = 0;
  virtual void window_write(uint32_t linear, uint8_t value) = 0;
  // Up to `count` of the writes (all inside the window), made `access_ps` apart from the
  // clock's present time on, as window_write would make them one by one with the clock moved
  // on between them. The device makes as many as it can without catching up with time in
  // between (at least one) and returns how many; the caller charges their time. This default
  // makes one.
  virtual size_t window_write_run(const WindowWrites& writes, size_t count, Picoseconds access_ps);
  // Up to `count` moves within the window: move i reads from + i, then writes what it read to
  // to + i, each access `access_ps` after the one before, from the clock's present time on.
  // Returns how many moves it made without catching up with time in between (0 when the first
  // move's write would need it); the caller charges their time. This default makes none.
  virtual size_t window_copy_run(uint32_t to, uint32_t from, size_t count, Picoseconds access_ps);
  // Up to `count` ORs into the window: OR i reads base + offsets[i], then writes what it read
  // OR values[i] there, each access `access_ps` after the one before, from the clock's present
  // time on. Returns how many it made without catching up with time in between (0 when the
  // first OR's write would need it); the caller charges their time. This default makes none.
  virtual size_t window_or_run(uint32_t base, const uint16_t* offsets, const uint8_t* values, size_t count,
                               Picoseconds access_ps);
};

// Lets memory charge virtual time for slow accesses without knowing who delivers interrupts.
class BusTimer {
 public:
  virtual ~BusTimer() = default;
  // The clock whose quiet time, up to its next event, memory may pass by itself.
  virtual Clock& bus_clock() = 0;
  // Time passing that may reach the clock's next event.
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
  // `count` bytes of `value` from segment:offset on (REP STOSB), offsets wrapping within the
  // segment.
  void fill8(uint16_t segment, uint16_t offset, uint8_t value, uint32_t count);
  // `words` words of `value`, each its low byte, then its high byte (REP STOSW).
  void fill16(uint16_t segment, uint16_t offset, uint16_t value, uint32_t words);
  // `count` bytes from `from_segment:from_offset` to `to_segment:to_offset`, each read, then
  // written, lowest first (REP MOVSB: an overlap that runs ahead of the source repeats it).
  void copy8(uint16_t to_segment, uint16_t to_offset, uint16_t from_segment, uint16_t from_offset, uint32_t count);
  // The loop `for (i = 0; i < count; ++i) write8(to_segment, to_offsets[i], read8(from_segment,
  // from_offset + i))`: a row of bytes, each stored at an address of its own (a scaling copy).
  void scatter8(uint16_t to_segment, const uint16_t* to_offsets, uint16_t from_segment, uint16_t from_offset,
                uint32_t count);
  // The loop `for (i = 0; i < count; ++i) write8(segment, offsets[i], value)`.
  void fill8_at(uint16_t segment, const uint16_t* offsets, uint8_t value, uint32_t count);
  // The loop `for (i = 0; i < count; ++i) write8(segment, offsets[i], read8(segment, offsets[i])
  // | values[i])`: OR into memory (OR [mem],reg: a read, then a write) at addresses of their own.
  void or8_at(uint16_t segment, const uint16_t* offsets, const uint8_t* values, uint32_t count);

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
  // One video window access's time.
  void charge_video_access() {
    const Picoseconds end = clock_->now() + video_access_ps_;
    if (end < clock_->next_event())
      clock_->set_now(end);
    else
      timer_->elapse(video_access_ps_);
  }
  // How many video window accesses from now on end before the clock's next event.
  size_t quiet_video_accesses() const;
  // `count` writes, all inside the window (the video part of a fill or a copy).
  void store_window_run(WindowWrites writes, size_t count);
  // `count` pairs of a read and a write inside the window (a move, an OR): as many at a time
  // as `device_run(done, n)` makes of the n from pair `done` on that end before the next event,
  // the pair that reaches the event (or that the device cannot take) as `single(done)`, through
  // the single accesses.
  template <typename DeviceRun, typename Single>
  void read_write_window_run(size_t count, DeviceRun device_run, Single single);
  // `count` moves from `from` on to `to` on, both inside the window.
  void copy_window_run(uint32_t to, uint32_t from, size_t count);
  // A fill's stores, values[i & repeat_mask] for byte i, byte by byte in order, to
  // segment:offset on.
  void store_run(uint16_t segment, uint16_t offset, const uint8_t* values, size_t repeat_mask, uint64_t count);
  void check_host_range(uint32_t linear, size_t count, bool allow_rom) const;

  std::vector<uint8_t> bytes_;  // the whole 1 MiB; the window's part is unused
  uint8_t* ram_;                // bytes_.data(), which never moves
  MemoryWindow* video_ = nullptr;
  BusTimer* timer_ = nullptr;
  Clock* clock_ = nullptr;  // timer_'s clock
  Picoseconds video_access_ps_ = 0;
};

}  // namespace pc
