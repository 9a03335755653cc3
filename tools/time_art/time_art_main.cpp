// time_art OUT_DIR            writes the TIME pictures as OUT_DIR/<symbol>.bin
// time_art --preview OUT_DIR  writes PNG previews of them into OUT_DIR
#include <vector>

#include "tools/generator/generator.h"
#include "tools/time_art/pictures.h"

int main(int argc, char** argv) {
  std::vector<generator::Piece> pieces;
  for (const time_art::PictureMaker& maker : time_art::PICTURE_MAKERS) pieces.push_back({maker.symbol, maker.make, 0});
  return generator::run("time_art", argc, argv, pieces,
                        [](const std::filesystem::path& folder) { time_art::write_previews(folder.string()); });
}
