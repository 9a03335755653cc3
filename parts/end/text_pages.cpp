/*
 * Draws text one glyph per frame into an off-screen video buffer, then copies the finished page to
 * both display pages two rows per frame. The steps of a frame work together through state_:
 * page_ready stops composing and lets the countdown run, and a zero transition_idle lets the
 * blinds run. Only the last blinds step clears page_ready, so the buffer is not redrawn while it
 * is being copied.
 */
#include "parts/end/text_pages.h"

#include "parts/common/planar_glyph.h"
#include "parts/end/end_video.h"

namespace parts::end {

namespace {
constexpr uint16_t LINE_END_COLUMN = 34;  // a line is complete once its column reaches 34
constexpr uint16_t PAGE_END_LINE = PAGE_BUFFER_ROWS;
constexpr uint16_t DISPLAY_PAGES = 2;

}  // namespace

void TextPages::run_frame() {
  // The frame that draws a page's last glyph also takes its first countdown tick: completed on
  // frame 101 with 60 left, the first page starts its transition on frame 160.
  if (state_.page_ready != 1) compose_next_character();
  count_down_page();
  if (state_.transition_idle == 0) run_blinds_step();
}

void TextPages::compose_next_character() {
  pc::Memory& mem = cpu_.mem();
  uint8_t byte = 0;
  // The stream needs a drawable character somewhere after a restart, as only that ends the loop.
  for (;;) {
    byte = mem.read8(text_segment_, state_.text_pointer);
    if (byte == PAGE_RESTART) {
      state_.text_pointer = 0;
    } else if (byte == PAGE_HALF_STEP) {
      ++state_.text_pointer;
      ++state_.text_column;
    } else if (byte == PAGE_TIME) {
      state_.page_time = uint16_t(mem.read8(text_segment_, uint16_t(state_.text_pointer + 1)) * PAGE_TIME_UNIT_FRAMES);
      state_.text_pointer = uint16_t(state_.text_pointer + 2);
    } else {
      break;
    }
  }
  const common::PlanarGlyph glyph = common::find_glyph(byte, END_FONT_ORDER, font_, END_GLYPH_ROWS);
  const uint16_t destination =
      uint16_t(PAGE_BUFFER_OFFSET + state_.text_line * PAGE_BUFFER_ROW_BYTES + state_.text_column);
  // Write mode 0 is the standing state (the blinds step sets it back).
  for (int plane = 0; plane < END_GLYPH_PLANES; ++plane) {
    seq_write(cpu_, SEQ_MAP_MASK, uint8_t(1 << plane));
    for (int r = 0; r < END_GLYPH_ROWS; ++r) {
      const uint16_t to = uint16_t(destination + PAGE_BUFFER_ROW_BYTES * r);
      video_write(cpu_, to, glyph.row_byte(size_t(plane), size_t(r), 0));
      video_write(cpu_, uint16_t(to + 1), glyph.row_byte(size_t(plane), size_t(r), 1));
    }
  }
  ++state_.text_pointer;
  state_.text_column = uint16_t(state_.text_column + END_GLYPH_WIDTH_BYTES);
  // A plain line ends at exactly 34, one with a half step at 35, hence >=.
  if (state_.text_column >= LINE_END_COLUMN) {
    state_.text_column = 0;
    state_.text_line = uint16_t(state_.text_line + LINE_PITCH_ROWS);
    if (state_.text_line >= PAGE_END_LINE) {
      state_.text_line = 0;
      state_.page_ready = 1;
    }
  }
}

void TextPages::count_down_page() {
  if (state_.page_ready != 1) return;
  // This keeps ticking during the blinds, so a reload of 60 runs out mid-transition, reloads and
  // stands at 31 when the transition ends.
  state_.page_countdown = uint16_t(state_.page_countdown - 1);
  if (state_.page_countdown == 0) {
    state_.page_countdown = state_.page_time;
    state_.transition_idle = 0;
  }
}

void TextPages::copy_buffer_row(uint16_t k) {
  const uint16_t from = uint16_t(PAGE_BUFFER_OFFSET + k * PAGE_BUFFER_ROW_BYTES);
  const uint16_t to = uint16_t((TEXT_BOX_ROW + k) * TEXT_ROW_BYTES + TEXT_BOX_BYTE);
  // Each byte's read loads the four latches; its write in write mode 1 stores them, so one
  // move per byte (rep movsb) moves all three text planes (plane 3 is kept out by the map mask).
  for (uint16_t page = 0; page < DISPLAY_PAGES; ++page)
    cpu_.mem().copy8(VIDEO_SEGMENT, uint16_t(page * DISPLAY_PAGE_BYTES + to), VIDEO_SEGMENT, from,
                     PAGE_BUFFER_ROW_BYTES);
}

void TextPages::run_blinds_step() {
  if (state_.transition_idle != 0) return;
  gc_write(cpu_, GC_MODE, GC_WRITE_MODE_1);
  seq_write(cpu_, SEQ_MAP_MASK, PLANES_TEXT);
  const uint16_t k = state_.blind_row;
  copy_buffer_row(k);
  copy_buffer_row(uint16_t(PAGE_BUFFER_ROWS - 1 - k));
  // Composing needs mode 0 back, since mode 1 would store the latches instead of the glyph bytes.
  gc_write(cpu_, GC_MODE, GC_WRITE_MODE_0);
  state_.blind_row = uint16_t(state_.blind_row + 2);
  if (state_.blind_row == PAGE_BUFFER_ROWS) {
    state_.blind_row = 0;
    state_.transition_idle = 1;
    state_.page_ready = 0;
  }
}

}  // namespace parts::end
