// The shipped show, assembled from its text source parts/vector/data/scene_script.txt (embedded
// in the part's library as it stands in the repository).
#include "parts/vector/scene_script.h"

#include <string_view>

#include "embedded/vector_scene_script_text.h"
#include "parts/vector/script_text.h"

namespace parts::vector {

std::vector<uint8_t> build_scene_script() {
  return assemble_script(
      std::string_view(reinterpret_cast<const char*>(vector_scene_script_text), vector_scene_script_text_size));
}

}  // namespace parts::vector
