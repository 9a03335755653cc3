/*
 * Copies picture data from emulated memory to the DAC or the canvas through emulated port and
 * memory accesses. A palette goes up in two halves, each sent by the same upload routine once a
 * retrace has begun. The canvas routines address video memory by a 16-bit offset.
 */
#include "parts/common/paletted_picture.h"

#include "parts/common/retrace.h"
#include "parts/common/vga_ports.h"

namespace parts::common {

namespace {
// 384 components are 128 colours of three, which is why the second half starts at colour 80h.
constexpr uint16_t HALF_PALETTE_COMPONENTS = PICTURE_PALETTE_BYTES / 2;
constexpr uint8_t SECOND_HALF_FIRST_COLOUR = 0x80;
}  // namespace

uint8_t read_picture_pixel(pc::Memory& mem, const PalettedPicture& picture, uint16_t x, uint16_t y) {
  const pc::FarPtr at = picture.pixel(x, y);
  return mem.read8(at.segment, at.offset);
}

void load_picture_dac(pc::Cpu& cpu, const PalettedPicture& picture, uint8_t first_colour,
                      uint16_t first_component, uint16_t count) {
  pc::Memory& mem = cpu.mem();
  cpu.out8(DAC_WRITE_INDEX_PORT, first_colour);
  for (uint16_t i = 0; i < count; ++i)
    cpu.out8(DAC_DATA_PORT, mem.read8(picture.segment, uint16_t(picture.offset + first_component + i)));
}

void load_picture_palette(pc::Cpu& cpu, const PalettedPicture& picture) {
  // Called as a scene begins, often inside the retrace that ended the scene before: the first
  // half waits for the next retrace, so the palette takes two refreshes of its own.
  wait_next_retrace(cpu);
  load_picture_dac(cpu, picture, 0, 0, HALF_PALETTE_COMPONENTS);
  // wait_retrace_start returns at once inside a pulse, so without this wait the second half could
  // follow in the same retrace.
  wait_retrace_end(cpu);
  wait_retrace_start(cpu);
  load_picture_dac(cpu, picture, SECOND_HALF_FIRST_COLOUR, HALF_PALETTE_COMPONENTS, HALF_PALETTE_COMPONENTS);
}

uint8_t canvas_read(pc::Cpu& cpu, uint16_t address) { return cpu.mem().read8(VIDEO_SEGMENT, address); }

void canvas_write(pc::Cpu& cpu, uint16_t address, uint8_t value) {
  cpu.mem().write8(VIDEO_SEGMENT, address, value);
}

void clear_canvas_bytes(pc::Cpu& cpu, uint16_t address, uint32_t count) {
  cpu.mem().fill8(VIDEO_SEGMENT, address, 0, count);
}

// The count is 65536, one more than 16 bits can hold, hence the 32-bit parameter.
void clear_canvas(pc::Cpu& cpu) { clear_canvas_bytes(cpu, 0, CANVAS_BYTES); }

void copy_to_canvas(pc::Cpu& cpu, pc::FarPtr source, uint16_t address, uint32_t count) {
  cpu.mem().copy8(VIDEO_SEGMENT, address, source.segment, source.offset, count);
}

}  // namespace parts::common
