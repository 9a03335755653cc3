// The PRESENTATION artwork: drawing and the scroll text compiler (presentation_art.h).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "parts/presentation/data/presentation_layout.h"
#include "tools/fonts/font_source.h"
#include "tools/generator/generator.h"
#include "util/png_io/png_io.h"
#include "tools/presentation_art/presentation_art.h"

namespace pp = parts::presentation;

namespace presentation_art {

struct Rgb {
  uint8_t r, g, b;
};

// The grey levels of logo palette entries 0 to 31: where the portraits' greys fade to.
constexpr uint8_t GREY_LEVEL[pp::GREY_LEVELS] = {0,  2,  4,  6,  8,  9,  11, 13, 15, 17, 19,
                                                 21, 23, 25, 26, 28, 30, 32, 34, 36, 38, 40,
                                                 42, 44, 45, 47, 49, 51, 53, 55, 57, 59};

// Font colours F0h-F7h: from pale gold at the top of a glyph through orange to deep red;
// F8h-FFh a darker copy (unused by the shipped glyphs).
constexpr Rgb FONT_COLOURS[8] = {{63, 60, 40}, {63, 56, 24}, {63, 50, 12}, {63, 42, 6},
                                 {62, 33, 4},  {58, 24, 4},  {50, 16, 6},  {40, 10, 8}};

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) { generator::write_output(path, bytes); }

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<uint8_t> logo_palette() {
  std::vector<uint8_t> pal(pp::PALETTE_BYTES, 0);
  for (int i = 0; i < pp::GREY_LEVELS; ++i) pal[3 * i] = pal[3 * i + 1] = pal[3 * i + 2] = GREY_LEVEL[i];
  for (int i = 0; i < pp::FONT_COLOURS; ++i) {
    Rgb c = FONT_COLOURS[i % 8];
    if (i >= 8) c = {uint8_t(c.r / 2), uint8_t(c.g / 2), uint8_t(c.b / 2)};
    const int e = pp::FONT_FIRST_COLOUR + i;
    pal[3 * e] = c.r;
    pal[3 * e + 1] = c.g;
    pal[3 * e + 2] = c.b;
  }
  return pal;
}

// A grey of the logo, 0 (darkest) to 1 (brightest), as a colour 4-31.
uint8_t logo_grey(double level) {
  level = std::clamp(level, 0.0, 1.0);
  return uint8_t(pp::LOGO_FIRST_GREY + std::lround(level * (pp::LOGO_LAST_GREY - pp::LOGO_FIRST_GREY)));
}

// --- logo ---------------------------------------------------------------------------------

// The makers' name in the big letters of the logo.
constexpr const char* GROUP_NAME = "PLOOBIX";
// One pixel of the 8 x 8 set becomes a cell of 4 x 3: the name has 23 rows between the top
// row the upper area always shows and the window's frame.
constexpr int LETTER_CELL_W_PX = 4;
constexpr int LETTER_CELL_H_PX = 3;
constexpr int LETTER_GAP_PX = 4;
// The upper area's top row is logo row v - 28 for the y swing v = 0 to 79 (logo row 0 lies on
// video-memory row 56, the area's top row is 28 + v), so only rows from 51 down stay on screen
// over the whole swing; the name's outline (two pixels above its letters) starts there.
constexpr int ALWAYS_SHOWN_TOP_ROW = 79 - 28;
constexpr int NAME_TOP_ROW = ALWAYS_SHOWN_TOP_ROW + 2;
// The window's frame keeps 2 rows above the window (rows 74-75), continued as a rule across
// the logo right under the name's last row, 73.
constexpr int FRAME_TOP_ROWS = 2;

std::vector<uint8_t> draw_logo(const fontgen::Font& font) {
  std::vector<uint8_t> pic = logo_palette();
  std::vector<uint8_t> px(size_t(pp::LOGO_WIDTH_PX) * pp::LOGO_HEIGHT_ROWS, pp::LOGO_TRANSPARENT);
  auto at = [&](int x, int y) -> uint8_t& { return px[size_t(y) * pp::LOGO_WIDTH_PX + size_t(x)]; };
  auto inside = [](int x, int y) { return x >= 0 && y >= 0 && x < pp::LOGO_WIDTH_PX && y < pp::LOGO_HEIGHT_ROWS; };

  // The name: 7 letters of 6 used columns x 7 rows in 5-pixel cells, with rounded inner
  // corners, shaded like chrome (bright sky above a dark horizon, a lighter floor below it),
  // lit edges on the upper left, shadowed edges on the lower right, and a dark outline.
  const std::string name = GROUP_NAME;
  const int letter_w = 6 * LETTER_CELL_W_PX + LETTER_GAP_PX;
  const int left = (pp::LOGO_WIDTH_PX - int(name.size()) * letter_w + LETTER_GAP_PX) / 2;
  std::vector<uint8_t> mask(px.size(), 0);
  auto masked = [&](int x, int y) { return inside(x, y) && mask[size_t(y) * pp::LOGO_WIDTH_PX + size_t(x)] != 0; };
  for (size_t i = 0; i < name.size(); ++i) {
    const uint8_t* g = font.glyph(uint8_t(name[i]));
    for (int gy = 0; gy < 7; ++gy)
      for (int gx = 0; gx < 6; ++gx) {
        if (!(g[gy] & (0x80 >> gx))) continue;
        for (int cy = 0; cy < LETTER_CELL_H_PX; ++cy)
          for (int cx = 0; cx < LETTER_CELL_W_PX; ++cx) {
            const int x = left + int(i) * letter_w + gx * LETTER_CELL_W_PX + cx;
            const int y = NAME_TOP_ROW + gy * LETTER_CELL_H_PX + cy;
            if (inside(x, y)) mask[size_t(y) * pp::LOGO_WIDTH_PX + size_t(x)] = 1;
          }
      }
  }
  constexpr int NAME_HEIGHT = 7 * LETTER_CELL_H_PX;
  for (int y = 0; y < pp::LOGO_HEIGHT_ROWS; ++y)
    for (int x = 0; x < pp::LOGO_WIDTH_PX; ++x) {
      if (!masked(x, y)) continue;
      const double t = double(y - NAME_TOP_ROW) / NAME_HEIGHT;  // 0 top, 1 bottom
      double level = t < 0.5 ? 1.0 - 0.9 * t : 0.25 + 0.9 * (t - 0.5);
      if (!masked(x - 1, y) || !masked(x, y - 1)) level = 1.0;
      else if (!masked(x - 2, y) || !masked(x, y - 2)) level = std::max(level, 0.8);
      if (!masked(x + 1, y) || !masked(x, y + 1)) level = 0.15;
      else if (!masked(x + 2, y) || !masked(x, y + 2)) level = std::min(level, 0.4);
      at(x, y) = logo_grey(level);
    }
  for (int y = 0; y < pp::LOGO_HEIGHT_ROWS; ++y)
    for (int x = 0; x < pp::LOGO_WIDTH_PX; ++x) {
      if (masked(x, y)) continue;
      bool near = false;
      for (int dy = -1; dy <= 2 && !near; ++dy)
        for (int dx = -1; dx <= 2 && !near; ++dx) near = masked(x + dx, y + dy);
      if (near) at(x, y) = pp::LOGO_FIRST_GREY;
    }

  // A bevelled rule under the name, on the rows of the frame's top edge.
  const int rule_y = pp::PORTRAIT_LOGO_Y - FRAME_TOP_ROWS;
  for (int y = rule_y; y < pp::PORTRAIT_LOGO_Y; ++y)
    for (int x = 12; x < pp::LOGO_WIDTH_PX - 12; ++x) {
      const double level = y == rule_y ? 1.0 : 0.1;
      at(x, y) = logo_grey(level);
    }

  // The frame of the portrait window: a bevelled band round the inverted triangle, from
  // 6 pixels outside the silhouette to the window's edge; the window itself colour 20h.
  for (int y = 0; y < pp::LOGO_HEIGHT_ROWS; ++y)
    for (int x = 0; x < pp::LOGO_WIDTH_PX; ++x) {
      const int fx = x - pp::PORTRAIT_LOGO_X;
      const int fy = y - pp::PORTRAIT_LOGO_Y;
      if (pp::in_window(fx, fy)) {
        at(x, y) = pp::LOGO_WINDOW;
        continue;
      }
      // Distance outside the window's triangle along the rows and the slanted sides.
      const int left_edge = pp::SILHOUETTE_LEFT_PX + fy + pp::WINDOW_INSET_PX;
      const int right_edge = pp::SILHOUETTE_RIGHT_PX - fy - pp::WINDOW_INSET_PX;
      int d = 1000;
      if (fy >= -10 && fy < pp::WINDOW_ROWS + 10) {
        if (fy < 0 && fy >= -FRAME_TOP_ROWS && fx >= left_edge - 10 && fx < right_edge + 10) d = -fy;
        const int dl = left_edge - fx, dr = fx - right_edge + 1;
        if (fy >= 0 && fy < pp::WINDOW_ROWS) d = std::max(dl, dr);
        if (fy >= pp::WINDOW_ROWS && fx >= left_edge - 10 && fx < right_edge + 10)
          d = std::max({fy - pp::WINDOW_ROWS + 1, dl, dr});
      }
      if (d >= 1 && d <= 10) {
        // Light on the outer edge, darker inwards: a raised rim round a sunken window.
        const double level = d >= 9 ? 0.2 : 0.95 - 0.07 * d;
        at(x, y) = logo_grey(level);
      }
    }
  pic.insert(pic.end(), px.begin(), px.end());
  return pic;
}

// --- font -------------------------------------------------------------------------------

std::vector<uint8_t> draw_font(const fontgen::Font& font) {
  std::vector<uint8_t> out(pp::PALETTE_BYTES, 0);
  constexpr int DOT_W = 4, DOT_H = 2, SOURCE_ROWS = 7;
  for (int g = 0; g < pp::GLYPH_COUNT; ++g) {
    std::vector<uint8_t> glyph(pp::GLYPH_PIXELS, 0);
    const uint8_t code = uint8_t(pp::GLYPH_CHARACTERS[g]);
    if (g != pp::SPACE_GLYPH && g != pp::BLANK_GLYPH) {
      // Code 99h has no glyph in the 7-bit set: it is drawn as the heart.
      const uint8_t* rows = font.glyph(code == pp::SPECIAL_CHARACTER ? 0x03 : code);
      for (int sy = 0; sy < SOURCE_ROWS; ++sy)
        for (int sx = 0; sx < 8; ++sx) {
          if (!(rows[sy] & (0x80 >> sx))) continue;
          for (int dy = 0; dy < DOT_H; ++dy)
            for (int dx = 0; dx < DOT_W; ++dx) {
              const int x = sx * DOT_W + dx, y = sy * DOT_H + dy;
              // Row 15 and columns 30-31 stay background, which spaces the characters.
              if (x >= pp::GLYPH_WIDTH_PX - 2 || y >= pp::GLYPH_HEIGHT_ROWS - 1) continue;
              // Shade from F0h at the top to F7h at the bottom; the dot's right edge darker.
              int shade = y / 2;
              if (dx == DOT_W - 1) shade = std::min(shade + 1, 7);
              glyph[size_t(y) * pp::GLYPH_WIDTH_PX + size_t(x)] = uint8_t(pp::FONT_FIRST_COLOUR + shade);
            }
        }
    }
    out.insert(out.end(), glyph.begin(), glyph.end());
  }
  return out;
}

// --- scroll text ------------------------------------------------------------------------

struct CodeKind {
  uint8_t byte;
  int arguments;
};
const std::map<std::string, CodeKind> CODES = {
    {"BAR_SPEED", {0x40, 1}}, {"WAVE_X", {0x9C, 1}},  {"WAVE_Y", {0x7B, 1}},
    {"BAR_MODE", {0x7C, 1}},  {"PICTURE", {0x5C, 2}}, {"MIRROR", {0x7E, 1}},
};

std::vector<uint8_t> compile_scroll_text(const std::string& text, const std::string& text_path,
                                         const std::string& codes_text, const std::string& codes_path) {
  // The wording: line breaks are blanks, comment lines (starting with ';') are left out.
  std::string chars;
  {
    std::istringstream lines(text);
    std::string line;
    bool first = true;
    int line_no = 0;
    while (std::getline(lines, line)) {
      ++line_no;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty() && line[0] == ';') continue;
      if (!line.empty() && line[0] == '@') {
        // "@N": blanks up to N characters, so that what follows starts at count N.
        const size_t target = std::stoul(line.substr(1));
        if (chars.size() > target)
          throw std::runtime_error(text_path + ":" + std::to_string(line_no) + ": the text before it has " +
                                   std::to_string(chars.size()) + " characters, more than " + std::to_string(target));
        // Text that ends exactly at N would run into the word after the position without a blank.
        if (chars.size() == target && !chars.empty() && chars.back() != ' ')
          throw std::runtime_error(text_path + ":" + std::to_string(line_no) + ": the text before it ends at " +
                                   std::to_string(target) + " with no blank, so it would join the next word");
        chars.append(target - chars.size(), ' ');
        first = true;
        continue;
      }
      if (!first) chars += ' ';
      chars += line;
      first = false;
    }
  }
  // The line starts blank and ends with two blanks before its end code.
  if (chars.rfind("          ", 0) != 0 || chars.size() < 2 || chars.substr(chars.size() - 2) != "  ")
    throw std::runtime_error(text_path + ": the text must begin with ten blanks and end with two");
  std::string glyphs(pp::GLYPH_CHARACTERS);
  for (size_t i = 0; i < chars.size(); ++i) {
    const char c = chars[i];
    if (glyphs.find(c) == std::string::npos || c == '_' || c == '#' || CODES.end() != std::find_if(CODES.begin(), CODES.end(), [c](const auto& k) { return k.second.byte == uint8_t(c); }))
      throw std::runtime_error(text_path + ": character '" + std::string(1, c) + "' at " + std::to_string(i) + " cannot be shown");
  }
  if (int(chars.size()) != pp::SCROLL_TEXT_CHARACTERS)
    throw std::runtime_error(text_path + ": " + std::to_string(chars.size()) + " characters, the text needs exactly " +
                             std::to_string(pp::SCROLL_TEXT_CHARACTERS) + " (with its two closing blanks)");

  std::multimap<int, std::vector<uint8_t>> codes;  // keeps the file's order at one count
  std::istringstream lines(codes_text);
  std::string line;
  int line_no = 0, last = -1, end_at = -1;
  while (std::getline(lines, line)) {
    ++line_no;
    if (line.empty() || line[0] == ';') continue;
    std::istringstream f(line);
    int count;
    std::string name;
    if (!(f >> count >> name)) throw std::runtime_error(codes_path + ":" + std::to_string(line_no) + ": expected COUNT NAME ARGS");
    if (count < last) throw std::runtime_error(codes_path + ":" + std::to_string(line_no) + ": counts must not go down");
    last = count;
    if (name == "END") {
      end_at = count;
      continue;
    }
    const auto kind = CODES.find(name);
    if (kind == CODES.end()) throw std::runtime_error(codes_path + ":" + std::to_string(line_no) + ": unknown code " + name);
    std::vector<uint8_t> bytes = {kind->second.byte};
    for (int a = 0; a < kind->second.arguments; ++a) {
      int v;
      if (!(f >> v) || v < 0 || v > 255) throw std::runtime_error(codes_path + ":" + std::to_string(line_no) + ": bad argument");
      bytes.push_back(uint8_t(v));
    }
    if (name == "BAR_MODE" && bytes[1] > 1) throw std::runtime_error(codes_path + ":" + std::to_string(line_no) + ": bar mode 0 or 1");
    if (name == "PICTURE" && (bytes[1] > 7 || bytes[2] > 2)) throw std::runtime_error(codes_path + ":" + std::to_string(line_no) + ": picture 0-7, sequence 0-2");
    if (count > int(chars.size())) throw std::runtime_error(codes_path + ":" + std::to_string(line_no) + ": beyond the text");
    codes.emplace(count, bytes);
  }
  if (end_at != int(chars.size())) throw std::runtime_error(codes_path + ": END must stand at the text's end, " + std::to_string(chars.size()));
  std::vector<uint8_t> out;
  for (int i = 0; i <= int(chars.size()); ++i) {
    auto [a, b] = codes.equal_range(i);
    for (auto it = a; it != b; ++it) out.insert(out.end(), it->second.begin(), it->second.end());
    if (i < int(chars.size())) out.push_back(uint8_t(chars[size_t(i)]));
  }
  out.push_back(0x00);
  if (int(out.size()) != pp::SCROLL_TEXT_BYTES)
    throw std::runtime_error("the scroll text has " + std::to_string(out.size()) + " bytes, expected " + std::to_string(pp::SCROLL_TEXT_BYTES));
  return out;
}

// --- previews ---------------------------------------------------------------------------

// Writes 6-bit DAC colours as an 8-bit RGB PNG.
void write_png(const std::string& path, int w, int h, const std::vector<Rgb>& rgb) {
  std::vector<uint8_t> bytes(rgb.size() * 3);
  for (size_t i = 0; i < rgb.size(); ++i) {
    bytes[i * 3] = uint8_t(rgb[i].r * 255 / 63);
    bytes[i * 3 + 1] = uint8_t(rgb[i].g * 255 / 63);
    bytes[i * 3 + 2] = uint8_t(rgb[i].b * 255 / 63);
  }
  png_io::write_rgb(path, w, h, bytes.data());
}

// The logo over a stand-in for the bars, each portrait in its window, and the font sheet.
void write_previews(const std::string& dir, const std::vector<uint8_t>& logo, const std::vector<uint8_t>& font,
                    const std::vector<uint8_t>& frames) {
  auto colour_of = [&](uint8_t c, int y) -> Rgb {
    if (c == 0) return {uint8_t(20 + 20 * std::sin(y * 0.2)), 0, uint8_t(20 + 20 * std::cos(y * 0.15))};
    if (c < 0x20) return {logo[3u * c], logo[3u * c + 1], logo[3u * c + 2]};
    const int g = c - 0x20;
    if (g < 32) return {logo[3u * g], logo[3u * g + 1], logo[3u * g + 2]};
    return {logo[3u * c], logo[3u * c + 1], logo[3u * c + 2]};
  };
  for (int p = 0; p <= pp::PORTRAIT_COUNT; ++p) {
    std::vector<Rgb> img(size_t(pp::LOGO_WIDTH_PX) * pp::LOGO_HEIGHT_ROWS);
    for (int y = 0; y < pp::LOGO_HEIGHT_ROWS; ++y)
      for (int x = 0; x < pp::LOGO_WIDTH_PX; ++x) {
        uint8_t c = logo[pp::PALETTE_BYTES + size_t(y) * pp::LOGO_WIDTH_PX + size_t(x)];
        const int fx = x - pp::PORTRAIT_LOGO_X, fy = y - pp::PORTRAIT_LOGO_Y;
        if (p < pp::PORTRAIT_COUNT && pp::in_silhouette(fx, fy))
          c = frames[size_t(p) * pp::PORTRAIT_BYTES + size_t(fy) * pp::PORTRAIT_WIDTH_PX + size_t(fx)];
        img[size_t(y) * pp::LOGO_WIDTH_PX + size_t(x)] = c == 0 && p < pp::PORTRAIT_COUNT && pp::in_silhouette(fx, fy) ? Rgb{0, 0, 0} : colour_of(c, y);
      }
    write_png(dir + "/logo_" + (p < pp::PORTRAIT_COUNT ? "portrait_" + std::to_string(p) : std::string("empty")) + ".png",
              pp::LOGO_WIDTH_PX, pp::LOGO_HEIGHT_ROWS, img);
  }
  constexpr int SHEET_COLUMNS = 10;
  const int w = SHEET_COLUMNS * pp::GLYPH_WIDTH_PX, h = pp::GLYPH_COUNT / SHEET_COLUMNS * pp::GLYPH_HEIGHT_ROWS;
  std::vector<Rgb> sheet(size_t(w) * size_t(h), Rgb{0, 0, 8});
  for (int g = 0; g < pp::GLYPH_COUNT; ++g)
    for (int y = 0; y < pp::GLYPH_HEIGHT_ROWS; ++y)
      for (int x = 0; x < pp::GLYPH_WIDTH_PX; ++x) {
        const uint8_t c = font[pp::PALETTE_BYTES + size_t(g) * pp::GLYPH_PIXELS + size_t(y) * pp::GLYPH_WIDTH_PX + size_t(x)];
        if (c) sheet[size_t((g / SHEET_COLUMNS) * pp::GLYPH_HEIGHT_ROWS + y) * size_t(w) + size_t((g % SHEET_COLUMNS) * pp::GLYPH_WIDTH_PX + x)] = colour_of(c, 0);
      }
  write_png(dir + "/font.png", w, h, sheet);
}

}  // namespace presentation_art

