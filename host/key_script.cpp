/*
 * Turns the text of a key script into timed keyboard bytes. parse_key_script cuts the script at
 * commas, gives the part before an item's first colon to parse_seconds and the part after it to
 * make_code_of, then emits a press, a release or both. The helpers report bad text as nullopt, and
 * parse_key_script turns that into an exception naming the item. Sorting comes last, because a
 * tap's release may belong after later keys.
 */
#include "host/key_script.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "pc/services.h"

namespace host {

namespace {

constexpr int FRACTION_DIGITS = 12;  // picoseconds resolve 10^-12 s

std::string lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values other than EOF, which a plain char may hold, hence
  // the cast.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::optional<uint8_t> make_code_of_char(char c) {
  const uint8_t code = pc::scan_code_of(c);
  // A code of 0 counts as no key, so callers get nullopt instead of a byte to send.
  if (code == 0) return std::nullopt;
  return code;
}

std::optional<uint8_t> make_code_of(std::string_view key_name) {
  const std::string name = lower(key_name);
  struct Named {
    std::string_view name;
    uint8_t code;
  };
  static constexpr Named NAMED[] = {
      {"esc", SCAN_ESC},     {"ctrl", SCAN_CTRL}, {"enter", SCAN_ENTER},           {"minus", SCAN_MINUS},
      {"equals", SCAN_EQUALS}, {"backspace", SCAN_BACKSPACE}, {"tab", SCAN_TAB},
      {"lbracket", SCAN_LEFT_BRACKET}, {"rbracket", SCAN_RIGHT_BRACKET},
  };
  for (const Named& n : NAMED)
    if (name == n.name) return n.code;
  if (name.size() == 1) return make_code_of_char(name[0]);
  return std::nullopt;
}

std::optional<pc::Picoseconds> parse_seconds(std::string_view text, double max_seconds) {
  const size_t dot = text.find('.');
  const std::string_view whole = text.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  // A lone "." has no digits on either side and is refused, while ".5" and "7." pass with the
  // missing side read as zero.
  if (whole.empty() && fraction.empty()) return std::nullopt;
  auto all_digits = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!all_digits(whole) || !all_digits(fraction)) return std::nullopt;
  // Compare the whole seconds before converting, so no digit string can overflow.
  const std::string_view significant = whole.substr(std::min(whole.find_first_not_of('0'), whole.size()));
  // Fifteen digits fit int64_t and are exact in a double, so the comparison with max_seconds is
  // exact too.
  if (significant.size() > 15) return std::nullopt;
  int64_t seconds = 0;
  for (char c : significant) seconds = seconds * 10 + (c - '0');
  int64_t fraction_ps = 0;
  // Short fractions are padded with zeros to twelve digits: "5" becomes 500000000000 ps.
  for (int i = 0; i < FRACTION_DIGITS; ++i)
    fraction_ps = fraction_ps * 10 + (i < int(fraction.size()) ? fraction[i] - '0' : 0);
  // Digits past picoseconds are dropped (truncated): nothing in the machine is finer.
  const bool over = double(seconds) > max_seconds ||
                    (double(seconds) == max_seconds && fraction_ps > 0);
  if (over) return std::nullopt;
  return seconds * pc::PS_PER_S + fraction_ps;
}

std::vector<KeyEvent> parse_key_script(std::string_view script) {
  // Scripted times are bounded so that time plus hold can never overflow virtual time.
  constexpr double MAX_KEY_SECONDS = 1e6;
  std::vector<KeyEvent> events;
  if (script.empty()) throw std::invalid_argument("--keys: empty key script");
  size_t start = 0;
  // The <= lets a trailing comma yield one more, empty item, which is refused for its missing
  // colon.
  while (start <= script.size()) {
    size_t end = script.find(',', start);
    if (end == std::string_view::npos) end = script.size();
    const std::string_view item = script.substr(start, end - start);
    const std::string shown(item);
    const size_t colon = item.find(':');
    if (colon == std::string_view::npos)
      throw std::invalid_argument("--keys: '" + shown + "' is not TIME:KEY");
    const auto at = parse_seconds(item.substr(0, colon), MAX_KEY_SECONDS);
    if (!at) throw std::invalid_argument("--keys: bad time in '" + shown + "' (seconds, e.g. 2.5)");
    std::string_view key = item.substr(colon + 1);
    enum class Action { tap, press, release } action = Action::tap;
    if (!key.empty() && (key[0] == '+' || key[0] == '-')) {
      action = key[0] == '+' ? Action::press : Action::release;
      key.remove_prefix(1);
    }
    const auto code = make_code_of(key);
    if (!code)
      throw std::invalid_argument("--keys: unknown key in '" + shown +
                                  "' (esc, ctrl, enter, a-z, 0-9)");
    if (action != Action::release) events.push_back({*at, *code});
    // A tap passes both tests and adds two events: "2:esc" gives 01h at 2 s and 81h at 2.05 s.
    if (action != Action::press)
      events.push_back({action == Action::tap ? *at + KEY_HOLD : *at, uint8_t(*code | SCAN_BREAK_BIT)});
    start = end + 1;
  }
  // In "1:q,1.02:w" the release of q at 1.05 s has to move behind the press of w at 1.02 s.
  std::stable_sort(events.begin(), events.end(),
                   [](const KeyEvent& a, const KeyEvent& b) { return a.at < b.at; });
  return events;
}

}  // namespace host
