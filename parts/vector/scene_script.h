// The shipped scene script of the VECTOR PART (21 scenes, four text pages, the closing fade),
// assembled from parts/vector/data/scene_script.txt. Throws ScriptTextError on a fault in it.
#pragma once

#include <cstdint>
#include <vector>

namespace parts::vector {

std::vector<uint8_t> build_scene_script();

}  // namespace parts::vector
