// END PART's text: 46 pages of 6 lines of 17 characters in a 16 x 27 bit-plane font, each
// composed one character per frame into `page_buffer` (video offset 57000, 34 bytes x 180
// rows, planes 0-2) while the previous page is on show, then copied onto both display pages by
// a two-way blinds transition of 90 frames: on transition frame i, buffer rows 2i and
// 179 - 2i go to the text box (rows 40 to 219, bytes 42 to 75) of page 0 and page 1, so the
// even rows fill from the top and the odd rows from the bottom. Only planes 0-2 are written;
// the dots in plane 3 are never touched.
//
// `page_text` (in the part's image) is a stream of characters and codes:
//   00h     PAGE_RESTART    read on from the first byte of page_text
//   01h     PAGE_HALF_STEP  move the cell column on by one byte (8 pixels) without drawing
//   02h n   PAGE_TIME       display time of the page being composed: n x 60 frames
//   other   a character of END_FONT_ORDER, drawn into the next cell
// Codes cost no frame; exactly one character is drawn per composing frame.
//
// Per frame, in this order: `compose_next_character` unless a page is ready,
// `count_down_page` (only while a page is ready), `run_blinds_step` (only while a transition
// runs).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "parts/end/data/end_art_layout.h"
#include "pc/cpu.h"

namespace parts::end {

// The font's characters in glyph order (a zero byte follows them in the part's data).
// (Layouts in parts/end/data/end_art_layout.h.)
constexpr std::string_view END_FONT_ORDER = end_art::FONT_ORDER;
constexpr int END_FONT_GLYPHS = end_art::FONT_GLYPHS;
constexpr int END_GLYPH_WIDTH_BYTES = end_art::GLYPH_WIDTH_BYTES;
constexpr int END_GLYPH_ROWS = end_art::GLYPH_ROWS;
constexpr int END_GLYPH_PLANES = end_art::GLYPH_PLANES;
constexpr int END_GLYPH_BYTES = end_art::GLYPH_BYTES;
constexpr int END_FONT_BYTES = end_art::FONT_BYTES;

constexpr uint8_t PAGE_RESTART = end_art::PAGE_RESTART;
constexpr uint8_t PAGE_HALF_STEP = end_art::PAGE_HALF_STEP;
constexpr uint8_t PAGE_TIME = end_art::PAGE_TIME;
constexpr uint16_t PAGE_TIME_UNIT_FRAMES = 60;
constexpr int PAGE_TEXT_BYTES = end_art::PAGE_TEXT_BYTES;
constexpr int PAGE_COUNT = end_art::PAGE_COUNT;
constexpr int PAGE_LINES = end_art::PAGE_LINES;
constexpr int PAGE_LINE_CHARACTERS = end_art::PAGE_LINE_CHARACTERS;

constexpr uint16_t PAGE_BUFFER_OFFSET = 57000;  // DEA8h
constexpr uint16_t PAGE_BUFFER_ROW_BYTES = 34;
constexpr uint16_t PAGE_BUFFER_ROWS = 180;
constexpr uint16_t LINE_PITCH_ROWS = 30;  // 27 glyph rows and 3 blank rows
constexpr uint16_t TEXT_BOX_ROW = 40;
constexpr uint16_t TEXT_BOX_BYTE = 42;
constexpr uint16_t DISPLAY_PAGE_BYTES = 16000;
constexpr uint16_t TEXT_ROW_BYTES = 80;
constexpr uint16_t BLINDS_FRAMES = 90;
constexpr uint16_t FIRST_PAGE_COUNTDOWN = 60;

// The text state, in the part's own data (initial values as loaded).
struct TextPageState {
  uint16_t text_pointer = 0;  // offset of the next byte in page_text
  uint16_t text_line = 0;     // pixel row of the line being composed: 0, 30, ..., 150
  uint16_t text_column = 0;   // byte column of the next cell: 0 to 33
  uint8_t page_ready = 0;     // 1: the next page is complete in page_buffer
  uint16_t page_countdown = FIRST_PAGE_COUNTDOWN;
  uint16_t page_time = 0;
  uint8_t transition_idle = 1;  // 0 while a blinds transition runs
  uint16_t blind_row = 0;       // 0, 2, ..., 178
};

class TextPages {
 public:
  // page_text lies at offset 0 of `text_segment`; `font` is end_page_font (END_FONT_BYTES).
  TextPages(pc::Cpu& cpu, uint16_t text_segment, std::span<const uint8_t> font)
      : cpu_(cpu), text_segment_(text_segment), font_(font) {}

  // The three steps of one frame, in the frame loop's order.
  void run_frame();
  void compose_next_character();
  void count_down_page();
  void run_blinds_step();

  const TextPageState& state() const { return state_; }
  TextPageState& state() { return state_; }

 private:
  void copy_buffer_row(uint16_t k);

  pc::Cpu& cpu_;
  uint16_t text_segment_;
  std::span<const uint8_t> font_;
  TextPageState state_;
};

}  // namespace parts::end
