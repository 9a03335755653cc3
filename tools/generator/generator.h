// What every build-time data generator shares: writing an output file so that a failed run
// leaves nothing the build would embed, and the command line of the generators that draw a
// set of named pieces:
//
//   TOOL OUT_DIR            writes each piece as OUT_DIR/<symbol>.bin (drawn side by side)
//   TOOL --preview OUT_DIR  writes PNG previews into OUT_DIR
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace generator {

// Writes beside the final name and renames, so that a failed run leaves no short file.
// Throws std::runtime_error naming the file.
void write_output(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

struct Piece {
  std::string symbol;
  std::function<std::vector<uint8_t>()> draw;
  size_t size_bytes = 0;  // the layout's size; 0: not checked here
};

// Runs the command line above; returns the process exit code (2 for a bad command line, 1 for
// a failure, with a one-line message naming `tool`).
int run(const char* tool, int argc, char** argv, const std::vector<Piece>& pieces,
        const std::function<void(const std::filesystem::path&)>& preview);

}  // namespace generator
