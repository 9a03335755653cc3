// Drawing a polygon scene into the hidden page: the box clear round the object, the visible
// faces filled far to near by a convex span filler in write mode 3, the light marker behind or
// in front of the object, and the caption typed one character per frame into the split-screen
// strip.
#pragma once

#include <array>
#include <cstdint>

#include "parts/common/preshift.h"
#include "parts/vector/vector_context.h"

namespace parts::vector {

constexpr uint8_t CAPTION_FIRST_CODE = 0x20;
constexpr size_t CAPTION_GLYPHS = 68;  // codes 20h to 63h
constexpr size_t CAPTION_GLYPH_ROWS = 8;
constexpr size_t CAPTION_FONT_BYTES = CAPTION_GLYPHS * CAPTION_GLYPH_ROWS;
constexpr uint16_t CAPTION_CHARS_PER_LINE = 40;
constexpr uint16_t CAPTION_SECOND_LINE = 640;  // video offset of line 2: 8 rows of 80 bytes
constexpr uint16_t CAPTION_END = CAPTION_SECOND_LINE + CAPTION_CHARS_PER_LINE;

constexpr uint8_t CAPTION_IDLE = 0;
constexpr uint8_t CAPTION_START = 1;
constexpr uint8_t CAPTION_TYPING = 2;

constexpr int16_t MARKER_DISTANCE = 700;
constexpr size_t EDGE_TABLE_ROWS = 500;
constexpr std::array<uint8_t, 8> MARKER_IMAGE = {0x70, 0xF8, 0xF8, 0xF8, 0x70, 0x00, 0x00, 0x00};
constexpr std::array<uint8_t, 8> LEFT_SPAN_MASKS = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01};
constexpr std::array<uint8_t, 8> RIGHT_SPAN_MASKS = {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};

// `vector_caption_font`: 8 bytes per glyph, top row first, most significant bit leftmost.
const std::array<uint8_t, CAPTION_FONT_BYTES>& vector_caption_font();

class PolygonDrawRenderer {
 public:
  // Pre-shifts the light marker into marker_shifts.
  void start_up(VectorContext& ctx);
  void draw_polygon_frame(VectorContext& ctx);
  void type_caption_char(VectorContext& ctx);

  // Fills one face in its colour into the page vector_draw_page.
  void fill_polygon(VectorContext& ctx, const FaceRecord& face);
  void draw_light_marker(VectorContext& ctx);

  struct EdgeRow {
    int16_t left = 0, right = 0;
  };
  const std::array<uint8_t, common::PRESHIFT_BYTES>& marker_shifts() const { return marker_shifts_; }
  uint16_t caption_pos() const { return caption_pos_; }

 private:
  void set_edge(int16_t row, bool right, int16_t x);
  void walk_edge(int16_t xa, int16_t ya, int16_t xb, int16_t yb, bool right);
  void fill_span(VectorContext& ctx, uint16_t row_offset, int16_t left, int16_t right);

  std::array<EdgeRow, EDGE_TABLE_ROWS> edge_table_{};
  std::array<uint8_t, common::PRESHIFT_BYTES> marker_shifts_{};
  uint16_t caption_pos_ = 0;
};

}  // namespace parts::vector
