/*
 * Renders glyphs from an encoded font blob into RGB pictures and writes them as PNG files. Both
 * render functions size a black image in whole glyph boxes, then call draw_glyph for each
 * position. Pixels and colours come from the same blob, so a font must be built before anything
 * can be drawn. Captions are first broken into lines by wrap.
 */
#include "tools/time_captions/preview.h"
#include "util/png_io/png_io.h"


#include <cstdio>
#include <memory>

#include "tools/time_captions/caption_data.h"

namespace captions {
namespace {

constexpr int GLYPH_WIDTH_PX = static_cast<int>(GLYPH_CELLS_PER_ROW) * PREVIEW_CELL_WIDTH;
constexpr int GLYPH_HEIGHT_PX = static_cast<int>(GLYPH_ROWS) * PREVIEW_CELL_HEIGHT;

// A 6-bit DAC component shown as an 8-bit one (63 becomes 255).
constexpr int RGB_COMPONENT_MAX = 255;
// Adding half the divisor rounds to nearest: 32 gives (8160 + 31) / 63 = 130, where plain division
// would give 129.
std::uint8_t dac_to_8bit(std::uint8_t v) {
  return static_cast<std::uint8_t>((v * RGB_COMPONENT_MAX + DAC_COMPONENT_MAX / 2) / DAC_COMPONENT_MAX);
}

RgbImage blank_image(int glyphs_wide, int lines) {
  RgbImage image;
  image.width = glyphs_wide * GLYPH_WIDTH_PX;
  image.height = lines * GLYPH_HEIGHT_PX;
  image.rgb.assign(static_cast<std::size_t>(image.width) * image.height * 3, 0);
  return image;
}

// Draws glyph `index` of the font (or nothing for -1) at glyph position (gx, line).
void draw_glyph(RgbImage& image, const std::vector<std::uint8_t>& font, int index, int gx, int line) {
  if (index < 0) return;
  const std::size_t offset = glyph_offset_of(static_cast<std::size_t>(index));
  for (std::size_t y = 0; y < GLYPH_ROWS; ++y) {
    for (std::size_t x = 0; x < GLYPH_CELLS_PER_ROW; ++x) {
      const std::uint8_t value = glyph_pixel(font.data(), offset, x, y);
      for (int py = 0; py < PREVIEW_CELL_HEIGHT; ++py) {
        for (int px = 0; px < PREVIEW_CELL_WIDTH; ++px) {
          const int ix = gx * GLYPH_WIDTH_PX + static_cast<int>(x) * PREVIEW_CELL_WIDTH + px;
          const int iy = line * GLYPH_HEIGHT_PX + static_cast<int>(y) * PREVIEW_CELL_HEIGHT + py;
          std::uint8_t* out = &image.rgb[(static_cast<std::size_t>(iy) * image.width + ix) * 3];
          // The blob opens with the palette, three bytes a colour, so pixel value 7 takes bytes 21
          // to 23.
          for (int component = 0; component < 3; ++component) out[component] = dac_to_8bit(font[value * 3 + component]);
        }
      }
    }
  }
}

// Two spaces in a row yield an empty word, which keeps both within a line. per_line must be at
// least 1, or the inner loop would remove nothing and never end.
std::vector<std::string> wrap(const std::string& text, std::size_t per_line) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(at, end - at);
    at = end + 1;
    // At 12 per line, a word of 15 closes the open line, fills one of 12 and leaves 3 characters
    // to start the next.
    while (word.size() > per_line) {
      if (!line.empty()) lines.push_back(line);
      lines.push_back(word.substr(0, per_line));
      line.clear();
      word.erase(0, per_line);
    }
    if (line.empty()) {
      line = word;
    } else if (line.size() + 1 + word.size() <= per_line) {
      line += " " + word;
    } else {
      lines.push_back(line);
      line = word;
    }
  }
  // Empty text still gives one empty line, so a caption of spaces only gets a picture one glyph
  // high.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  return lines;
}

}  // namespace

RgbImage render_font_sheet(const std::vector<std::uint8_t>& font, int per_line) {
  const int count = static_cast<int>(GLYPH_COUNT);
  // The line count rounds up: 44 glyphs at 11 a line give 54 / 11 = 4.
  RgbImage image = blank_image(per_line, (count + per_line - 1) / per_line);
  for (int k = 0; k < count; ++k) draw_glyph(image, font, k, k % per_line, k / per_line);
  return image;
}

RgbImage render_caption(const std::vector<std::uint8_t>& font, const std::string& caption, int per_line) {
  std::string text = caption;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  const std::vector<std::string> lines = wrap(text, static_cast<std::size_t>(per_line));
  RgbImage image = blank_image(per_line, static_cast<int>(lines.size()));
  for (std::size_t n = 0; n < lines.size(); ++n)
    for (std::size_t i = 0; i < lines[n].size(); ++i)
      draw_glyph(image, font, font_index(lines[n][i]), static_cast<int>(i), static_cast<int>(n));
  return image;
}

void write_png(const std::string& path, const RgbImage& image) {
  try {
    png_io::write_rgb(path, image.width, image.height, image.rgb.data());
  } catch (const std::runtime_error& e) {
    // Rethrown as the type that the tool's main catches and reports.
    throw CaptionDataError(e.what());
  }
}

}  // namespace captions
