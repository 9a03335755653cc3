#include "parts/vector/cob_scroll.h"

#include <stdexcept>

namespace parts::vector {

namespace {

constexpr uint8_t TEXT_END = 0x00;
constexpr uint8_t ROM_FONT_CODES = 0x80;
constexpr uint16_t GLYPH_BYTES = 8;
constexpr uint8_t LEFTMOST_BIT_INDEX = 7;
constexpr int RIGHTMOST_COLUMN = COB_GRID_COLUMNS - 1;

// Nine spaces before and sixteen after, so the grid runs empty between repeats; 104 characters.
constexpr std::string_view COB_TEXT =
    "         PLOOBIX PRESENTS CHRONOFUZZ - THE VECTOR P"
    "ART: FLAT SOLIDS AND BOUNCING BALLS!!                ";
static_assert(COB_TEXT.size() == 104);

}  // namespace

std::span<const uint8_t> cob_text() {
  static const auto text = [] {
    std::array<uint8_t, COB_TEXT.size() + 1> t{};
    for (size_t i = 0; i < COB_TEXT.size(); ++i) t[i] = uint8_t(COB_TEXT[i]);
    t[COB_TEXT.size()] = TEXT_END;
    return t;
  }();
  return text;
}

CobScroller::CobScroller(std::span<const uint8_t> text) : text_(text.begin(), text.end()) {
  // The ROM set has 128 characters and the step wraps at the 00h byte: a text without one, an
  // empty one or one with a code of 80h or more would read outside the text or the set.
  bool ended = false;
  for (uint8_t c : text) {
    if (c == TEXT_END) {
      ended = true;
      break;
    }
    if (c >= ROM_FONT_CODES) throw std::invalid_argument("cob text: character code 80h or above");
  }
  if (!ended) throw std::invalid_argument("cob text: no 00h end byte");
  if (text.empty() || text[0] == TEXT_END) throw std::invalid_argument("cob text: no character");
}

void CobScroller::cob_scroll_step(VectorContext& ctx) {
  cob_frame_toggle = uint8_t((cob_frame_toggle + 1) % 2);
  if (cob_frame_toggle == 1) return;

  // Each ball takes its right-hand neighbour's colour; the rightmost of a row takes the leftmost
  // of the row below, overwritten at once by the feed.
  auto& words = ctx.ball_colour_words;
  for (int i = 0; i < COB_GRID_BALLS; ++i) words[size_t(i)] = words[size_t(i + 1)];

  cob_column = uint8_t((cob_column + 1) % COB_GLYPH_COLUMNS);
  if (cob_column == 0) {
    uint8_t c = text_[cob_text_pos];
    if (c == TEXT_END) {
      cob_text_pos = 0;
      c = text_[0];
    }
    cob_glyph_offset = uint16_t(c * GLYPH_BYTES);
    cob_text_pos = uint16_t(cob_text_pos + 1);
  }

  pc::Memory& mem = ctx.cpu.mem();
  const int bit = LEFTMOST_BIT_INDEX - cob_column;
  for (int r = 0; r < COB_GRID_ROWS; ++r) {
    const uint8_t b = mem.read8(COB_ROM_FONT_SEGMENT, uint16_t(COB_ROM_FONT_OFFSET + cob_glyph_offset + r));
    words[size_t(COB_GRID_COLUMNS * r + RIGHTMOST_COLUMN)] = uint16_t(COB_RED_BALL * ((b >> bit) & 1));
  }
}


}  // namespace parts::vector
