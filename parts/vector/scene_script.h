// The shipped scene script of the VECTOR PART (21 scenes, four text pages, the closing fade).
#pragma once

#include <cstdint>
#include <vector>

namespace parts::vector {

std::vector<uint8_t> build_scene_script();

}  // namespace parts::vector
