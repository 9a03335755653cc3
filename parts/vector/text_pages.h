// Text pages: nine lines of twenty 16 x 15 characters, drawn into bit planes 0-2 while colours
// 0-7 are black, each of the 180 cells then shown or hidden by a clock wipe written into plane 3
// (a set bit lifts the pixel into the gold colours 8-15). A page is inline script data; it runs
// its own frames, one per vertical retrace, until its end byte.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "parts/vector/script.h"
#include "parts/vector/vector_context.h"

namespace parts::vector {

constexpr int TEXT_CELLS = TEXT_PAGE_CELLS;
constexpr int TEXT_CELL_COLUMNS = TEXT_PAGE_COLUMNS;
constexpr uint16_t TEXT_PAGE_FIRST_BYTE = 2400;  // row 30 of the 80-byte rows
constexpr uint16_t TEXT_LINE_BYTES = 1360;       // 17 rows
constexpr uint16_t TEXT_ROW_BYTES = 80;

// Video-memory offset of cell c's first byte.
constexpr uint16_t text_cell_offset(int c) {
  return uint16_t(TEXT_PAGE_FIRST_BYTE + TEXT_LINE_BYTES * (c / TEXT_CELL_COLUMNS) + 2 * (c % TEXT_CELL_COLUMNS));
}

// The page variables, as a page frame leaves them.
struct TextPageState {
  std::array<uint16_t, TEXT_CELLS> cell_frames{};  // mask number x 30
  uint16_t cells_done = TEXT_CELLS;
  uint16_t text_effect = TEXT_EFFECT_FORWARD;
  uint16_t effect_step = 0;  // step number x 256
  uint8_t text_direction = 0;
  uint16_t text_ptr = 0;
  uint16_t text_wait = 0;
};

class TextPageEngine : public TextPages {
 public:
  uint16_t run_text_page(VectorContext& ctx, uint16_t page_offset) override;

  // Called at the end of every page frame, before its Esc poll (frame 1 is the first).
  std::function<void(int frame, const TextPageState&)> on_page_frame;

 private:
  // What a read hands the frame on to.
  enum class ReadEnd { animate, sleep, page_end };
  ReadEnd read_page(VectorContext& ctx, TextPageState& s);
  static void effect_step(TextPageState& s);
  static void animate_text_cells(VectorContext& ctx, TextPageState& s);
};

}  // namespace parts::vector
