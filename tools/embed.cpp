// embed INPUT SYMBOL OUT.cpp OUT.h
// Writes INPUT's bytes as `const unsigned char SYMBOL[]` so that a program carries its
// generated data (modules, pictures, fonts) in its own executable.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: embed INPUT SYMBOL OUT.cpp OUT.h\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "embed: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const char* sym = argv[2];
  FILE* h = std::fopen(argv[4], "w");
  FILE* c = std::fopen(argv[3], "w");
  if (!h || !c) {
    std::fprintf(stderr, "embed: cannot write output\n");
    return 1;
  }
  std::fprintf(h, "#pragma once\n#include <cstddef>\nextern const unsigned char %s[];\nextern const std::size_t %s_size;\n", sym, sym);
  std::fprintf(c, "#include \"embedded/%s.h\"\nalignas(16) const unsigned char %s[] = {", sym, sym);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char* sep = i == 0 ? "\n" : (i % 32 == 0 ? ",\n" : ",");
    std::fprintf(c, "%s%u", sep, bytes[i]);
  }
  if (bytes.empty()) std::fprintf(c, "0");
  std::fprintf(c, "};\nconst std::size_t %s_size = %zu;\n", sym, bytes.size());
  std::fclose(h);
  return std::fclose(c) == 0 ? 0 : 1;
}
