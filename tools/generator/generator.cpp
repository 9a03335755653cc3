/*
 * Runs a generator's command line and puts the results on disk. run starts each piece's draw
 * function on its own thread, collects the bytes in list order, checks their size and passes them
 * to write_output. An exception from drawing or writing ends up in run's handler, which prints one
 * line and returns 1.
 */
#include "tools/generator/generator.h"

#include <cstdio>
#include <exception>
#include <fstream>
#include <future>
#include <stdexcept>

namespace generator {

void write_output(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  const std::filesystem::path temporary = path.string() + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Buffered bytes may fail only when flushed, so the stream is closed before its state is
    // tested; a failure throws before the rename touches path.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + temporary.string());
  }
  std::filesystem::rename(temporary, path);
}

int run(const char* tool, int argc, char** argv, const std::vector<Piece>& pieces,
        const std::function<void(const std::filesystem::path&)>& preview) {
  const bool want_preview = argc == 3 && std::string(argv[1]) == "--preview";
  // A lone argument starting with '-' gets the usage message and is not taken as a folder name.
  if (!(argc == 2 && argv[1][0] != '-') && !want_preview) {
    std::fprintf(stderr, "usage: %s OUT_DIR | %s --preview OUT_DIR\n", tool, tool);
    return 2;
  }
  const std::filesystem::path folder = argv[argc - 1];
  try {
    std::filesystem::create_directories(folder);
    if (want_preview) {
      preview(folder);
      return 0;
    }
    // The pieces are independent of each other: draw them side by side.
    std::vector<std::future<std::vector<uint8_t>>> drawn;
    for (const Piece& piece : pieces) drawn.push_back(std::async(std::launch::async, piece.draw));
    for (size_t i = 0; i < pieces.size(); ++i) {
      // get() rethrows what draw threw; pieces written earlier in the loop stay in the folder.
      const std::vector<uint8_t> bytes = drawn[i].get();
      if (pieces[i].size_bytes && bytes.size() != pieces[i].size_bytes)
        throw std::runtime_error(pieces[i].symbol + " has " + std::to_string(bytes.size()) + " bytes, not " +
                                 std::to_string(pieces[i].size_bytes));
      write_output(folder / (pieces[i].symbol + ".bin"), bytes);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", tool, e.what());
    return 1;
  }
  return 0;
}

}  // namespace generator
