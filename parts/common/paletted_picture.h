// 256-colour pictures and the 256 x 256 canvas of the chained 256-colour mode.
//
// PalettedPicture: a 768-byte VGA palette (256 colours x red, green, blue, each a 6-bit DAC
// component 0-63, in DAC order), then the pixels row after row, one colour index per pixel,
// top row first, leftmost pixel first. The format carries no header: each use fixes the width
// and the number of rows. In a program image a picture starts at offset 0 of a paragraph.
//
// canvas: the 64 KiB that segment A000h reaches in mode 13h's chained addressing, seen as 256
// rows of 256 bytes. The byte at offset 256 r + c is pixel c of row r: the row is the high
// byte of the address and the column the low byte. Code that keeps the row in the high byte
// wraps a column past 255 to column 0 of the same row (`canvas_address`); a plain 16-bit
// address that runs past the end of a row goes on in the next row (`canvas_offset`).
#pragma once

#include <cstddef>
#include <cstdint>

#include "parts/common/data/paletted_picture_layout.h"
#include "parts/common/vga_ports.h"
#include "pc/cpu.h"

namespace parts::common {

// A PalettedPicture in emulated memory.
struct PalettedPicture {
  uint16_t segment = 0;
  uint16_t offset = 0;  // 0 for a picture at the start of its own paragraph
  uint16_t width_px = 0;
  uint16_t height_rows = 0;

  constexpr uint32_t size_bytes() const { return paletted_picture_bytes(width_px, height_rows); }
  constexpr pc::FarPtr palette() const { return {offset, segment}; }
  constexpr pc::FarPtr pixels() const { return {uint16_t(offset + PICTURE_PIXELS_OFFSET), segment}; }
  // Pixel (x, y), 16-bit offset arithmetic as a program forms it.
  constexpr pc::FarPtr pixel(uint16_t x, uint16_t y) const {
    return {uint16_t(offset + PICTURE_PIXELS_OFFSET + uint32_t(y) * width_px + x), segment};
  }
};

uint8_t read_picture_pixel(pc::Memory& mem, const PalettedPicture& picture, uint16_t x, uint16_t y);

// Uploads `count` palette components of the picture (from component `first_component` on)
// to the DAC from colour `first_colour` on: the write index, then the bytes in order.
void load_picture_dac(pc::Cpu& cpu, const PalettedPicture& picture, uint8_t first_colour,
                      uint16_t first_component, uint16_t count);

// `load_picture_palette`: the picture's 256 colours over two retraces, so that each half
// (384 components) goes in during a vertical blank: wait for a retrace to start, colours 0-127;
// wait for it to end and the next to start, colours 128-255.
void load_picture_palette(pc::Cpu& cpu, const PalettedPicture& picture);

// The canvas, in the graphics window (VIDEO_SEGMENT).
constexpr uint16_t CANVAS_ROWS = 256;
constexpr uint16_t CANVAS_ROW_BYTES = 256;
constexpr uint32_t CANVAS_BYTES = uint32_t(CANVAS_ROWS) * CANVAS_ROW_BYTES;

// Address of pixel `column` (taken modulo 256) of canvas row `row` (taken modulo 256): the row
// in the high byte, so a column past 255 wraps within the row.
constexpr uint16_t canvas_address(uint16_t row, uint16_t column) {
  return uint16_t(((row & 0xFF) << 8) | (column & 0xFF));
}
// A plain 16-bit address `delta` bytes on from `address`: past the end of a row it goes on in
// the next row, and past the end of the canvas it wraps to its start.
constexpr uint16_t canvas_offset(uint16_t address, int32_t delta) { return uint16_t(address + delta); }
constexpr uint8_t canvas_row(uint16_t address) { return uint8_t(address >> 8); }
constexpr uint8_t canvas_column(uint16_t address) { return uint8_t(address); }
static_assert(canvas_address(1, 256 + 5) == 0x0105 && canvas_offset(0x01FF, 1) == 0x0200);
static_assert(canvas_offset(0xFFFF, 1) == 0x0000 && canvas_offset(0x0002, -3) == 0xFFFF);

uint8_t canvas_read(pc::Cpu& cpu, uint16_t address);
void canvas_write(pc::Cpu& cpu, uint16_t address, uint8_t value);
// `count` zero bytes from `address` on, as a program's rep stosw of count / 2 words would write
// them (plain 16-bit addresses, wrapping at the end of the segment).
void clear_canvas_bytes(pc::Cpu& cpu, uint16_t address, uint32_t count);
// The whole canvas: 32768 zero words from offset 0.
void clear_canvas(pc::Cpu& cpu);
// `count` bytes of emulated memory from `source` to the canvas from `address` on, as one block
// (plain 16-bit addresses: rows run on into the next).
void copy_to_canvas(pc::Cpu& cpu, pc::FarPtr source, uint16_t address, uint32_t count);

}  // namespace parts::common
