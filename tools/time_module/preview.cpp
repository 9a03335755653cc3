// time_module_preview IN.mod OUT.wav [--rate HZ] [--from POSITION] [--positions COUNT]
//                     [--channels MASK]   (MASK: four digits, 1 plays the channel: 1011)
// Renders a four-channel module to a 16-bit mono WAV file with the plain player model of
// module_render.h. A listening aid while writing the song, not part of the product.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/time_module/module_render.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: time_module_preview IN.mod OUT.wav [--rate HZ] [--from POS] [--positions N] [--channels MASK]\n");
    return 2;
  }
  song_compiler::RenderOptions options;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string k = argv[i];
    const int v = std::atoi(argv[i + 1]);
    if (k == "--channels" && std::strlen(argv[i + 1]) == options.audible.size()) {
      for (std::size_t c = 0; c < options.audible.size(); ++c) options.audible[c] = argv[i + 1][c] == '1';
    } else if (k == "--rate" && v >= 4000 && v <= 96000) options.rate_hz = v;
    else if (k == "--from" && v >= 0) options.from_position = v;
    else if (k == "--positions" && v > 0) options.positions = v;
    else {
      std::fprintf(stderr, "time_module_preview: bad option %s %s\n", argv[i], argv[i + 1]);
      return 2;
    }
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> m((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> out;
  try {
    out = song_compiler::render_module(m, options);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "time_module_preview: %s: %s\n", argv[1], e.what());
    return 1;
  }
  const int rate = options.rate_hz;
  std::ofstream wav(argv[2], std::ios::binary);
  auto put32 = [&](uint32_t v) { wav.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](uint16_t v) { wav.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t bytes = static_cast<uint32_t>(out.size() * 2);
  wav.write("RIFF", 4);
  put32(36 + bytes);
  wav.write("WAVEfmt ", 8);
  put32(16);
  put16(1);
  put16(1);
  put32(static_cast<uint32_t>(rate));
  put32(static_cast<uint32_t>(rate) * 2);
  put16(2);
  put16(16);
  wav.write("data", 4);
  put32(bytes);
  wav.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(bytes));
  return wav ? 0 : 1;
}
