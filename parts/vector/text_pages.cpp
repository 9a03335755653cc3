/*
 * Plays one text page in a loop of its own and returns the offset of the page's end byte. Each
 * page frame counts down a wait, reads on in the script, or carries on the running effect. Reading
 * draws characters into their planes at once; the effect then starts cells one step at a time, and
 * the animation moves each started cell through the wipe masks. All of them work on one
 * TextPageState, whose cells_done holds off reading until every cell has finished its wipe.
 */
#include "parts/vector/text_pages.h"

#include <stdexcept>
#include <string>

#include "parts/common/crtc.h"
#include "parts/common/dac.h"
#include "parts/common/planar_glyph.h"
#include "parts/common/retrace.h"
#include "parts/common/vga_ports.h"
#include "parts/vector/text_pages_art.h"

namespace parts::vector {

namespace {

using common::VIDEO_SEGMENT;
using common::SEQ_MAP_MASK;
constexpr uint8_t MASK_PLANE = 0x08;  // plane 3 holds the wipe masks
using common::GC_SET_RESET;
using common::GC_ENABLE_SET_RESET;
using common::GC_MODE;
constexpr uint8_t FONT_PALETTE_FIRST_COLOUR = 8;
constexpr uint8_t GLYPH_COLOURS = 8;  // colours 0-7: a glyph's pixels while its mask is clear
constexpr size_t GLYPH_PLANES = 3;
constexpr uint16_t MASK_STRIDE = WIPE_MASK_BYTES;
constexpr uint16_t FIRST_WIPE_MASK = 1 * MASK_STRIDE;
// Mask numbers are kept multiplied by 30, so a cell's value is directly a byte offset into the
// mask table. The last partial mask is 57 x 30 = 1710, one stride before the full one at 1740.
constexpr uint16_t LAST_WIPE_MASK = 57 * MASK_STRIDE;
constexpr uint16_t FULL_MASK = uint16_t(WIPE_FULL_MASK * MASK_STRIDE);
constexpr uint16_t EFFECT_STEP_UNIT = 256;

// Steps of each effect (s runs from 0 to last).
constexpr std::array<int, 5> EFFECT_LAST_STEP = {-1, 90, 89, 179, 179};

// A 16-bit write to the index port puts the low byte in the index register and the high byte in
// the data port after it.
void seq_write(pc::Cpu& cpu, uint8_t index, uint8_t value) {
  cpu.out16(common::SEQ_INDEX_PORT, uint16_t(index | value << 8));
}
void gc_write(pc::Cpu& cpu, uint8_t index, uint8_t value) {
  cpu.out16(common::GC_INDEX_PORT, uint16_t(index | value << 8));
}

}  // namespace

uint16_t TextPageEngine::run_text_page(VectorContext& ctx, uint16_t page_offset) {
  pc::Cpu& cpu = ctx.cpu;
  const auto& font = vector_page_font();
  common::load_dac(cpu, FONT_PALETTE_FIRST_COLOUR, font.data(), PAGE_FONT_PALETTE_BYTES);
  for (uint8_t c = 0; c < GLYPH_COLOURS; ++c) common::set_dac_colour(cpu, c, 0, 0, 0);

  // cells_done starts at TEXT_CELLS, so the first frame goes straight to reading.
  TextPageState s;
  s.text_ptr = page_offset;
  // With set/reset off and write mode 0, the bytes written by the CPU reach the planes that the
  // map mask selects.
  gc_write(cpu, GC_ENABLE_SET_RESET, 0);
  gc_write(cpu, GC_SET_RESET, 0);
  gc_write(cpu, GC_MODE, 0);
  common::set_start_address(cpu, 0);

  for (int frame = 1;; ++frame) {
    // A page frame begins when a vertical retrace begins. On the hardware one frame's work
    // outlasts the retrace pulse; here it often ends inside it, so the wait is for the next
    // retrace (retrace.h), which keeps one page frame per refresh.
    common::wait_next_retrace(cpu);
    bool animate = true;
    // A wait of n read in frame f lets reading resume in frame f + n: 600 read in frame 238 sleeps
    // through 837 and reads in 838. Waits of 0 and 1 both read on in the next frame.
    if (s.text_wait != 0 && --s.text_wait != 0) {
      animate = false;
    } else if (s.cells_done >= TEXT_CELLS) {
      const ReadEnd end = read_page(ctx, s);
      // The end byte returns at once: this frame makes no Esc poll.
      if (end == ReadEnd::page_end) return s.text_ptr;
      animate = end == ReadEnd::animate;
    }
    if (animate) {
      // Starting cells comes before moving them, so a new cell advances in the same frame: a
      // reveal first shows mask 2, a hide mask 56.
      effect_step(s);
      animate_text_cells(ctx, s);
    }
    if (on_page_frame) on_page_frame(frame, s);
    ctx.poll_escape_and_fade();
  }
}

// Step 4 of a page frame: reads ops and characters until one of them hands the frame on.
TextPageEngine::ReadEnd TextPageEngine::read_page(VectorContext& ctx, TextPageState& s) {
  pc::Cpu& cpu = ctx.cpu;
  pc::Memory& mem = cpu.mem();
  const auto& font = vector_page_font();
  const std::span<const uint8_t> glyphs = std::span<const uint8_t>(font).subspan(PAGE_FONT_GLYPHS_OFFSET);
  auto byte_at = [&](uint16_t at) -> uint8_t {
    if (at >= ctx.script.size())
      throw std::runtime_error("text page at script byte " + std::to_string(at) + " runs past the script's end");
    return ctx.script[at];
  };
  // Counted afresh on every read, so text after a wait or a go begins at the top left cell again.
  int cell = 0;
  for (;;) {
    const uint8_t b = byte_at(s.text_ptr);
    switch (b) {
      case TEXT_OP_EFFECT:
        s.text_effect = uint16_t(byte_at(uint16_t(s.text_ptr + 2)) | byte_at(uint16_t(s.text_ptr + 3)) << 8);
        s.text_direction = byte_at(uint16_t(s.text_ptr + 4));
        s.effect_step = 0;
        s.text_ptr = uint16_t(s.text_ptr + 6);
        continue;
      case TEXT_OP_WAIT:
        s.text_wait = uint16_t(byte_at(uint16_t(s.text_ptr + 2)) | byte_at(uint16_t(s.text_ptr + 3)) << 8);
        s.text_ptr = uint16_t(s.text_ptr + 4);
        return ReadEnd::sleep;
      case TEXT_OP_CLEAR:
        s.effect_step = 0;
        // Any value from TEXT_CELLS up keeps reading enabled. The cleared masks reach plane 3 when
        // animate_text_cells next runs.
        s.cells_done = TEXT_CELLS + 1;
        s.cell_frames.fill(0);
        ++s.text_ptr;
        continue;
      case TEXT_OP_GO:
        s.cells_done = 0;
        s.effect_step = 0;
        ++s.text_ptr;
        return ReadEnd::animate;
      case TEXT_OP_END:
        // text_ptr stays on the end byte, which the interpreter needs as the low byte of the next
        // op.
        return ReadEnd::page_end;
      default: {
        const common::PlanarGlyph g = common::find_glyph(b, VECTOR_FONT_ORDER, glyphs, PAGE_GLYPH_ROWS);
        const uint16_t at = text_cell_offset(cell);
        for (size_t p = 0; p < GLYPH_PLANES; ++p) {
          seq_write(cpu, SEQ_MAP_MASK, uint8_t(1u << p));
          for (size_t r = 0; r < PAGE_GLYPH_ROWS; ++r) {
            const uint16_t row = uint16_t(at + TEXT_ROW_BYTES * r);
            mem.write8(VIDEO_SEGMENT, row, g.row_byte(p, r, 0));
            mem.write8(VIDEO_SEGMENT, uint16_t(row + 1), g.row_byte(p, r, 1));
          }
        }
        ++s.text_ptr;
        // A full page hands the frame on before its go is read. One effect step may run by then,
        // but the go resets effect_step and the effect starts over.
        if (++cell == TEXT_CELLS) return ReadEnd::animate;
        continue;
      }
    }
  }
}

void TextPageEngine::effect_step(TextPageState& s) {
  // Checked before the table of last steps is indexed with it.
  if (s.text_effect >= EFFECT_LAST_STEP.size())
    throw std::runtime_error("text page effect " + std::to_string(s.text_effect) + " does not exist");
  const int step = s.effect_step >> 8;
  if (step > EFFECT_LAST_STEP[s.text_effect]) return;
  const uint16_t start = s.text_direction != 0 ? FIRST_WIPE_MASK : LAST_WIPE_MASK;
  auto start_cell = [&](int c) { s.cell_frames[size_t(c)] = start; };
  switch (s.text_effect) {
    // Steps 0 to 89 start every pair from 0 and 179 inwards. Step 90 starts cells 90 and 89 once
    // more, so these two finish last.
    case TEXT_EFFECT_FROM_ENDS:
      start_cell(step);
      start_cell(TEXT_CELLS - 1 - step);
      break;
    case TEXT_EFFECT_FROM_MIDDLE:
      start_cell(TEXT_CELLS / 2 - 1 - step);
      start_cell(TEXT_CELLS / 2 + step);
      break;
    case TEXT_EFFECT_FORWARD:
      start_cell(step);
      break;
    case TEXT_EFFECT_BACKWARD:
      start_cell(TEXT_CELLS - 1 - step);
      break;
    default:
      break;
  }
  s.effect_step = uint16_t(s.effect_step + EFFECT_STEP_UNIT);
}

void TextPageEngine::animate_text_cells(VectorContext& ctx, TextPageState& s) {
  for (uint16_t& m : s.cell_frames) {
    if (s.text_direction != 0) {
      // Masks 0 and full are at rest. A cell is counted as done on the step that takes it there,
      // so it counts once per start.
      if (m == 0 || m == FULL_MASK) continue;
      if (m == LAST_WIPE_MASK) ++s.cells_done;
      m = uint16_t(m + MASK_STRIDE);
    } else {
      if (m == 0 || m == FULL_MASK) continue;
      if (m == FIRST_WIPE_MASK) ++s.cells_done;
      m = uint16_t(m - MASK_STRIDE);
    }
  }
  pc::Cpu& cpu = ctx.cpu;
  pc::Memory& mem = cpu.mem();
  const auto& masks = wipe_masks();
  // Plane 3 is rewritten for all cells, resting ones included, which is how a clear becomes
  // visible.
  seq_write(cpu, SEQ_MAP_MASK, MASK_PLANE);
  for (int c = 0; c < TEXT_CELLS; ++c) {
    const uint16_t at = text_cell_offset(c);
    const uint8_t* mask = masks.data() + s.cell_frames[size_t(c)];
    for (uint16_t r = 0; r < PAGE_GLYPH_ROWS; ++r) {
      const uint16_t row = uint16_t(at + TEXT_ROW_BYTES * r);
      mem.write8(VIDEO_SEGMENT, row, mask[2 * r]);
      mem.write8(VIDEO_SEGMENT, uint16_t(row + 1), mask[2 * r + 1]);
    }
  }
}


}  // namespace parts::vector
