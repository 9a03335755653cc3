#include "parts/vector/polygon_draw.h"

#include <cstdlib>

#include "parts/vector/polygon_mode.h"

namespace parts::vector {

namespace {

// The clear box round the object's centre: 151 rows of 14 words (224 pixels), from 76 rows
// above the centre, 13 bytes left of the centre's byte.
constexpr uint16_t CLEAR_BOX_ROWS = 151;
constexpr uint16_t CLEAR_BOX_WORDS = 14;
constexpr int16_t CLEAR_BOX_ROWS_ABOVE = 76;
constexpr int16_t CLEAR_BOX_BYTES_LEFT = 13;
constexpr uint16_t ALL_PIXELS_WORD = 0xFFFF;
// The top and bottom a face starts from: the drawing rows 0 to 199 that the data keeps to.
constexpr int16_t FACE_TOP_START = 199;
constexpr int16_t FACE_BOTTOM_START = 0;
constexpr uint8_t FACE_VISIBLE = 1;
constexpr int MARKER_ROWS_DRAWN = 5;  // rows 5-7 of the image are empty
constexpr int32_t MARKER_PROJECTION = PROJECTION_NUMERATOR;
constexpr int PIXELS_PER_BYTE_SHIFT = 3;
constexpr int16_t PIXEL_IN_BYTE = 7;
constexpr int FIXED_POINT_SHIFT = 8;  // the marker's projection factor and ASPECT_Y are in 256ths

uint16_t page_row_offset(const VectorContext& ctx, int16_t page_row) {
  return uint16_t(ctx.vector_draw_page + uint16_t(page_row) * POLY_ROW_BYTES);
}

}  // namespace

void PolygonDrawRenderer::start_up(VectorContext&) { common::preshift_bitmap(MARKER_IMAGE, marker_shifts_); }

void PolygonDrawRenderer::draw_polygon_frame(VectorContext& ctx) {
  pc::Cpu& cpu = ctx.cpu;
  pc::Memory& mem = cpu.mem();
  write_graphics(cpu, GC_SET_RESET, 0);
  write_graphics(cpu, GC_BIT_MASK, ALL_BITS);

  // Write mode 3 with set/reset 0: every word written clears its 16 pixels to colour 0.
  const int16_t first_row = int16_t(ctx.centre_y + int16_t(POLY_ROW_OFFSET) - CLEAR_BOX_ROWS_ABOVE);
  const int16_t first_byte = int16_t((ctx.centre_x >> PIXELS_PER_BYTE_SHIFT) - CLEAR_BOX_BYTES_LEFT);
  for (uint16_t r = 0; r < CLEAR_BOX_ROWS; ++r) {
    const uint16_t row = uint16_t(page_row_offset(ctx, int16_t(first_row + r)) + uint16_t(first_byte));
    mem.fill16(VIDEO_SEGMENT, row, ALL_PIXELS_WORD, CLEAR_BOX_WORDS);
  }

  const bool marker = ctx.light_marker_on != 0;
  if (marker && ctx.light_vector.z < 0) draw_light_marker(ctx);  // behind: the faces cover it
  ctx.depth_list.walk([&](uint16_t index) {
    if (index < ctx.face_records.size() && ctx.face_records[index].visible == FACE_VISIBLE)
      fill_polygon(ctx, ctx.face_records[index]);
  });
  if (marker && ctx.light_vector.z >= 0) draw_light_marker(ctx);  // in front of the faces
}

void PolygonDrawRenderer::set_edge(int16_t row, bool right, int16_t x) {
  // Rows outside the table are left out (the data keeps every row within 0 to 199).
  if (row < 0 || size_t(row) >= EDGE_TABLE_ROWS) return;
  (right ? edge_table_[size_t(row)].right : edge_table_[size_t(row)].left) = x;
}

void PolygonDrawRenderer::walk_edge(int16_t xa, int16_t ya, int16_t xb, int16_t yb, bool right) {
  // Bresenham from the upper end down: each row gets the x at which the walk enters it.
  const int16_t dy = int16_t(yb - ya);
  const int16_t dx = int16_t(xb - xa);
  int16_t row = ya;
  if (dx == 0) {
    for (; row <= yb; ++row) set_edge(row, right, xa);
    return;
  }
  const int16_t s = dx > 0 ? 1 : -1;
  const int16_t a = int16_t(std::abs(dx));
  int16_t x = xa;
  set_edge(row, right, x);
  if (a >= dy) {
    int16_t e = int16_t(2 * dy - a);
    for (int16_t n = 0; n < a; ++n) {
      x = int16_t(x + s);
      if (e >= 0) {
        ++row;
        set_edge(row, right, x);
        e = int16_t(e + 2 * dy - 2 * a);
      } else {
        e = int16_t(e + 2 * dy);
      }
    }
  } else {
    int16_t e = int16_t(2 * a - dy);
    for (int16_t n = 0; n < dy; ++n) {
      ++row;
      if (e >= 0) {
        x = int16_t(x + s);
        e = int16_t(e + 2 * a - 2 * dy);
      } else {
        e = int16_t(e + 2 * a);
      }
      set_edge(row, right, x);
    }
  }
}

void PolygonDrawRenderer::fill_span(VectorContext& ctx, uint16_t row_offset, int16_t left, int16_t right) {
  pc::Cpu& cpu = ctx.cpu;
  pc::Memory& mem = cpu.mem();
  // In write mode 3 the written FFh, ANDed with the bit mask, picks the pixels that take the
  // set/reset colour on all four planes; the read before a masked write loads the latches so
  // that the byte's other pixels keep their colours.
  const auto masked = [&](uint16_t offset, uint8_t mask) {
    write_graphics(cpu, GC_BIT_MASK, mask);
    mem.read8(VIDEO_SEGMENT, offset);
    mem.write8(VIDEO_SEGMENT, offset, ALL_BITS);
  };
  const uint16_t first = uint16_t(row_offset + uint16_t(left >> PIXELS_PER_BYTE_SHIFT));
  const int16_t width = int16_t(right - left);
  if (width < 8) {
    const uint16_t mask = uint16_t(uint16_t(RIGHT_SPAN_MASKS[size_t(width)] << 8) >> (left & PIXEL_IN_BYTE));
    masked(first, uint8_t(mask >> 8));
    masked(uint16_t(first + 1), uint8_t(mask));
    return;
  }
  masked(first, LEFT_SPAN_MASKS[size_t(left & PIXEL_IN_BYTE)]);
  const int16_t whole = int16_t((right >> PIXELS_PER_BYTE_SHIFT) - (left >> PIXELS_PER_BYTE_SHIFT) - 1);
  write_graphics(cpu, GC_BIT_MASK, ALL_BITS);
  if (whole > 0) mem.fill8(VIDEO_SEGMENT, uint16_t(first + 1), ALL_BITS, uint32_t(whole));
  masked(uint16_t(first + whole + 1), RIGHT_SPAN_MASKS[size_t(right & PIXEL_IN_BYTE)]);
}

void PolygonDrawRenderer::fill_polygon(VectorContext& ctx, const FaceRecord& face) {
  pc::Cpu& cpu = ctx.cpu;
  const uint8_t n = face.corner_count;
  if (n <= MAX_FACE_CORNERS && n > 0) {
    write_graphics(cpu, GC_SET_RESET, face.colour);
    int16_t top = FACE_TOP_START, bottom = FACE_BOTTOM_START;
    for (uint8_t k = 0; k < n; ++k) {
      const ScreenPoint p1 = face.points[k], p2 = face.points[k + 1];
      if (p1.sy < top) top = p1.sy;
      // Unsigned, where the top's compare is signed: a corner above row 0 (negative y) counts
      // as lower than every other, so bottom takes its negative y and the row loop below stops
      // at its first row (r < 0): a face reaching above drawing row 0 is not drawn at all.
      // From row 0 down both compares agree.
      if (uint16_t(p1.sy) >= uint16_t(bottom)) bottom = p1.sy;
      if (p2.sy == p1.sy) continue;
      // Downward edges (in corner order) bound the right side, upward ones the left.
      if (p2.sy > p1.sy) walk_edge(p1.sx, p1.sy, p2.sx, p2.sy, true);
      else walk_edge(p2.sx, p2.sy, p1.sx, p1.sy, false);
    }
    if (top != bottom) {
      for (int16_t r = top; r <= bottom; ++r) {
        if (r < 0 || size_t(r) >= EDGE_TABLE_ROWS) break;
        const EdgeRow& e = edge_table_[size_t(r)];
        if (e.left == 0 || e.right < e.left) break;  // this row and those below stay undrawn
        fill_span(ctx, page_row_offset(ctx, int16_t(r + int16_t(POLY_ROW_OFFSET))), e.left, e.right);
      }
    }
  }
  write_graphics(cpu, GC_BIT_MASK, ALL_BITS);
}

void PolygonDrawRenderer::draw_light_marker(VectorContext& ctx) {
  pc::Cpu& cpu = ctx.cpu;
  pc::Memory& mem = cpu.mem();
  const Vec3 l = ctx.light_vector;
  // The marker lies opposite the light in x and y, projected from the fixed distance 700. A
  // divisor that would make the 16-bit quotient overflow (a divide fault on the processor)
  // leaves the marker out; the light's stored length (about 113) never comes near it.
  const int32_t divisor = int32_t(l.z) + MARKER_DISTANCE;
  if (divisor == 0) return;
  const int32_t quotient = MARKER_PROJECTION / divisor;
  if (quotient > INT16_MAX || quotient < INT16_MIN) return;
  const int16_t f = int16_t(quotient);
  // Each product is kept as its low 16 bits, signed; the shifts are arithmetic (round down).
  const int16_t mx = int16_t(ctx.centre_x - (int16_t(l.x * f) >> FIXED_POINT_SHIFT));
  const int16_t up = int16_t(-(int16_t(l.y * f) >> FIXED_POINT_SHIFT));
  const int16_t my = int16_t((int16_t(up * ASPECT_Y) >> FIXED_POINT_SHIFT) + ctx.centre_y + int16_t(POLY_ROW_OFFSET));

  write_graphics(cpu, GC_MODE, GC_WRITE_MODE_0);
  write_graphics(cpu, GC_ENABLE_SET_RESET, 0);
  write_sequencer(cpu, SEQ_MAP_MASK, ALL_PLANES);
  const uint8_t* copy = marker_shifts_.data() + common::PRESHIFT_COPY_BYTES * size_t(mx & PIXEL_IN_BYTE);
  for (int k = 0; k < MARKER_ROWS_DRAWN; ++k) {
    const uint16_t row = uint16_t(page_row_offset(ctx, int16_t(my + k)) + uint16_t(mx >> PIXELS_PER_BYTE_SHIFT));
    for (int b = 0; b < 2; ++b) {
      // Write mode 0: the bits the mask selects take the written data on every plane, set by
      // the OR, so they show colour 15; the rest come from the latches the read loaded.
      const uint8_t bits = copy[2 * k + b];
      const uint16_t offset = uint16_t(row + b);
      write_graphics(cpu, GC_BIT_MASK, bits);
      const uint8_t v = mem.read8(VIDEO_SEGMENT, offset);
      mem.write8(VIDEO_SEGMENT, offset, uint8_t(v | bits));
    }
  }
  write_graphics(cpu, GC_MODE, GC_WRITE_MODE_3);
  write_graphics(cpu, GC_ENABLE_SET_RESET, ALL_PLANES);
  write_sequencer(cpu, SEQ_MAP_MASK, ALL_PLANES);
  write_graphics(cpu, GC_BIT_MASK, ALL_BITS);
}

void PolygonDrawRenderer::type_caption_char(VectorContext& ctx) {
  if (ctx.caption_state == CAPTION_IDLE) return;
  if (ctx.caption_state == CAPTION_START) {
    caption_pos_ = 0;
    ctx.caption_state = CAPTION_TYPING;
  }
  pc::Cpu& cpu = ctx.cpu;
  pc::Memory& mem = cpu.mem();
  write_sequencer(cpu, SEQ_MAP_MASK, ALL_PLANES);
  write_graphics(cpu, GC_SET_RESET, 0);
  write_graphics(cpu, GC_ENABLE_SET_RESET, 0);
  write_graphics(cpu, GC_MODE, GC_WRITE_MODE_0);

  // A pointer past the script or a code outside the font shows a blank (the data keeps every
  // caption character within 20h to 63h).
  const uint8_t c = ctx.caption_ptr < ctx.script.size() ? ctx.script[ctx.caption_ptr] : CAPTION_FIRST_CODE;
  const size_t glyph = c >= CAPTION_FIRST_CODE && size_t(c - CAPTION_FIRST_CODE) < CAPTION_GLYPHS
                           ? size_t(c - CAPTION_FIRST_CODE) : 0;
  const uint8_t* rows = vector_caption_font().data() + CAPTION_GLYPH_ROWS * glyph;
  for (uint16_t k = 0; k < CAPTION_GLYPH_ROWS; ++k)
    mem.write8(VIDEO_SEGMENT, uint16_t(caption_pos_ + POLY_ROW_BYTES * k), rows[k]);

  ctx.caption_ptr = uint16_t(ctx.caption_ptr + 1);
  caption_pos_ = uint16_t(caption_pos_ + 1);
  if (caption_pos_ == CAPTION_CHARS_PER_LINE) caption_pos_ = CAPTION_SECOND_LINE;
  if (caption_pos_ == CAPTION_END) ctx.caption_state = CAPTION_IDLE;

  write_sequencer(cpu, SEQ_MAP_MASK, ALL_PLANES);
  write_graphics(cpu, GC_ENABLE_SET_RESET, ALL_PLANES);
  write_graphics(cpu, GC_MODE, GC_WRITE_MODE_3);
}


}  // namespace parts::vector
