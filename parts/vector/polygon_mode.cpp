#include "parts/vector/polygon_mode.h"

#include "parts/common/crtc.h"
#include "parts/common/dac.h"
#include "parts/common/ega_240.h"
#include "parts/common/vga_ports.h"

namespace parts::vector {

namespace {

using common::CRTC_OFFSET;
constexpr uint8_t OFFSET_80_BYTE_ROWS = 0x28;  // in words: 40 words = 80 bytes per row
constexpr uint8_t ATTR_OVERSCAN = 0x11;
constexpr uint8_t OVERSCAN_BLACK = 0x00;
constexpr uint8_t MARKER_COLOUR = 15;
constexpr uint8_t MARKER_RED = 0x3F, MARKER_GREEN = 0x3F, MARKER_BLUE = 0x00;
constexpr uint8_t UNSHADED_FIRST_COLOUR = 14;  // 14 and 15 are loaded unshaded every flip
constexpr size_t UNSHADED_COMPONENTS = 6;
constexpr uint16_t CLEAR_WORDS = 8000;  // 16000 bytes of each plane: video rows 0-199
constexpr uint16_t ALL_PIXELS_WORD = 0xFFFF;
constexpr int NORMAL_SCALE_SHIFT = 6;   // normals are 64 long
constexpr uint16_t BASE_INTENSITY = 32;  // half the base colour for a face turned away
constexpr int INTENSITY_SHIFT = 6;       // intensities are in 64ths
constexpr uint8_t FACE_COLOUR_MASK = 0x0F;  // face colours are 0-15, the entries of face_palette

}  // namespace

void write_sequencer(pc::Cpu& cpu, uint8_t index, uint8_t value) {
  cpu.out16(common::SEQ_INDEX_PORT, uint16_t(index | (value << 8)));
}

void write_graphics(pc::Cpu& cpu, uint8_t index, uint8_t value) {
  cpu.out16(common::GC_INDEX_PORT, uint16_t(index | (value << 8)));
}

uint16_t face_light_intensity(const Vec3& normal, const Vec3& light) {
  // Each product in 32 bits; >> on a negative value rounds toward minus infinity.
  const auto term = [](int16_t a, int16_t b) { return int16_t((int32_t(a) * int32_t(b)) >> NORMAL_SCALE_SHIFT); };
  int16_t d = int16_t(term(normal.x, light.x) + term(normal.y, light.y) + term(normal.z, light.z));
  if (d < 0) d = 0;
  const uint16_t u = uint16_t(d);
  return uint16_t((u >> 1) - (u >> 2) + BASE_INTENSITY);
}

void PolygonModeRenderer::set_polygon_video_mode(VectorContext& ctx) {
  pc::Cpu& cpu = ctx.cpu;
  common::retime_ega_mode(cpu, common::EGA_240_CRTC_TABLE);
  common::write_crtc(cpu, CRTC_OFFSET, OFFSET_80_BYTE_ROWS);
  cpu.out8(common::MISC_OUTPUT_PORT, common::MISC_25MHZ_350_LINE_SYNC);
  // The index with bit 5 set keeps the display on while the border colour is written.
  cpu.in8(common::INPUT_STATUS_PORT);
  cpu.out8(common::ATTR_PORT, uint8_t(ATTR_OVERSCAN | common::ATTR_PALETTE_SOURCE));
  cpu.out8(common::ATTR_PORT, OVERSCAN_BLACK);

  const auto& pal = ctx.face_palette;
  common::set_dac_colour(cpu, 0, pal[0], pal[1], pal[2]);
  common::set_dac_colour(cpu, MARKER_COLOUR, MARKER_RED, MARKER_GREEN, MARKER_BLUE);

  write_sequencer(cpu, SEQ_MAP_MASK, ALL_PLANES);
  write_graphics(cpu, GC_ENABLE_SET_RESET, ALL_PLANES);
  write_graphics(cpu, GC_MODE, GC_WRITE_MODE_3);
  write_graphics(cpu, GC_SET_RESET, 0);
  // Write mode 3 with set/reset 0: every written bit becomes colour 0 on all planes.
  pc::Memory& mem = cpu.mem();
  mem.fill16(VIDEO_SEGMENT, 0, ALL_PIXELS_WORD, CLEAR_WORDS);

  common::set_line_compare(cpu, CAPTION_SPLIT_LINE);
}

void PolygonModeRenderer::flip_polygon_page_and_shade(VectorContext& ctx) {
  pc::Cpu& cpu = ctx.cpu;
  ctx.frame_pacing(uint16_t(ctx.vector_draw_page + POLY_VIEW_OFFSET), POLY_PAGE_SIZE);

  // Now at the start of the vertical retrace: the DAC changes do not tear.
  common::load_dac(cpu, UNSHADED_FIRST_COLOUR, ctx.face_palette.data() + 3 * UNSHADED_FIRST_COLOUR,
                   UNSHADED_COMPONENTS);
  if (ctx.display_mode != MODE_POLYGONS) return;
  for (uint16_t f = 0; f < ctx.face_count; ++f) {
    const FaceRecord& face = ctx.face_records[f];
    if (face.visible == 0) continue;
    const uint16_t i = face_light_intensity(ctx.rotated_normals[f], ctx.light_vector);
    const uint8_t* base = ctx.face_palette.data() + 3 * (face.colour & FACE_COLOUR_MASK);
    uint8_t rgb[3];
    for (int c = 0; c < 3; ++c)
      rgb[c] = ctx.shading_on != 0 ? uint8_t(uint16_t(base[c] * i) >> INTENSITY_SHIFT) : base[c];
    common::set_dac_colour(cpu, face.colour, rgb[0], rgb[1], rgb[2]);
  }
}


}  // namespace parts::vector
