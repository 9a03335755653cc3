/*
 * Turns hand-written text sources into the binary font and caption data of the scroller, and reads
 * both back. Palette and glyph text pass through parse_palette and parse_glyphs, and build_font
 * then shades each cell mask into colours, splits it into bit planes and places it behind the
 * palette. Caption text goes through parse_captions to build_captions, which writes an offset
 * table followed by zero-terminated strings. caption_text and glyph_pixel undo these two
 * encodings, so a change of layout has to be made on both sides. Bad input ends in a
 * CaptionDataError, and no state is kept between calls.
 */
#include "tools/time_captions/caption_data.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace captions {
namespace {

constexpr char FACE_CELL = '#';
constexpr char EMPTY_CELL = '.';
constexpr char COMMENT = ';';
constexpr std::string_view GLYPH_KEYWORD = "glyph ";
// The space has a font position but no drawing: parse_glyphs refuses one and build_font stops just
// before this index.
constexpr std::size_t SPACE_INDEX = GLYPH_COUNT - 1;  // the space ends TIME_FONT_ORDER
constexpr unsigned LEFTMOST_CELL_BIT = 0x80;  // a row is read from the MSB of its first byte
constexpr std::size_t MAX_16BIT_OFFSET = 0xFFFF;  // CAPTION_TABLE holds 16-bit offsets

// The face gradient runs over the rows the capitals fill (rows 1 to 32), the same for every
// glyph so that the bands line up from one glyph to the next while the text scrolls; rows
// outside that range (a comma's tail) take the nearest end colour.
constexpr int GRADIENT_TOP_ROW = 1;
constexpr int GRADIENT_BOTTOM_ROW = 32;

// The face colours form equal bands from light (top) to dark (bottom); the first row of each
// band alternates cell by cell with the band above, which softens the step without the
// texture a full dither gives cells this large.
constexpr int FACE_BANDS = COLOUR_FACE_LIGHTEST - COLOUR_FACE_DARKEST + 1;
constexpr int ROWS_PER_BAND = (GRADIENT_BOTTOM_ROW - GRADIENT_TOP_ROW + 1) / FACE_BANDS;
// The division above must leave no remainder, otherwise the bottom rows would land in a band past
// the darkest face colour.
static_assert(ROWS_PER_BAND * FACE_BANDS == GRADIENT_BOTTOM_ROW - GRADIENT_TOP_ROW + 1);

// Line numbers count from 1; 0 stands for an error of the whole source, such as a wrong total, and
// leaves the number out of the message.
[[noreturn]] void fail(const std::string& source, int line, const std::string& what) {
  std::ostringstream s;
  s << source;
  if (line > 0) s << ":" << line;
  s << ": " << what;
  throw CaptionDataError(s.str());
}

// Blank lines are kept so that index + 1 is the line number in error messages. A final newline
// adds no line: "a\n" first gives "a" and "", and the empty last entry is then dropped. A carriage
// return before the newline is removed, since it would make a glyph row one cell too long.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(start, end - start));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == text.size()) break;
    start = end + 1;
  }
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

bool is_blank_or_comment(const std::string& line) {
  // The lambda takes an unsigned char because std::isspace is undefined for negative values, which
  // bytes above 127 can be as plain char.
  auto first = std::find_if(line.begin(), line.end(), [](unsigned char c) { return !std::isspace(c); });
  return first == line.end() || *first == COMMENT;
}

std::string describe_char(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (std::isprint(u)) return std::string("'") + c + "'";
  std::ostringstream s;
  s << "byte " << static_cast<int>(u);
  return s.str();
}

}  // namespace

// The position doubles as the glyph's number in the font, which build_font hands to
// glyph_offset_of; -1 means the font lacks the character.
int font_index(char c) {
  std::size_t k = TIME_FONT_ORDER.find(c);
  return k == std::string_view::npos ? -1 : static_cast<int>(k);
}

Palette parse_palette(std::string_view text, const std::string& source_name) {
  Palette palette{};
  std::size_t colours = 0;
  std::vector<std::string> lines = split_lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int line_no = static_cast<int>(i + 1);
    if (is_blank_or_comment(lines[i])) continue;
    // Tested before the line is stored, so a 17th colour can't write past the palette.
    if (colours == PALETTE_COLOURS) fail(source_name, line_no, "more than 16 colours");
    std::istringstream in(lines[i]);
    for (std::size_t component = 0; component < 3; ++component) {
      long value = -1;
      if (!(in >> value)) fail(source_name, line_no, "expected three numbers: red green blue");
      if (value < 0 || value > DAC_COMPONENT_MAX) fail(source_name, line_no, "colour component outside 0..63");
      palette[colours][component] = static_cast<std::uint8_t>(value);
    }
    std::string rest;
    // A comment may follow the numbers, as in "63 0 12 ; red"; anything else there is an error.
    if (in >> rest && rest[0] != COMMENT) fail(source_name, line_no, "unexpected text after the three components");
    ++colours;
  }
  if (colours != PALETTE_COLOURS) fail(source_name, 0, "expected 16 colours, found " + std::to_string(colours));
  return palette;
}

// Adds to the caller's map instead of returning a new one, so a character drawn twice is noticed
// across several calls as well. Comments and blank lines may stand between glyphs but not among a
// glyph's rows, where each line has to be a full row of cells.
void parse_glyphs(std::string_view text, const std::string& source_name, std::map<char, GlyphMask>& glyphs) {
  std::vector<std::string> lines = split_lines(text);
  std::size_t i = 0;
  while (i < lines.size()) {
    const int line_no = static_cast<int>(i + 1);
    if (is_blank_or_comment(lines[i])) {
      ++i;
      continue;
    }
    const std::string& header = lines[i];
    // The match is exact: "glyph A" passes, while an indented header or one with a trailing blank
    // does not.
    if (header.compare(0, GLYPH_KEYWORD.size(), GLYPH_KEYWORD) != 0 || header.size() != GLYPH_KEYWORD.size() + 1)
      fail(source_name, line_no, "expected a line \"glyph C\" naming one character");
    const char c = header.back();
    const int k = font_index(c);
    if (k < 0 || static_cast<std::size_t>(k) == SPACE_INDEX)
      fail(source_name, line_no, describe_char(c) + " is not a drawn character of the font");
    if (glyphs.count(c)) fail(source_name, line_no, describe_char(c) + " is drawn twice");
    GlyphMask mask{};
    for (std::size_t y = 0; y < GLYPH_ROWS; ++y) {
      const std::size_t at = i + 1 + y;
      if (at >= lines.size()) fail(source_name, line_no, "glyph " + describe_char(c) + " has fewer than 37 rows");
      const std::string& row = lines[at];
      if (row.size() != GLYPH_CELLS_PER_ROW)
        fail(source_name, static_cast<int>(at + 1),
             "a glyph row has 32 cells, this one has " + std::to_string(row.size()));
      for (std::size_t x = 0; x < GLYPH_CELLS_PER_ROW; ++x) {
        if (row[x] == FACE_CELL) {
          mask[y][x] = true;
        } else if (row[x] != EMPTY_CELL) {
          fail(source_name, static_cast<int>(at + 1), "cell " + describe_char(row[x]) + " is neither '#' nor '.'");
        }
      }
    }
    glyphs[c] = mask;
    // Skips the header and its rows, so i stands on the first line after the glyph.
    i += 1 + GLYPH_ROWS;
  }
}

GlyphPixels shade_glyph(const GlyphMask& face, const std::string& name) {
  const int rows = static_cast<int>(GLYPH_ROWS);
  const int cols = static_cast<int>(GLYPH_CELLS_PER_ROW);
  // Cells outside the grid count as open, so neighbours can be looked up at the border without
  // further checks.
  auto is_face = [&](int y, int x) { return y >= 0 && y < rows && x >= 0 && x < cols && face[y][x]; };
  // The sides are drawn down and to the right of the face, so a face cell in the last columns or
  // rows would have its sides cut off.
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x)
      if (face[y][x] && (x >= cols - EXTRUSION_DEPTH_CELLS || y >= rows - EXTRUSION_DEPTH_CELLS))
        throw CaptionDataError("glyph " + name + ": the face must leave 2 free cells on the right and at the bottom "
                               "for the extruded sides (cell at column " + std::to_string(x) + ", row " +
                               std::to_string(y) + ")");

  GlyphPixels pixels{};
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < cols; ++x) {
      if (!face[y][x]) {
        bool behind = false;
        // An empty cell belongs to a side if a face cell lies up to the extrusion depth away on
        // the diagonal to the upper left. With a depth of 2, a lone face cell at column 10, row 10
        // colours (11, 11) and (12, 12).
        for (int d = 1; d <= EXTRUSION_DEPTH_CELLS; ++d) behind = behind || is_face(y - d, x - d);
        pixels[y][x] = behind ? COLOUR_EXTRUSION : COLOUR_BACKGROUND;
        continue;
      }
      // Light comes from the top left: count the open sides facing it against those facing
      // away. A cell open on both (a thin diagonal) keeps the face colour.
      const int lit = !is_face(y - 1, x) + !is_face(y, x - 1) + !is_face(y - 1, x - 1);
      // On a solid block, a cell inside the top edge has lit 2 and shaded 0 and becomes light. The
      // top right corner is open above and above left, but also right and below right, so 2
      // against 2 leaves it the face colour.
      const int shaded = !is_face(y + 1, x) + !is_face(y, x + 1) + !is_face(y + 1, x + 1);
      if (lit > shaded) {
        pixels[y][x] = COLOUR_EDGE_LIGHT;
      } else if (shaded > lit) {
        pixels[y][x] = COLOUR_EDGE_SHADOW;
      } else {
        const int from_top = std::clamp(y - GRADIENT_TOP_ROW, 0, GRADIENT_BOTTOM_ROW - GRADIENT_TOP_ROW);
        int band = from_top / ROWS_PER_BAND;
        // In the first row of a band, cells with an odd x + y take the colour of the band above.
        // The top band has none above it, and without the band > 0 test its colour would rise past
        // the lightest.
        if (band > 0 && from_top % ROWS_PER_BAND == 0 && ((x + y) & 1)) --band;
        pixels[y][x] = static_cast<std::uint8_t>(COLOUR_FACE_LIGHTEST - band);
      }
    }
  }
  return pixels;
}

// Planes are stored one after another, each holding the whole glyph, with plane 0 carrying the
// lowest colour bit. The cell at x = 10 is in byte 1 of its row under mask 0x80 >> 2 = 0x20, and
// colour 5 sets that bit in planes 0 and 2.
std::array<std::uint8_t, CAPTION_GLYPH_BYTES> encode_glyph(const GlyphPixels& pixels) {
  std::array<std::uint8_t, CAPTION_GLYPH_BYTES> out{};
  for (std::size_t plane = 0; plane < GLYPH_PLANES; ++plane)
    for (std::size_t y = 0; y < GLYPH_ROWS; ++y)
      for (std::size_t x = 0; x < GLYPH_CELLS_PER_ROW; ++x)
        if ((pixels[y][x] >> plane) & 1)
          out[plane * GLYPH_PLANE_BYTES + y * GLYPH_ROW_BYTES + x / 8] |= static_cast<std::uint8_t>(LEFTMOST_CELL_BIT >> (x % 8));
  return out;
}

// The palette comes first, three bytes per colour, and the glyphs follow in TIME_FONT_ORDER
// whatever order they were drawn in. Each character before the space must be in the map.
std::vector<std::uint8_t> build_font(const Palette& palette, const std::map<char, GlyphMask>& glyphs) {
  std::vector<std::uint8_t> font(TIME_CAPTION_FONT_BYTES, 0);
  for (std::size_t n = 0; n < PALETTE_COLOURS; ++n)
    for (std::size_t component = 0; component < 3; ++component) font[n * 3 + component] = palette[n][component];
  for (std::size_t k = 0; k < SPACE_INDEX; ++k) {
    const char c = TIME_FONT_ORDER[k];
    auto it = glyphs.find(c);
    if (it == glyphs.end()) throw CaptionDataError("glyph " + describe_char(c) + " is not drawn");
    const auto bytes = encode_glyph(shade_glyph(it->second, describe_char(c)));
    std::copy(bytes.begin(), bytes.end(), font.begin() + static_cast<std::ptrdiff_t>(glyph_offset_of(k)));
  }
  // The space's glyph and the unused tail stay zero.
  return font;
}

std::vector<std::string> parse_captions(std::string_view text, const std::string& source_name) {
  std::vector<std::string> captions;
  std::vector<std::string> lines = split_lines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int line_no = static_cast<int>(i + 1);
    const std::string& line = lines[i];
    if (is_blank_or_comment(line)) continue;
    const std::size_t open = line.find('"');
    // With no opening quote, close becomes npos too, so the one test below covers both missing
    // quotes. The text ends at the second quote and can't contain one itself.
    const std::size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    if (close == std::string::npos) fail(source_name, line_no, "expected SLOT \"TEXT\" TRAILING_SPACES");
    std::istringstream head(line.substr(0, open));
    long slot = -1;
    std::string extra;
    if (!(head >> slot) || (head >> extra)) fail(source_name, line_no, "expected the slot number before the text");
    // Slots must be numbered from 0 without gaps or repeats, because a caption's place in the
    // result is its slot.
    if (slot != static_cast<long>(captions.size()))
      fail(source_name, line_no, "expected slot " + std::to_string(captions.size()) + ", found " + std::to_string(slot));
    std::istringstream tail(line.substr(close + 1));
    long trailing = -1;
    if (!(tail >> trailing) || trailing < 0) fail(source_name, line_no, "expected the number of trailing spaces after the text");
    if (tail >> extra && extra[0] != COMMENT) fail(source_name, line_no, "unexpected text after the trailing spaces");
    std::string caption = line.substr(open + 1, close - open - 1);
    for (char c : caption)
      if (font_index(c) < 0)
        fail(source_name, line_no, describe_char(c) + " has no glyph (the font has A-Z, 0-9, ?!.,(): and the space)");
    caption.append(static_cast<std::size_t>(trailing), ' ');
    if (caption.empty()) fail(source_name, line_no, "a caption needs at least one character");
    // Has to come before the lookup below, which would otherwise index past the last length.
    if (captions.size() == CAPTION_COUNT) fail(source_name, line_no, "more than 15 captions");
    const std::size_t want = CAPTION_LENGTHS[captions.size()];
    if (caption.size() != want)
      fail(source_name, line_no, "caption " + std::to_string(slot) + " must be " + std::to_string(want) +
                                     " characters with its trailing spaces, it is " + std::to_string(caption.size()));
    captions.push_back(caption);
  }
  if (captions.size() != CAPTION_COUNT)
    fail(source_name, 0, "expected 15 captions, found " + std::to_string(captions.size()));
  return captions;
}

// Offsets count from the start of the blob, table included, so the first caption begins at
// CAPTION_TABLE_BYTES.
std::vector<std::uint8_t> build_captions(const std::vector<std::string>& captions) {
  if (captions.size() != CAPTION_COUNT) throw CaptionDataError("expected 15 captions");
  std::vector<std::uint8_t> blob(CAPTION_TABLE_BYTES, 0);
  for (std::size_t slot = 0; slot < CAPTION_COUNT; ++slot) {
    const std::string& caption = captions[slot];
    if (caption.empty()) throw CaptionDataError("caption " + std::to_string(slot) + " is empty");
    // A zero byte ends a caption, so one inside the text would cut it short when read back.
    if (caption.find('\0') != std::string::npos) throw CaptionDataError("caption " + std::to_string(slot) + " holds a 0 byte");
    const std::size_t offset = blob.size();
    if (offset + caption.size() + 1 > MAX_16BIT_OFFSET) throw CaptionDataError("captions do not fit 16-bit offsets");
    // Low byte first: offset 0x0123 is stored as 23 01, the order in which caption_text joins the
    // bytes again.
    blob[slot * 2] = static_cast<std::uint8_t>(offset & 0xFF);
    blob[slot * 2 + 1] = static_cast<std::uint8_t>(offset >> 8);
    blob.insert(blob.end(), caption.begin(), caption.end());
    blob.push_back(0);
  }
  return blob;
}

std::string caption_text(const std::uint8_t* blob, std::size_t blob_bytes, std::size_t slot) {
  if (slot >= CAPTION_COUNT || blob_bytes < CAPTION_TABLE_BYTES) throw CaptionDataError("no caption table entry");
  const std::uint16_t offset = static_cast<std::uint16_t>(blob[slot * 2] | (blob[slot * 2 + 1] << 8));
  std::string text;
  for (std::size_t at = offset;; ++at) {
    // Tested before each read, so a bad offset or a missing terminator ends in an error and not in
    // a read beyond the blob.
    if (at >= blob_bytes) throw CaptionDataError("caption " + std::to_string(slot) + " runs past the end of the blob");
    if (blob[at] == 0) return text;
    text.push_back(static_cast<char>(blob[at]));
  }
}

// Collects one bit from each plane, the reverse of encode_glyph. The offset is that of the glyph
// within the whole font, and x and y are used as given, so they must lie inside the glyph.
std::uint8_t glyph_pixel(const std::uint8_t* font, std::size_t glyph_offset, std::size_t x, std::size_t y) {
  std::uint8_t value = 0;
  for (std::size_t plane = 0; plane < GLYPH_PLANES; ++plane) {
    const std::uint8_t byte = font[glyph_offset + plane * GLYPH_PLANE_BYTES + y * GLYPH_ROW_BYTES + x / 8];
    if (byte & (LEFTMOST_CELL_BIT >> (x % 8))) value |= static_cast<std::uint8_t>(1 << plane);
  }
  return value;
}

}  // namespace captions
