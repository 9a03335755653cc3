// A window on one real-mode segment of emulated memory: byte and little-endian word access at
// 16-bit offsets, wrapping inside the segment as 8086 addressing does.
//
// The music system keeps everything that other programs read by address (the workspace, the
// converted module, the sample data) in emulated memory and reaches it through these views.
#pragma once

#include <cstdint>

#include "pc/memory.h"

namespace music {

class SegmentView {
 public:
  SegmentView(pc::Memory& memory, uint16_t segment) : mem_(&memory), segment_(segment) {}

  uint16_t segment() const { return segment_; }
  pc::Memory& memory() const { return *mem_; }

  uint8_t byte(uint16_t offset) const { return mem_->read8(segment_, offset); }
  void set_byte(uint16_t offset, uint8_t value) const { mem_->write8(segment_, offset, value); }
  uint16_t word(uint16_t offset) const { return mem_->read16(segment_, offset); }
  void set_word(uint16_t offset, uint16_t value) const { mem_->write16(segment_, offset, value); }
  int16_t signed_word(uint16_t offset) const { return int16_t(word(offset)); }
  // A big-endian word, as the module's sample headers store them.
  uint16_t word_be(uint16_t offset) const {
    return uint16_t((byte(offset) << 8) | byte(uint16_t(offset + 1)));
  }

 private:
  pc::Memory* mem_;
  uint16_t segment_;
};

}  // namespace music
