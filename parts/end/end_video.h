// The few VGA register writes END PART's effects make, each as one word to the index port
// (index in the low byte, value in the high byte), and video memory at A000h.
#pragma once

#include <cstdint>

#include "parts/common/vga_ports.h"
#include "pc/cpu.h"

namespace parts::end {

using common::VIDEO_SEGMENT;
using common::SEQ_MAP_MASK;
using common::GC_ROTATE_FUNCTION;
using common::GC_READ_MAP_SELECT;
using common::GC_MODE;
using common::GC_WRITE_MODE_0;
using common::GC_WRITE_MODE_1;
using common::ALL_PLANES;

constexpr uint8_t PLANES_TEXT = 0x07;  // planes 0-2: the text
constexpr uint8_t PLANE_DOTS = 0x08;   // plane 3: the dots
constexpr uint8_t DOT_PLANE_NUMBER = 3;

inline void seq_write(pc::Cpu& cpu, uint8_t index, uint8_t value) {
  cpu.out16(common::SEQ_INDEX_PORT, uint16_t(index | (value << 8)));
}
inline void gc_write(pc::Cpu& cpu, uint8_t index, uint8_t value) {
  cpu.out16(common::GC_INDEX_PORT, uint16_t(index | (value << 8)));
}
inline uint8_t video_read(pc::Cpu& cpu, uint16_t offset) { return cpu.mem().read8(VIDEO_SEGMENT, offset); }
inline void video_write(pc::Cpu& cpu, uint16_t offset, uint8_t value) {
  cpu.mem().write8(VIDEO_SEGMENT, offset, value);
}

}  // namespace parts::end
