// Reads a font's editable text source: one block per glyph, a header line with the code in
// hex (optionally followed by the character in single quotes or a name), then one row per
// glyph line, eight characters of '#' (pixel set) or '.' (pixel clear), leftmost pixel first.
// Blank lines and lines starting with ';' are ignored. Codes without a block are blank.
//
//   0x41 'A'
//   .#####..
//   ...
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fontgen {

// A glyph row is one byte: 8 pixels, the most significant bit leftmost.
constexpr int GLYPH_WIDTH_PIXELS = 8;

struct FontShape {
  int glyph_count = 0;
  int height_lines = 0;
};

struct Font {
  FontShape shape;
  // glyph_count * height_lines bytes, glyph after glyph in code order.
  std::vector<uint8_t> rows;
  // Whether the source drew the code (a block may still be all '.', e.g. the space).
  std::vector<bool> defined;

  const uint8_t* glyph(int code) const { return rows.data() + code * shape.height_lines; }
};

// Thrown for any malformed source; what() is "SOURCE:LINE: problem".
class FontSourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `source_name` only labels error messages.
Font parse_font_source(std::string_view text, const std::string& source_name, FontShape shape);
Font read_font_source(const std::string& path, FontShape shape);

}  // namespace fontgen
