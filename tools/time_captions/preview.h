// Preview pictures of the caption font and the captions, for looking at the artwork.
//
// Glyphs are drawn as the scroller lays them out, side by side with no gap, from the encoded
// time_caption_font blob (so the preview shows exactly what the part will draw). One cell (a
// row bit: 4 pixels wide, 5 scan lines high) becomes PREVIEW_CELL_WIDTH x PREVIEW_CELL_HEIGHT
// picture pixels, which keeps the 4:3 screen's proportions on square pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace captions {

inline constexpr int PREVIEW_CELL_WIDTH = 8;
inline constexpr int PREVIEW_CELL_HEIGHT = 6;

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3
};

// All 44 glyphs in font order, `per_line` to a line.
RgbImage render_font_sheet(const std::vector<std::uint8_t>& font, int per_line);

// A caption's text without its trailing spaces, wrapped at spaces into lines of at most
// `per_line` glyphs. A character without a glyph is drawn blank.
RgbImage render_caption(const std::vector<std::uint8_t>& font, const std::string& caption, int per_line);

// Writes an 8-bit RGB PNG; throws CaptionDataError on failure.
void write_png(const std::string& path, const RgbImage& image);

}  // namespace captions
