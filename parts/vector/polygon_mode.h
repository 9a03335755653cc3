// The polygon display mode: 16 colours, 240 double-scanned rows of 80 bytes (a 640-pixel
// virtual row of which the right half is shown), two pages for double buffering, and a
// split-screen strip at the bottom for the captions. Also the page flip of the polygon scenes,
// which paces the frame and loads the lit face colours into the DAC.
#pragma once

#include <cstdint>

#include "parts/common/vga_ports.h"
#include "parts/vector/vector_context.h"

namespace parts::vector {

constexpr uint16_t POLY_PAGE_SIZE = 0x7D00;    // 32000 bytes: 400 rows of 80
constexpr uint16_t POLY_VIEW_OFFSET = 0x20F8;  // 105 rows of 80 bytes + 40: row 105, pixel 320
constexpr uint16_t POLY_ROW_BYTES = 80;
constexpr uint16_t CAPTION_SPLIT_LINE = 390;   // the strip starts on the scan line after it
using common::VIDEO_SEGMENT;

// Graphics controller and sequencer registers the polygon scenes program.
using common::GC_SET_RESET;
using common::GC_ENABLE_SET_RESET;
using common::GC_MODE;
using common::GC_BIT_MASK;
using common::SEQ_MAP_MASK;
// The standing state every polygon-scene routine returns to.
using common::ALL_PLANES;
using common::GC_WRITE_MODE_3;
using common::GC_WRITE_MODE_0;
constexpr uint8_t ALL_BITS = 0xFF;

// Sequencer and graphics controller writes, each as one word (index low, value high).
void write_sequencer(pc::Cpu& cpu, uint8_t index, uint8_t value);
void write_graphics(pc::Cpu& cpu, uint8_t index, uint8_t value);

// The intensity (32 to about 60, in 64ths) of a visible face: the normal (length 64) against
// the light (about 113 long), each product divided by 64 rounding down, negative sums as 0.
uint16_t face_light_intensity(const Vec3& normal, const Vec3& light);

class PolygonModeRenderer : public PolygonMode {
 public:
  // BIOS mode 0Dh re-timed to 240 rows, 80-byte rows, border 0, DAC 0 from face_palette[0] and
  // DAC 15 yellow, write mode 3 with all planes, video rows 0-199 cleared, the split at 390.
  void set_polygon_video_mode(VectorContext& ctx) override;
  // Shows the page drawn last (from the next refresh), toggles vector_draw_page, paces, then at
  // the start of the retrace loads DAC 14/15 and one lit colour per visible face.
  void flip_polygon_page_and_shade(VectorContext& ctx);
};

}  // namespace parts::vector
