// Scan-out: one displayed line from video memory to RGB pixels.
//
// Address of a character's 32-bit fetch (all four planes at one plane address), from the
// CRTC's memory address counter MA, which starts each line at the row start and advances by
// one per character (every 2nd with CRTC 17h bit 3, every 4th with 14h bit 5):
//   byte mode  (17h bit 6 = 1)  MA
//   word mode  (17h bit 6 = 0)  MA << 1, bit 0 = MA bit 15 (17h bit 5 = 1) or MA bit 13
//   doubleword (14h bit 6 = 1)  MA << 2, bit 1 = MA bit 15, bit 0 = MA bit 14
// then 17h bit 0 = 0 puts row-scan bit 0 in address bit 13 and 17h bit 1 = 0 row-scan bit 1 in
// bit 14 (the CGA interleave), and the result wraps at 64 KiB. Doubleword addressing with
// chain-4's masked plane addresses is why a 256-byte-row canvas in mode 13h shows black below
// its row 255: MA 4000h and up reads plane addresses 1, 5, 9, ..., which chained writes never
// touch.
//
// Pixels (the frame holds the display area at dot resolution):
//   text (ATC 10h bit 0 = 0): code in plane 0, attribute in plane 1, glyph line in plane 2 at
//     font bank + 32 x code + row scan; foreground = attribute bits 3-0, background bits 7-4
//     (6-4 when ATC 10h bit 3 enables blinking, bit 7 then blinks the foreground away every
//     16 frames); 9th dot = 8th for codes C0h-DFh with ATC 10h bit 2, else background;
//     underline on row scan CRTC 14h bits 4-0 for attributes with (a AND 77h) = 01h.
//     Cursor: the cell whose MA equals the cursor location (CRTC 0Eh/0Fh) plus the skew
//     (0Bh bits 6-5) shows the foreground colour across the cell on lines 0Ah bits 4-0 to 0Bh
//     bits 4-0 (none when start > end, or 0Ah bit 5 set), in the on half of a blink period of
//     16 frames; blinking characters have a period of 32.
//   16-colour graphics: bit n of planes 3..0 makes the 4-bit value of dot 7 - n.
//   256-colour shift (GC 05h bit 6): the 8 dots of a character are the nibbles of planes 0, 1,
//     2, 3, high nibble first.
//   9-dot characters in graphics give a 9th dot of value 0.
// Attribute stage: a 4-bit value goes through colour plane enable and the palette (ATC 00h-0Fh,
// 10h bit 7, 14h) to an 8-bit DAC index. With ATC 10h bit 6 (8-bit colour) two consecutive dots
// each pass plane enable and the palette, keep their low 4 bits, and make one pixel (first
// = high nibble) two dots wide: 320 pixels from 80 characters. The PEL mask applies, then the
// DAC. Palette and DAC changes show from the next line drawn.
//
// Horizontal pixel panning (ATC 13h) shifts the picture left by whole dots:
//   9-dot characters: values 0-7 shift 1-8 dots, 8 (and 9-15) none
//   8-dot characters: values AND 7 (values 8-15 are undefined on the VGA)
//   8-bit colour: the dot shift, so even values move by whole pixels (value / 2) and odd values
//     pair the low nibble of one byte with the high nibble of the next (half a pixel)
// Below a line-compare split with ATC 10h bit 5 set the panning value counts as 0.
//
// Whole lines of one colour: screen off (SEQ 01h bit 5) and vertical blanking black; palette
// address source 0 (the CPU owns the palette) the overscan colour. Inside the display area,
// horizontal blanking (from CRTC 02h, if it starts before the display ends) is black.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/vga/memory.h"
#include "pc/vga/registers.h"

namespace pc::vga {

// The CRTC's scan-out counters for the current line.
struct ScanState {
  uint16_t row_start = 0;   // MA at the start of the current row
  int row_scan = 0;         // line within the row, 0 .. maximum scan line
  bool second_scan = false; // double scanning: the repeat of this row scan is next
  bool split = false;       // below the line compare
  uint8_t panning = 0;      // ATC 13h as sampled at the start of this line
};

constexpr uint32_t BLACK = 0x000000;

// A set of DAC indices, bit i of word i / 64 for index i.
using ColorSet = std::array<uint64_t, 4>;

// Pixel columns [begin, end) of a line; empty when begin >= end.
struct PixelSpan {
  int begin = 0;
  int end = 0;
};

// 16-colour dots eight an instruction, where the processor has AVX2 (wide_planar_available()):
// each of `count` cells makes eight pixels, bit n of its planes 3..0 the 4-bit value of dot
// 7 - n, shown in colors[value]; the same pixels as the renderer's own expansion.
bool wide_planar_available();
void expand_planar_cells_wide(const uint32_t* cells, int count, const std::array<uint32_t, 16>& colors, uint32_t* out);

class Renderer {
 public:
  // Pixels across the display area with these registers.
  static int line_width(const Registers& r);

  // Palette registers, the PEL mask or a DAC colour changed.
  void invalidate_colors();
  // Counts the colour changes: equal values mean the same colours.
  uint64_t color_generation() const { return color_generation_; }
  // 256-colour lines (one DAC index a byte, through an identity palette) show the colours of
  // the DAC entries they name: most colour changes touch a few entries, which many lines do
  // not show. Whether this line is such a line; the entries it shows (its border's overscan
  // colour included) when drawn from `count` cells, or more; whether any entry of a set
  // changed after colour generation `generation`.
  bool draws_dac_bytes(const Registers& r, const ScanState& scan, int width) const;
  static ColorSet shown_colors(const Registers& r, const uint32_t* cells, int count);
  bool colors_changed_since(const Registers& r, const ColorSet& set, uint64_t generation);

  // Draws the display area of one line: `width` pixels into `out`.
  // `frame_number` (frames since power-on) gives the blink phases of characters and cursor.
  void draw_line(const Registers& r, const VideoMemory& vram, const ScanState& scan, uint64_t frame_number,
                 uint32_t* out, int width);
  // draw_line in two steps: the fetch of the line's character cells (one more than the
  // display, for panning), which can be looked at, then the drawing from them.
  int fetch_line(const Registers& r, const VideoMemory& vram, const ScanState& scan);
  const uint32_t* cells() const { return cells_.data(); }
  int cell_count() const { return cell_count_; }
  void draw_fetched(const Registers& r, const VideoMemory& vram, const ScanState& scan, uint64_t frame_number,
                    uint32_t* out, int width);
  // Whether each fetched cell of this line makes pixels of its own that no other cell touches:
  // text, 16 colours with 8-dot characters, and 256 colours through an identity palette at a
  // whole-pixel panning (not the lines that pair the nibbles of neighbouring dots).
  bool draws_cells_apart(const Registers& r, const ScanState& scan, int width) const;
  // For such a line, draws into `out`, the line as draw_fetched would draw it, only the pixels
  // of the fetched cells that differ from `old_cells` (as many), and returns the columns
  // written, clipped to the display and to a horizontal blanking inside it (empty if none).
  PixelSpan draw_changed_cells(const Registers& r, const VideoMemory& vram, const ScanState& scan,
                               uint64_t frame_number, uint32_t* out, int width, const uint32_t* old_cells);
  // The blink phases that the fetched text line shows in frame `frame_number`: equal values,
  // equal pictures (as far as blinking goes).
  int text_blink_phases(const Registers& r, const ScanState& scan, uint64_t frame_number) const;
  // The colour of a line that shows no video data (screen off, blanking, or the palette
  // address source given to the CPU).
  uint32_t solid_color(const Registers& r, bool blanked);

 private:
  void refresh_colors(const Registers& r);
  // How the fetched cells of a line become its pixels.
  struct LinePlan {
    enum class Path {
      BYTES,  // 256 colours: a plane byte is a DAC index, one pixel
      CELLS,  // text and 16 colours: a cell's dots straight to colours
      DOTS,   // the rest: 4-bit dot values first, then colours
    } path = Path::DOTS;
    int chars = 0, char_dots = 0;
    int pixels = 0;   // drawn from the cells
    int visible = 0;  // up to a horizontal blanking inside the display, black after
    int shift = 0;    // dots of pel panning
    bool graphics = false;
  };
  LinePlan plan_line(const Registers& r, const ScanState& scan, int width) const;
  void byte_pixels(const uint8_t* bytes, int count, uint32_t* out) const;
  // Cells [first, end) of a CELLS line, their dots from `out` on.
  void cell_pixels(const Registers& r, const VideoMemory& vram, const ScanState& scan, uint64_t frame_number,
                   int first, int end, uint32_t* out);
  void refresh_pairs();
  int fetch(const Registers& r, const VideoMemory& vram, const ScanState& scan, int chars);
  // A text cell on this line: its glyph row, its 9th dot, its two colours.
  struct TextCell {
    uint8_t glyph = 0, fg = 0, bg = 0;
    bool ninth = false;
  };
  void text_cells(const Registers& r, const VideoMemory& vram, const ScanState& scan, uint64_t frame_number,
                  int first, int end);
  void text_dots(int chars, int char_dots);
  void text_pixels(int first, int end, int char_dots, uint32_t* out);
  void planar_pixels(const uint32_t* cells, int count, uint32_t* out);
  // The character of this line whose MA is `ma`, or -1.
  static int cell_of_address(const Registers& r, const ScanState& scan, uint16_t ma, int chars);
  static int count_shift(const Crtc& crtc);
  void planar_dots(int chars, int char_dots);
  void nibble_dots(int chars, int char_dots);

  bool colors_dirty_ = true;
  bool pairs_dirty_ = true;
  uint64_t color_generation_ = 0;
  int cell_count_ = 0;
  std::array<uint32_t, 256> dac_rgb_{};   // by DAC index, PEL mask applied
  std::array<uint64_t, 256> dac_changed_at_{};  // the colour generation of each entry's last change
  // The DAC entries changed after colour generation changed_mask_since_, as of changed_mask_at_.
  ColorSet changed_mask_{};
  uint64_t changed_mask_since_ = UINT64_MAX, changed_mask_at_ = UINT64_MAX;
  std::array<uint32_t, 16> attr_rgb_{};   // by 4-bit value through the attribute stage
  std::array<uint8_t, 16> nibble_{};      // 8-bit colour: 4-bit value to index nibble
  std::array<uint64_t, 256> pair_rgb_{};  // two 4-bit values (left in bits 3-0) to two colours
  bool identity_nibbles_ = true;
  const bool wide_planar_ = wide_planar_available();
  std::vector<uint32_t> cells_;           // one fetch per character
  std::vector<uint8_t> dots_;             // 4-bit values, one per dot
  std::vector<TextCell> text_cells_;
  std::vector<uint32_t> line_rgb_;        // a panned line before its shift
};

}  // namespace pc::vga
