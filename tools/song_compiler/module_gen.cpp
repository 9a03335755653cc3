// module_gen SONG_FOLDER OUT.mod [--scene-cues]: builds a part's module from the song
// sources in a folder (every *.song file, in name order: instruments, tracks, patterns,
// order list) and the sample generators. --scene-cues lets 'cue' lines write effect 6,
// which only the TIME module carries.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "tools/song_compiler/module.h"

int main(int argc, char** argv) {
  const bool cues = argc == 4 && std::string(argv[3]) == "--scene-cues";
  if (argc != 3 && !cues) {
    std::fprintf(stderr, "usage: module_gen SONG_FOLDER OUT.mod [--scene-cues]\n");
    return 2;
  }
  const std::string folder = argv[1], target = argv[2];
  try {
    song_compiler::SongRules rules;
    rules.scene_cues = cues;
    const std::vector<uint8_t> module = song_compiler::build_module(song_compiler::load_song_folder(folder), rules);
    // Written beside the target and renamed, so that a failed run leaves no partial module
    // that the build would take as up to date.
    const std::string temp = target + ".part";
    {
      std::ofstream out(temp, std::ios::binary);
      out.write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
      if (!out.flush()) {
        std::fprintf(stderr, "module_gen: cannot write %s\n", temp.c_str());
        return 1;
      }
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
      std::fprintf(stderr, "module_gen: cannot rename %s to %s\n", temp.c_str(), target.c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "module_gen: %s\n", e.what());
    return 1;
  }
  return 0;
}
