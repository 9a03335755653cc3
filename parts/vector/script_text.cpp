/*
 * Assembles the scene script's text into binary script bytes in one pass from top to bottom. Each
 * line is cut into tokens, which then open or fill a page block, define a named palette or, split
 * at semicolons, become ops that are range-checked and passed to a ScriptBuilder. Nothing looks
 * ahead, so a palette has to be defined before the op that names it. The first fault throws
 * ScriptTextError with the line number, so a partial script is never returned.
 */
#include "parts/vector/script_text.h"

#include <charconv>
#include <map>
#include <string>

#include "parts/vector/script.h"

namespace parts::vector {

namespace {

using Palette = std::array<uint8_t, PALETTE_BYTES>;

constexpr int FACE_COLOURS = 13;  // colours 1-13 of a palette
constexpr int SPARE_COLOUR = 14;
constexpr int CAPTION_COLOUR = 15;
// VGA DAC components have six bits, so 63 is full brightness.
constexpr uint8_t MAX_COMPONENT = 63;
constexpr std::array<uint8_t, 3> SPARE_RGB = {40, 40, 48};
constexpr std::array<uint8_t, 3> CAPTION_RGB = {63, 63, 0};
// 180 cells in rows of 20 give 9 lines.
constexpr size_t PAGE_MAX_LINES = TEXT_PAGE_CELLS / TEXT_PAGE_COLUMNS;

// `quoted` tells a string from a word with the same text, so a caption line of ";" or a page line
// of "endpage" is taken as text.
struct Token {
  std::string text;
  bool quoted = false;
};

class Assembler {
 public:
  std::vector<uint8_t> run(std::string_view text) {
    size_t start = 0;
    // With `<=` a text that ends in a newline has one more, empty line. The pass that finds no
    // newline sets start to size + 1, which ends the loop.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      ++line_;
      line(text.substr(start, end - start));
      start = end + 1;
    }
    // Both faults below carry the number of the last line, since the loop is over by then.
    if (in_page_) fail("a page without `endpage`");
    if (!ended_) fail("the script has no `end`");
    return s_.bytes();
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw ScriptTextError("scene script line " + std::to_string(line_) + ": " + what);
  }

  // Quotes have no escapes, and `#` or `;` between them stays text. Outside them `#` opens a
  // comment only where a token could begin: `a #b` gives one token, `a`, while `a#b` is a single
  // word.
  std::vector<Token> tokens(std::string_view text) const {
    std::vector<Token> out;
    size_t i = 0;
    while (i < text.size()) {
      // A carriage return counts as a blank, so CRLF text reads the same as LF text.
      if (text[i] == ' ' || text[i] == '\t' || text[i] == '\r') {
        ++i;
      } else if (text[i] == '#') {
        break;
      } else if (text[i] == '"') {
        const size_t close = text.find('"', i + 1);
        if (close == std::string_view::npos) fail("a string without its closing quote");
        out.push_back(Token{std::string(text.substr(i + 1, close - i - 1)), true});
        i = close + 1;
      } else if (text[i] == ';') {
        out.push_back(Token{";", false});
        ++i;
      } else {
        size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '\t' && text[j] != '\r' && text[j] != ';' && text[j] != '"')
          ++j;
        out.push_back(Token{std::string(text.substr(i, j - i)), false});
        i = j;
      }
    }
    return out;
  }

  // Reads the whole token as a decimal number from low to high, both included. Callers narrow the
  // result, so the bounds they pass decide which values may wrap.
  long number(const Token& t, long low, long high) const {
    long v = 0;
    const char* first = t.text.data();
    const char* last = first + t.text.size();
    const auto [ptr, ec] = std::from_chars(first, last, v);
    // from_chars takes no leading blank or plus sign. The `ptr` test refuses leftovers such as the
    // x of `12x`, and a value too large for a long also fails here.
    if (t.quoted || ec != std::errc() || ptr != last) fail("'" + t.text + "' is not a number");
    if (v < low || v > high)
      fail(t.text + " is outside " + std::to_string(low) + " to " + std::to_string(high));
    return v;
  }

  std::array<uint8_t, 3> rgb(const Token& t) const {
    std::array<uint8_t, 3> c{};
    size_t at = 0;
    // The last component takes the rest of the text: in `1,2,3,4` it is `3,4`, which number()
    // refuses.
    for (int k = 0; k < 3; ++k) {
      const size_t comma = k < 2 ? t.text.find(',', at) : t.text.size();
      if (comma == std::string::npos) fail("'" + t.text + "' is not a colour R,G,B");
      c[size_t(k)] = uint8_t(number(Token{t.text.substr(at, comma - at), false}, 0, MAX_COMPONENT));
      at = comma + 1;
    }
    return c;
  }

  // A palette has three bytes per colour, so colour 15 starts at byte 45.
  static void put(Palette& p, int index, const std::array<uint8_t, 3>& c) {
    for (size_t k = 0; k < 3; ++k) p[size_t(3 * index) + k] = c[k];
  }

  void expect_word(const std::vector<Token>& t, size_t i, const char* word) const {
    if (i >= t.size() || t[i].quoted || t[i].text != word) fail(std::string("`") + word + "` expected");
  }

  // `define NAME background R,G,B faces R,G,B x 13`; `gradient NAME background R,G,B from
  // R,G,B to R,G,B`.
  void palette_definition(const std::vector<Token>& t) {
    const bool gradient = t[0].text == "gradient";
    // Counts every word of the line: 8 for a gradient, 5 + 13 = 18 for a define. It is checked
    // first because the code below indexes t without further tests.
    const size_t needed = gradient ? 8 : 5 + FACE_COLOURS;
    if (t.size() != needed) fail("a palette definition needs " + std::to_string(needed) + " words");
    Palette p{};
    expect_word(t, 2, "background");
    put(p, 0, rgb(t[3]));
    if (gradient) {
      expect_word(t, 4, "from");
      expect_word(t, 6, "to");
      const auto a = rgb(t[5]), b = rgb(t[7]);
      for (int k = 0; k < FACE_COLOURS; ++k) {
        std::array<uint8_t, 3> c{};
        // Multiplying before dividing makes the last face exactly b: from 0 to 63, k = 1 gives 63
        // / 12 = 5 and k = 12 gives 63. The signed difference lets a component fall too: from 63
        // to 0, k = 1 gives 63 - 5 = 58.
        for (size_t j = 0; j < 3; ++j) c[j] = uint8_t(a[j] + (int(b[j]) - int(a[j])) * k / (FACE_COLOURS - 1));
        put(p, k + 1, c);
      }
    } else {
      expect_word(t, 4, "faces");
      for (int k = 0; k < FACE_COLOURS; ++k) put(p, k + 1, rgb(t[size_t(5 + k)]));
    }
    put(p, SPARE_COLOUR, SPARE_RGB);
    put(p, CAPTION_COLOUR, CAPTION_RGB);
    // Defining a name again replaces its entry for the `palette` ops that follow.
    palettes_[t[1].text] = p;
  }

  uint8_t effect(const Token& t) const {
    static const std::map<std::string, uint8_t> NAMES = {
        {"none", TEXT_EFFECT_NONE}, {"from_ends", TEXT_EFFECT_FROM_ENDS}, {"from_middle", TEXT_EFFECT_FROM_MIDDLE},
        {"forward", TEXT_EFFECT_FORWARD}, {"backward", TEXT_EFFECT_BACKWARD}};
    const auto it = NAMES.find(t.text);
    if (it == NAMES.end()) fail("'" + t.text + "' is not a text page effect");
    return it->second;
  }

  // Handles one source line. An open page is tested before the keywords, so a `define` or an op
  // inside a page fails as a bad page line; blank and comment lines are skipped even there.
  void line(std::string_view text) {
    const std::vector<Token> all = tokens(text);
    if (all.empty()) return;
    if (in_page_) {
      page_line(all);
      return;
    }
    if (!all[0].quoted && (all[0].text == "define" || all[0].text == "gradient")) {
      // A definition takes the whole line: an op put behind it with `;` raises the word count and
      // fails.
      palette_definition(all);
      return;
    }
    if (!all[0].quoted && all[0].text == "page") {
      // page reveal EFFECT hide EFFECT wait N
      if (all.size() != 7) fail("`page reveal EFFECT hide EFFECT wait N` expected");
      expect_word(all, 1, "reveal");
      expect_word(all, 3, "hide");
      expect_word(all, 5, "wait");
      page_reveal_ = effect(all[2]);
      page_hide_ = effect(all[4]);
      page_wait_ = uint16_t(number(all[6], 1, UINT16_MAX));
      // Lines of an earlier page are still held here and must not run into this one.
      page_lines_.clear();
      in_page_ = true;
      return;
    }
    std::vector<Token> op;
    for (const Token& t : all) {
      if (!t.quoted && t.text == ";") {
        // Empty ops are skipped, so `frame;; wait 5;` gives two ops.
        if (!op.empty()) one_op(op);
        op.clear();
      } else {
        op.push_back(t);
      }
    }
    if (!op.empty()) one_op(op);
  }

  // Gathers the lines of an open page. The builder sees nothing of the page until `endpage` passes
  // the whole block on in one call.
  void page_line(const std::vector<Token>& t) {
    if (!t[0].quoted && t[0].text == "endpage") {
      if (t.size() != 1) fail("`endpage` stands alone");
      s_.text_page(page_reveal_, page_lines_, page_wait_, page_hide_);
      in_page_ = false;
      return;
    }
    if (t.size() != 1 || !t[0].quoted) fail("a page line is one quoted string");
    if (t[0].text.size() > size_t(TEXT_PAGE_COLUMNS)) fail("a page line longer than 20 characters");
    // This is the same character order in which the page engine looks up its glyphs.
    for (char c : t[0].text)
      if (VECTOR_FONT_ORDER.find(c) == std::string_view::npos)
        fail(std::string("'") + c + "' is not a character of the page font");
    if (page_lines_.size() == PAGE_MAX_LINES) fail("a page of more than 9 lines");
    page_lines_.push_back(t[0].text);
  }

  // Assembles one op, with its name in t[0] and its arguments behind it. Each branch checks its
  // arguments before it calls the builder.
  void one_op(const std::vector<Token>& t) {
    if (ended_) fail("ops after `end`");
    const std::string& w = t[0].text;
    if (t[0].quoted) fail("an op name expected, not a string");
    // Has to run before the helpers below, which index t without a bounds test.
    auto args = [&](size_t n) {
      if (t.size() != n + 1) fail("`" + w + "` takes " + std::to_string(n) + " arguments");
    };
    auto u16 = [&](size_t i) { return uint16_t(number(t[i], 0, UINT16_MAX)); };
    auto s16 = [&](size_t i) { return int16_t(number(t[i], INT16_MIN, INT16_MAX)); };
    // An angle may be written signed or unsigned: 49152 and -16384 end up as the same 16 bits.
    auto angle = [&](size_t i) { return int16_t(number(t[i], INT16_MIN, UINT16_MAX)); };
    if (w == "frame") { args(0); s_.frame(); }
    else if (w == "zoom_to") { args(1); s_.zoom_to(u16(1)); }
    else if (w == "object") { args(1); s_.object(uint16_t(number(t[1], 0, OBJECT_COUNT - 1))); }
    else if (w == "wait") { args(1); s_.wait(u16(1)); }
    else if (w == "palette") {
      args(1);
      const auto it = palettes_.find(t[1].text);
      if (it == palettes_.end()) fail("no palette named " + t[1].text);
      s_.palette(it->second);
    }
    else if (w == "centre") { args(2); s_.centre(s16(1), s16(2)); }
    else if (w == "move_to") { args(2); s_.move_to(s16(1), s16(2)); }
    else if (w == "move_speed") { args(1); s_.move_speed(uint16_t(number(t[1], 1, UINT16_MAX))); }
    else if (w == "spin") { args(3); s_.spin(angle(1), angle(2), angle(3)); }
    else if (w == "light_spin") { args(3); s_.light_spin(angle(1), angle(2), angle(3)); }
    else if (w == "shade_on") { args(0); s_.shade_on(); }
    else if (w == "shade_off") { args(0); s_.shade_off(); }
    else if (w == "distance") { args(1); s_.distance(u16(1)); }
    else if (w == "light_angles") { args(3); s_.light_angles(angle(1), angle(2), angle(3)); }
    else if (w == "light_marker") { args(1); s_.light_marker(uint16_t(number(t[1], 0, 1))); }
    else if (w == "angles") { args(3); s_.angles(angle(1), angle(2), angle(3)); }
    else if (w == "morph_to") { args(1); s_.morph_to(uint16_t(number(t[1], 0, OBJECT_COUNT - 1))); }
    else if (w == "morph_speed") { args(1); s_.morph_speed(int8_t(number(t[1], 1, INT8_MAX))); }
    else if (w == "mode") {
      args(1);
      static const std::map<std::string, uint16_t> MODES = {
          {"polygons", MODE_POLYGONS}, {"balls", MODE_BALLS}, {"cob_scroll", MODE_COB_SCROLL}};
      const auto it = MODES.find(t[1].text);
      if (it == MODES.end()) fail("'" + t[1].text + "' is not a display mode");
      s_.mode(it->second);
    }
    else if (w == "caption") {
      args(2);
      if (!t[1].quoted || !t[2].quoted) fail("a caption is two quoted lines");
      if (t[1].text.size() > CAPTION_LINE_CHARS || t[2].text.size() > CAPTION_LINE_CHARS)
        fail("a caption line longer than 40 characters");
      s_.caption(t[1].text, t[2].text);
    }
    else if (w == "wait_move") { args(0); s_.wait_move(); }
    else if (w == "wait_morph") { args(0); s_.wait_morph(); }
    else if (w == "end") { args(0); s_.end(); ended_ = true; }
    else fail("unknown op `" + w + "`");
  }

  ScriptBuilder s_;
  std::map<std::string, Palette> palettes_;
  int line_ = 0;
  // Set by the `end` op; run() requires it and one_op() refuses to go on after it.
  bool ended_ = false;
  bool in_page_ = false;
  // The header values of the open page, kept until `endpage` uses them.
  uint8_t page_reveal_ = 0, page_hide_ = 0;
  uint16_t page_wait_ = 0;
  std::vector<std::string> page_lines_;
};

}  // namespace

// A new Assembler for each call keeps palettes, flags and the line count of one script out of the
// next.
std::vector<uint8_t> assemble_script(std::string_view text) { return Assembler().run(text); }

}  // namespace parts::vector
