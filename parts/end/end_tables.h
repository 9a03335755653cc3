// END PART's periodic tables and figure table, the part's own read-only data.
//
// COSINE_Z (depth), COSINE_Y (vertical) and SINE_X (horizontal) are 256 words each, indexed 0
// to 255; every lookup masks its byte offset with 1FEh, so an index is taken modulo 256.
// COSINE_Z and COSINE_Y follow a closed rule up to single entries (built here from the rule and
// the list of entries that differ); SINE_X follows no rule and is supplied with the part's data
// (parts/end/data/sine_x.txt, embedded as `end_sine_x`).
#pragma once

#include <array>
#include <cstdint>

namespace parts::end {

constexpr int PERIODIC_ENTRIES = 256;
using PeriodicTable = std::array<uint16_t, PERIODIC_ENTRIES>;

// min(255, floor(128 + 128 cos(2 pi k / 256))) with its listed exceptions: 0 (near) to 255 (far).
const PeriodicTable& cosine_z();
// floor(90 + 90 cos(2 pi k / 256)) with its listed exceptions: 0 to 180.
const PeriodicTable& cosine_y();
// The supplied sine-shaped table, 0 to 253.
const PeriodicTable& sine_x();

// The table entry for a phase given as a byte offset into a word table: (offset AND 1FEh) / 2.
constexpr uint16_t PHASE_OFFSET_MASK = 0x1FE;
inline uint16_t entry_at(const PeriodicTable& table, uint16_t byte_offset) {
  return table[(byte_offset & PHASE_OFFSET_MASK) / 2];
}

// `FigureRecord`: the frequencies of the dot index in the three lookups and the dots' colour.
struct FigureRecord {
  int8_t x_frequency;
  int8_t y_frequency;
  int8_t depth_frequency;
  uint8_t red, green, blue;
};
constexpr int FIGURE_COUNT = 36;
constexpr uint8_t FIGURE_TABLE_END = 0xFF;  // in the first byte of a record

// `FIGURE_TABLE`: the 36 figures in showing order (the end marker FFh follows them; see
// DotFigure::load_next_figure).
constexpr std::array<FigureRecord, FIGURE_COUNT> FIGURE_TABLE = {{
    {1, 2, 0, 63, 20, 20},       {10, 10, 2, 20, 63, 20},    {5, 12, 12, 20, 63, 20},
    {10, 5, 5, 50, 34, 40},      {2, 10, 11, 0, 63, 63},     {11, 3, 2, 63, 0, 63},
    {8, 64, 64, 63, 63, 63},     {3, 10, 3, 63, 0, 0},       {3, 2, 3, 0, 63, 0},
    {5, 5, 1, 20, 20, 63},       {2, 10, 3, 63, 20, 20},     {80, 80, 60, 20, 63, 20},
    {63, 127, 31, 34, 40, 50},   {31, 127, 7, 63, 63, 0},    {127, 31, 127, 0, 63, 63},
    {63, 63, 31, 63, 63, 63},    {2, 2, 127, 0, 0, 63},      {2, 3, 3, 63, 0, 0},
    {96, 96, 95, 35, 63, 0},     {4, 8, 16, 10, 63, 35},     {4, 127, 2, 35, 35, 63},
    {63, 3, 3, 20, 20, 63},      {61, 61, -14, 63, 20, 20},  {-16, -16, 127, 20, 63, 20},
    {1, 127, 31, 30, 63, 10},    {5, 4, 2, 40, 63, 0},       {3, 3, 2, 63, 63, 0},
    {6, 3, 5, 34, 40, 50},       {2, 3, 6, 63, 63, 0},       {5, 4, 1, 0, 63, 63},
    {5, 2, 4, 9, 9, 63},         {3, 5, 2, 63, 0, 63},       {3, 2, 1, 0, 63, 63},
    {5, 6, 1, 63, 63, 63},       {5, 2, 1, 0, 0, 63},        {70, 70, 67, 63, 0, 0},
}};

// `perspective_y` and `perspective_x` (the same values): floor(256000 / (1000 + 6k)), the
// scale of a dot's offsets at depth k, 256 at k = 0 down to 101 at k = 255.
constexpr int32_t PERSPECTIVE_NUMERATOR = 256000;
constexpr int32_t PERSPECTIVE_DISTANCE = 1000;
constexpr int32_t PERSPECTIVE_DEPTH_STEP = 6;

}  // namespace parts::end
