// The scene script's text form (parts/vector/data/scene_script.txt describes it in its head):
// one or more ops per line separated by ';', palettes defined by name, text pages as blocks of
// quoted lines. `assemble_script` turns it into the binary script the interpreter reads.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace parts::vector {

// A fault in the text, with its line number in the message.
class ScriptTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::vector<uint8_t> assemble_script(std::string_view text);

}  // namespace parts::vector
