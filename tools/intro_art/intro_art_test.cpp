// The embedded INTRO pictures keep the layouts the part relies on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "embedded/comeback_picture.h"
#include "embedded/group_logo_picture.h"
#include "embedded/presents_strip.h"
#include "embedded/title_picture.h"
#include "parts/intro/data/intro_art_layout.h"
#include "parts/intro/zoom.h"
#include "tools/intro_art/pictures.h"

namespace intro_art {
namespace {

struct Embedded {
  const char* name;
  const unsigned char* bytes;
  // pixels_at is the offset of the first pixel: 768, straight after the palette, or 769 for the
  // strip, which has a zero byte in between.
  std::size_t size, expected_size, width, height, pixels_at;
};

std::vector<Embedded> all() {
  return {
      {"comeback", comeback_picture, comeback_picture_size, COMEBACK_BYTES, COMEBACK_WIDTH_PX, COMEBACK_HEIGHT_ROWS, PALETTE_BYTES},
      {"logo", group_logo_picture, group_logo_picture_size, LOGO_BYTES, LOGO_WIDTH_PX, LOGO_HEIGHT_ROWS, PALETTE_BYTES},
      {"strip", presents_strip, presents_strip_size, STRIP_BYTES, STRIP_WIDTH_PX, STRIP_HEIGHT_ROWS, STRIP_PIXELS_OFFSET},
      {"title", title_picture, title_picture_size, TITLE_BYTES, TITLE_WIDTH_PX, TITLE_HEIGHT_ROWS, PALETTE_BYTES},
  };
}

TEST(IntroArt, SizesPalettesAndLettering) {
  for (const Embedded& e : all()) {
    SCOPED_TRACE(e.name);
    // Fatal on purpose: the loops below index by the layout's dimensions and would read past the
    // end of a shorter array.
    ASSERT_EQ(e.size, e.expected_size);
    for (std::size_t i = 0; i < PALETTE_BYTES; ++i) ASSERT_LE(e.bytes[i], COMPONENT_MAX) << "component " << i;
    EXPECT_EQ(e.bytes[0] + e.bytes[1] + e.bytes[2], 0) << "colour 0 is the black background";
    std::size_t ink = 0;
    for (std::size_t y = 0; y < e.height; ++y)
      for (std::size_t x = 0; x < e.width; ++x) ink += e.bytes[e.pixels_at + y * e.width + x] != 0;
    // More than an eighth of the pixels must differ from colour 0: over 2048 of the 16384 in a 256
    // x 64 picture.
    EXPECT_GT(ink, e.width * e.height / 8) << "there is lettering";
  }
}

TEST(IntroArt, BackgroundWhereTheScenesNeedIt) {
  for (const Embedded& e : all()) {
    // The margins apply to the 256-wide pictures; the 206-wide strip is skipped.
    if (e.width != 256) continue;
    SCOPED_TRACE(e.name);
    for (std::size_t y = 0; y < e.height; ++y)
      for (std::size_t x = 0; x < LETTERING_LEFT_PX; ++x) {
        ASSERT_EQ(e.bytes[e.pixels_at + y * e.width + x], 0) << x << "," << y;
        // Mirrors x from the right edge: 0 to 23 checks columns 255 down to 232, which leaves
        // columns 24-231 for the lettering.
        ASSERT_EQ(e.bytes[e.pixels_at + y * e.width + e.width - 1 - x], 0) << x << "," << y;
      }
  }
  // The logo's rows from 54 on are never shown after the flash: nothing is drawn there.
  for (std::size_t y = LOGO_SHOWN_ROWS; y < LOGO_HEIGHT_ROWS; ++y)
    for (std::size_t x = 0; x < LOGO_WIDTH_PX; ++x) ASSERT_EQ(group_logo_picture[PALETTE_BYTES + y * LOGO_WIDTH_PX + x], 0);
}

TEST(IntroArt, StripCarriesTheLogoPaletteAndZeroBytes) {
  for (std::size_t i = 0; i < PALETTE_BYTES; ++i) ASSERT_EQ(presents_strip[i], group_logo_picture[i]) << i;
  EXPECT_EQ(presents_strip[PALETTE_BYTES], 0);
  // The 3502 pixels fill offsets 769 to 4270, so the closing zero is byte 4271.
  EXPECT_EQ(presents_strip[STRIP_BYTES - 1], 0);
}

// The title zooms by dropping columns: a canvas column shows the last source pixel that
// lands on it (source pixel j at column (j x (v + 2)) >> 8 from the start column). At every
// zoom step, in every row, two neighbouring letters that each show at least three columns of
// their face keep at least one column between them that is not face, so they never run
// together; at full size every neighbour pair is apart in every row.
TEST(IntroArt, TitleLettersStayApartAtEveryZoomStep) {
  const Lettering title = title_lettering();
  const auto layout = layout_lettering(title.text, title.style);
  // The letter whose face each pixel belongs to, -1 for rim, shadow and background.
  std::vector<int> owner(TITLE_WIDTH_PX * TITLE_HEIGHT_ROWS, -1);
  for (std::size_t y = 0; y < TITLE_HEIGHT_ROWS; ++y)
    for (std::size_t x = 0; x < TITLE_WIDTH_PX; ++x) {
      const unsigned c = title_picture[PALETTE_BYTES + y * TITLE_WIDTH_PX + x];
      if (c >= FACE_FIRST && c <= FACE_LAST) owner[y * TITLE_WIDTH_PX + x] = nearest_letter(layout, int(x), int(y));
    }
  // Below this many columns a letter is a speck whose neighbours cannot be told apart anyway.
  constexpr std::size_t MIN_SHOWN_COLUMNS = 3;
  const auto curve = parts::intro::make_zoom_curve();
  std::vector<int> steps;
  for (int k = 1; k <= parts::intro::ZOOM_FRAMES; ++k) steps.push_back(curve[(0x80 + k * parts::intro::ZOOM_PHASE_STEP) & 0xFF]);
  for (int v : steps) {
    SCOPED_TRACE(testing::Message() << "v " << v);
    for (std::size_t y = 0; y < TITLE_HEIGHT_ROWS; ++y) {
      std::map<int, int> shown;  // column -> letter
      for (std::size_t j = 0; j < TITLE_WIDTH_PX; ++j) shown[int((j * std::size_t(v + 2)) >> 8)] = owner[y * TITLE_WIDTH_PX + j];
      std::map<int, std::vector<int>> columns;  // letter -> its columns
      for (const auto& [column, letter] : shown)
        if (letter >= 0) columns[letter].push_back(column);
      for (auto it = columns.begin(); it != columns.end(); ++it) {
        const auto next = std::next(it);
        if (next == columns.end() || next->first != it->first + 1) continue;
        if (v < 255 && (it->second.size() < MIN_SHOWN_COLUMNS || next->second.size() < MIN_SHOWN_COLUMNS)) continue;
        EXPECT_GE(next->second.front() - it->second.back(), 2)
            << "letters " << title.text[size_t(it->first)] << " and " << title.text[size_t(next->first)] << " touch in row " << y;
      }
    }
  }
}

// Draws the title afresh and compares it with the embedded bytes, so a maker whose output varies
// between runs fails here, as does an embedded array that no longer matches the drawing code. The
// sizes must agree first, because std::equal takes its length from the new picture alone.
TEST(IntroArt, GenerationIsDeterministic) {
  const std::vector<std::uint8_t> again = make_title_picture();
  ASSERT_EQ(again.size(), title_picture_size);
  EXPECT_TRUE(std::equal(again.begin(), again.end(), title_picture));
}

}  // namespace
}  // namespace intro_art
