// The VGA's 256 KiB of video memory and the CPU's data path into it.
//
// Four planes of 64 KiB. Internally 64 Ki locations of 32 bits, byte p of a location being
// plane p, because the graphics controller and the CRTC both work on whole locations: a CPU
// read loads all four bytes of a location into the four latches, a CPU write combines the
// latches with the CPU byte, and the scan-out fetches one location per character clock.
//
// CPU address -> plane and plane address (the offset inside the window, 16 bits):
//   chain-4   (SEQ 04h bit 3 = 1)    plane = offset AND 3, plane address = offset AND FFFCh
//   odd/even  (writes: SEQ 04h bit 2 = 0; reads: GC 05h bit 4 = 1)
//                                    even offsets planes 0 and 2, odd offsets planes 1 and 3;
//                                    read plane = (GC 04h bit 1) x 2 + offset bit 0
//   planar    otherwise              planes from the map mask, read plane from GC 04h
//   In odd/even and planar access, GC 06h bit 1 = 1 clears bit 0 of the plane address (a
//   higher address bit would take its place on IBM's part; which one is not known, and the
//   BIOS text mode keeps both bytes of a cell at the even plane address, so clearing it is
//   what programs see).
// Chain-4's masked form is what the CRTC's doubleword scan-out reads (plane addresses 0, 4, 8,
// ...), so mode 13h uses every fourth byte of each plane: a program that switches to unchained
// access finds chained pixel A in plane A AND 3 at plane address A AND FFFCh, and the bytes
// between are never written by chained access.
//
// Write modes (for each plane p: Lp latch, SRp/ESRp bits of GC 00h/01h, BM = GC 08h,
// ROR = rotate right by GC 03h bits 2-0, ALU = replace/AND/OR/XOR with the latch):
//   0  Xp = ESRp ? SRp expanded : ROR(D);  Zp = ALU(Xp, Lp) under BM, Lp elsewhere
//   1  Zp = Lp (latch copy; bit mask and ALU not used)
//   2  Xp = bit p of D expanded;            Zp = ALU(Xp, Lp) under BM
//   3  Xp = SRp expanded, mask M = ROR(D) AND BM;  Zp = ALU(Xp, Lp) under M
// and Zp is stored in each enabled plane. The ALU applies in write mode 3 too.
// Read modes: 0 returns the selected plane's latch; 1 returns 1-bits where every plane whose
// colour-don't-care bit is set matches its colour-compare bit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/vga/gfx.h"
#include "pc/vga/seq.h"

namespace pc::vga {

inline constexpr std::array<uint32_t, 16> EXPANDED = [] {
  std::array<uint32_t, 16> t{};
  for (int v = 0; v < 16; ++v)
    for (int p = 0; p < 4; ++p)
      if (v & (1 << p)) t[v] |= 0xFFu << (8 * p);
  return t;
}();

class VideoMemory {
 public:
  static constexpr uint32_t LOCATIONS = 0x10000;
  static constexpr int PLANES = 4;

  VideoMemory() : cells_(LOCATIONS, 0) { set_data_path(Sequencer{}, GraphicsController{}); }

  // The CPU's data path is a function of a few sequencer and graphics controller registers
  // (memory mode, map mask; mode, miscellaneous, rotate, set/reset enable, bit mask, read map
  // select): the owner calls this whenever one of them may have changed, so that a byte access
  // finds its planes and its plane address by the offset's two low bits and one mask.
  void set_data_path(const Sequencer& seq, const GraphicsController& gc);
  // Its parts, for a write that changes only some: the planes and plane address by the
  // offset (SEQ 04h, GC 06h; then the map mask), the planes a write enables (SEQ 02h), the
  // read plane and read mode (SEQ 04h, GC 04h, 05h) and whether a write is the plain write
  // (GC 01h, 03h, 05h, 08h).
  void set_addressing(const Sequencer& seq, const GraphicsController& gc);
  void set_map_mask(uint8_t map_mask);
  void set_reads(const Sequencer& seq, const GraphicsController& gc);
  void set_write_function(const GraphicsController& gc);

  // A CPU byte access at `offset` within the decoded window (the caller has already applied
  // the memory map). Every read loads the latches.
  uint8_t cpu_read(uint16_t offset, const GraphicsController& gc) {
    latch_ = cells_[offset & address_mask_];
    if (!read_compare_) return uint8_t(latch_ >> read_shift_[offset & 3]);
    return compare_read(gc);
  }
  // Inline, because a program's every byte into the window comes here: the plain write (write
  // mode 0, no rotation, replace, no set/reset, full bit mask) stores the CPU byte itself in
  // each enabled plane, write mode 1 the latches; the other writes combine the byte with the
  // latches.
  void cpu_write(uint16_t offset, uint8_t data, const GraphicsController& gc) {
    const uint32_t enabled = write_planes_[offset & 3];
    if (!enabled) return;
    const uint16_t address = offset & address_mask_;
    if (plain_write_ || latch_copy_) {
      store(address, enabled, written(data, gc));
      return;
    }
    combine_write(address, data, enabled, gc);
  }

  // `count` writes one after another, write i as `write_at(i, offset, data)` says (false for a
  // write the window does not decode): the same as that many cpu_write calls, with the data
  // path read once. Returns how many were decoded.
  template <class WriteAt>
  uint64_t cpu_write_each(size_t count, WriteAt write_at, const GraphicsController& gc) {
    uint64_t decoded = 0;
    uint16_t offset = 0;
    uint8_t data = 0;
    // Copies, so that the stores into the planes need not reload them.
    const std::array<uint32_t, OFFSET_PHASES> planes = write_planes_;
    const uint16_t address_mask = address_mask_;
    uint32_t* const cells = cells_.data();
    uint64_t plane2 = 0;
    // Writes do not load the latches, so over the run what a write stores depends on its byte
    // alone: worked out again only when the byte changes (the plain write's is the byte).
    const bool plain = plain_write_;
    int last_data = -1;
    uint32_t stored = 0;
    for (size_t i = 0; i < count; ++i) {
      if (!write_at(i, offset, data)) continue;
      ++decoded;
      if (plain) {
        stored = uint32_t(data) * REPLICATE;
      } else if (data != last_data) {
        stored = written(data, gc);
        last_data = data;
      }
      const uint32_t enabled = planes[offset & 3];
      const uint16_t address = offset & address_mask;
      cells[address] = (cells[address] & ~enabled) | (stored & enabled);
      plane2 += (enabled & PLANE2_BITS) != 0;
    }
    plane2_writes_ += plane2;
    return decoded;
  }

  // `count` writes of `data` at offset, offset + 1, ... (16 bits, wrapping): the same as that
  // many cpu_write calls.
  void cpu_fill(uint16_t offset, uint8_t data, size_t count, const GraphicsController& gc);

  // `count` moves (a read, then a write of the byte read) between decoded offsets `from` + i
  // and `to` + i (16 bits, wrapping): the same as that many cpu_read and cpu_write calls.
  void cpu_move_run(uint16_t from, uint16_t to, size_t count, const GraphicsController& gc) {
    if (read_compare_ || !(plain_write_ || latch_copy_)) {
      for (size_t i = 0; i < count; ++i) cpu_write(uint16_t(to + i), cpu_read(uint16_t(from + i), gc), gc);
      return;
    }
    // Copies, so that the stores into the planes need not reload them.
    const std::array<uint32_t, OFFSET_PHASES> planes = write_planes_;
    const std::array<uint8_t, OFFSET_PHASES> shifts = read_shift_;
    const uint16_t address_mask = address_mask_;
    const bool latch_copy = latch_copy_;
    uint32_t* const cells = cells_.data();
    uint32_t latch = latch_;
    uint64_t plane2 = 0;
    for (size_t i = 0; i < count; ++i) {
      const uint16_t source = uint16_t(from + i), target = uint16_t(to + i);
      latch = cells[source & address_mask];
      const uint32_t enabled = planes[target & 3];
      const uint32_t stored = latch_copy ? latch : uint32_t(uint8_t(latch >> shifts[source & 3])) * REPLICATE;
      const uint16_t address = target & address_mask;
      cells[address] = (cells[address] & ~enabled) | (stored & enabled);
      plane2 += (enabled & PLANE2_BITS) != 0;
    }
    latch_ = latch;
    plane2_writes_ += plane2;
  }

  // The four plane bytes at a plane address, byte p = plane p (the scan-out's fetch).
  uint32_t fetch(uint16_t address) const { return cells_[address]; }
  // All LOCATIONS of them, in address order.
  const uint32_t* locations() const { return cells_.data(); }
  uint8_t plane(int p, uint16_t address) const { return uint8_t(cells_[address] >> (8 * p)); }
  void set_plane(int p, uint16_t address, uint8_t value) {
    cells_[address] = (cells_[address] & ~(0xFFu << (8 * p))) | (uint32_t(value) << (8 * p));
    if (p == 2) ++plane2_writes_;
  }
  uint32_t latches() const { return latch_; }
  // Counts the writes that may have changed plane 2 (where text mode keeps its fonts).
  uint64_t plane2_writes() const { return plane2_writes_; }
  void clear();

  // One 0x00 or 0xFF byte per plane bit of a 4-bit value.
  static uint32_t expand(uint8_t planes) { return EXPANDED[planes & 0x0F]; }

 private:
  static constexpr uint32_t REPLICATE = 0x01010101u;
  static constexpr uint16_t CHAIN4_ADDRESS_MASK = 0xFFFC;
  static constexpr uint16_t ODD_EVEN_ADDRESS_MASK = 0xFFFE;
  static constexpr uint16_t FULL_ADDRESS_MASK = 0xFFFF;
  static constexpr uint8_t EVEN_PLANES = 0x05;
  static constexpr uint8_t ODD_PLANES = 0x0A;
  static constexpr uint8_t ALL_PLANES = 0x0F;
  static constexpr uint8_t FULL_BIT_MASK = 0xFF;
  static constexpr int OFFSET_PHASES = 4;  // the offset's two low bits choose planes in chain-4

  // What a write of `data` stores in the planes it enables (one byte per plane) in write modes
  // 1-3, or in mode 0 with rotation, a logical function, set/reset or a partial bit mask.
  uint32_t combined(uint8_t data, const GraphicsController& gc) const;
  // The stores of a write: `value` into the planes `enabled` (0xFF per plane) at a plane address.
  void store(uint16_t address, uint32_t enabled, uint32_t value) {
    cells_[address] = (cells_[address] & ~enabled) | (value & enabled);
    if (enabled & PLANE2_BITS) ++plane2_writes_;
  }
  // A write that combines its byte with the latches, out of line.
  void combine_write(uint16_t address, uint8_t data, uint32_t enabled, const GraphicsController& gc);
  // What a write of `data` stores, by the write function and the latches.
  uint32_t written(uint8_t data, const GraphicsController& gc) const {
    if (plain_write_) return uint32_t(data) * REPLICATE;
    return latch_copy_ ? latch_ : combined(data, gc);
  }
  // Read mode 1 on the latches just loaded.
  uint8_t compare_read(const GraphicsController& gc) const;

  std::vector<uint32_t> cells_;
  uint32_t latch_ = 0;
  uint64_t plane2_writes_ = 0;
  static constexpr uint32_t PLANE2_BITS = 0x00FF0000;

  // The data path as set_data_path worked it out, by the offset's two low bits: the planes a
  // write stores (0xFF per plane) and the shift that brings the read plane's byte down.
  std::array<uint8_t, OFFSET_PHASES> address_planes_{};  // before the map mask
  std::array<uint32_t, OFFSET_PHASES> write_planes_{};
  std::array<uint8_t, OFFSET_PHASES> read_shift_{};
  uint16_t address_mask_ = FULL_ADDRESS_MASK;
  bool plain_write_ = false;
  bool latch_copy_ = false;  // write mode 1
  bool read_compare_ = false;
};

}  // namespace pc::vga
