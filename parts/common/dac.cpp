/*
 * Fills VGA DAC colours by setting the write index once and streaming components to the data port,
 * with no scaling or clamping of the values.
 */
#include "parts/common/dac.h"

#include "parts/common/vga_ports.h"

namespace parts::common {

void blacken_dac(pc::Cpu& cpu) {
  cpu.out8(DAC_WRITE_INDEX_PORT, 0);
  for (int i = 0; i < DAC_COMPONENTS; ++i) cpu.out8(DAC_DATA_PORT, 0);
}

void set_dac_colour(pc::Cpu& cpu, uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  cpu.out8(DAC_WRITE_INDEX_PORT, index);
  cpu.out8(DAC_DATA_PORT, red);
  cpu.out8(DAC_DATA_PORT, green);
  cpu.out8(DAC_DATA_PORT, blue);
}

void load_dac(pc::Cpu& cpu, uint8_t first, const uint8_t* components, size_t component_count) {
  cpu.out8(DAC_WRITE_INDEX_PORT, first);
  // A count that is not a multiple of 3 leaves the last colour incomplete.
  for (size_t i = 0; i < component_count; ++i) cpu.out8(DAC_DATA_PORT, components[i]);
}

}  // namespace parts::common
