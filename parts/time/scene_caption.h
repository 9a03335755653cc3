// scene_caption (slots 0-14): one of 15 captions scrolls from right to left in a big
// three-plane font, 8 pixels per frame, repeating for as long as the scene runs.
//
// Video memory (offsets within each plane of A000h; rows of 82 bytes, CRTC 13h = 29h; rows 5
// scan lines high, CRTC 09h = 04h):
//   strip   37 rows from 53E8h, row j at 53E8h + 82j; strip column x (0 to 40) lies at byte x
//           of the row and again at byte x + 41, so each row holds its 41 columns twice.
//   window  CRTC start address 4D81h + scroll_pos. As 53E8h = 4D81h + 20 x 82 - 1, screen rows
//           20-56 show strip rows 0-36, and the 40 bytes shown are strip columns scroll_pos + 1
//           to scroll_pos + 40 (a column above 40 standing for the second copy of column - 41).
//           The column written in a frame is just left of the window; its second copy shows
//           at the right edge in the next frame.
//   The entry clears 53E8h-6B9Bh (the strip and everything below it on the screen); screen
//   rows 0-19 show what lies in front of the strip, which the scene never writes.
//
// Each frame draws one byte column of the current glyph into planes 0-2 at strip column
// scroll_pos (and + 41): glyph column c of a CaptionGlyph row is the bit pair 2c, 2c + 1,
// giving the byte F0h for the left bit OR 0Fh for the right one. A character takes 16 frames.
//
// Characters outside the font (the apostrophe) have glyph_offset 0, the offset of the font's
// palette: they scroll as a blank glyph. An empty caption (its first byte the 0) would make
// the fetch loop for ever; it scrolls blank instead.
#pragma once

#include <array>
#include <cstdint>

#include "parts/time/scene.h"

namespace parts::time {

constexpr uint16_t CAPTION_WINDOW_START = 0x4D81;
constexpr uint16_t CAPTION_STRIP_START = 0x53E8;
constexpr uint16_t CAPTION_CLEAR_END = 0x6B9B;  // last byte the entry clears
constexpr uint16_t CAPTION_ROW_BYTES = 82;
constexpr uint8_t CAPTION_CRTC_OFFSET = 0x29;       // 41 words = 82 bytes a row
constexpr uint8_t CAPTION_MAX_SCAN_LINE = 0x04;     // 5 scan lines a row, no double scan
constexpr uint16_t CAPTION_STRIP_COLUMNS = 41;
constexpr uint16_t CAPTION_GLYPH_COLUMNS = 16;
constexpr int CAPTION_SLOT_COUNT = 15;
constexpr int GLYPH_TABLE_ENTRIES = 128;

class CaptionScene : public Scene {
 public:
  // `build_glyph_table`: glyph_offset from TIME_FONT_ORDER (offset 30h + 444k for the k-th
  // character, 0 for a character not in the font). Called once by the part's start-up.
  void build_glyph_table();

  [[noreturn]] void enter(SceneContext& ctx, int slot) override;

  // For tests: one step of the frame loop's fetch and draw, without the retrace wait and
  // without dispatch_cue.
  void draw_frame(SceneContext& ctx);

  uint16_t glyph_offset(uint8_t character) const { return glyph_offset_[character & 0x7F]; }
  uint16_t scroll_pos() const { return scroll_pos_; }
  uint16_t current_glyph() const { return current_glyph_; }

  // The entry without its frame loop: what runs on every call through the table.
  void run_entry(SceneContext& ctx, int slot);

 private:
  void fetch_character(SceneContext& ctx);

  std::array<uint16_t, GLYPH_TABLE_ENTRIES> glyph_offset_{};
  uint16_t caption_start_ = 0;
  uint16_t caption_cursor_ = 0;
  uint16_t scroll_pos_ = 0;
  uint16_t current_glyph_ = 0;
  uint16_t glyph_column_ = 0;
};

}  // namespace parts::time
