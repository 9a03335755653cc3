#include "parts/time/scene_caption.h"

#include "parts/common/vga_ports.h"
#include "parts/time/data/caption_layout.h"

namespace parts::time {

namespace {
constexpr uint8_t LEFT_HALF = 0xF0;
constexpr uint8_t RIGHT_HALF = 0x0F;
constexpr uint8_t END_OF_CAPTION = 0;
}  // namespace

void CaptionScene::build_glyph_table() {
  uint16_t offset = uint16_t(captions::FIRST_GLYPH_OFFSET);
  for (char c : captions::TIME_FONT_ORDER) {
    glyph_offset_[uint8_t(c) & 0x7F] = offset;
    offset = uint16_t(offset + captions::CAPTION_GLYPH_BYTES);
  }
}

void CaptionScene::run_entry(SceneContext& ctx, int slot) {
  pc::Memory& mem = ctx.mem();
  const uint16_t texts = ctx.picture_segment(Picture::captions);
  caption_start_ = caption_cursor_ = mem.read16(texts, uint16_t(2 * slot));
  ctx.gfx_write(common::GC_MODE, common::GC_WRITE_MODE_0);
  ctx.set_map_mask(common::ALL_PLANES);
  ctx.video_fill(CAPTION_STRIP_START, 0, CAPTION_CLEAR_END - CAPTION_STRIP_START + 1);
  scroll_pos_ = 0;
  ctx.set_start_address(CAPTION_WINDOW_START);
  ctx.wait_retrace_start();
  ctx.load_dac(0, ctx.picture_segment(Picture::caption_font), 0, int(captions::PALETTE_COLOURS));
  ctx.crtc_write(common::CRTC_MAX_SCAN_LINE, CAPTION_MAX_SCAN_LINE);
  ctx.crtc_write(common::CRTC_OFFSET, CAPTION_CRTC_OFFSET);
  glyph_column_ = 0;
}

void CaptionScene::enter(SceneContext& ctx, int slot) {
  run_entry(ctx, slot);
  for (;;) {
    ctx.set_start_address(uint16_t(CAPTION_WINDOW_START + scroll_pos_));
    // Drawing one column of the caption ends inside the retrace it began in: the next frame
    // waits for the next retrace, not for the bit still set.
    ctx.wait_next_retrace();
    draw_frame(ctx);
    ctx.dispatch_cue();
  }
}

void CaptionScene::fetch_character(SceneContext& ctx) {
  pc::Memory& mem = ctx.mem();
  const uint16_t texts = ctx.picture_segment(Picture::captions);
  uint8_t c = mem.read8(texts, caption_cursor_++);
  if (c == END_OF_CAPTION) {
    // The terminator takes up no column: the first character is fetched in the same call, so the
    // caption repeats without a gap.
    caption_cursor_ = caption_start_;
    c = mem.read8(texts, caption_cursor_++);
    // An empty caption: stay on its 0 byte and show a blank glyph.
    if (c == END_OF_CAPTION) caption_cursor_ = caption_start_;
  }
  current_glyph_ = glyph_offset_[c & 0x7F];
}

void CaptionScene::draw_frame(SceneContext& ctx) {
  if (glyph_column_ == 0) fetch_character(ctx);
  pc::Memory& mem = ctx.mem();
  const uint16_t font = ctx.picture_segment(Picture::caption_font);
  // The bit pair of this column: bits 2c and 2c + 1 of the 32-bit row, from its first byte's
  // most significant bit, i.e. bits 7 - 2(c mod 4) and 6 - 2(c mod 4) of byte c / 4.
  const uint16_t byte_in_row = glyph_column_ / 4;
  // Column 5 lies in byte 1 of the row with a shift of 2, giving the masks 20h and 10h.
  const uint8_t left_bit = uint8_t(0x80 >> (2 * (glyph_column_ % 4)));
  const uint8_t right_bit = uint8_t(left_bit >> 1);
  for (uint16_t plane = 0; plane < captions::GLYPH_PLANES; ++plane) {
    ctx.set_map_mask(uint8_t(1 << plane));
    for (uint16_t j = 0; j < captions::GLYPH_ROWS; ++j) {
      uint8_t screen = 0;
      // Offset 0 is the font's palette, not a glyph: a character outside the font is blank.
      if (current_glyph_ != 0) {
        const uint8_t bits = mem.read8(
            font, uint16_t(current_glyph_ + plane * captions::GLYPH_PLANE_BYTES + j * captions::GLYPH_ROW_BYTES +
                           byte_in_row));
        if (bits & left_bit) screen |= LEFT_HALF;
        if (bits & right_bit) screen |= RIGHT_HALF;
      }
      const uint16_t row = uint16_t(CAPTION_STRIP_START + j * CAPTION_ROW_BYTES);
      ctx.video_write(uint16_t(row + scroll_pos_), screen);
      ctx.video_write(uint16_t(row + scroll_pos_ + CAPTION_STRIP_COLUMNS), screen);
    }
  }
  // The mask works only while the glyph width is a power of two; the strip's 41 columns need a
  // comparison instead. The counters wrap separately: 41 frames after the entry, glyph column 9 is
  // drawn at strip column 0.
  glyph_column_ = uint16_t((glyph_column_ + 1) & (CAPTION_GLYPH_COLUMNS - 1));
  scroll_pos_ = uint16_t(scroll_pos_ + 1);
  if (scroll_pos_ == CAPTION_STRIP_COLUMNS) scroll_pos_ = 0;
}

}  // namespace parts::time
