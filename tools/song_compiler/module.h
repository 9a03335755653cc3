// Writes a song as a 31-sample four-channel tracker module ("M.K." layout): title, 31 sample
// headers, song length, order list, signature, the patterns, then the sample data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/song_compiler/song.h"

namespace song_compiler {

// Reads the named source files into one song.
Song load_song_files(const std::vector<std::string>& paths);

// The song of a folder: every *.song file in it, in name order.
Song load_song_folder(const std::string& folder);

// The module bytes of a song: compiles the patterns and synthesises every instrument.
// Throws SongError on any fault in the song (also when it misses its 'size').
std::vector<uint8_t> build_module(const Song& song, const SongRules& rules = {});

}  // namespace song_compiler
