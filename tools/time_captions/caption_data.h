// Turns the caption scene's editable sources into the binary layouts of caption_layout.h.
//
// Sources (in parts/time/data/captions/):
// - font/palette.txt: 16 lines "red green blue", each component 0 to 63.
// - font/*.txt glyph drawings: a line "glyph C" names the character C (one of TIME_FONT_ORDER
//   but the space), followed by 37 lines of 32 cells: '#' is the glyph's face, '.' is empty.
//   Lines starting with ';' and blank lines between glyphs are ignored. The drawing is only
//   the face: shade_glyph() adds the bevel, the face gradient and the extruded sides, so every
//   glyph is lit the same way.
// - captions.txt: one line per slot, in slot order: `SLOT "TEXT" TRAILING_SPACES`, where TEXT
//   holds characters of TIME_FONT_ORDER only (any other is refused); the generator appends the
//   trailing spaces (kept as a count so that no editor can strip them). ';' starts a comment.
//
// Every error is reported as CaptionDataError with the file and line it concerns.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "parts/time/data/caption_layout.h"

namespace captions {

class CaptionDataError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Pixel values of the shaded glyphs (bit p is plane p).
enum GlyphColour : std::uint8_t {
  COLOUR_BACKGROUND = 0,
  COLOUR_EXTRUSION = 1,
  COLOUR_EDGE_SHADOW = 2,
  COLOUR_FACE_DARKEST = 3,  // faces use 3 (bottom) to 6 (top)
  COLOUR_FACE_LIGHTEST = 6,
  COLOUR_EDGE_LIGHT = 7,
};

// How far the block is extruded towards the bottom right, in cells (one cell is 4 pixels wide
// and 5 scan lines high, so a step of one cell each way goes down at about 37 degrees on a
// 4:3 screen).
inline constexpr int EXTRUSION_DEPTH_CELLS = 2;

using GlyphMask = std::array<std::array<bool, GLYPH_CELLS_PER_ROW>, GLYPH_ROWS>;
using GlyphPixels = std::array<std::array<std::uint8_t, GLYPH_CELLS_PER_ROW>, GLYPH_ROWS>;
using Palette = std::array<std::array<std::uint8_t, 3>, PALETTE_COLOURS>;

Palette parse_palette(std::string_view text, const std::string& source_name);

// Adds the glyphs drawn in `text` to `glyphs`; a character drawn twice is an error.
void parse_glyphs(std::string_view text, const std::string& source_name, std::map<char, GlyphMask>& glyphs);

// The shaded glyph: extruded sides, bevel and face gradient around the drawn face. The face
// must leave EXTRUSION_DEPTH_CELLS free cells to its right and below it, inside the glyph's
// box; `name` is used in the error message.
GlyphPixels shade_glyph(const GlyphMask& face, const std::string& name);

// The 444-byte CaptionGlyph of a shaded glyph.
std::array<std::uint8_t, CAPTION_GLYPH_BYTES> encode_glyph(const GlyphPixels& pixels);

// time_caption_font from the palette and a drawing of every character of TIME_FONT_ORDER but
// the space (a missing or extra drawing is an error).
std::vector<std::uint8_t> build_font(const Palette& palette, const std::map<char, GlyphMask>& glyphs);

// The 15 caption texts, trailing spaces included, in slot order. Checks each against
// CAPTION_LENGTHS and the character set.
std::vector<std::string> parse_captions(std::string_view text, const std::string& source_name);

// time_captions: CAPTION_TABLE followed by the texts.
std::vector<std::uint8_t> build_captions(const std::vector<std::string>& captions);

// Reads caption `slot` back out of a time_captions blob (up to its 0 byte), checking the
// table entry and the terminator lie inside the blob.
std::string caption_text(const std::uint8_t* blob, std::size_t blob_bytes, std::size_t slot);

// Decodes pixel (cell column x 0..31, row y 0..36) of the glyph at `glyph_offset` in a
// time_caption_font blob.
std::uint8_t glyph_pixel(const std::uint8_t* font, std::size_t glyph_offset, std::size_t x, std::size_t y);

// Position of `c` in TIME_FONT_ORDER, or -1.
int font_index(char c);

}  // namespace captions
