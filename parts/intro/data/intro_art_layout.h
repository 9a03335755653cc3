// Binary layouts of the INTRO part's pictures, shared by the generator that draws them, the
// part that shows them and the tests that check them.
//
// Every picture is a PalettedPicture: a 768-byte palette of 6-bit components (256 colours x
// red, green, blue), then the pixels row after row, one colour index each. Colour 0 is the
// background that the zoom scenes clear to; every picture keeps at least its 16 leftmost and
// 16 rightmost columns at colour 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "parts/common/data/paletted_picture_layout.h"

namespace intro_art {

inline constexpr std::size_t PALETTE_BYTES = parts::common::PICTURE_PALETTE_BYTES;
inline constexpr std::size_t PALETTE_COLOURS = parts::common::PICTURE_PALETTE_COLOURS;
inline constexpr unsigned COMPONENT_MAX = parts::common::PICTURE_COMPONENT_MAX;
inline constexpr std::size_t BLANK_SIDE_COLUMNS = 16;
// The lettering of the 256-wide pictures keeps to columns 24-231. The shown rows are 280
// pixels wide and begin 16 (start address 3Ch) or 24 (3Ah) bytes before their canvas row, so
// the end of each canvas row shows again at the left edge of the row below: up to 24 columns,
// and for the logo after the flash (copied 3 columns further right) columns 237 on.
inline constexpr std::size_t LETTERING_LEFT_PX = 24;
inline constexpr std::size_t LETTERING_RIGHT_PX = 232;

constexpr std::size_t picture_bytes(std::size_t width_px, std::size_t height_rows) {
  return parts::common::paletted_picture_bytes(uint32_t(width_px), uint32_t(height_rows));
}

// comeback_picture: the greeting of the first scene, 256 x 64.
inline constexpr std::size_t COMEBACK_WIDTH_PX = 256;
inline constexpr std::size_t COMEBACK_HEIGHT_ROWS = 64;
inline constexpr std::size_t COMEBACK_BYTES = picture_bytes(COMEBACK_WIDTH_PX, COMEBACK_HEIGHT_ROWS);
static_assert(COMEBACK_BYTES == 17152);

// group_logo_picture: the makers' logo, 256 x 58. The zoom draws its rows 0-54 and the
// canvas copy after the flash shows rows 0-53, so the lettering keeps to rows 0-53.
inline constexpr std::size_t LOGO_WIDTH_PX = 256;
inline constexpr std::size_t LOGO_HEIGHT_ROWS = 58;
inline constexpr std::size_t LOGO_SHOWN_ROWS = 54;
inline constexpr std::size_t LOGO_BYTES = picture_bytes(LOGO_WIDTH_PX, LOGO_HEIGHT_ROWS);
static_assert(LOGO_BYTES == 15616);

// presents_strip: the one-word caption under the logo, 206 x 17: the logo's palette (never
// loaded: the strip is shown in the logo's colours), one byte 0, the 17 rows of 206 pixels,
// one byte 0.
inline constexpr std::size_t STRIP_WIDTH_PX = 206;
inline constexpr std::size_t STRIP_HEIGHT_ROWS = 17;
inline constexpr std::size_t STRIP_PIXELS_OFFSET = PALETTE_BYTES + 1;
inline constexpr std::size_t STRIP_BYTES = PALETTE_BYTES + 1 + STRIP_WIDTH_PX * STRIP_HEIGHT_ROWS + 1;
static_assert(STRIP_BYTES == 4272);

// title_picture: the demonstration's title of the third scene, 256 x 64.
inline constexpr std::size_t TITLE_WIDTH_PX = 256;
inline constexpr std::size_t TITLE_HEIGHT_ROWS = 64;
inline constexpr std::size_t TITLE_BYTES = picture_bytes(TITLE_WIDTH_PX, TITLE_HEIGHT_ROWS);
static_assert(TITLE_BYTES == 17152);

// Colour ranges of the pictures' palettes (the same plan in all four):
//   0          background, black
//   1-127      the letters' faces: a gradient ramp, dark to bright
//   128-191    outline and drop shadow: a ramp from the background up to the rim colour
//   192-255    a second face ramp (the logo's: the caption strip's silver)
inline constexpr unsigned FACE_FIRST = 1, FACE_LAST = 127;
inline constexpr unsigned RIM_FIRST = 128, RIM_LAST = 191;
inline constexpr unsigned SECOND_FIRST = 192, SECOND_LAST = 255;

}  // namespace intro_art
