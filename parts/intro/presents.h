// The second INTRO scene: the group's logo zooms in, the screen turns white, the canvas is
// rebuilt behind the white with the logo in the upper half of a split screen and the caption
// strip in the lower half, the palette fades from white to the logo's colours in 32 steps,
// holds, and the two halves slide apart along a cubic curve (the split line moves down while
// the upper half's start address follows it), leaving an empty canvas and no split.
#pragma once

#include <array>
#include <cstdint>

#include "parts/intro/intro_run.h"

namespace parts::intro {

constexpr uint8_t FULL_COMPONENT = 63;  // WHITE_PALETTE: every component 63

// Canvas layout after the flash.
constexpr uint16_t STRIP_CANVAS_ADDRESS = 0x062F;  // row 6, column 47; strip row j at + 256 j
constexpr uint16_t LOGO_CANVAS_ADDRESS = 0x8B04;   // the logo block from its byte 769
constexpr uint16_t LOGO_SOURCE_OFFSET = 769;       // row 0, column 1: logo pixel (r, c) at 8B03h + 256 r + c
constexpr uint16_t LOGO_COPY_BYTES = 13824;        // 54 rows of 256
constexpr uint16_t LOGO_SHOWN_ROWS = 54;

constexpr uint16_t FLASH_SPLIT_LINE = 200;
constexpr uint16_t FLASH_START_ADDRESS = 0x193C;   // canvas byte 25840: row 100, column 240
constexpr uint16_t NO_SPLIT_LINE = 480;            // past the mode's 449 scan lines
constexpr int WHITE_RETRACES = 12;
constexpr int HOLD_RETRACES = 60;
constexpr int SLIDE_STEPS = 50;
constexpr size_t SLIDE_CURVE_ENTRIES = 100;
constexpr uint8_t OVERSCAN_REGISTER = 0x11;        // written as index 31h: with the display kept on

// `SLIDE_CURVE`: entry i = floor((i + 1)^3 / 5000), 0 to 200 (the lower half's rows).
constexpr uint32_t SLIDE_CURVE_DIVISOR = 5000;
constexpr std::array<uint8_t, SLIDE_CURVE_ENTRIES> make_slide_curve() {
  std::array<uint8_t, SLIDE_CURVE_ENTRIES> curve{};
  for (uint32_t i = 0; i < SLIDE_CURVE_ENTRIES; ++i) curve[i] = uint8_t((i + 1) * (i + 1) * (i + 1) / SLIDE_CURVE_DIVISOR);
  return curve;
}
constexpr std::array<uint8_t, SLIDE_CURVE_ENTRIES> SLIDE_CURVE = make_slide_curve();
static_assert(SLIDE_CURVE[0] == 0 && SLIDE_CURVE[98] == 194 && SLIDE_CURVE[99] == 200);

// The split line of slide step i (0-49): 200 + SLIDE_CURVE[2i].
constexpr uint16_t slide_line(int step) { return uint16_t(FLASH_SPLIT_LINE + SLIDE_CURVE[size_t(2 * step)]); }
// The upper half's start address for split line p: (p >> 1) x 64 + 3Ch. The start address
// counts units of 4 bytes, so a canvas row is 64 units, and a displayed row is 2 scan lines:
// the upper half moves up one canvas row for every two scan lines the split moves down.
constexpr uint16_t START_UNITS_PER_ROW = 64;
constexpr uint16_t SLIDE_START_COLUMN_UNITS = 0x3C;  // as in the zoom: 16 bytes before the row
constexpr uint16_t slide_start_address(uint16_t p) {
  return uint16_t((p >> 1) * START_UNITS_PER_ROW + SLIDE_START_COLUMN_UNITS);
}

// Component j of fade palette k: 63 + floor((L_j - 63) x k / 32), formed as the program does
// with a 16-bit product d x 8k and an arithmetic shift right by 8.
constexpr uint8_t fade_component(uint8_t logo_component, int k) {
  const int16_t d = int16_t(logo_component - FULL_COMPONENT);
  const int16_t p = int16_t(d * 8 * k);
  return uint8_t(FULL_COMPONENT + (p >> 8));
}
static_assert(fade_component(0, 0) == 63 && fade_component(0, 1) == 61 && fade_component(0, 31) == 1);

// `build_fade_palettes`: the 32 palettes into the part's data (segment `data_segment`).
void build_fade_palettes(IntroRun& run);

// Steps of the scene.
void flash_white(IntroRun& run);
void fade_from_white(IntroRun& run);
void slide_apart(IntroRun& run);

// Scene 2.
void play_presents_scene(IntroRun& run);

}  // namespace parts::intro
