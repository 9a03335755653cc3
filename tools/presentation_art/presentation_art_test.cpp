// The scroll text compiler: padding lines, codes placed at their counts in file order, and a
// clear error for every way a source can break the text's format; the drawings' sizes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "parts/presentation/data/presentation_layout.h"
#include "tools/presentation_art/presentation_art.h"

namespace presentation_art {
namespace {

namespace pp = parts::presentation;

// A wording of exactly the text's length: ten blanks, `body`, blanks to the end.
std::string wording(const std::string& body) {
  // The first padding line puts the body at count 10, and the last one fills the rest, which also
  // supplies the two closing blanks the format demands.
  return "@10\n" + body + "\n@" + std::to_string(pp::SCROLL_TEXT_CHARACTERS) + "\n";
}

// The 56 codes' worth of bytes the text must hold, in 56 lines at count 20.
std::string full_codes(const std::string& extra = "") {
  // Extra lines go first, so a broken one is reported as codes.txt:1, and its count is read before
  // the 20s that follow.
  std::string c = extra;
  const char* lines[] = {"WAVE_X 1", "BAR_MODE 0", "PICTURE 1 2", "WAVE_Y 3", "BAR_SPEED 4", "MIRROR 1"};
  // The counts sum to 56. PICTURE takes two arguments and the others one, so the codes fill 42 * 2
  // + 14 * 3 = 126 bytes.
  const int counts[] = {16, 11, 14, 7, 6, 2};
  for (int k = 0; k < 6; ++k)
    for (int i = 0; i < counts[k]; ++i) c += "20 " + std::string(lines[k]) + "\n";
  return c + std::to_string(pp::SCROLL_TEXT_CHARACTERS) + " END\n";
}

// Gives the refusal's message, or an empty string if the sources compile. An exception that is not
// a std::runtime_error passes through and fails the calling test.
std::string error_of(const std::string& text, const std::string& codes) {
  try {
    compile_scroll_text(text, "text.txt", codes, "codes.txt");
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(PresentationArt, CodesStandBeforeTheCharacterWithTheirCount) {
  // The comment line adds nothing, not even a blank. HELLO takes counts 10-14, the line break 15
  // and WORL 16-19, which leaves D at count 20, right where the codes go in.
  const std::vector<uint8_t> t = compile_scroll_text(wording("; a comment\nHELLO\nWORLD"), "text.txt", full_codes(), "codes.txt");
  // Must be an ASSERT, because the checks below index into the bytes.
  ASSERT_EQ(t.size(), size_t(pp::SCROLL_TEXT_BYTES));
  EXPECT_EQ(std::string(t.begin(), t.begin() + 10), std::string(10, ' '));
  EXPECT_EQ(std::string(t.begin() + 10, t.begin() + 20), "HELLO WORL") << "a line break reads as a blank";
  // The 56 codes at count 20, in file order: the 16 WAVE_X first, the 2 MIRROR last.
  EXPECT_EQ(t[20], 0x9C);
  EXPECT_EQ(t[21], 1);
  EXPECT_EQ(t[20 + 2 * 16], 0x7C);
  EXPECT_EQ(t[20 + 2 * 16 + 2 * 11], 0x5C);
  EXPECT_EQ(t[20 + 2 * 16 + 2 * 11 + 1], 1);
  EXPECT_EQ(t[20 + 2 * 16 + 2 * 11 + 2], 2);
  EXPECT_EQ(t[20 + 126], 'D') << "the character with count 20 follows its codes";
  EXPECT_EQ(t.back(), 0x00);
  EXPECT_EQ(t[t.size() - 2], ' ');
}

TEST(PresentationArt, BrokenSourcesAreRefusedWithTheirPlace) {
  struct Case {
    std::string text, codes, message;
  };
  const std::string ok = wording("HELLO");
  const std::vector<Case> cases = {
      {wording("HELLO\n@3\nX"), full_codes(), "text.txt:3: the text before it has 15 characters, more than 3"},
      {wording("HELLO\n@15\nX"), full_codes(), "text.txt:3: the text before it ends at 15 with no blank"},
      {wording("HI...\n; a comment\n@15\nX"), full_codes(), "text.txt:4: the text before it ends at 15 with no blank"},
      {wording("hello"), full_codes(), "character 'h' at 10 cannot be shown"},
      {wording("A|B"), full_codes(), "character '|' at 11 cannot be shown"},
      {"HELLO\n@" + std::to_string(pp::SCROLL_TEXT_CHARACTERS) + "\n", full_codes(), "must begin with ten blanks"},
      {"@10\n" + std::string(pp::SCROLL_TEXT_CHARACTERS, 'A') + "  ", full_codes(), "characters, the text needs exactly 11329"},
      {ok, full_codes("5 WOBBLE 1\n"), "codes.txt:1: unknown code WOBBLE"},
      {ok, full_codes("5 BAR_MODE 2\n"), "codes.txt:1: bar mode 0 or 1"},
      {ok, full_codes("5 PICTURE 8 0\n"), "codes.txt:1: picture 0-7, sequence 0-2"},
      {ok, full_codes("5 WAVE_X\n"), "codes.txt:1: bad argument"},
      {ok, full_codes("30 WAVE_X 1\n"), "codes.txt:2: counts must not go down"},
      {ok, "0 END\n", "END must stand at the text's end"},
      {ok, full_codes("5 WAVE_X 1\n"), "the scroll text has 11458 bytes, expected 11456"},
  };
  for (const Case& c : cases) {
    const std::string e = error_of(c.text, c.codes);
    EXPECT_NE(e.find(c.message), std::string::npos) << "got: " << e << "\nwanted: " << c.message;
  }
}

TEST(PresentationArt, PositionsThatKeepABlankBeforeTheNextWordAreAccepted) {
  struct Case {
    std::string body, shown;
  };
  const std::vector<Case> cases = {
      {"HELL\n@15\nX", "HELL X"},    // one blank of padding
      {"HELLO \n@16\nX", "HELLO X"},  // the text's own blank at the position
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> t = compile_scroll_text(wording(c.body), "text.txt", full_codes(), "codes.txt");
    EXPECT_EQ(std::string(t.begin() + 10, t.begin() + 10 + long(c.shown.size())), c.shown) << c.body;
  }
}

TEST(PresentationArt, DrawingsHaveTheirLayoutsSizesAndAreDeterministic) {
  const fontgen::Font font = fontgen::read_font_source("pc/fonts/font8x8.txt", {128, 8});
  EXPECT_EQ(draw_logo(font).size(), size_t(pp::LOGO_BYTES));
  EXPECT_EQ(draw_font(font).size(), size_t(pp::FONT_BYTES));
  const std::vector<uint8_t> frames = draw_portrait_frames(font);
  EXPECT_EQ(frames.size(), size_t(pp::PORTRAIT_COUNT * pp::PORTRAIT_BYTES));
  // A second run in the same process must match byte for byte.
  EXPECT_EQ(draw_portrait_frames(font), frames);
}

// The member portraits share the silhouette (the window's spans come from frame 1), use the
// grey ramp from deep shadow to highlight, are lit from the left, and differ from each other.
TEST(PresentationArt, PortraitsShareTheSilhouetteUseTheRampAndDiffer) {
  const fontgen::Font font = fontgen::read_font_source("pc/fonts/font8x8.txt", {128, 8});
  const std::vector<uint8_t> frames = draw_portrait_frames(font);
  constexpr int MEMBERS = pp::PORTRAIT_COUNT - 1;
  auto pixel = [&](int f, int x, int r) { return frames[size_t(f) * pp::PORTRAIT_BYTES + size_t(r) * pp::PORTRAIT_WIDTH_PX + size_t(x)]; };
  for (int f = 0; f < MEMBERS; ++f) {
    SCOPED_TRACE(f);
    std::set<int> greys;
    double left = 0, right = 0;
    for (int r = 0; r < pp::PORTRAIT_HEIGHT_ROWS; ++r)
      for (int x = 0; x < pp::PORTRAIT_WIDTH_PX; ++x) {
        const uint8_t c = pixel(f, x, r);
        if (!pp::in_silhouette(x, r)) {
          ASSERT_EQ(c, 0) << x << "," << r;
          continue;
        }
        ASSERT_GE(c, pp::PORTRAIT_FIRST_GREY) << x << "," << r;
        ASSERT_LT(c, pp::PORTRAIT_FIRST_GREY + pp::GREY_LEVELS) << x << "," << r;
        greys.insert(c);
        // The face's two halves, beside the centre line.
        if (r >= 30 && r < 70 && x >= 75 && x < 100) left += c;
        if (r >= 30 && r < 70 && x >= 100 && x < 125) right += c;
      }
    EXPECT_GE(greys.size(), 30u) << "shading from near black to near white";
    EXPECT_GT(left, right * 1.08) << "the light falls from the left";
  }
  for (int f = 0; f < MEMBERS; ++f)
    for (int g = f + 1; g < MEMBERS; ++g) {
      double difference = 0;
      int n = 0;
      for (int r = 0; r < pp::PORTRAIT_HEIGHT_ROWS; ++r)
        for (int x = 0; x < pp::PORTRAIT_WIDTH_PX; ++x)
          if (pp::in_silhouette(x, r)) difference += std::abs(int(pixel(f, x, r)) - int(pixel(g, x, r))), ++n;
      EXPECT_GT(difference / n, 2.5) << "members " << f << " and " << g << " look alike";
    }
}

}  // namespace
}  // namespace presentation_art
