/*
 * Runs tables of command lines through `parse_options` and checks `help_text` for the words it
 * must contain. `words` splits each line into arguments; an accepted line is then judged by a
 * lambda on the resulting `Options`, a refused one by a fragment of its `UsageError` message. The
 * refused table has two notations of its own, `''` and `A-B`, which are rewritten before parsing.
 * Cases share no state, so rows can be added or reordered freely.
 */
#include "host/options.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <sstream>

namespace host {
namespace {

// Splits on runs of whitespace and knows no quoting: `''` comes out as two quote characters, and a
// file name with a blank in it cannot be written in the tables. An empty line gives no arguments.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// One accepted command line with the checks on its result. A failing ASSERT inside `check` leaves
// only that lambda, so the cases after it still run.
struct Good {
  const char* argv;
  std::function<void(const Options&)> check;
};

TEST(Options, DefaultsAreTheWholeDemoOnTheBlasterAtTopQualityInAWindow) {
  const Options o = parse_options({});
  EXPECT_EQ(o.program, ProgramChoice::demo);
  EXPECT_EQ(o.device, Device::blaster);
  // `plan_run` hands this same cast to the loader, so the enumerator's numeric value matters as
  // well as its name.
  EXPECT_EQ(uint8_t(o.device), 5);
  EXPECT_EQ(o.quality, 5);
  EXPECT_FALSE(o.headless);
  EXPECT_FALSE(o.run_time);
  EXPECT_TRUE(o.keys.empty());
  EXPECT_FALSE(o.stats);
}

TEST(Options, GoodCommandLines) {
  // Run times are compared in whole picoseconds: 12.5 seconds is 12.5 times 10^12, and a value
  // with twelve decimals still arrives as exactly 1.
  const Good cases[] = {
      {"intro", [](const Options& o) { EXPECT_EQ(o.program, ProgramChoice::intro); }},
      {"presentation", [](const Options& o) { EXPECT_EQ(o.program, ProgramChoice::presentation); }},
      {"timepart --headless", [](const Options& o) {
         EXPECT_EQ(o.program, ProgramChoice::timepart);
         EXPECT_TRUE(o.headless);
       }},
      {"vectorpart", [](const Options& o) { EXPECT_EQ(o.program, ProgramChoice::vectorpart); }},
      {"endpart", [](const Options& o) { EXPECT_EQ(o.program, ProgramChoice::endpart); }},
      {"modplay song.mod --device dac", [](const Options& o) {
         EXPECT_EQ(o.program, ProgramChoice::modplay);
         EXPECT_EQ(o.module_file, "song.mod");
         EXPECT_EQ(uint8_t(o.device), 1);
       }},
      // Options may come first; the module file follows modplay wherever that is.
      {"--headless modplay dir/x.mod", [](const Options& o) { EXPECT_EQ(o.module_file, "dir/x.mod"); }},
      {"--device speaker --quality 0", [](const Options& o) {
         EXPECT_EQ(uint8_t(o.device), 0);
         EXPECT_EQ(o.quality, 0);
       }},
      {"--device=blaster --quality=3", [](const Options& o) { EXPECT_EQ(o.quality, 3); }},
      {"--seconds 12.5", [](const Options& o) { EXPECT_EQ(*o.run_time, 12'500'000'000'000); }},
      {"--seconds 0.000000000001", [](const Options& o) { EXPECT_EQ(*o.run_time, 1); }},
      {"--seconds 3", [](const Options& o) { EXPECT_EQ(*o.run_time, 3 * pc::PS_PER_S); }},
      {"--wav a.wav --y4m b.y4m --contact-sheet c.png --stats", [](const Options& o) {
         EXPECT_EQ(o.wav_file, "a.wav");
         EXPECT_EQ(o.y4m_file, "b.y4m");
         EXPECT_EQ(o.contact_sheet_file, "c.png");
         EXPECT_TRUE(o.stats);
       }},
      {"--frames-dir out --every 10", [](const Options& o) {
         EXPECT_EQ(o.frames_dir, "out");
         EXPECT_EQ(*o.every, 10u);
       }},
      {"--frames-dir out", [](const Options& o) { EXPECT_FALSE(o.every); }},
      {"--contact-sheet s.png --every 35", [](const Options& o) { EXPECT_EQ(*o.every, 35u); }},
      // The sheet's limit: 7 seconds take at most 491 frames; a run of unknown length is let be.
      {"--seconds 7 --contact-sheet s.png --every 1", [](const Options& o) { EXPECT_EQ(*o.every, 1u); }},
      {"--contact-sheet s.png --every 1", [](const Options& o) { EXPECT_EQ(*o.every, 1u); }},
      {"--seconds 120 --contact-sheet s.png --every 17", [](const Options& o) { EXPECT_EQ(*o.every, 17u); }},
      {"--frames-dir out --frames 30,10,20,10", [](const Options& o) {
         // The numbers land in a set, so order and repeats on the command line vanish: 30,10,20,10
         // leaves three entries.
         EXPECT_EQ(o.frame_numbers, (std::set<uint64_t>{10, 20, 30}));
       }},
      {"--keys 1:esc", [](const Options& o) {
         // One key on the command line becomes two events: the press with scan code 0x01 at 1 s,
         // and the release, the same code with bit 7 set (0x81), `KEY_HOLD` later. The size is
         // asserted first because the next checks index both.
         ASSERT_EQ(o.keys.size(), 2u);
         EXPECT_EQ(o.keys[0], (KeyEvent{pc::PS_PER_S, 0x01}));
         EXPECT_EQ(o.keys[1], (KeyEvent{pc::PS_PER_S + KEY_HOLD, 0x81}));
       }},
      {"--help --no-such-option", [](const Options& o) { EXPECT_TRUE(o.help); }},
  };
  for (const Good& c : cases) {
    SCOPED_TRACE(c.argv);
    Options o;
    // `o` is declared before this macro because the statement runs in a block of its own, and
    // `check` needs the result afterwards. An exception here ends the whole test, leaving later
    // rows unchecked.
    ASSERT_NO_THROW(o = parse_options(words(c.argv)));
    c.check(o);
  }
}

TEST(Options, BadCommandLinesGiveOneLineMessages) {
  struct Bad {
    const char* argv;
    const char* message_part;
  };
  // Each `message_part` need only occur somewhere in the message, so wording around it may change.
  // In the last row `0-513` stands for 513 - 0 + 1 = 514 frame numbers, two above the sheet's 512.
  const Bad cases[] = {
      {"game", "unknown program 'game'"},
      {"intro endpart", "unexpected argument 'endpart'"},
      {"modplay", "modplay needs a module FILE"},
      {"modplay --headless", "modplay needs a module FILE"},
      {"modplay a.mod b.mod", "unexpected argument 'b.mod'"},
      {"--fast", "unknown option '--fast'"},
      {"-h", "unknown option '-h'"},
      {"--device", "--device needs a value"},
      {"--device gus", "unknown device 'gus'"},
      {"--device BLASTER", "unknown device"},
      {"--quality 6", "--quality: '6'"},
      {"--quality -1", "--quality: '-1'"},
      {"--quality 2.5", "--quality: '2.5'"},
      {"--quality +3", "--quality: '+3'"},
      {"--quality ''", "--quality"},
      {"--seconds 0", "--seconds: '0'"},
      {"--seconds -3", "--seconds: '-3'"},
      {"--seconds 1e3", "--seconds: '1e3'"},
      {"--seconds abc", "--seconds: 'abc'"},
      {"--seconds .", "--seconds: '.'"},
      {"--seconds 99999999999999999999", "--seconds"},
      {"--headless=yes", "--headless takes no value"},
      {"--stats --stats", "--stats given twice"},
      {"--seconds 1 --seconds=2", "--seconds given twice"},
      {"--every 0 --frames-dir d", "--every: '0'"},
      {"--every 5", "--every needs --frames-dir or --contact-sheet"},
      {"--frames 1,2", "--frames needs --frames-dir or --contact-sheet"},
      {"--frames-dir d --every 2 --frames 4", "exclude each other"},
      {"--frames-dir d --frames 1,,2", "--frames: '' is not a frame number"},
      {"--frames-dir d --frames 1,x", "--frames: 'x'"},
      {"--wav=", "--wav needs a file name"},
      {"--y4m", "--y4m needs a value"},
      {"--keys 1:shift", "unknown key in '1:shift'"},
      {"--keys esc", "'esc' is not TIME:KEY"},
      {"modplay ''", "modplay needs a module FILE"},
      // A contact sheet bigger than its limit is refused before the run, with the count.
      {"--seconds 120 --contact-sheet s.png --every 1", "up to 8412 thumbnails, more than a sheet's 512"},
      {"--seconds 8 --contact-sheet s.png --every 1", "up to 562 thumbnails"},
      {"--contact-sheet s.png --frames 0-513", "up to 514 thumbnails"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.argv);
    std::vector<std::string> args = words(c.argv);
    // Turns the two quote characters into a truly empty argument, which `words` can never produce
    // itself. Only an argument that is exactly `''` is changed.
    for (std::string& a : args)
      if (a == "''") a.clear();
    // "A-B": every frame number from A to B, as a --frames list.
    for (std::string& a : args)
      if (const size_t dash = a.find('-'); dash != std::string::npos && dash > 0 && std::isdigit(uint8_t(a[0]))) {
        // Only arguments that start with a digit and have a dash further on get here, so options
        // and negative values such as `-1` pass through untouched. For `0-513` the dash is at
        // index 1, giving the bounds 0 and 513, both included.
        std::string list;
        for (uint64_t n = std::stoull(a.substr(0, dash)); n <= std::stoull(a.substr(dash + 1)); ++n) {
          if (!list.empty()) list += ',';
          list += std::to_string(n);
        }
        // Assigned only after the loop, whose condition reads the upper bound from `a` again on
        // each pass.
        a = list;
      }
    try {
      parse_options(args);
      // Reached only if parsing did not throw. It records a failure without leaving the test, so
      // the remaining rows still run; an exception of another type is not caught below and ends
      // the test.
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.message_part), std::string::npos) << what;
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
  }
}

TEST(Options, HelpListsEveryOptionAndProgram) {
  const std::string help = help_text();
  // A plain substring search, so the layout and order of the help text are free to change.
  for (const char* word : {"--device", "--quality", "--headless", "--seconds", "--wav", "--frames-dir",
                           "--every", "--frames", "--y4m", "--contact-sheet", "--keys", "--stats",
                           "--help", "intro", "presentation", "timepart", "vectorpart", "endpart",
                           "modplay FILE"})
    EXPECT_NE(help.find(word), std::string::npos) << word;
}

}  // namespace
}  // namespace host
