/*
 * Sets CRTC and attribute registers through emulated port writes. A CRTC index stays selected
 * after a read, and the read-modify-write steps rely on this to write back through the data port
 * alone. The attribute controller takes index and value through one port, so its helpers read the
 * input status port first to make the next write an index.
 */
#include "parts/common/crtc.h"

#include "parts/common/vga_ports.h"

namespace parts::common {

namespace {
constexpr uint8_t OVERFLOW_LC8 = 0x10;
constexpr uint8_t MAX_SCAN_LC9 = 0x40;
}  // namespace

void write_crtc(pc::Cpu& cpu, uint8_t index, uint8_t value) {
  cpu.out16(CRTC_INDEX_PORT, uint16_t(index | (value << 8)));
}

uint8_t read_crtc(pc::Cpu& cpu, uint8_t index) {
  cpu.out8(CRTC_INDEX_PORT, index);
  return cpu.in8(CRTC_DATA_PORT);
}

void unlock_crtc(pc::Cpu& cpu) {
  cpu.out8(CRTC_INDEX_PORT, CRTC_RETRACE_END);
  const uint8_t v = cpu.in8(CRTC_DATA_PORT);
  cpu.out8(CRTC_DATA_PORT, uint8_t(v & ~CRTC_PROTECT));
}

void load_crtc_table(pc::Cpu& cpu, const CrtcPair* pairs, size_t count) {
  unlock_crtc(cpu);
  // The protection is lifted once, before the loop, so a pair that sets 11h bit 7 must follow
  // those for 00h-07h.
  for (size_t i = 0; i < count; ++i) write_crtc(cpu, pairs[i].index, pairs[i].value);
}

void set_line_compare(pc::Cpu& cpu, uint16_t line) {
  write_crtc(cpu, CRTC_LINE_COMPARE, uint8_t(line));
  const uint8_t overflow = read_crtc(cpu, CRTC_OVERFLOW);
  cpu.out8(CRTC_DATA_PORT, uint8_t((overflow & ~OVERFLOW_LC8) | ((line >> 8) & 1 ? OVERFLOW_LC8 : 0)));
  const uint8_t max_scan = read_crtc(cpu, CRTC_MAX_SCAN_LINE);
  cpu.out8(CRTC_DATA_PORT, uint8_t((max_scan & ~MAX_SCAN_LC9) | ((line >> 9) & 1 ? MAX_SCAN_LC9 : 0)));
}

void set_start_address(pc::Cpu& cpu, uint16_t start) {
  write_crtc(cpu, CRTC_START_HIGH, uint8_t(start >> 8));
  write_crtc(cpu, CRTC_START_LOW, uint8_t(start));
}

void write_attribute(pc::Cpu& cpu, uint8_t index, uint8_t value) {
  cpu.in8(INPUT_STATUS_PORT);
  cpu.out8(ATTR_PORT, uint8_t(index | ATTR_PALETTE_SOURCE));
  cpu.out8(ATTR_PORT, value);
}

void set_identity_attribute_palette(pc::Cpu& cpu) {
  for (int n = ATTR_PALETTE_REGISTERS - 1; n >= 0; --n) {
    cpu.in8(INPUT_STATUS_PORT);
    cpu.out8(ATTR_PORT, uint8_t(n));
    cpu.out8(ATTR_PORT, uint8_t(n));
  }
  // This lone index write leaves the flip-flop expecting a value, so the next index write needs a
  // read of 3DAh before it.
  cpu.out8(ATTR_PORT, ATTR_PALETTE_SOURCE);
}

}  // namespace parts::common
