// The PRESENTATION part's constant tables: the swing sine, the bar positions and colours, the
// grey fade steps, the scroller's glyph lookup, the display mode's CRTC values and the rates.
#pragma once

#include <array>
#include <cstdint>

#include "music/part_manifest.h"
#include "parts/common/crtc.h"

namespace parts::presentation {

constexpr int WAVE_ENTRIES = 256;
constexpr int BAR_POSITION_ENTRIES = 256;
constexpr int BAR_COUNT = 10;
constexpr int BAR_TRIPLES = 16;
constexpr int BAR_BYTES = 3 * BAR_TRIPLES;  // 48
constexpr int FADE_LEVELS = 64;
constexpr uint8_t FIRST_TEXT_CODE = 0x20;
constexpr uint8_t LAST_TEXT_CODE = 0xAE;
constexpr int GLYPH_TABLE_ENTRIES = LAST_TEXT_CODE - FIRST_TEXT_CODE + 1;  // 143
constexpr int GLYPH_BYTES = 128;  // a glyph's bytes in the font copy: 16 rows x 8 four-pixel groups

// `WAVE_TABLE`: the swings' sine of amplitude 159, by the part's recurrence (s(k+1) = s(k) +
// 0.0245 c(k), then c(k+1) = c(k) - 0.0245 s(k+1), from s = 0, c = 159), rounded, with its two
// shipped exceptions: entry 84 is 140 and entry 247 is -37.
const std::array<int16_t, WAVE_ENTRIES>& wave_table();
// The recurrence alone, rounded to the nearest integer (for checking the exceptions).
std::array<int16_t, WAVE_ENTRIES> wave_rule();

// `BAR_POSITIONS`: 3 x q(k), q(k) = floor(40 + t(k)) held to 0..79 with t(k+1) = t(k) + 0.0246
// u(k), u(k+1) = u(k) - 0.0246 t(k+1) from t = 0, u = 40; entry 169 is 18 in the shipped table.
const std::array<uint16_t, BAR_POSITION_ENTRIES>& bar_positions();
std::array<uint16_t, BAR_POSITION_ENTRIES> bar_position_rule();

// `BAR_COLOURS`: ten bars of 16 triples (6-bit red, green, blue), black at both ends.
extern const std::array<std::array<uint8_t, BAR_BYTES>, BAR_COUNT> BAR_COLOURS;

// `FADE_STEPS`: entry L = floor(L x 256 / 63), the 8.8 step per frame of a grey aiming at L.
constexpr std::array<uint16_t, FADE_LEVELS> make_fade_steps() {
  std::array<uint16_t, FADE_LEVELS> t{};
  for (int l = 0; l < FADE_LEVELS; ++l) t[size_t(l)] = uint16_t(l * 256 / 63);
  return t;
}
constexpr std::array<uint16_t, FADE_LEVELS> FADE_STEPS = make_fade_steps();

// `SCROLLER_GLYPHS`: for each character code 20h-AEh, 128 x its glyph number (glyph 0, the
// '#', for every code without a glyph of its own).
const std::array<uint16_t, GLYPH_TABLE_ENTRIES>& scroller_glyphs();

// `WIDE_PLANAR_CRTC_TABLE`: 534 lines of 800 dots (about 58.9 Hz at 25.175 MHz), 480 shown,
// each row twice, 160 bytes a row, byte addressing, registers 00h-07h protected again.
constexpr std::array<common::CrtcPair, 18> WIDE_PLANAR_CRTC_TABLE = {{
    {0x00, 0x5F}, {0x01, 0x4F}, {0x02, 0x50}, {0x03, 0x82}, {0x04, 0x54}, {0x05, 0x80},
    {0x06, 0x14}, {0x07, 0x3E}, {0x08, 0x00}, {0x09, 0x41}, {0x10, 0xEA}, {0x11, 0x84},
    {0x12, 0xDF}, {0x13, 0x50}, {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x12}, {0x17, 0xE3},
}};

inline constexpr const music::manifest::RateTable& PRESENTATION_RATE_TABLE = music::manifest::PRESENTATION.rates;

}  // namespace parts::presentation
