// The few VGA register writes END PART's effects make, each as one word to the index port
// (index in the low byte, value in the high byte), and video memory at A000h.
#pragma once

#include <cstdint>

#include "parts/common/vga_ports.h"
#include "pc/cpu.h"

namespace parts::end {

constexpr uint16_t VIDEO_SEGMENT = 0xA000;
constexpr uint8_t SEQ_MAP_MASK = 0x02;
constexpr uint8_t GC_ROTATE_FUNCTION = 0x03;
constexpr uint8_t GC_READ_MAP_SELECT = 0x04;
constexpr uint8_t GC_MODE = 0x05;
constexpr uint8_t GC_WRITE_MODE_0 = 0x00;
constexpr uint8_t GC_WRITE_MODE_1 = 0x01;  // each write stores the latches the last read loaded

constexpr uint8_t PLANES_TEXT = 0x07;  // planes 0-2: the text
constexpr uint8_t PLANE_DOTS = 0x08;   // plane 3: the dots
constexpr uint8_t PLANES_ALL = 0x0F;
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
