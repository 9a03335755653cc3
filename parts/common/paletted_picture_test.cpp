// PalettedPicture palette loading and the 256 x 256 canvas, against the machine's VGA in
// mode 13h with 256-byte rows.
#include <gtest/gtest.h>

#include <vector>

#include "parts/common/crtc.h"
#include "parts/common/paletted_picture.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/vga/vga.h"

namespace parts::common {
namespace {

constexpr uint16_t PICTURE_SEGMENT = 0x2000;
constexpr uint8_t CANVAS_ROW_WORDS = 0x20;  // 256 bytes = 32 units of 8 in chained addressing

struct Rig {
  Rig() : cpu(clock, mem, ports), vga(clock) {
    mem.attach_video(&vga, &cpu, pc::VRAM_CYCLE);
    ports.map(pc::Vga::FIRST_PORT, pc::Vga::PORT_COUNT, &vga);
    vga.set_mode(0x13);
    write_crtc(cpu, CRTC_OFFSET, CANVAS_ROW_WORDS);
  }
  pc::Clock clock;
  pc::Memory mem;
  pc::PortMap ports;
  pc::Cpu cpu;
  pc::Vga vga;
};

// A 4 x 3 picture whose palette components are all distinct mod 64 where they can be.
std::vector<uint8_t> small_picture() {
  std::vector<uint8_t> bytes(paletted_picture_bytes(4, 3));
  for (size_t i = 0; i < PICTURE_PALETTE_BYTES; ++i) bytes[i] = uint8_t((i * 7) % 64);
  for (size_t i = 0; i < 12; ++i) bytes[PICTURE_PIXELS_OFFSET + i] = uint8_t(0x10 + i);
  return bytes;
}

TEST(PalettedPicture, LayoutAndPixels) {
  Rig rig;
  const std::vector<uint8_t> bytes = small_picture();
  rig.mem.load(pc::FarPtr{0, PICTURE_SEGMENT}.linear(), bytes.data(), bytes.size());
  const PalettedPicture pic{PICTURE_SEGMENT, 0, 4, 3};
  EXPECT_EQ(pic.size_bytes(), 768u + 12u);
  EXPECT_EQ(pic.pixels().offset, 768);
  EXPECT_EQ(read_picture_pixel(rig.mem, pic, 0, 0), 0x10);
  EXPECT_EQ(read_picture_pixel(rig.mem, pic, 3, 0), 0x13);
  EXPECT_EQ(read_picture_pixel(rig.mem, pic, 1, 2), 0x19) << "rows follow each other, top first";
}

TEST(PalettedPicture, PaletteGoesInHalfPerRetrace) {
  Rig rig;
  const std::vector<uint8_t> bytes = small_picture();
  rig.mem.load(pc::FarPtr{0, PICTURE_SEGMENT}.linear(), bytes.data(), bytes.size());
  const PalettedPicture pic{PICTURE_SEGMENT, 0, 4, 3};
  const uint64_t frames_before = rig.vga.frames_finished();
  load_picture_palette(rig.cpu, pic);
  rig.vga.sync();
  EXPECT_EQ(rig.vga.frames_finished(), frames_before + 2) << "two retraces: one per half";
  const auto& dac = rig.vga.registers().dac;
  for (int colour = 0; colour < 256; ++colour)
    for (int c = 0; c < 3; ++c)
      ASSERT_EQ(dac.color[size_t(colour)][size_t(c)], bytes[size_t(3 * colour + c)]) << "colour " << colour;
}

TEST(Canvas, AddressesWrapWithinTheRowOrRunOn) {
  EXPECT_EQ(canvas_address(69, 1), 0x4501);
  EXPECT_EQ(canvas_address(69, 256), 0x4500) << "the column wraps within its row";
  EXPECT_EQ(canvas_offset(canvas_address(69, 255), 1), 0x4600) << "a plain address runs on";
  EXPECT_EQ(canvas_row(0x8B03), 0x8B);
  EXPECT_EQ(canvas_column(0x8B03), 0x03);
}

TEST(Canvas, RowsAreShownOnePerDisplayedRow) {
  Rig rig;
  clear_canvas(rig.cpu);
  // A block copy that runs past the end of row 0 into row 1.
  const std::vector<uint8_t> src = {1, 2, 3, 4};
  rig.mem.load(pc::FarPtr{0, PICTURE_SEGMENT}.linear(), src.data(), src.size());
  copy_to_canvas(rig.cpu, {0, PICTURE_SEGMENT}, canvas_address(0, 254), 4);
  EXPECT_EQ(canvas_read(rig.cpu, 0x00FE), 1);
  EXPECT_EQ(canvas_read(rig.cpu, 0x00FF), 2);
  EXPECT_EQ(canvas_read(rig.cpu, 0x0100), 3);
  EXPECT_EQ(canvas_read(rig.cpu, 0x0101), 4);
  // Chained addressing: canvas byte a lives in plane a mod 4 at a / 4 (the VGA's chain-4 view).
  EXPECT_EQ(rig.vga.plane_byte(0x0100 % 4, 0x0100 / 4 * 4), 3);
  clear_canvas_bytes(rig.cpu, 0xFFFE, 4);  // wraps from the end of the segment to its start
  canvas_write(rig.cpu, 0x1234, 9);
  EXPECT_EQ(canvas_read(rig.cpu, 0x1234), 9);
  clear_canvas(rig.cpu);
  for (uint32_t a = 0; a < CANVAS_BYTES; a += 251) ASSERT_EQ(canvas_read(rig.cpu, uint16_t(a)), 0);
  EXPECT_EQ(canvas_read(rig.cpu, 0x1234), 0);
}

}  // namespace
}  // namespace parts::common
