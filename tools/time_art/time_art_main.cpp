// time_art OUT_DIR            writes the TIME pictures as OUT_DIR/<symbol>.bin
// time_art --preview OUT_DIR  writes PNG previews of them into OUT_DIR
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "tools/time_art/pictures.h"

namespace {

void write_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // Written beside its final name and renamed, so that a failed run leaves no short file
  // for the build to embed.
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
  std::fprintf(stderr, "usage: time_art OUT_DIR | time_art --preview OUT_DIR\n");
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
      time_art::write_previews(folder.string());
    } else {
      // The pictures are independent of each other: draw them side by side.
      std::vector<std::future<std::vector<std::uint8_t>>> drawn;
      for (const time_art::PictureMaker& maker : time_art::PICTURE_MAKERS) drawn.push_back(std::async(std::launch::async, maker.make));
      for (std::size_t i = 0; i < drawn.size(); ++i) {
        write_file(folder / (std::string(time_art::PICTURE_MAKERS[i].symbol) + ".bin"), drawn[i].get());
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "time_art: %s\n", e.what());
    return 1;
  }
  return 0;
}
