// The generators of the VECTOR PART's ball and text-page artwork (layouts in
// vector_pages_layout.h). Each draws by a fixed rule: the same bytes on every build.
#pragma once

#include <cstdint>
#include <vector>

namespace vector_pages {

// Balls: discs lit from the upper left, each pixel a step of its ramp.
std::vector<uint8_t> draw_ball_palette();
std::vector<uint8_t> draw_ball_images();
// The page font: the machine's 8 x 16 character set doubled in width, shaded down the gold
// ramp, with a one-pixel shadow; '#', '%' and '^' are a diamond, a heart and a star.
std::vector<uint8_t> draw_page_font();
std::vector<uint8_t> draw_wipe_masks();

}  // namespace vector_pages
