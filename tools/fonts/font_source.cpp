/*
 * Packs a font's text source into one byte per glyph row, in a single pass. read_font_source loads
 * the whole file and hands it to parse_font_source, which walks it line by line: a header selects
 * the current glyph, the rows after it fill that glyph's bytes, and the row count is checked once
 * the next header or the end of the text is reached. The first problem throws FontSourceError, so
 * a caller gets either a complete Font or none.
 */
#include "tools/fonts/font_source.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace fontgen {
namespace {

// The result is a view into s and lives no longer than the text behind it. Dropping '\r' lets CRLF
// sources parse like LF ones.
std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

std::string hex_code(int code) {
  std::ostringstream out;
  out << "0x" << std::hex << code;
  return out.str();
}

bool is_row(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (c != '#' && c != '.') return false;
  }
  return true;
}

}  // namespace

Font parse_font_source(std::string_view text, const std::string& source_name, FontShape shape) {
  if (shape.glyph_count <= 0 || shape.height_lines <= 0) {
    throw FontSourceError(source_name + ": font shape must have glyphs and lines");
  }
  Font font;
  font.shape = shape;
  // Zero-filled, so a code without a block reads as a blank glyph.
  font.rows.assign(std::size_t(shape.glyph_count) * shape.height_lines, 0);
  font.defined.assign(shape.glyph_count, false);

  int line_number = 0;
  int code = -1;           // glyph being read, -1 outside a block
  int header_line = 0;     // where that glyph's block began
  int rows_read = 0;
  auto fail = [&](int line, const std::string& problem) {
    throw FontSourceError(source_name + ":" + std::to_string(line) + ": " + problem);
  };
  // A block ends at the next header or at the end of the source; it must be complete.
  auto close_block = [&] {
    // A short block is noticed only after its rows have ended, so the error names the header's
    // line instead of the current one.
    if (code >= 0 && rows_read != shape.height_lines) {
      fail(header_line, "glyph " + hex_code(code) + " has " + std::to_string(rows_read) + " rows, expected " +
                            std::to_string(shape.height_lines));
    }
    code = -1;
  };

  std::size_t pos = 0;
  while (pos <= text.size()) {
    // A last line without '\n' makes find return npos, which min turns into the end of the text;
    // pos then becomes size + 1 and the loop ends.
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    const std::string_view line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    ++line_number;
    if (line.empty() || line.front() == ';') continue;

    if (line.starts_with("0x") || line.starts_with("0X")) {
      close_block();
      std::size_t digits = 2;
      int value = 0;
      while (digits < line.size() && std::isxdigit(static_cast<unsigned char>(line[digits]))) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[digits])));
        value = value * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
        // Tested after each digit, so a long run of digits is refused early. With 128 glyphs, 0x41
        // gives 4, then 4 * 16 + 1 = 65, and passes.
        if (value >= shape.glyph_count) fail(line_number, "code beyond the font's " + std::to_string(shape.glyph_count) + " glyphs");
        ++digits;
      }
      if (digits == 2) fail(line_number, "header needs a hex code after 0x");
      const std::string_view label = trim(line.substr(digits));
      // Catches a code that runs into other text: in "0x2g" the digits stop at 'g', which is no
      // space.
      if (!label.empty() && digits < line.size() && line[digits] != ' ' && line[digits] != '\t') {
        fail(line_number, "header code must be followed by a space before its label");
      }
      // A quoted single character must be the character the code stands for, which catches
      // a block pasted under the wrong header.
      if (label.size() == 3 && label.front() == '\'' && label.back() == '\'') {
        if (static_cast<unsigned char>(label[1]) != value) {
          fail(line_number, "label '" + std::string(1, label[1]) + "' does not match the code");
        }
      }
      if (font.defined[value]) fail(line_number, "glyph drawn twice");
      // Set by the header alone, so a glyph drawn entirely in '.' still counts as defined.
      font.defined[value] = true;
      code = value;
      header_line = line_number;
      rows_read = 0;
      continue;
    }

    if (!is_row(line)) fail(line_number, "expected a glyph row of '#' and '.', or a 0xNN header");
    if (code < 0) fail(line_number, "glyph row outside a glyph block");
    if (static_cast<int>(line.size()) != GLYPH_WIDTH_PIXELS) {
      fail(line_number, "glyph row must be " + std::to_string(GLYPH_WIDTH_PIXELS) + " pixels wide");
    }
    if (rows_read == shape.height_lines) {
      fail(line_number, "glyph has more than " + std::to_string(shape.height_lines) + " rows");
    }
    uint8_t byte = 0;
    for (int x = 0; x < GLYPH_WIDTH_PIXELS; ++x) {
      // Column 0 lands in bit 7, so "#......#" becomes 0x81.
      if (line[x] == '#') byte |= uint8_t(0x80u >> x);
    }
    // The row limit above keeps this index inside the glyph's own slot: code 3 at 2 lines a glyph
    // fills bytes 6 and 7.
    font.rows[std::size_t(code) * shape.height_lines + rows_read] = byte;
    ++rows_read;
  }
  // No header follows the last block, so its row count is checked here.
  close_block();
  return font;
}

Font read_font_source(const std::string& path, FontShape shape) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FontSourceError(path + ": cannot read");
  std::ostringstream text;
  text << in.rdbuf();
  return parse_font_source(text.str(), path, shape);
}

}  // namespace fontgen
