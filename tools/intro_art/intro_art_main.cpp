// intro_art OUT_DIR            writes the INTRO pictures as OUT_DIR/<symbol>.bin
// intro_art --preview OUT_DIR  writes a PNG preview of them into OUT_DIR
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools/intro_art/pictures.h"

namespace {

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // Written beside its final name and renamed, so that a failed run leaves no short file.
  const std::filesystem::path temporary = path.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw std::runtime_error("cannot write " + temporary.string());
  }
  std::filesystem::rename(temporary, path);
}

int usage() {
  std::fprintf(stderr, "usage: intro_art OUT_DIR | intro_art --preview OUT_DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const bool preview = argc == 3 && std::string(argv[1]) == "--preview";
  if (!(argc == 2 && argv[1][0] != '-') && !preview) return usage();
  const std::filesystem::path folder = argv[argc - 1];
  try {
    std::filesystem::create_directories(folder);
    if (preview) {
      intro_art::write_preview(folder.string());
    } else {
      for (const intro_art::PictureMaker& maker : intro_art::PICTURE_MAKERS)
        write_file(folder / (std::string(maker.symbol) + ".bin"), maker.make());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "intro_art: %s\n", e.what());
    return 1;
  }
  return 0;
}
