// Scripted key input for headless runs: "T:KEY[,T:KEY...]".
//
// T is a virtual time in seconds (a decimal number, 0 or more). KEY is one of the keys the
// programs read: esc, ctrl, enter, a-z, 0-9, minus, equals, backspace, tab, lbracket, rbracket
// (any case). A plain KEY is a press and, KEY_HOLD
// later, its release, as a quick tap on a real keyboard; "+KEY" is the press alone and "-KEY"
// the release alone, for holding one key while others are tapped (Ctrl plus a digit).
//
// Keys become IBM PC scan-code set 1 bytes as the keyboard controller delivers them at port 60h:
// the make code on press, make code OR 80h on release.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/services.h"
#include "pc/types.h"

namespace host {

struct KeyEvent {
  pc::Picoseconds at = 0;
  uint8_t scan_code = 0;
  bool operator==(const KeyEvent&) const = default;
};

// How long a plain KEY is held: about a quick tap.
constexpr pc::Picoseconds KEY_HOLD = 50 * pc::PS_PER_MS;

// The keys the front ends forward, by the PC's names for their make codes (pc/services.h).
using pc::SCAN_BACKSPACE;
using pc::SCAN_BREAK_BIT;
using pc::SCAN_CTRL;
using pc::SCAN_ENTER;
using pc::SCAN_EQUALS;
using pc::SCAN_ESC;
using pc::SCAN_LEFT_BRACKET;
using pc::SCAN_MINUS;
using pc::SCAN_RIGHT_BRACKET;
using pc::SCAN_TAB;

// The make code of a key name ("esc", "ctrl", "enter", "a".."z", "0".."9", "minus", "equals",
// "backspace", "tab", "lbracket", "rbracket"; any case).
std::optional<uint8_t> make_code_of(std::string_view key_name);
// The make code of a letter or digit character (any case), for the window's key mapping.
std::optional<uint8_t> make_code_of_char(char c);

// Parses a key script; throws std::invalid_argument with a one-line message on bad input.
// Events come out in time order; events at equal times keep the script's order.
std::vector<KeyEvent> parse_key_script(std::string_view script);

// Parses a time in seconds: a plain decimal ("12", "0.5", "3."), no sign, no exponent.
// Returns nullopt for anything else or a value above `max_seconds`.
std::optional<pc::Picoseconds> parse_seconds(std::string_view text, double max_seconds);

}  // namespace host
