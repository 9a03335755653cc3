#include "pc/vga/memory.h"

#include <algorithm>

namespace pc::vga {

namespace {

enum LogicalFunction { REPLACE = 0, AND = 1, OR = 2, XOR = 3 };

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
  ++plane2_writes_;
}

uint8_t VideoMemory::cpu_read(uint16_t offset, const Sequencer& seq, const GraphicsController& gc) {
  uint16_t address = offset;
  int plane;
  if (seq.chain4()) {
    plane = offset & 3;
    address = offset & CHAIN4_ADDRESS_MASK;
  } else {
    if (gc.odd_even_reads())
      plane = (gc.reg[GraphicsController::READ_MAP] & 2) | (offset & 1);
    else
      plane = gc.reg[GraphicsController::READ_MAP] & 3;
    if (gc.odd_even_address()) address &= ODD_EVEN_ADDRESS_MASK;
  }
  latch_ = cells_[address];
  if (!gc.read_mode_compare()) return uint8_t(latch_ >> (8 * plane));

  // Read mode 1: a bit is 1 where every compared plane holds its colour-compare bit.
  const uint32_t compare = expand(gc.reg[GraphicsController::COLOR_COMPARE] & ALL_PLANES);
  const uint32_t ignored = ~expand(gc.reg[GraphicsController::COLOR_DONT_CARE] & ALL_PLANES);
  const uint32_t match = ~(latch_ ^ compare) | ignored;
  return uint8_t(match & (match >> 8) & (match >> 16) & (match >> 24));
}

void VideoMemory::combine_write(uint16_t address, uint8_t data, uint32_t enabled, const GraphicsController& gc) {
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
      mask = ~0u;
      break;
    case 2:
      result = alu(function, expand(data & ALL_PLANES), latch);
      break;
    default:  // 3
      mask &= uint32_t(rotate_right(data, gc.rotate_count())) * REPLICATE;
      result = alu(function, set_reset, latch);
      break;
  }
  result = (result & mask) | (latch & ~mask);
  cells_[address] = (cells_[address] & ~enabled) | (result & enabled);
  if (enabled & PLANE2_BITS) ++plane2_writes_;
}

}  // namespace pc::vga
