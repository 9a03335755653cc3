// intro_art OUT_DIR            writes the INTRO pictures as OUT_DIR/<symbol>.bin
// intro_art --preview OUT_DIR  writes a PNG preview of them into OUT_DIR
#include <vector>

#include "tools/generator/generator.h"
#include "tools/intro_art/pictures.h"

int main(int argc, char** argv) {
  std::vector<generator::Piece> pieces;
  for (const intro_art::PictureMaker& maker : intro_art::PICTURE_MAKERS) pieces.push_back({maker.symbol, maker.make, 0});
  return generator::run("intro_art", argc, argv, pieces,
                        [](const std::filesystem::path& folder) { intro_art::write_preview(folder.string()); });
}
