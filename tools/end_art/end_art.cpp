// Build-time generator of END PART's data: turns the editable sources in parts/end/data/ into
// the binary layouts the part embeds.
//
//   end_art --font font.txt --pages pages.txt --sine sine_x.txt
//           --font-out end_page_font.bin --pages-out end_page_text.bin --sine-out end_sine_x.bin
//
// Font: 49 glyphs drawn on 8 x 9 grids, each cell 2 pixels wide and 3 rows high (the top grid
// row 2 rows; pixel rows 0 and 26 blank: 16 x 27 in all). The blocky cells are softened into
// strokes with rounded corners (through the blurred cell mask), and each stroke is
// shaded as a rounded bar lit from the upper left: a bright bevel on its upper and left
// edges, a flat face, a dark bevel on its lower and right edges, and a dark shadow one pixel
// to the lower right. Stored as PlanarGlyphs: plane 0's 27 rows of 2 bytes, then plane 1's,
// then plane 2's, leftmost pixel in bit 7; 162 bytes a glyph, in font order.
// Grey numbers (the part's TEXT_GREYS): 7 brightest, then 1, 2, 3, 4, 5, and 6 darkest.
//
// Pages: 46 pages of 6 lines of 17 characters; each page becomes 02h n (PAGE_TIME), its
// characters, with 01h (PAGE_HALF_STEP) before each line marked '>'; a final 00h
// (PAGE_RESTART). The stream must come to exactly 4800 bytes.
//
// SINE_X: 256 numbers 0 to 253, written as little-endian words.
//
// Any fault in a source is reported with its file and line, and the generator exits with 1.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "parts/end/data/end_art_layout.h"
#include "tools/generator/generator.h"

namespace {

using end_art::FONT_ORDER;
using end_art::GLYPH_BYTES;
using end_art::GLYPH_PLANES;
using end_art::GLYPH_ROWS;
constexpr int GRID_COLUMNS = 8;
constexpr int GRID_ROWS = 9;
constexpr int CELL_WIDTH = 2;
constexpr int CELL_HEIGHT = 3;
constexpr int GLYPH_WIDTH = end_art::GLYPH_WIDTH_PX;
static_assert(GLYPH_WIDTH == GRID_COLUMNS * CELL_WIDTH && GLYPH_ROWS == GRID_ROWS * CELL_HEIGHT);
constexpr int TOP_BLANK_ROWS = 1;

constexpr uint8_t GREY_SHADOW = 6;
// The ink's greys from dark to bright: 20, 28, 36, 40, 44, 52 in the part's greys.
constexpr std::array<uint8_t, 6> INK_GREYS = {5, 4, 3, 2, 1, 7};
// The softening blur (a Gaussian, in pixels) and how far in from the outline the bevel reaches,
// in units of the blurred mask.
constexpr double SOFTEN_SIGMA_PX = 0.75;
constexpr double KEEP_INK_ABOVE = 0.40;
constexpr double FILL_PAPER_ABOVE = 0.50;
constexpr int SOFTEN_REACH_PX = 3;
constexpr double BEVEL_DEPTH = 0.5;

using end_art::PAGE_COUNT;
using end_art::PAGE_HALF_STEP;
using end_art::PAGE_LINES;
using end_art::PAGE_RESTART;
using end_art::PAGE_TIME;
constexpr int LINE_CHARACTERS = end_art::PAGE_LINE_CHARACTERS;
constexpr size_t PAGE_TEXT_BYTES = end_art::PAGE_TEXT_BYTES;
constexpr int MAX_PAGE_TIME = 255;

using end_art::SINE_ENTRIES;
using end_art::SINE_MAX;

struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(const std::string& file, int line, const std::string& what) {
  throw SourceError(file + ":" + std::to_string(line) + ": " + what);
}

std::vector<std::string> read_lines(const std::string& file) {
  std::ifstream in(file);
  if (!in) throw SourceError("cannot read " + file);
  std::vector<std::string> lines;
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  return lines;
}

bool skip(const std::string& l) { return l.empty() || l[0] == '#'; }

void write_file(const std::string& file, const std::vector<uint8_t>& bytes) {
  try {
    generator::write_output(file, bytes);
  } catch (const std::runtime_error& e) {
    throw SourceError(e.what());
  }
}

using Grid = std::array<std::string, GRID_ROWS>;

std::vector<uint8_t> shade_glyph(const Grid& grid) {
  // Pixel row 0 stays blank in every glyph: a line that begins with a half step wraps its
  // last cell's right byte into byte 0 of the buffer's following rows, and leaves byte 0 of
  // the line's top row as the previous page drew it; with that row blank in every glyph, what
  // is left there is always paper. Grid row 0 therefore gets pixel rows 1-2, grid rows 1 to 8
  // three rows each (3-5, ..., 24-26 minus the last), and pixel row 26 stays blank too.
  auto grid_row = [](int y) { return (y + 1) / CELL_HEIGHT; };
  auto cell_ink = [&grid, &grid_row](int x, int y) {
    if (x < 0 || y < TOP_BLANK_ROWS || x >= GLYPH_WIDTH || y >= GLYPH_ROWS - 1) return 0.0;
    const int r = grid_row(y);
    return r < GRID_ROWS && grid[size_t(r)][size_t(x / CELL_WIDTH)] == '#' ? 1.0 : 0.0;
  };
  // The blurred cell mask: 1 deep inside a stroke, about 0.5 on its outline.
  std::array<std::array<double, GLYPH_WIDTH>, GLYPH_ROWS> soft{};
  for (int y = 0; y < GLYPH_ROWS; ++y)
    for (int x = 0; x < GLYPH_WIDTH; ++x) {
      double sum = 0, weight = 0;
      for (int dy = -SOFTEN_REACH_PX; dy <= SOFTEN_REACH_PX; ++dy)
        for (int dx = -SOFTEN_REACH_PX; dx <= SOFTEN_REACH_PX; ++dx) {
          const double w = std::exp(-(dx * dx + dy * dy) / (2 * SOFTEN_SIGMA_PX * SOFTEN_SIGMA_PX));
          sum += w * cell_ink(x + dx, y + dy);
          weight += w;
        }
      soft[size_t(y)][size_t(x)] = sum / weight;
    }
  // A drawn pixel goes where the blurred mask is thin (the tip of an outer corner); paper
  // fills where it is thick (the inner corner of a step), which smooths the staircases of
  // slanted and round strokes without thinning the narrow ones.
  auto ink = [&soft, &cell_ink](int x, int y) {
    if (x < 0 || y < TOP_BLANK_ROWS || x >= GLYPH_WIDTH || y >= GLYPH_ROWS - 1) return false;
    return soft[size_t(y)][size_t(x)] >= (cell_ink(x, y) > 0 ? KEEP_INK_ABOVE : FILL_PAPER_ABOVE);
  };
  auto field = [&soft](int x, int y) {
    return soft[size_t(std::clamp(y, 0, GLYPH_ROWS - 1))][size_t(std::clamp(x, 0, GLYPH_WIDTH - 1))];
  };
  // The light's direction across the page: from the upper left.
  const double lx = -0.45, ly = -0.55;
  std::vector<uint8_t> out(GLYPH_BYTES, 0);
  for (int y = 0; y < GLYPH_ROWS; ++y)
    for (int x = 0; x < GLYPH_WIDTH; ++x) {
      uint8_t v = 0;
      if (ink(x, y)) {
        // The outward direction of the nearest outline, from the mask's slope; near the
        // outline the surface turns towards it, as on a rounded bar.
        double gx = field(x - 1, y) - field(x + 1, y), gy = field(x, y - 1) - field(x, y + 1);
        const double g = std::hypot(gx, gy);
        if (g > 0) gx /= g, gy /= g;
        const double edge = 1.0 - std::clamp((soft[size_t(y)][size_t(x)] - KEEP_INK_ABOVE) / BEVEL_DEPTH, 0.0, 1.0);
        const double tilt = std::sin(edge * 1.25);
        // Only the sideways part of the surface's slope matters: the face of a stroke takes
        // the middle grey, an edge turned to the light a brighter one, one turned away darker.
        const double light = std::clamp(0.5 + 2.4 * tilt * (gx * lx + gy * ly), 0.0, 0.999);
        v = INK_GREYS[size_t(light * INK_GREYS.size())];
      } else if (y >= TOP_BLANK_ROWS && ink(x - 1, y - 1)) {
        v = GREY_SHADOW;
      }
      for (int p = 0; p < GLYPH_PLANES; ++p)
        if (v & (1 << p)) out[size_t((p * GLYPH_ROWS + y) * 2 + x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
  return out;
}

std::vector<uint8_t> make_font(const std::string& file) {
  const std::vector<std::string> lines = read_lines(file);
  std::map<char, Grid> glyphs;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (skip(lines[i])) continue;
    const std::string& l = lines[i];
    if (l.rfind("glyph ", 0) != 0) fail(file, int(i + 1), "expected \"glyph C\"");
    const std::string name = l.substr(6);
    char c = 0;
    if (name == "space")
      c = ' ';
    else if (name.size() == 1)
      c = name[0];
    else
      fail(file, int(i + 1), "a glyph is named by one character or \"space\"");
    if (FONT_ORDER.find(c) == std::string_view::npos) fail(file, int(i + 1), "character not in the font order");
    if (glyphs.count(c)) fail(file, int(i + 1), "glyph drawn twice");
    Grid g;
    for (int r = 0; r < GRID_ROWS; ++r) {
      const size_t at = i + 1 + size_t(r);
      if (at >= lines.size()) fail(file, int(at + 1), "glyph cut short");
      const std::string& row = lines[at];
      if (row.size() != size_t(GRID_COLUMNS) || row.find_first_not_of("#.") != std::string::npos)
        fail(file, int(at + 1), "a glyph row is 8 characters of '#' and '.'");
      g[size_t(r)] = row;
    }
    glyphs[c] = g;
    i += GRID_ROWS;
  }
  std::vector<uint8_t> font;
  for (char c : FONT_ORDER) {
    auto it = glyphs.find(c);
    if (it == glyphs.end()) throw SourceError(file + ": no glyph for '" + std::string(1, c) + "'");
    const std::vector<uint8_t> g = shade_glyph(it->second);
    font.insert(font.end(), g.begin(), g.end());
  }
  return font;
}

std::vector<uint8_t> make_pages(const std::string& file) {
  const std::vector<std::string> lines = read_lines(file);
  std::vector<uint8_t> out;
  int pages = 0;
  int lines_in_page = PAGE_LINES;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    const int n = int(i + 1);
    if (skip(l)) continue;
    if (l.rfind("page ", 0) == 0) {
      if (lines_in_page != PAGE_LINES) fail(file, n, "the page before has not 6 lines");
      int t = 0;
      try {
        size_t used = 0;
        t = std::stoi(l.substr(5), &used);
        if (used != l.size() - 5) throw std::invalid_argument("tail");
      } catch (const std::exception&) {
        fail(file, n, "\"page N\" needs a number");
      }
      if (t < 1 || t > MAX_PAGE_TIME) fail(file, n, "a page's time is 1 to 255");
      out.push_back(PAGE_TIME);
      out.push_back(uint8_t(t));
      ++pages;
      lines_in_page = 0;
      continue;
    }
    if (lines_in_page >= PAGE_LINES) fail(file, n, "a text line outside a page, or a seventh line");
    if (l.size() != size_t(LINE_CHARACTERS + 3) || (l[0] != ' ' && l[0] != '>') || l[1] != '|' || l.back() != '|')
      fail(file, n, "a line is ' |' or '>|', 17 characters, then '|'");
    const std::string text = l.substr(2, LINE_CHARACTERS);
    if (l[0] == '>') {
      if (text.back() != ' ') fail(file, n, "a half-step line's 17th character must be a space");
      out.push_back(PAGE_HALF_STEP);
    }
    for (char c : text) {
      if (FONT_ORDER.find(c) == std::string_view::npos)
        fail(file, n, std::string("character '") + c + "' is not in the font");
      out.push_back(uint8_t(c));
    }
    ++lines_in_page;
  }
  if (lines_in_page != PAGE_LINES) throw SourceError(file + ": the last page has not 6 lines");
  if (pages != PAGE_COUNT) throw SourceError(file + ": " + std::to_string(pages) + " pages, 46 wanted");
  out.push_back(PAGE_RESTART);
  if (out.size() != PAGE_TEXT_BYTES)
    throw SourceError(file + ": the page stream is " + std::to_string(out.size()) + " bytes, 4800 wanted");
  return out;
}

std::vector<uint8_t> make_sine(const std::string& file) {
  const std::vector<std::string> lines = read_lines(file);
  std::vector<uint8_t> out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (skip(lines[i])) continue;
    std::istringstream in(lines[i]);
    std::string word;
    while (in >> word) {
      int v = -1;
      try {
        size_t used = 0;
        v = std::stoi(word, &used);
        if (used != word.size()) v = -1;
      } catch (const std::exception&) {
      }
      if (v < 0 || v > SINE_MAX) fail(file, int(i + 1), "an entry is a number 0 to 253: " + word);
      out.push_back(uint8_t(v));
      out.push_back(0);
    }
  }
  if (out.size() != 2 * SINE_ENTRIES) throw SourceError(file + ": 256 entries wanted");
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
  for (const char* key : {"--font", "--pages", "--sine", "--font-out", "--pages-out", "--sine-out"})
    if (!args.count(key)) {
      std::cerr << "usage: end_art --font F --pages P --sine S --font-out F --pages-out P --sine-out S\n";
      return 1;
    }
  try {
    write_file(args["--font-out"], make_font(args["--font"]));
    write_file(args["--pages-out"], make_pages(args["--pages"]));
    write_file(args["--sine-out"], make_sine(args["--sine"]));
  } catch (const SourceError& e) {
    std::cerr << "end_art: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
