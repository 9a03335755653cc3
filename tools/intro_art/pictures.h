// The INTRO pictures in their binary layouts (parts/intro/data/intro_art_layout.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/intro_art/lettering.h"

namespace intro_art {

std::vector<std::uint8_t> make_comeback_picture();
std::vector<std::uint8_t> make_group_logo_picture();
std::vector<std::uint8_t> make_presents_strip();
std::vector<std::uint8_t> make_title_picture();

// The title picture's lettering: its text and the style it is drawn in.
struct Lettering {
  std::string text;
  LetterStyle style;
};
Lettering title_lettering();

struct PictureMaker {
  const char* symbol;
  std::vector<std::uint8_t> (*make)();
};
inline const PictureMaker PICTURE_MAKERS[] = {
    {"comeback_picture", &make_comeback_picture},
    {"group_logo_picture", &make_group_logo_picture},
    {"presents_strip", &make_presents_strip},
    {"title_picture", &make_title_picture},
};

// One PNG of all four pictures in their palettes, each pixel 5 wide and 6 tall (the mode's
// 1.2 aspect), into `folder`/intro_pictures.png.
void write_preview(const std::string& folder);

}  // namespace intro_art
