// The cob scroll, as the part's code, script and tests call it (this is where it is defined): a
// text scrolling right to left through the 13 x 7 ball grid of object 7. Each ball is one
// pixel of the top seven rows of an 8 x 8 character from the BIOS character set at F000:FA6E:
// set pixels are red balls (colour word 2, sprite 1), clear ones grey (0, sprite 0). The scroll
// works only on ball_colour_words: one ball to the left every second frame, one new glyph column
// fed in at the right.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "parts/vector/vector_context.h"

namespace parts::vector {

constexpr int COB_GRID_COLUMNS = 13;
constexpr int COB_GRID_ROWS = 7;
constexpr int COB_GRID_BALLS = COB_GRID_COLUMNS * COB_GRID_ROWS;  // 91
constexpr uint16_t COB_ROM_FONT_SEGMENT = 0xF000;
constexpr uint16_t COB_ROM_FONT_OFFSET = 0xFA6E;
constexpr uint16_t COB_RED_BALL = 2;  // colour word of sprite 1
constexpr uint8_t COB_GLYPH_COLUMNS = 8;

// `cob_text`: the scroll's line (104 characters, codes 20h-56h), ended by 00h.
std::span<const uint8_t> cob_text();

class CobScroller {
 public:
  // `text` must hold at least one character before its 00h byte, codes below 80h.
  explicit CobScroller(std::span<const uint8_t> text = cob_text());
  void cob_scroll_step(VectorContext& ctx);

  uint8_t cob_frame_toggle = 0;
  uint8_t cob_column = COB_GLYPH_COLUMNS - 1;
  uint16_t cob_text_pos = 0;
  uint16_t cob_glyph_offset = 0;

 private:
  std::vector<uint8_t> text_;  // a copy: the text outlives whatever it was built from
};

}  // namespace parts::vector
