// time_module_gen OUT.mod SOURCE.song ...: builds the TIME part's module from its song
// sources (instruments, tracks, patterns, order list) and the sample generators.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "tools/time_module/module.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: time_module_gen OUT.mod SOURCE.song [SOURCE.song ...]\n");
    return 2;
  }
  try {
    const std::vector<std::string> sources(argv + 2, argv + argc);
    const std::vector<uint8_t> module = time_song::build_module(time_song::load_song_files(sources));
    // Written beside the target and renamed, so that a failed run leaves no partial module
    // that the build would take as up to date.
    const std::string temp = std::string(argv[1]) + ".part";
    {
      std::ofstream out(temp, std::ios::binary);
      out.write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
      if (!out.flush()) {
        std::fprintf(stderr, "time_module_gen: cannot write %s\n", temp.c_str());
        return 1;
      }
    }
    if (std::rename(temp.c_str(), argv[1]) != 0) {
      std::fprintf(stderr, "time_module_gen: cannot rename %s to %s\n", temp.c_str(), argv[1]);
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "time_module_gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
