// time_captions: builds the caption scene's data blobs from their editable sources.
//
//   time_captions --palette FILE --glyphs FILE [--glyphs FILE ...] --captions FILE
//                 --font-out FILE --captions-out FILE [--preview-dir DIR]
//
// Writes time_caption_font and time_captions in the layouts of caption_layout.h. With
// --preview-dir it also writes font.png (every glyph) and caption_NN.png (each caption's text)
// there, drawn from the encoded font. Any error in the sources is one line on stderr and
// exit status 1; a bad command line is exit status 2.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "tools/generator/generator.h"
#include "tools/time_captions/caption_data.h"
#include "tools/time_captions/preview.h"

namespace {

constexpr int EXIT_DATA_ERROR = 1;
constexpr int EXIT_USAGE = 2;
constexpr int FONT_SHEET_GLYPHS_PER_LINE = 11;
constexpr int CAPTION_GLYPHS_PER_LINE = 12;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw captions::CaptionDataError(path + ": cannot read");
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  try {
    generator::write_output(path, bytes);
  } catch (const std::runtime_error& e) {
    throw captions::CaptionDataError(path + ": cannot write");
  }
}

int usage() {
  std::fprintf(stderr,
               "usage: time_captions --palette FILE --glyphs FILE [--glyphs FILE ...] --captions FILE\n"
               "                     --font-out FILE --captions-out FILE [--preview-dir DIR]\n");
  return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
  std::string palette_path, captions_path, font_out, captions_out, preview_dir;
  std::vector<std::string> glyph_paths;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (option == "--palette") {
      palette_path = value;
    } else if (option == "--glyphs") {
      glyph_paths.push_back(value);
    } else if (option == "--captions") {
      captions_path = value;
    } else if (option == "--font-out") {
      font_out = value;
    } else if (option == "--captions-out") {
      captions_out = value;
    } else if (option == "--preview-dir") {
      preview_dir = value;
    } else {
      return usage();
    }
  }
  if (palette_path.empty() || glyph_paths.empty() || captions_path.empty() || font_out.empty() || captions_out.empty())
    return usage();

  try {
    using namespace captions;
    const Palette palette = parse_palette(read_file(palette_path), palette_path);
    std::map<char, GlyphMask> glyphs;
    for (const std::string& path : glyph_paths) parse_glyphs(read_file(path), path, glyphs);
    const std::vector<std::uint8_t> font = build_font(palette, glyphs);
    const std::vector<std::string> captions = parse_captions(read_file(captions_path), captions_path);
    write_file(font_out, font);
    write_file(captions_out, build_captions(captions));
    if (!preview_dir.empty()) {
      write_png(preview_dir + "/font.png", render_font_sheet(font, FONT_SHEET_GLYPHS_PER_LINE));
      for (std::size_t slot = 0; slot < captions.size(); ++slot) {
        char name[48];
        std::snprintf(name, sizeof name, "/caption_%02zu.png", slot);
        write_png(preview_dir + name, render_caption(font, captions[slot], CAPTION_GLYPHS_PER_LINE));
      }
    }
  } catch (const captions::CaptionDataError& e) {
    std::fprintf(stderr, "time_captions: %s\n", e.what());
    return EXIT_DATA_ERROR;
  }
  return 0;
}
