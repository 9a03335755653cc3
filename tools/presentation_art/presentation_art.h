// The PRESENTATION part's artwork, drawn from code: the group logo (a PalettedPicture of
// 320 x 200 whose palette holds the portraits' grey levels and the font colours), the
// scroller font (60 glyphs of 32 x 16), the eight portrait frames (200 x 100), and the scroll
// text compiled from its wording and its code list. Layouts: parts/presentation/data/presentation_layout.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/fonts/font_source.h"

namespace presentation_art {

std::vector<uint8_t> draw_logo(const fontgen::Font& font);
std::vector<uint8_t> draw_font(const fontgen::Font& font);
// Frames 0-6 (the members) and 7 (the title picture), one after another.
std::vector<uint8_t> draw_portrait_frames(const fontgen::Font& font);

// The scroll text from its wording and its codes (formats in presentation_art.cpp's header);
// the paths only label error messages. Throws std::runtime_error naming the file and line of
// anything that does not fit the text's format.
std::vector<uint8_t> compile_scroll_text(const std::string& text, const std::string& text_path,
                                         const std::string& codes_text, const std::string& codes_path);

std::string read_text(const std::string& path);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
// PNG previews: the logo with each portrait in its window over stand-in bars, the font sheet.
void write_previews(const std::string& dir, const std::vector<uint8_t>& logo, const std::vector<uint8_t>& font,
                    const std::vector<uint8_t>& frames);

}  // namespace presentation_art
