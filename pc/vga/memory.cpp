/*
 * Turns register settings into small tables indexed by an offset's two low bits, then uses them to
 * carry CPU bytes into and out of the planes. A 32-bit word holds one byte per plane, so a single
 * bitwise expression handles all four planes at once. The setters must run again after a register
 * change, since writes combine these cached tables and flags with registers read directly from gc.
 */
#include "pc/vga/memory.h"

#include <algorithm>

namespace pc::vga {

namespace {

enum LogicalFunction { REPLACE = 0, AND = 1, OR = 2, XOR = 3 };

// For example, 81h rotated by 1 is 40h OR 80h = C0h; the cast drops what the left shift pushes
// above bit 7.
uint8_t rotate_right(uint8_t v, int count) {
  return count == 0 ? v : uint8_t((v >> count) | (v << (8 - count)));
}

uint32_t alu(int function, uint32_t x, uint32_t latch) {
  switch (function) {
    case AND: return x & latch;
    case OR: return x | latch;
    case XOR: return x ^ latch;
    default: return x;
  }
}

}  // namespace

void VideoMemory::clear() {
  std::fill(cells_.begin(), cells_.end(), 0u);
  // One step is enough to show that plane 2 may have changed; the latches keep their old contents.
  ++plane2_writes_;
}

void VideoMemory::set_data_path(const Sequencer& seq, const GraphicsController& gc) {
  set_addressing(seq, gc);
  set_reads(seq, gc);
  set_write_function(gc);
}

void VideoMemory::set_addressing(const Sequencer& seq, const GraphicsController& gc) {
  for (int phase = 0; phase < OFFSET_PHASES; ++phase) {
    if (seq.chain4())
      address_planes_[size_t(phase)] = uint8_t(1 << phase);
    else
      address_planes_[size_t(phase)] =
          seq.odd_even_writes() ? ((phase & 1) ? ODD_PLANES : EVEN_PLANES) : ALL_PLANES;
  }
  // Chain-4 takes precedence, so GC 06h bit 1 has no effect on the address while it is on.
  address_mask_ = seq.chain4() ? CHAIN4_ADDRESS_MASK : gc.odd_even_address() ? ODD_EVEN_ADDRESS_MASK : FULL_ADDRESS_MASK;
  // Must come last, because the write masks are derived from the address_planes_ entries just
  // filled in.
  set_map_mask(seq.map_mask());
}

void VideoMemory::set_map_mask(uint8_t map_mask) {
  // With odd/even writes and map mask 03h, even offsets get 05h AND 03h = plane 0 (000000FFh) and
  // odd offsets 0Ah AND 03h = plane 1 (0000FF00h).
  for (int phase = 0; phase < OFFSET_PHASES; ++phase)
    write_planes_[size_t(phase)] = expand(address_planes_[size_t(phase)] & map_mask);
}

void VideoMemory::set_reads(const Sequencer& seq, const GraphicsController& gc) {
  const uint8_t read_map = gc.reg[GraphicsController::READ_MAP];
  for (int phase = 0; phase < OFFSET_PHASES; ++phase) {
    int read_plane;
    if (seq.chain4())
      read_plane = phase;
    else
      read_plane = gc.odd_even_reads() ? (read_map & 2) | (phase & 1) : read_map & 3;
    // With odd/even reads, read map 2 and an odd offset select plane 3, a shift of 24.
    read_shift_[size_t(phase)] = uint8_t(8 * read_plane);
  }
  read_compare_ = gc.read_mode_compare();
}

void VideoMemory::set_write_function(const GraphicsController& gc) {
  latch_copy_ = gc.write_mode() == 1;
  // The whole rotate register is compared, so a set bit in 7-5 merely takes the general path, with
  // the same result.
  plain_write_ = gc.write_mode() == 0 && gc.reg[GraphicsController::DATA_ROTATE] == 0 &&
                 (gc.reg[GraphicsController::ENABLE_SET_RESET] & ALL_PLANES) == 0 &&
                 gc.reg[GraphicsController::BIT_MASK] == FULL_BIT_MASK;
}

void VideoMemory::cpu_fill(uint16_t offset, uint8_t data, size_t count, const GraphicsController& gc) {
  const uint32_t value = written(data, gc);  // writes leave the latches alone
  const uint32_t enabled = write_planes_[0];
  const bool same_planes = write_planes_[1] == enabled && write_planes_[2] == enabled && write_planes_[3] == enabled;
  // With a masked address, neighbouring offsets can share a location, so only the unmasked case
  // may walk the cells directly.
  if (!(same_planes && address_mask_ == FULL_ADDRESS_MASK)) {
    for (size_t i = 0; i < count; ++i) {
      const uint16_t at = uint16_t(offset + i);
      if (const uint32_t planes = write_planes_[at & 3]) store(at & address_mask_, planes, value);
    }
    return;
  }
  // Planar: every write goes to its own location, in the same planes.
  if (!enabled) return;
  uint32_t* const cells = cells_.data();
  for (size_t done = 0; done < count;) {
    const uint32_t from = uint16_t(offset + done);
    // Stops each run at the end of the planes: offset FFF0h with count 20h writes 10h cells, then
    // 10h more from address 0.
    const size_t n = std::min<size_t>(count - done, LOCATIONS - from);
    for (uint32_t a = from; a < from + n; ++a) cells[a] = (cells[a] & ~enabled) | (value & enabled);
    done += n;
  }
  if (enabled & PLANE2_BITS) plane2_writes_ += count;
}

uint8_t VideoMemory::compare_read(const GraphicsController& gc) const {
  // Read mode 1: a bit is 1 where every compared plane holds its colour-compare bit.
  const uint32_t compare = expand(gc.reg[GraphicsController::COLOR_COMPARE] & ALL_PLANES);
  // Planes left out of the compare become all ones, so with 07h = 0 every read returns FFh.
  const uint32_t ignored = ~expand(gc.reg[GraphicsController::COLOR_DONT_CARE] & ALL_PLANES);
  const uint32_t match = ~(latch_ ^ compare) | ignored;
  return uint8_t(match & (match >> 8) & (match >> 16) & (match >> 24));
}

void VideoMemory::combine_write(uint16_t address, uint8_t data, uint32_t enabled, const GraphicsController& gc) {
  store(address, enabled, combined(data, gc));
}

uint32_t VideoMemory::combined(uint8_t data, const GraphicsController& gc) const {
  const uint32_t latch = latch_;
  const uint32_t set_reset = expand(gc.reg[GraphicsController::SET_RESET] & ALL_PLANES);
  const int function = gc.logical_function();
  uint32_t mask = uint32_t(gc.reg[GraphicsController::BIT_MASK]) * REPLICATE;
  uint32_t result;
  switch (gc.write_mode()) {
    case 0: {
      const uint32_t enable = expand(gc.reg[GraphicsController::ENABLE_SET_RESET] & ALL_PLANES);
      const uint32_t rotated = uint32_t(rotate_right(data, gc.rotate_count())) * REPLICATE;
      const uint32_t x = (rotated & ~enable) | (set_reset & enable);
      result = alu(function, x, latch);
      break;
    }
    case 1:
      result = latch;
      // The merge below yields the latch under any mask here, since result and latch are equal.
      mask = ~0u;
      break;
    case 2:
      result = alu(function, expand(data & ALL_PLANES), latch);
      break;
    default:  // 3
      // Data F0h rotated by 4 with bit mask 3Ch leaves 0Ch: only bits 3 and 2 of each plane can
      // change from the latch.
      mask &= uint32_t(rotate_right(data, gc.rotate_count())) * REPLICATE;
      result = alu(function, set_reset, latch);
      break;
  }
  return (result & mask) | (latch & ~mask);
}

}  // namespace pc::vga
