// DAC helpers shared by the parts: colours are three 6-bit components (0-63), written through
// the write index (3C8h) and the data port (3C9h), red, green, blue, the index moving on by
// itself after each blue.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/cpu.h"

namespace parts::common {

constexpr int DAC_COLOURS = 256;
constexpr int DAC_COMPONENTS = 3 * DAC_COLOURS;

// All 256 colours black: write index 0, then 768 zero components.
void blacken_dac(pc::Cpu& cpu);
// One colour.
void set_dac_colour(pc::Cpu& cpu, uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
// `component_count` bytes (red, green, blue, red, ...) from host memory, from colour `first`
// on; the index wraps from FFh to 00h as on the DAC.
void load_dac(pc::Cpu& cpu, uint8_t first, const uint8_t* components, size_t component_count);

}  // namespace parts::common
