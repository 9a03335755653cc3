// The PRESENTATION screen's routines on a bench machine (no program, no music): the tables,
// the swings and their stop requests, the font copy, both bar routines, and the portraits from
// their spans through the upload, both reveals and the grey fades; plus the shipped artwork's
// layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <vector>

#include "embedded/logo_picture.h"
#include "embedded/portrait_frames.h"
#include "embedded/presentation_module.h"
#include "embedded/scroll_text.h"
#include "embedded/scroller_font.h"
#include "music/music.h"
#include "parts/presentation/data/presentation_layout.h"
#include "parts/presentation/presentation_part.h"
#include "parts/presentation/presentation_screen.h"
#include "parts/presentation/presentation_tables.h"
#include "pc/machine.h"

namespace parts::presentation {
namespace {

constexpr uint16_t WORKSPACE_SEGMENT = 0x1000;
constexpr uint16_t MODULE_SEGMENT = 0x1800;
constexpr uint16_t LOGO_SEGMENT = 0x2000;   // 64768 bytes
constexpr uint16_t FONT_SEGMENT = 0x3000;   // 31488 bytes
constexpr uint16_t FRAMES_SEGMENT = 0x4000; // eight frames of 1250 paragraphs
constexpr uint16_t FRAME_PARAGRAPHS = PORTRAIT_BYTES / 16;
constexpr uint16_t ROW_A = 0x0440, ROW_B = 0x0450;

uint32_t linear(uint16_t segment) { return uint32_t(segment) * 16; }

struct Bench {
  Bench() : screen(machine.cpu, data()) {
    machine.mem.load(linear(LOGO_SEGMENT), logo_picture, logo_picture_size);
    machine.mem.load(linear(FONT_SEGMENT), scroller_font, scroller_font_size);
    machine.mem.load(linear(FRAMES_SEGMENT), portrait_frames, portrait_frames_size);
    machine.mem.write16(WORKSPACE_SEGMENT, music::workspace::PARAMS + music::player_params::MODULE_SEGMENT, MODULE_SEGMENT);
    screen.state().workspace_segment = WORKSPACE_SEGMENT;
  }
  static ScreenData data() {
    ScreenData d;
    d.logo_segment = LOGO_SEGMENT;
    d.font_segment = FONT_SEGMENT;
    for (int f = 0; f < PORTRAIT_COUNT; ++f) d.portrait_segments[size_t(f)] = uint16_t(FRAMES_SEGMENT + f * FRAME_PARAGRAPHS);
    return d;
  }
  // The display as start-up leaves it for the effects: mode, bars, logo, write mode 1.
  void display() {
    screen.set_wide_planar_mode();
    screen.draw_bar_rows();
    screen.draw_transparent_picture(LOGO_SEGMENT, LOGO_ADDRESS, LOGO_HEIGHT_ROWS, LOGO_ROW_GROUPS, ROW_BYTES);
    screen.set_map_mask(common::ALL_PLANES);
    screen.set_write_mode(common::GC_MODE_256_WRITE_1);
  }
  // The pixel the display holds at virtual pixel x of video-memory row `row`.
  uint8_t pixel(int row, int x) { return machine.vga.plane_byte(x & 3, uint16_t(row * ROW_BYTES + x / 4)); }
  uint8_t window_pixel(int r, int x) { return pixel(132 + r, 224 + x); }
  uint8_t frame_pixel(int f, int r, int x) { return portrait_frames[size_t(f) * PORTRAIT_BYTES + size_t(r) * PORTRAIT_WIDTH_PX + size_t(x)]; }
  uint8_t logo_pixel(int x, int y) { return logo_picture[PALETTE_BYTES + size_t(y) * LOGO_WIDTH_PX + size_t(x)]; }
  void prepare_all() {
    screen.scan_portrait_spans();
    for (uint16_t s : screen.data().portrait_segments) screen.prepare_portrait(s);
  }
  // Runs the effect routine until it goes idle; returns the number of calls.
  int run_sequence(int frame, int sequence) {
    screen.state().portrait_segment = screen.data().portrait_segments[size_t(frame)];
    screen.start_sequence(sequence);
    int calls = 0;
    while (screen.state().effect_routine != EffectRoutine::idle) {
      screen.run_effect_routine();
      ++calls;
    }
    return calls;
  }

  pc::Machine machine;
  Screen screen;
};

TEST(PresentationTables, WaveTableIsTheRuleWithTwoShippedExceptions) {
  const auto& t = wave_table();
  const auto rule = wave_rule();
  EXPECT_EQ(t[0], 0);
  EXPECT_EQ(t[64], 159);
  EXPECT_EQ(t[128], 1);
  EXPECT_EQ(t[255], -6);
  EXPECT_EQ(*std::min_element(t.begin(), t.end()), -159);
  EXPECT_EQ(*std::max_element(t.begin(), t.end()), 159);
  EXPECT_EQ(rule[84], 141);
  EXPECT_EQ(t[84], 140);
  EXPECT_EQ(rule[247], -36);
  EXPECT_EQ(t[247], -37);
  for (int k = 0; k < WAVE_ENTRIES; ++k)
    if (k != 84 && k != 247) {
      EXPECT_EQ(t[size_t(k)], rule[size_t(k)]) << k;
    }
}

TEST(PresentationTables, BarPositionsAndFadeSteps) {
  const auto& p = bar_positions();
  const auto rule = bar_position_rule();
  EXPECT_EQ(p[0], 120);
  EXPECT_EQ(p[1], 120);
  EXPECT_EQ(std::find(p.begin(), p.end(), 237) - p.begin(), 55);
  EXPECT_EQ(std::find(p.begin(), p.end(), 0) - p.begin(), 183);
  EXPECT_EQ(*std::max_element(p.begin(), p.end()), 237);
  EXPECT_EQ(rule[169], 15);
  EXPECT_EQ(p[169], 18);
  for (int k = 0; k < BAR_POSITION_ENTRIES; ++k) {
    EXPECT_EQ(p[size_t(k)] % 3, 0);
    if (k != 169) {
      EXPECT_EQ(p[size_t(k)], rule[size_t(k)]) << k;
    }
  }
  // 64 steps from black end exactly at every level 0 to 62, and 64 back end at 0.
  for (int level = 0; level < 63; ++level) EXPECT_EQ((64 * FADE_STEPS[size_t(level)]) >> 8, level) << level;
  EXPECT_EQ(FADE_STEPS[63], 256);
  // Every bar black at both ends.
  for (const auto& bar : BAR_COLOURS)
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(bar[size_t(i)], 0);
      EXPECT_EQ(bar[size_t(BAR_BYTES - 3 + i)], 0);
    }
}

TEST(PresentationTables, BarColoursHoldEachBarsSixteenTriples) {
  // red:green:blue, 6-bit, in hexadecimal.
  const char* const bars[BAR_COUNT] = {
      "00:00:00 00:18:00 00:1F:00 00:25:00 00:2C:00 00:32:00 00:38:00 00:3F:00 00:39:00 00:34:00 00:2E:00 00:28:00 00:23:00 00:1D:00 00:18:00 00:00:00",
      "00:00:00 00:00:18 00:00:1E 00:00:25 00:00:2B 00:01:32 00:01:38 00:00:3F 00:01:39 00:01:34 00:00:2E 00:00:28 00:00:23 00:00:1D 00:00:18 00:00:00",
      "00:00:00 18:00:00 1F:00:00 25:00:00 2C:00:00 32:00:00 38:00:00 3F:00:00 39:00:00 34:00:00 2E:00:00 28:00:00 23:00:00 1D:00:00 18:00:00 00:00:00",
      "00:00:00 18:00:16 1F:00:1C 25:00:23 2C:00:2A 32:00:31 38:00:37 3F:00:3F 39:00:38 34:00:33 2E:00:2C 28:00:27 23:00:20 1D:00:1B 18:00:15 00:00:00",
      "00:00:00 18:18:00 1F:1E:00 25:24:00 2C:2A:00 32:30:00 38:36:00 3F:3D:00 39:37:00 34:31:00 2E:2C:00 28:27:00 23:20:00 1D:1B:00 18:16:00 00:00:00",
      "00:00:00 00:18:18 00:1F:1E 00:25:24 00:2C:2C 00:32:32 00:38:38 00:3F:3F 00:39:39 00:34:34 00:2E:2E 00:28:28 00:23:22 00:1D:1D 00:18:17 00:00:00",
      "00:00:00 00:09:00 00:12:00 00:1B:00 00:24:00 00:2D:00 00:36:00 00:3F:00 00:37:00 00:2F:00 00:27:00 00:20:00 00:18:00 00:10:00 00:08:00 00:00:00",
      "00:00:00 00:00:18 00:00:1E 00:00:25 00:00:2B 00:01:32 00:01:38 00:00:3F 00:01:39 00:01:33 00:00:2E 00:00:28 00:00:22 00:00:1D 00:00:17 00:00:00",
      "00:00:00 18:00:00 1F:00:00 25:00:00 2C:00:00 32:00:00 38:00:00 3F:00:00 39:00:00 33:00:00 2E:00:00 28:00:00 23:00:00 1D:00:00 18:00:00 00:00:00",
      "00:00:00 18:00:16 1F:00:1C 25:00:23 2C:00:2A 32:00:31 38:00:37 3F:00:3F 39:00:38 33:00:32 2E:00:2C 28:00:26 23:00:20 1D:00:1A 18:00:15 00:00:00",
  };
  for (int b = 0; b < BAR_COUNT; ++b)
    for (int t = 0; t < 16; ++t) {
      unsigned rgb[3] = {};
      ASSERT_EQ(std::sscanf(bars[b] + 9 * t, "%2x:%2x:%2x", &rgb[0], &rgb[1], &rgb[2]), 3);
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(BAR_COLOURS[size_t(b)][size_t(3 * t + c)], rgb[c]) << "bar " << b << " triple " << t << " component " << c;
    }
}

TEST(PresentationTables, GlyphLookup) {
  const auto& g = scroller_glyphs();
  struct Case {
    uint8_t code;
    int glyph;
  };
  for (const Case& c : {Case{'#', 0}, Case{' ', 7}, Case{'!', 8}, Case{'-', 10}, Case{'3', 16}, Case{'7', 20},
                        Case{'4', 27}, Case{'A', 30}, Case{'?', 38}, Case{0x99, 39}, Case{'K', 40}, Case{'H', 47},
                        Case{'U', 50}, Case{'_', 56}, Case{'R', 57}, Case{'T', 59}, Case{'a', 0}, Case{'@', 0},
                        Case{0x7F, 0}, Case{0xAE, 0}})
    EXPECT_EQ(g[size_t(c.code - FIRST_TEXT_CODE)], GLYPH_BYTES * c.glyph) << int(c.code);
}

TEST(PresentationArt, ShippedTextFontLogoAndFramesKeepTheirLayouts) {
  ASSERT_EQ(scroll_text_size, size_t(SCROLL_TEXT_BYTES));
  // Walk the text as the scroller does: codes and their arguments, characters, the end.
  std::array<int, 256> codes{};
  int characters = 0;
  size_t i = 0;
  for (; scroll_text[i] != SCROLL_END; ++i) {
    const uint8_t c = scroll_text[i];
    if (c == SCROLL_PICTURE) {
      EXPECT_LE(scroll_text[i + 1], 7);
      EXPECT_LE(scroll_text[i + 2], 2);
      i += 2;
    } else if (c == SCROLL_BAR_SPEED || c == SCROLL_WAVE_X || c == SCROLL_WAVE_Y || c == SCROLL_BAR_MODE ||
               c == SCROLL_MIRROR) {
      if (c == SCROLL_BAR_MODE) {
        EXPECT_LE(scroll_text[i + 1], 1);
      }
      ++i;
    } else {
      ASSERT_GE(c, FIRST_TEXT_CODE);
      ASSERT_LE(c, LAST_TEXT_CODE);
      EXPECT_TRUE(c == '#' || scroller_glyphs()[c - FIRST_TEXT_CODE] != 0) << "character " << characters;
      ++characters;
      continue;
    }
    ++codes[c];
  }
  EXPECT_EQ(i + 1, scroll_text_size);
  EXPECT_EQ(characters, SCROLL_TEXT_CHARACTERS);
  EXPECT_EQ(codes[SCROLL_WAVE_X], 16);
  EXPECT_EQ(codes[SCROLL_BAR_MODE], 11);
  EXPECT_EQ(codes[SCROLL_PICTURE], 14);
  EXPECT_EQ(codes[SCROLL_WAVE_Y], 7);
  EXPECT_EQ(codes[SCROLL_BAR_SPEED], 6);
  EXPECT_EQ(codes[SCROLL_MIRROR], 2);

  // Glyphs: background in row 15 and columns 30-31, colours F0h-F7h; the blank ones blank.
  ASSERT_EQ(scroller_font_size, size_t(FONT_BYTES));
  for (int g = 0; g < GLYPH_COUNT; ++g)
    for (int y = 0; y < GLYPH_HEIGHT_ROWS; ++y)
      for (int x = 0; x < GLYPH_WIDTH_PX; ++x) {
        const uint8_t c = scroller_font[PALETTE_BYTES + size_t(g) * GLYPH_PIXELS + size_t(y) * GLYPH_WIDTH_PX + size_t(x)];
        if (y == 15 || x >= 30 || g == SPACE_GLYPH || g == BLANK_GLYPH) {
          ASSERT_EQ(c, 0) << g << " " << x << "," << y;
        }
        if (c) {
          ASSERT_TRUE(c >= 0xF0 && c <= 0xF7) << g;
        }
      }
  // Logo: pixels 0, 4-31 or 20h; the window lies inside the silhouette; grey levels to 59.
  ASSERT_EQ(logo_picture_size, size_t(LOGO_BYTES));
  for (int y = 0; y < LOGO_HEIGHT_ROWS; ++y)
    for (int x = 0; x < LOGO_WIDTH_PX; ++x) {
      const uint8_t c = logo_picture[PALETTE_BYTES + size_t(y) * LOGO_WIDTH_PX + size_t(x)];
      ASSERT_TRUE(c == 0 || (c >= 4 && c <= 31) || c == LOGO_WINDOW) << x << "," << y;
      if (c == LOGO_WINDOW) {
        ASSERT_TRUE(in_silhouette(x - PORTRAIT_LOGO_X, y - PORTRAIT_LOGO_Y)) << x << "," << y;
      }
    }
  for (int i2 = 0; i2 < GREY_LEVELS; ++i2) EXPECT_LE(logo_picture[3 * i2], 59);
  // Frames: 0 outside the silhouette, greys inside; frames 0-6 fully opaque inside it.
  ASSERT_EQ(portrait_frames_size, size_t(PORTRAIT_COUNT * PORTRAIT_BYTES));
  for (int f = 0; f < PORTRAIT_COUNT; ++f)
    for (int r = 0; r < PORTRAIT_HEIGHT_ROWS; ++r)
      for (int x = 0; x < PORTRAIT_WIDTH_PX; ++x) {
        const uint8_t c = portrait_frames[size_t(f) * PORTRAIT_BYTES + size_t(r) * PORTRAIT_WIDTH_PX + size_t(x)];
        if (!in_silhouette(x, r)) {
          ASSERT_EQ(c, 0) << f << " " << x << "," << r;
        }
        else if (f != TITLE_PORTRAIT) {
          ASSERT_GE(c, PORTRAIT_FIRST_GREY) << f << " " << x << "," << r;
        }
      }
}

// The strip shows ten characters (320 pixels of 32): ten blanks in a row would leave it empty.
TEST(PresentationArt, ShippedTextNeverEmptiesTheStripAfterItsOpeningBlanks) {
  constexpr size_t STRIP_CHARACTERS = 320 / GLYPH_WIDTH_PX;
  std::string characters;
  for (size_t i = 0; scroll_text[i] != SCROLL_END; ++i) {
    const uint8_t c = scroll_text[i];
    if (c == SCROLL_PICTURE) i += 2;
    else if (c == SCROLL_BAR_SPEED || c == SCROLL_WAVE_X || c == SCROLL_WAVE_Y || c == SCROLL_BAR_MODE || c == SCROLL_MIRROR) ++i;
    else characters += char(c);
  }
  ASSERT_EQ(characters.substr(0, 11), std::string(10, ' ') + "H");
  size_t run = 0, longest = 0, longest_at = 0;
  for (size_t i = 10; i < characters.size(); ++i) {
    run = characters[i] == ' ' ? run + 1 : 0;
    if (run > longest) longest = run, longest_at = i + 1 - run;
  }
  EXPECT_LT(longest, STRIP_CHARACTERS) << longest << " blanks from character " << longest_at;
}

// The upper area's top row is video-memory row 28 + v (v = 0 to 79) and the logo starts at row
// 56: logo rows above 79 - 28 = 51 leave the screen at the bottom of the y swing, so the logo
// keeps everything, its name included, from row 51 down.
TEST(PresentationArt, ShippedLogoStaysOnScreenOverTheWholeYSwing) {
  constexpr int LOWEST_TOP_ROW = 28 + 79 - 56;
  int drawn_above = 0, first_drawn_row = LOGO_HEIGHT_ROWS;
  for (int y = 0; y < LOGO_HEIGHT_ROWS; ++y)
    for (int x = 0; x < LOGO_WIDTH_PX; ++x)
      if (logo_picture[PALETTE_BYTES + size_t(y) * LOGO_WIDTH_PX + size_t(x)] != LOGO_TRANSPARENT) {
        first_drawn_row = std::min(first_drawn_row, y);
        if (y < LOWEST_TOP_ROW) ++drawn_above;
      }
  EXPECT_EQ(drawn_above, 0) << "the logo starts at row " << first_drawn_row;
  EXPECT_LE(first_drawn_row, LOWEST_TOP_ROW + 2) << "the name stands at the top of what stays shown";
}

TEST(PresentationArt, TheImageFitsTheBlockThePartKeeps) {
  auto paragraphs = [](size_t bytes) { return (bytes + 15) / 16; };
  const size_t psp = 16;
  const size_t image = paragraphs(SCROLL_TEXT_OFFSET + scroll_text_size) + paragraphs(presentation_module_size) +
                       paragraphs(logo_picture_size) + paragraphs(scroller_font_size) +
                       PORTRAIT_COUNT * paragraphs(PORTRAIT_BYTES);
  EXPECT_LE(psp + image, PRESENTATION_BLOCK_PARAGRAPHS);
  EXPECT_EQ(PORTRAIT_BYTES % 16, 0) << "each frame starts a paragraph of its own";
}

TEST(PresentationScreen, SwingStopRequests) {
  pc::Machine machine;
  Screen screen(machine.cpu, Bench::data());
  ScreenState& s = screen.state();
  // A stop request while the speed is 0 and the index is not: still, and the request waits.
  s.wave_x_index = 100;
  s.wave_x_stop = 1;
  for (int f = 0; f < 300; ++f) screen.swing_step();
  EXPECT_EQ(s.wave_x_index, 100);
  EXPECT_EQ(s.wave_x_stop, 1);
  // From index 0 with speed 2n the swing comes back to exactly 0 after 256 / gcd(n, 256) frames.
  for (int n : {1, 3, 6, 64, 127}) {
    s = ScreenState{};
    s.wave_y_speed = uint16_t(2 * n);
    s.wave_y_stop = 1;
    int frames = 0;
    do {
      screen.swing_step();
      ++frames;
    } while (s.wave_y_speed != 0 && frames < 1000);
    EXPECT_EQ(frames, 256 / std::gcd(n, 256)) << n;
    EXPECT_EQ(s.wave_y_index, 0);
    EXPECT_EQ(s.wave_y_stop, 0);
  }
  // Rest: w = 159, v = 39.
  s = ScreenState{};
  screen.swing_step();
  EXPECT_EQ(s.start_address, 10759);
  EXPECT_EQ(s.pel_pan, 6);
  EXPECT_EQ(s.wave_y_rows, 39);
  // Largest y swing (entry 64 = 159): v = 79, the upper area from row 107; largest x: w = 318.
  s.wave_x_index = s.wave_y_index = 128;
  screen.swing_step();
  EXPECT_EQ(s.wave_y_rows, 79);
  EXPECT_EQ(s.start_address, 318 / 4 + ROW_BYTES * 107);
  EXPECT_EQ(s.pel_pan, (318 % 4) * 2);
}

TEST(PresentationScreen, FontCopyHoldsEachGlyphRowAsFourPlanes) {
  Bench b;
  b.screen.set_wide_planar_mode();
  b.screen.upload_scroller_font();
  for (int g : {0, 30, 39, 59})
    for (int r = 0; r < GLYPH_HEIGHT_ROWS; ++r)
      for (int x = 0; x < GLYPH_WIDTH_PX; ++x)
        ASSERT_EQ(b.machine.vga.plane_byte(x & 3, uint16_t(FONT_COPY_ADDRESS + GLYPH_BYTES * g + 8 * r + x / 4)),
                  scroller_font[PALETTE_BYTES + size_t(g) * GLYPH_PIXELS + size_t(r) * GLYPH_WIDTH_PX + size_t(x)])
            << g << " " << x << "," << r;
}

TEST(PresentationScreen, SineBarsStandStillAtSpeedZeroAndTheLaterBarWins) {
  Bench b;
  ScreenState& s = b.screen.state();
  b.screen.update_sine_bars();
  const auto first = s.bar_palette;
  b.screen.update_sine_bars();
  EXPECT_EQ(s.bar_palette, first);
  // Every angle at which two bars share a position shows the higher-numbered one there.
  int shared = 0;
  for (uint16_t angle = 0; angle < 512; angle += 2) {
    s.bar_angle = angle;
    b.screen.update_sine_bars();
    for (int hi = BAR_COUNT - 1; hi > 0; --hi) {
      const uint16_t at = bar_positions()[((angle + 30 * hi) & 0x1FF) / 2];
      bool later_elsewhere = false;
      for (int later = hi + 1; later < BAR_COUNT; ++later) {
        const int d = int(bar_positions()[((angle + 30 * later) & 0x1FF) / 2]) - int(at);
        later_elsewhere = later_elsewhere || (d > -BAR_BYTES && d < BAR_BYTES);
      }
      if (later_elsewhere) continue;
      for (int lo = 0; lo < hi; ++lo)
        if (bar_positions()[((angle + 30 * lo) & 0x1FF) / 2] == at) {
          ++shared;
          EXPECT_TRUE(std::equal(BAR_COLOURS[size_t(hi)].begin(), BAR_COLOURS[size_t(hi)].end(), s.bar_palette.begin() + at))
              << angle << " " << hi;
        }
    }
  }
  EXPECT_GT(shared, 0);
}

TEST(PresentationScreen, MusicBarsLightOnNewRowsWithPeriodsAndOtherwiseFade) {
  Bench b;
  pc::Memory& mem = b.machine.mem;
  ScreenState& s = b.screen.state();
  // Row A: a note on channels 1 and 4; a sample number alone on channel 2; nothing on 3.
  mem.write16(MODULE_SEGMENT, ROW_A + 0, 0x0123);
  mem.write16(MODULE_SEGMENT, ROW_A + 4, 0xF000);
  mem.write16(MODULE_SEGMENT, ROW_A + 8, 0x0000);
  mem.write16(MODULE_SEGMENT, ROW_A + 12, 0x0008);
  mem.write16(WORKSPACE_SEGMENT, music::workspace::ROW_POINTER, ROW_A);
  // The first call counts any row as new (last_row_seen starts at 0).
  b.screen.update_music_bars();
  EXPECT_TRUE(std::equal(BAR_COLOURS[0].begin(), BAR_COLOURS[0].end(), s.bar_palette.begin() + 45));
  EXPECT_TRUE(std::equal(BAR_COLOURS[3].begin(), BAR_COLOURS[3].end(), s.bar_palette.begin() + 45 + 3 * 51));
  EXPECT_TRUE(std::all_of(s.bar_palette.begin() + 96, s.bar_palette.begin() + 96 + 2 * 51, [](uint8_t c) { return c == 0; }));
  // The same row again: every lit component down by one.
  const auto lit = s.bar_palette;
  b.screen.update_music_bars();
  for (int i = 0; i < BAR_PALETTE_BYTES; ++i) EXPECT_EQ(s.bar_palette[size_t(i)], lit[size_t(i)] ? lit[size_t(i)] - 1 : 0);
  // A new row without periods: nothing lights, everything keeps fading.
  mem.write16(WORKSPACE_SEGMENT, music::workspace::ROW_POINTER, ROW_B);
  const auto before = s.bar_palette;
  b.screen.update_music_bars();
  EXPECT_EQ(s.last_row_seen, ROW_B);
  for (int i = 0; i < BAR_PALETTE_BYTES; ++i) EXPECT_EQ(s.bar_palette[size_t(i)], before[size_t(i)] ? before[size_t(i)] - 1 : 0);
}

TEST(PresentationScreen, SpansAndPreparedRows) {
  Bench b;
  b.screen.scan_portrait_spans();
  const auto& spans = b.screen.state().portrait_spans;
  int groups = 0;
  for (int r = 0; r < PORTRAIT_ROWS; ++r) {
    const PortraitRowSpan& sp = spans[size_t(r)];
    if (r >= SILHOUETTE_ROWS) {
      EXPECT_EQ(sp.start_group, EMPTY_ROW) << r;
      EXPECT_EQ(sp.group_count, 0) << r;
      continue;
    }
    const int x0 = SILHOUETTE_LEFT_PX + r, x1 = SILHOUETTE_RIGHT_PX - r;
    EXPECT_EQ(sp.start_group, x0 / 4) << r;
    EXPECT_EQ(sp.lead, x0 % 4) << r;
    EXPECT_EQ(sp.group_count, x1 / 4 - x0 / 4 + 1) << r;
    EXPECT_EQ(sp.tail, x1 % 4) << r;
    groups += sp.group_count;
  }
  EXPECT_LE(PACKED_PORTRAIT_ADDRESS + groups, FONT_COPY_ADDRESS) << "the packed portrait stays below the font copy";
  // Frame 3 prepared: the edge pixels take the logo's, then every row is four plane runs.
  b.screen.prepare_portrait(b.screen.data().portrait_segments[3]);
  const uint16_t seg = b.screen.data().portrait_segments[3];
  for (int r : {0, 1, 2, 50, 93}) {
    const PortraitRowSpan& sp = spans[size_t(r)];
    for (int x = 0; x < PORTRAIT_WIDTH_PX; ++x) {
      const int end = 4 * (sp.start_group + sp.group_count);
      const bool edge = (x >= 4 * sp.start_group && !in_silhouette(x, r) && x < end);
      const uint8_t want = edge ? b.logo_pixel(x + PORTRAIT_LOGO_X, r + PORTRAIT_LOGO_Y) : b.frame_pixel(3, r, x);
      EXPECT_EQ(b.machine.mem.read8(seg, uint16_t(r * PORTRAIT_WIDTH_PX + 50 * (x % 4) + x / 4)), want) << r << " " << x;
    }
  }
}

TEST(PresentationScreen, RevealsCopyTheSpansIntoTheWindowAndLeaveTheLogoAround) {
  Bench b;
  b.display();
  b.prepare_all();
  // The plain sequence: 10 upload frames, 4 reveal frames, 64 fade frames.
  EXPECT_EQ(b.run_sequence(2, SEQUENCE_REVEAL), 10 + 4 + 64);
  for (int r = 0; r < PORTRAIT_ROWS; r += 3)
    for (int x = 0; x < PORTRAIT_WIDTH_PX; ++x) {
      // Around the silhouette: the logo, or the bar row where the logo is transparent.
      const uint8_t logo = b.logo_pixel(x + PORTRAIT_LOGO_X, r + PORTRAIT_LOGO_Y);
      const int row = 132 + r;
      const uint8_t bar = row < BAR_FIRST_ROW + BAR_ROW_COUNT ? uint8_t(BAR_FIRST_COLOUR + row - BAR_FIRST_ROW) : 0;
      const uint8_t around = logo ? logo : bar;
      const uint8_t want = in_silhouette(x, r) ? b.frame_pixel(2, r, x) : around;
      ASSERT_EQ(b.window_pixel(r, x), want) << r << " " << x;
    }
  EXPECT_EQ(b.machine.vga.registers().gc.reg[common::GC_MODE], common::GC_MODE_256_WRITE_1);
  EXPECT_EQ(b.machine.vga.registers().seq.reg[common::SEQ_MAP_MASK], common::ALL_PLANES);
  // The greys are up: faded in to the logo's levels exactly.
  for (int i = 0; i < GREY_LEVELS; ++i) EXPECT_EQ(b.screen.state().grey_palette[size_t(3 * i)], logo_picture[3 * i]) << i;

  // The interlaced sequence over it: three rows a frame, four rows apart, in the passes of rows
  // 0, 4, ..., 92, then 3, 7, ..., 95, then 2, 6, ..., 94, then 1, 5, ..., 93: row r arrives in
  // reveal frame 8 x (its pass) + (r / 4) / 3. Rows 96-99 are never copied.
  b.screen.state().portrait_segment = b.screen.data().portrait_segments[0];
  b.screen.start_sequence(SEQUENCE_REVEAL_INTERLACED);
  for (int f = 0; f < 10; ++f) b.screen.run_effect_routine();  // the upload
  const int pass_of_row_mod_4[4] = {0, 3, 2, 1};
  // Per row, a column where the two pictures differ, to see which one the window shows.
  std::array<int, PORTRAIT_ROWS> probe{};
  probe.fill(-1);
  for (int r = 0; r < PORTRAIT_ROWS; ++r)
    for (int x = 0; x < PORTRAIT_WIDTH_PX && probe[size_t(r)] < 0; ++x)
      if (in_silhouette(x, r) && b.frame_pixel(0, r, x) != b.frame_pixel(2, r, x)) probe[size_t(r)] = x;
  ASSERT_GT(std::count_if(probe.begin(), probe.end(), [](int x) { return x >= 0; }), 80);
  for (int f = 0; f < 32; ++f) {
    b.screen.run_effect_routine();
    for (int r = 0; r < PORTRAIT_ROWS; ++r) {
      const int x = probe[size_t(r)];
      if (x < 0) continue;
      const bool arrived = r < 96 && 8 * pass_of_row_mod_4[r % 4] + (r / 4) / 3 <= f;
      EXPECT_EQ(b.window_pixel(r, x), b.frame_pixel(arrived ? 0 : 2, r, x)) << "row " << r << " after reveal frame " << f;
    }
  }
  int calls = 10 + 32;
  while (b.screen.state().effect_routine != EffectRoutine::idle) {
    b.screen.run_effect_routine();
    ++calls;
  }
  EXPECT_EQ(calls, 10 + 32);
  for (int r = 0; r < SILHOUETTE_ROWS; ++r)
    if (probe[size_t(r)] >= 0) {
      EXPECT_EQ(b.window_pixel(r, probe[size_t(r)]), b.frame_pixel(0, r, probe[size_t(r)])) << r;
    }

  // The fade out from the full levels ends at black.
  EXPECT_EQ(b.run_sequence(0, SEQUENCE_FADE_OUT), 64);
  for (uint8_t c : b.screen.state().grey_palette) EXPECT_EQ(c, 0);

  // The title picture's holes show colour 0.
  b.run_sequence(TITLE_PORTRAIT, SEQUENCE_REVEAL);
  int holes = 0;
  for (int r = 0; r < SILHOUETTE_ROWS; ++r)
    for (int x = 0; x < PORTRAIT_WIDTH_PX; ++x)
      if (in_silhouette(x, r) && b.frame_pixel(TITLE_PORTRAIT, r, x) == 0) {
        ++holes;
        ASSERT_EQ(b.window_pixel(r, x), 0);
      }
  EXPECT_GT(holes, 0);
}

TEST(PresentationScreen, ANewPictureDuringAnUploadRestartsIt) {
  Bench b;
  b.display();
  b.prepare_all();
  ScreenState& s = b.screen.state();
  s.portrait_segment = b.screen.data().portrait_segments[4];
  b.screen.start_sequence(SEQUENCE_REVEAL);
  for (int f = 0; f < 5; ++f) b.screen.run_effect_routine();
  EXPECT_EQ(s.effect_row, 50);
  s.portrait_segment = b.screen.data().portrait_segments[5];
  b.screen.start_sequence(SEQUENCE_REVEAL_INTERLACED);
  b.screen.run_effect_routine();
  EXPECT_EQ(s.effect_row, 10);
  int groups = 0;
  for (int r = 0; r < 10; ++r) groups += s.portrait_spans[size_t(r)].group_count;
  EXPECT_EQ(s.effect_vram_address, PACKED_PORTRAIT_ADDRESS + groups);
  EXPECT_EQ(s.packed_rows[0], PACKED_PORTRAIT_ADDRESS);
  // The packed bytes of row 0 are frame 5's: group j of the span in plane p.
  const PortraitRowSpan& sp = s.portrait_spans[0];
  for (int j = 0; j < sp.group_count; ++j)
    for (int p = 0; p < 4; ++p) {
      const int x = 4 * (sp.start_group + j) + p;
      if (in_silhouette(x, 0)) {
        EXPECT_EQ(b.machine.vga.plane_byte(p, uint16_t(PACKED_PORTRAIT_ADDRESS + j)), b.frame_pixel(5, 0, x)) << j;
      }
    }
}

TEST(PresentationScreen, FadesFromOtherLevelsEndSixtyFourStepsAway) {
  Bench b;
  ScreenState& s = b.screen.state();
  // Already half way up: a fade in ends 64 steps above the start.
  for (int i = 0; i < GREY_LEVELS; ++i) s.fade_accumulators[size_t(i)] = uint16_t(0x0800);
  EXPECT_EQ(b.run_sequence(0, SEQUENCE_REVEAL) , 78);
  for (int i = 0; i < GREY_LEVELS; ++i)
    EXPECT_EQ(s.fade_accumulators[size_t(i)], uint16_t(0x0800 + 64 * FADE_STEPS[logo_picture[3 * i]])) << i;
}

}  // namespace
}  // namespace parts::presentation
