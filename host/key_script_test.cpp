/*
 * Checks the key-script parser through its public functions: key names to bytes, whole scripts to
 * ordered events, refused scripts, and decimal times to picoseconds. Expected bytes are written as
 * plain numbers rather than the SCAN_ names, so a changed constant shows up as a failure.
 */
#include "host/key_script.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace host {
namespace {

constexpr pc::Picoseconds S = pc::PS_PER_S;
constexpr pc::Picoseconds MS = pc::PS_PER_MS;

TEST(KeyScript, KeyNamesAreScanCodeSetOneMakeCodes) {
  struct Case {
    const char* name;
    uint8_t code;
  };
  const Case cases[] = {{"esc", 0x01}, {"ESC", 0x01}, {"ctrl", 0x1D}, {"enter", 0x1C}, {"1", 0x02},
                        {"9", 0x0A},   {"0", 0x0B},   {"q", 0x10},    {"p", 0x19},     {"a", 0x1E},
                        {"F", 0x21},   {"l", 0x26},   {"z", 0x2C},    {"m", 0x32},
                        {"minus", 0x0C}, {"equals", 0x0D}, {"backspace", 0x0E}, {"TAB", 0x0F},
                        {"lbracket", 0x1A}, {"rbracket", 0x1B}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ASSERT ends the test on an empty result, before the next line would dereference it.
    ASSERT_TRUE(make_code_of(c.name));
    EXPECT_EQ(*make_code_of(c.name), c.code);
  }
  for (const char* bad : {"", "f1", "shift", "-", "escape", ";"}) EXPECT_FALSE(make_code_of(bad)) << bad;
}

TEST(KeyScript, ScriptsBecomeTimedBytes) {
  struct Case {
    const char* script;
    std::vector<KeyEvent> events;
  };
  const Case cases[] = {
      {"2:esc", {{2 * S, 0x01}, {2 * S + 50 * MS, 0x81}}},
      {"0:a", {{0, 0x1E}, {50 * MS, 0x9E}}},
      // A held Ctrl around a tapped digit: the bytes come out in time order.
      {"1:+ctrl,1.01:5,1.2:-ctrl", {{S, 0x1D}, {S + 10 * MS, 0x06}, {S + 60 * MS, 0x86}, {S + 200 * MS, 0x9D}}},
      // Written out of order: sorted by time; equal times keep the script's order.
      {"3:-enter,1:+enter,1:+a", {{S, 0x1C}, {S, 0x1E}, {3 * S, 0x9C}}},
      // A tap's release can fall after a later key's press.
      {"1:q,1.02:w", {{S, 0x10}, {S + 20 * MS, 0x11}, {S + 50 * MS, 0x90}, {S + 70 * MS, 0x91}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(parse_key_script(c.script), c.events);
  }
}

TEST(KeyScript, BadScriptsAreRefused) {
  // "1:esc," leaves an empty last item, "1:++a" has one sign too many, and 2000000 exceeds the
  // limit of 10^6 seconds.
  for (const char* bad : {"", ",", "1:esc,", "esc", "1:", "1:+", "-1:esc", "x:esc", "1:shift", "1:++a",
                          "1.2.3:a", "1e2:a", "2000000:a"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(parse_key_script(bad), std::invalid_argument);
  }
}

TEST(KeyScript, SecondsAreExactDecimalPicoseconds) {
  EXPECT_EQ(parse_seconds("0", 10), 0);
  // 0.1 has no exact binary form, so this equality holds because the digits are converted as
  // integers.
  EXPECT_EQ(parse_seconds("0.1", 10), 100'000'000'000);
  EXPECT_EQ(parse_seconds(".5", 10), S / 2);
  EXPECT_EQ(parse_seconds("7.", 10), 7 * S);
  EXPECT_EQ(parse_seconds("0007.25", 10), 7 * S + S / 4);
  EXPECT_EQ(parse_seconds("1.0000000000019", 10), S + 1);  // finer than picoseconds: dropped
  // The limit itself is accepted. Once the whole seconds equal it, a nonzero fraction is over, as
  // "10.5" shows below.
  EXPECT_EQ(parse_seconds("10", 10), 10 * S);
  EXPECT_FALSE(parse_seconds("10.5", 10));
  EXPECT_FALSE(parse_seconds("", 10));
  EXPECT_FALSE(parse_seconds(" 1", 10));
}

}  // namespace
}  // namespace host
