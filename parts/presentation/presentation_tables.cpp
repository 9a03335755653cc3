/*
 * Generates the wave, bar position and glyph lookup tables at run time and stores the bar colours
 * as literal data. The two swing tables come in pairs: a rule function steps a sine recurrence in
 * floating point and returns a fresh array, and an accessor copies that result, overwrites fixed
 * entries and keeps the copy. Accessors build on their first call and then return a reference to
 * the same static array, so callers need no setup or order of calls.
 */
#include "parts/presentation/presentation_tables.h"

#include <string_view>

#include "parts/presentation/data/presentation_layout.h"

namespace parts::presentation {

namespace {

constexpr double WAVE_AMPLITUDE = 159.0;
constexpr double WAVE_STEP = 0.0245;
// Serves both as the offset added to the swing and as its amplitude, so the sum runs from about 0
// to about 80.
constexpr double BAR_CENTRE = 40.0;
constexpr double BAR_STEP = 0.0246;
constexpr int BAR_TOP_COLOUR = 79;

// The int cast truncates towards zero, so negatives are mirrored first: halves round away from
// zero, 2.5 to 3 and -2.5 to -3.
int nearest(double x) { return x >= 0 ? int(x + 0.5) : -int(-x + 0.5); }
// Truncation alone would raise negative fractions: -0.3 casts to 0, which is greater than -0.3, so
// the result is -1.
int floor_of(double x) {
  int i = int(x);
  return double(i) > x ? i - 1 : i;
}

}  // namespace

std::array<int16_t, WAVE_ENTRIES> wave_rule() {
  std::array<int16_t, WAVE_ENTRIES> t{};
  double s = 0.0, c = WAVE_AMPLITUDE;
  for (int k = 0; k < WAVE_ENTRIES; ++k) {
    t[size_t(k)] = int16_t(nearest(s));
    s += WAVE_STEP * c;
    // Uses the s just updated, not the old one; this keeps the amplitude bounded, whereas stepping
    // both from old values would make it grow every turn.
    c -= WAVE_STEP * s;
  }
  return t;
}

const std::array<int16_t, WAVE_ENTRIES>& wave_table() {
  static const std::array<int16_t, WAVE_ENTRIES> table = [] {
    std::array<int16_t, WAVE_ENTRIES> t = wave_rule();
    // Patches the copy only, so wave_rule() still yields the unpatched values.
    t[84] = 140;
    t[247] = -37;
    return t;
  }();
  return table;
}

std::array<uint16_t, BAR_POSITION_ENTRIES> bar_position_rule() {
  std::array<uint16_t, BAR_POSITION_ENTRIES> t{};
  double s = 0.0, c = BAR_CENTRE;
  for (int k = 0; k < BAR_POSITION_ENTRIES; ++k) {
    int q = floor_of(BAR_CENTRE + s);
    // Rounding down near the ends of the swing can give -1 or 80, hence both clamps.
    if (q < 0) q = 0;
    if (q > BAR_TOP_COLOUR) q = BAR_TOP_COLOUR;
    // Stored as a multiple of three, 0 to 237. For k = 2, s is about 1.97, so q is 41 and the
    // entry 123.
    t[size_t(k)] = uint16_t(3 * q);
    s += BAR_STEP * c;
    c -= BAR_STEP * s;
  }
  return t;
}

const std::array<uint16_t, BAR_POSITION_ENTRIES>& bar_positions() {
  static const std::array<uint16_t, BAR_POSITION_ENTRIES> table = [] {
    std::array<uint16_t, BAR_POSITION_ENTRIES> t = bar_position_rule();
    t[169] = 18;
    return t;
  }();
  return table;
}

// Every bar peaks at its eighth triple. Bars 7 to 9 differ from 1 to 3 in a few steps, so they
// can't share rows.
const std::array<std::array<uint8_t, BAR_BYTES>, BAR_COUNT> BAR_COLOURS = {{
    // 0 green
    {0, 0, 0, 0, 0x18, 0, 0, 0x1F, 0, 0, 0x25, 0, 0, 0x2C, 0, 0, 0x32, 0, 0, 0x38, 0, 0, 0x3F, 0,
     0, 0x39, 0, 0, 0x34, 0, 0, 0x2E, 0, 0, 0x28, 0, 0, 0x23, 0, 0, 0x1D, 0, 0, 0x18, 0, 0, 0, 0},
    // 1 blue
    {0, 0, 0, 0, 0, 0x18, 0, 0, 0x1E, 0, 0, 0x25, 0, 0, 0x2B, 0, 1, 0x32, 0, 1, 0x38, 0, 0, 0x3F,
     0, 1, 0x39, 0, 1, 0x34, 0, 0, 0x2E, 0, 0, 0x28, 0, 0, 0x23, 0, 0, 0x1D, 0, 0, 0x18, 0, 0, 0},
    // 2 red
    {0, 0, 0, 0x18, 0, 0, 0x1F, 0, 0, 0x25, 0, 0, 0x2C, 0, 0, 0x32, 0, 0, 0x38, 0, 0, 0x3F, 0, 0,
     0x39, 0, 0, 0x34, 0, 0, 0x2E, 0, 0, 0x28, 0, 0, 0x23, 0, 0, 0x1D, 0, 0, 0x18, 0, 0, 0, 0, 0},
    // 3 magenta
    {0, 0, 0, 0x18, 0, 0x16, 0x1F, 0, 0x1C, 0x25, 0, 0x23, 0x2C, 0, 0x2A, 0x32, 0, 0x31,
     0x38, 0, 0x37, 0x3F, 0, 0x3F, 0x39, 0, 0x38, 0x34, 0, 0x33, 0x2E, 0, 0x2C, 0x28, 0, 0x27,
     0x23, 0, 0x20, 0x1D, 0, 0x1B, 0x18, 0, 0x15, 0, 0, 0},
    // 4 yellow
    {0, 0, 0, 0x18, 0x18, 0, 0x1F, 0x1E, 0, 0x25, 0x24, 0, 0x2C, 0x2A, 0, 0x32, 0x30, 0,
     0x38, 0x36, 0, 0x3F, 0x3D, 0, 0x39, 0x37, 0, 0x34, 0x31, 0, 0x2E, 0x2C, 0, 0x28, 0x27, 0,
     0x23, 0x20, 0, 0x1D, 0x1B, 0, 0x18, 0x16, 0, 0, 0, 0},
    // 5 cyan
    {0, 0, 0, 0, 0x18, 0x18, 0, 0x1F, 0x1E, 0, 0x25, 0x24, 0, 0x2C, 0x2C, 0, 0x32, 0x32,
     0, 0x38, 0x38, 0, 0x3F, 0x3F, 0, 0x39, 0x39, 0, 0x34, 0x34, 0, 0x2E, 0x2E, 0, 0x28, 0x28,
     0, 0x23, 0x22, 0, 0x1D, 0x1D, 0, 0x18, 0x17, 0, 0, 0},
    // 6 green
    {0, 0, 0, 0, 0x09, 0, 0, 0x12, 0, 0, 0x1B, 0, 0, 0x24, 0, 0, 0x2D, 0, 0, 0x36, 0, 0, 0x3F, 0,
     0, 0x37, 0, 0, 0x2F, 0, 0, 0x27, 0, 0, 0x20, 0, 0, 0x18, 0, 0, 0x10, 0, 0, 0x08, 0, 0, 0, 0},
    // 7 blue
    {0, 0, 0, 0, 0, 0x18, 0, 0, 0x1E, 0, 0, 0x25, 0, 0, 0x2B, 0, 1, 0x32, 0, 1, 0x38, 0, 0, 0x3F,
     0, 1, 0x39, 0, 1, 0x33, 0, 0, 0x2E, 0, 0, 0x28, 0, 0, 0x22, 0, 0, 0x1D, 0, 0, 0x17, 0, 0, 0},
    // 8 red
    {0, 0, 0, 0x18, 0, 0, 0x1F, 0, 0, 0x25, 0, 0, 0x2C, 0, 0, 0x32, 0, 0, 0x38, 0, 0, 0x3F, 0, 0,
     0x39, 0, 0, 0x33, 0, 0, 0x2E, 0, 0, 0x28, 0, 0, 0x23, 0, 0, 0x1D, 0, 0, 0x18, 0, 0, 0, 0, 0},
    // 9 magenta
    {0, 0, 0, 0x18, 0, 0x16, 0x1F, 0, 0x1C, 0x25, 0, 0x23, 0x2C, 0, 0x2A, 0x32, 0, 0x31,
     0x38, 0, 0x37, 0x3F, 0, 0x3F, 0x39, 0, 0x38, 0x33, 0, 0x32, 0x2E, 0, 0x2C, 0x28, 0, 0x26,
     0x23, 0, 0x20, 0x1D, 0, 0x1A, 0x18, 0, 0x15, 0, 0, 0},
}};

const std::array<uint16_t, GLYPH_TABLE_ENTRIES>& scroller_glyphs() {
  static const std::array<uint16_t, GLYPH_TABLE_ENTRIES> table = [] {
    std::array<uint16_t, GLYPH_TABLE_ENTRIES> t{};
    const std::string_view chars(GLYPH_CHARACTERS, GLYPH_COUNT);
    for (int code = FIRST_TEXT_CODE; code <= LAST_TEXT_CODE; ++code) {
      const size_t g = chars.find(char(code));
      // An entry is a byte offset: the character at position 3 gives 384. A repeated character
      // takes its first position.
      t[size_t(code - FIRST_TEXT_CODE)] = g == std::string_view::npos ? 0 : uint16_t(GLYPH_BYTES * g);
    }
    return t;
  }();
  return table;
}

}  // namespace parts::presentation
