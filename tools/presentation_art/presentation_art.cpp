// Draws the PRESENTATION part's artwork and compiles its scroll text:
//
//   presentation_art OUT_DIR FONT8X8_SOURCE SCROLL_TEXT SCROLL_CODES [--preview PREVIEW_DIR]
//
// writes OUT_DIR/logo_picture.bin (PalettedPicture 320 x 200), scroller_font.bin (palette,
// then 60 glyphs of 32 x 16), portrait_frames.bin (eight 200 x 100 frames) and scroll_text.bin.
// The drawing is deterministic: the same sources give the same bytes.
//
// The glyphs are the machine's own 8 x 8 character set (pc/fonts/font8x8.txt), each pixel
// made 4 wide and 2 tall, shaded from top to bottom through the font colours F0h-F7h.
//
// The scroll text's wording (SCROLL_TEXT: free text, line breaks read as blanks, runs of
// blanks kept, ';' lines left out, "@N" lines pad with blanks up to character count N) and its
// codes (SCROLL_CODES: "COUNT NAME ARGS...", COUNT the number of characters read before the
// code; "COUNT END" last) are merged: every code stands right before the character with that
// count, several at one count in file order. The wording must have exactly 11329 characters,
// begin with ten blanks and end with two, and use only characters with glyphs of their own.
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/fonts/font_source.h"
#include "tools/presentation_art/presentation_art.h"

using namespace presentation_art;

int main(int argc, char** argv) {
  try {
    if (argc != 5 && !(argc == 7 && std::string(argv[5]) == "--preview")) {
      std::cerr << "usage: presentation_art OUT_DIR FONT8X8_SOURCE SCROLL_TEXT SCROLL_CODES [--preview DIR]\n";
      return 2;
    }
    const std::string out = argv[1];
    const fontgen::Font font = fontgen::read_font_source(argv[2], {128, 8});
    const std::vector<uint8_t> logo = draw_logo(font);
    const std::vector<uint8_t> glyphs = draw_font(font);
    const std::vector<uint8_t> frames = draw_portrait_frames(font);
    const std::vector<uint8_t> text = compile_scroll_text(read_text(argv[3]), argv[3], read_text(argv[4]), argv[4]);
    if (argc == 7) {
      write_previews(argv[6], logo, glyphs, frames);
      return 0;
    }
    write_file(out + "/logo_picture.bin", logo);
    write_file(out + "/scroller_font.bin", glyphs);
    write_file(out + "/portrait_frames.bin", frames);
    write_file(out + "/scroll_text.bin", text);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "presentation_art: " << e.what() << "\n";
    return 1;
  }
}
