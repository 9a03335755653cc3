#include "host/contact_sheet.h"

#include <gtest/gtest.h>

#include <numeric>

#include "host/png_io.h"
#include "host/test_folder.h"

namespace host {
namespace {

// The time grows with the number by about 14.27 ms a frame. One colour fills the picture, so area
// averaging gives that same colour back and the tests can compare thumbnail pixels exactly.
pc::Frame solid_frame(uint64_t number, uint32_t colour, int width = 320, int height = 400) {
  pc::Frame f;
  f.number = number;
  f.time = pc::Picoseconds(number) * 14'268'123'138;
  f.width = width;
  f.height = height;
  f.rgb.assign(size_t(width) * size_t(height), colour);
  return f;
}

TEST(ContactSheet, LayoutIsRowsOfAtMostEightCellsWithLabelsUnderThumbnails) {
  using CS = ContactSheet;
  struct Case {
    size_t count;
    int columns, rows;
  };
  // 0 still gets one cell, 8 just fills a row and 9 is the first count that wraps.
  for (const Case c : {Case{0, 1, 1}, Case{1, 1, 1}, Case{5, 5, 1}, Case{8, 8, 1}, Case{9, 8, 2}, Case{48, 8, 6}}) {
    SCOPED_TRACE(c.count);
    const CS::Layout l = CS::layout(c.count);
    EXPECT_EQ(l.columns, c.columns);
    EXPECT_EQ(l.rows, c.rows);
    EXPECT_EQ(l.width, CS::PADDING + c.columns * (CS::THUMB_WIDTH + CS::PADDING));
    EXPECT_EQ(l.height, CS::PADDING + c.rows * (CS::THUMB_HEIGHT + CS::LABEL_HEIGHT + CS::PADDING));
  }
  const CS::Layout l = CS::layout(9);
  EXPECT_EQ(l.thumb_x(0), CS::PADDING);
  EXPECT_EQ(l.thumb_y(0), CS::PADDING);
  EXPECT_EQ(l.thumb_x(7), CS::PADDING + 7 * (CS::THUMB_WIDTH + CS::PADDING));
  EXPECT_EQ(l.thumb_x(8), CS::PADDING);  // the ninth starts the second row
  EXPECT_EQ(l.thumb_y(8), CS::PADDING + CS::THUMB_HEIGHT + CS::LABEL_HEIGHT + CS::PADDING);
  // The last cell's label fits inside the sheet.
  EXPECT_LE(l.thumb_y(8) + CS::THUMB_HEIGHT + CS::LABEL_HEIGHT + CS::PADDING, l.height);
  EXPECT_LE(l.thumb_x(7) + CS::THUMB_WIDTH + CS::PADDING, l.width);
}

TEST(ContactSheet, DefaultSpreadCoversTheWholeRunWithAtMostTheCap) {
  // 48 and 49 sit on either side of the cap: 48 frames are all kept, while the 49th halves the
  // list to 25, just over half the cap.
  for (uint64_t run_frames : {1u, 10u, 48u, 49u, 100u, 1000u, 12345u}) {
    SCOPED_TRACE(run_frames);
    ContactSheet sheet(std::nullopt, {});
    for (uint64_t n = 0; n < run_frames; ++n)
      if (sheet.wants(n)) sheet.add(solid_frame(n, 0x123456, 8, 6));
    const auto numbers = sheet.frame_numbers();
    ASSERT_FALSE(numbers.empty());
    EXPECT_LE(numbers.size(), ContactSheet::DEFAULT_MAX_THUMBNAILS);
    if (run_frames >= ContactSheet::DEFAULT_MAX_THUMBNAILS)
      EXPECT_GT(numbers.size(), ContactSheet::DEFAULT_MAX_THUMBNAILS / 2);
    else
      EXPECT_EQ(numbers.size(), run_frames);
    // Evenly spaced from the first frame, and the last thumbnail is within one step of the end.
    const uint64_t step = numbers.size() > 1 ? numbers[1] - numbers[0] : 1;
    // Thinning has to leave multiples of the step starting at 0, with no gaps, whatever the length
    // of the run.
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], i * step);
    EXPECT_GT(numbers.back() + step, run_frames - 1);
  }
}

TEST(ContactSheet, EveryNthAndListedFrames) {
  ContactSheet every(uint64_t{35}, {});
  // Frame 5000 lies beyond the 200 frames fed in; a listed frame that does not arrive is simply
  // absent.
  ContactSheet listed(std::nullopt, {3, 70, 5000});
  for (uint64_t n = 0; n < 200; ++n) {
    // Here add is called without asking wants first, which shows that it filters by itself.
    every.add(solid_frame(n, 0, 8, 6));
    listed.add(solid_frame(n, 0, 8, 6));
  }
  EXPECT_EQ(every.frame_numbers(), (std::vector<uint64_t>{0, 35, 70, 105, 140, 175}));
  EXPECT_EQ(listed.frame_numbers(), (std::vector<uint64_t>{3, 70}));
}

// --every N over a run whose length was not known: at the limit the spacing doubles (the others
// dropped) as often as needed, so the sheet still spans the whole run and stays bounded.
TEST(ContactSheet, EveryNthStaysWithinTheLimitByWideningTheSpacing) {
  struct Case {
    uint64_t every, run_frames, spacing;
  };
  for (const Case c : {Case{1, 512, 0}, Case{1, 513, 2}, Case{1, 3000, 8}, Case{3, 10000, 24}}) {
    SCOPED_TRACE(c.run_frames);
    ContactSheet sheet(c.every, {});
    for (uint64_t n = 0; n < c.run_frames; ++n)
      if (sheet.wants(n)) sheet.add(solid_frame(n, 0, 8, 6));
    const auto numbers = sheet.frame_numbers();
    EXPECT_LE(numbers.size(), ContactSheet::MAX_THUMBNAILS);
    EXPECT_EQ(sheet.spacing_widened(), c.spacing);
    const uint64_t step = c.spacing ? c.spacing : c.every;
    for (size_t i = 0; i < numbers.size(); ++i) EXPECT_EQ(numbers[i], i * step);
    EXPECT_GT(numbers.back() + step, c.run_frames - 1);
  }
}

TEST(ContactSheet, RenderPutsEachThumbnailInItsCellWithItsLabel) {
  ContactSheet sheet(uint64_t{1}, {});
  const uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
  for (uint64_t n = 0; n < 3; ++n) sheet.add(solid_frame(n, colours[n]));
  const Image img = sheet.render();
  const auto l = ContactSheet::layout(3);
  ASSERT_EQ(img.width, l.width);
  ASSERT_EQ(img.height, l.height);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(img.at(l.thumb_x(i), l.thumb_y(i)), colours[i]);
    // The opposite corner lies at width - 1 and height - 1; together with the top-left check it
    // shows that the picture fills its cell.
    EXPECT_EQ(img.at(l.thumb_x(i) + ContactSheet::THUMB_WIDTH - 1, l.thumb_y(i) + ContactSheet::THUMB_HEIGHT - 1),
              colours[i]);
    EXPECT_EQ(img.at(l.thumb_x(i) - 1, l.thumb_y(i)), ContactSheet::BACKGROUND);
    // The label's first glyph is a digit drawn just under the thumbnail.
    int lit = 0;
    // The window is one glyph advance wide and as high as the label strip, so lit pixels in it
    // come from the first digit.
    for (int y = 0; y < ContactSheet::LABEL_HEIGHT; ++y)
      for (int x = 0; x < 4; ++x)
        lit += img.at(l.thumb_x(i) + x, l.thumb_y(i) + ContactSheet::THUMB_HEIGHT + y) == ContactSheet::LABEL_COLOUR;
    EXPECT_GT(lit, 0);
  }
  // This time is one picosecond short of 17.62 s, so rounding would show 17.62 where truncation
  // shows 17.61.
  EXPECT_EQ(ContactSheet::label(1234, 17'619'999'999'999), "1234 17.61s");
  EXPECT_EQ(ContactSheet::label(0, 0), "0 0.00s");
}

// Thumbnails are made as frames come and the dropped ones' buffers serve later frames: after
// the spread has dropped frames several times, and with --every past its limit, each cell still
// shows its own frame, and the file written row by row is the picture `render` draws.
TEST(ContactSheet, EachCellShowsItsOwnFrameAfterDropsAndTheFileIsTheRenderedSheet) {
  const auto colour_of = [](uint64_t n) { return uint32_t(n * 0x010307) & 0xFFFFFF; };
  ContactSheet spread(std::nullopt, {});
  ContactSheet every(uint64_t{1}, {});
  for (uint64_t n = 0; n < 700; ++n) {
    if (spread.wants(n)) spread.add(solid_frame(n, colour_of(n), 16, 12));
    if (every.wants(n)) every.add(solid_frame(n, colour_of(n), 16, 12));
  }
  const TestFolder dir;
  for (const ContactSheet* sheet : {&spread, &every}) {
    const Image img = sheet->render();
    const auto numbers = sheet->frame_numbers();
    const auto l = ContactSheet::layout(numbers.size());
    ASSERT_GT(numbers.size(), 8u);
    for (size_t i = 0; i < numbers.size(); ++i)
      ASSERT_EQ(img.at(l.thumb_x(i) + 5, l.thumb_y(i) + 7), colour_of(numbers[i])) << i << ": frame " << numbers[i];
    sheet->write(dir / "sheet.png");
    const Image back = read_png(dir / "sheet.png");
    EXPECT_EQ(back.width, img.width);
    EXPECT_EQ(back.rgb, img.rgb);
  }
}

TEST(ContactSheet, LabelFontDrawsDigitsAsGlyphs) {
  // 12 x 5 pixels hold exactly three glyph advances and the font's height.
  Image img(12, 5);
  draw_label_text(img, 0, 0, "1.s", 0xFFFFFF);
  // "1": the stem in the middle column of the first glyph, from top to bottom.
  for (int y = 0; y < 5; ++y) EXPECT_EQ(img.at(1, y), 0xFFFFFFu) << y;
  // ".": one dot at the bottom of the second glyph.
  EXPECT_EQ(img.at(5, 4), 0xFFFFFFu);
  EXPECT_EQ(img.at(5, 3), 0u);
  // Text past the edge is clipped, not written out of bounds.
  draw_label_text(img, 10, 3, "888", 0xFFFFFF);
}

}  // namespace
}  // namespace host
