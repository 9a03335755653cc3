// The TIME part's pictures, each drawn by a function of its own and returned in the exact
// binary layout that parts/time/data/time_art_layout.h describes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace time_art {

std::vector<std::uint8_t> make_vu_texture();
std::vector<std::uint8_t> make_time_strip();
std::vector<std::uint8_t> make_dial_face();
std::vector<std::uint8_t> make_globe_frames();
std::vector<std::uint8_t> make_portrait_picture();
std::vector<std::uint8_t> make_zoom_images();
std::vector<std::uint8_t> make_blast_pictures();

struct PictureMaker {
  const char* symbol;  // also the file name of the generated binary
  std::vector<std::uint8_t> (*make)();
};
inline constexpr PictureMaker PICTURE_MAKERS[] = {
    {"vu_texture", make_vu_texture},
    {"time_strip", make_time_strip},
    {"dial_face", make_dial_face},
    {"globe_frames", make_globe_frames},
    {"portrait_picture", make_portrait_picture},
    {"zoom_images", make_zoom_images},
    {"blast_pictures", make_blast_pictures},
};

// Writes PNG previews of every picture into a folder, each shown with the palette and row
// height of the scene that shows it; fails with std::runtime_error.
void write_previews(const std::string& folder);

}  // namespace time_art
