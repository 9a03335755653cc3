// The scene script of the VECTOR PART: the op codes, a builder that assembles scripts (the
// shipped one in scene_script.cpp, small ones in tests), a checker for the limits the
// interpreter relies on, and the interpreter itself, `run_script_frame`.
//
// Format: ops packed without gaps, each an opcode word and its argument words (little-endian),
// then inline data for OP_PALETTE (48 bytes), OP_CAPTION (80 bytes) and OP_MODE 0 (a text page,
// up to its end byte 12h, which is the low byte of the next op, an OP_MODE 1-3). A batch is one
// or more ops followed by the word 0 (OP_FRAME); the script ends with OP_END.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "parts/vector/data/vector_pages_layout.h"
#include "parts/vector/objects.h"
#include "parts/vector/transform.h"
#include "parts/vector/vector_context.h"

namespace parts::vector {

constexpr uint16_t OP_FRAME = 0;
constexpr uint16_t OP_ZOOM_TO = 2;
constexpr uint16_t OP_OBJECT = 3;
constexpr uint16_t OP_WAIT = 4;
constexpr uint16_t OP_PALETTE = 5;
constexpr uint16_t OP_CENTRE = 6;
constexpr uint16_t OP_MOVE_TO = 7;
constexpr uint16_t OP_MOVE_SPEED = 8;
constexpr uint16_t OP_SPIN = 9;
constexpr uint16_t OP_LIGHT_SPIN = 10;
constexpr uint16_t OP_SHADE_ON = 11;
constexpr uint16_t OP_SHADE_OFF = 12;
constexpr uint16_t OP_DISTANCE = 13;
constexpr uint16_t OP_LIGHT_ANGLES = 14;
constexpr uint16_t OP_LIGHT_MARKER = 15;
constexpr uint16_t OP_ANGLES = 16;
constexpr uint16_t OP_MORPH_TO = 17;
constexpr uint16_t OP_MODE = 18;
constexpr uint16_t OP_MORPH_SPEED = 19;
constexpr uint16_t OP_CAPTION = 20;
constexpr uint16_t OP_WAIT_MOVE = 30;
constexpr uint16_t OP_WAIT_MORPH = 31;
constexpr uint16_t OP_END = 0x00FF;

constexpr size_t PALETTE_BYTES = 48;
constexpr size_t CAPTION_CHARS = 80;
constexpr size_t CAPTION_LINE_CHARS = 40;

// Text page bytes (the page engine reads them; the builder and the checker know their sizes).
constexpr uint8_t TEXT_OP_EFFECT = 0x01;
constexpr uint8_t TEXT_OP_WAIT = 0x02;
constexpr uint8_t TEXT_OP_CLEAR = 0x03;
constexpr uint8_t TEXT_OP_GO = 0x04;
constexpr uint8_t TEXT_OP_END = 0x12;
constexpr int TEXT_PAGE_CELLS = 180;
constexpr int TEXT_PAGE_COLUMNS = 20;
// The characters a text page may hold (VECTOR_FONT_ORDER).
constexpr std::string_view VECTOR_FONT_ORDER = vector_pages::PAGE_FONT_ORDER;

constexpr uint8_t TEXT_EFFECT_NONE = 0, TEXT_EFFECT_FROM_ENDS = 1, TEXT_EFFECT_FROM_MIDDLE = 2,
                  TEXT_EFFECT_FORWARD = 3, TEXT_EFFECT_BACKWARD = 4;

// Assembles a script. Each call appends one op; `frame()` ends the batch.
class ScriptBuilder {
 public:
  ScriptBuilder& frame() { return word(OP_FRAME); }
  ScriptBuilder& zoom_to(uint16_t d) { return op(OP_ZOOM_TO, {d}); }
  ScriptBuilder& object(uint16_t k) { return op(OP_OBJECT, {k}); }
  ScriptBuilder& wait(uint16_t n) { return op(OP_WAIT, {n}); }
  // 16 RGB triples of 6-bit components.
  ScriptBuilder& palette(const std::array<uint8_t, PALETTE_BYTES>& rgb);
  ScriptBuilder& centre(int16_t x, int16_t y) { return op(OP_CENTRE, {uint16_t(x), uint16_t(y)}); }
  ScriptBuilder& move_to(int16_t x, int16_t y) { return op(OP_MOVE_TO, {uint16_t(x), uint16_t(y)}); }
  ScriptBuilder& move_speed(uint16_t s) { return op(OP_MOVE_SPEED, {s}); }
  ScriptBuilder& spin(int16_t a, int16_t b, int16_t c) { return op(OP_SPIN, {uint16_t(a), uint16_t(b), uint16_t(c)}); }
  ScriptBuilder& light_spin(int16_t a, int16_t b, int16_t c) {
    return op(OP_LIGHT_SPIN, {uint16_t(a), uint16_t(b), uint16_t(c)});
  }
  ScriptBuilder& shade_on() { return op(OP_SHADE_ON, {}); }
  ScriptBuilder& shade_off() { return op(OP_SHADE_OFF, {}); }
  ScriptBuilder& distance(uint16_t d) { return op(OP_DISTANCE, {d}); }
  ScriptBuilder& light_angles(int16_t a, int16_t b, int16_t c) {
    return op(OP_LIGHT_ANGLES, {uint16_t(a), uint16_t(b), uint16_t(c)});
  }
  ScriptBuilder& light_marker(uint16_t f) { return op(OP_LIGHT_MARKER, {f}); }
  ScriptBuilder& angles(int16_t a, int16_t b, int16_t c) { return op(OP_ANGLES, {uint16_t(a), uint16_t(b), uint16_t(c)}); }
  ScriptBuilder& morph_to(uint16_t k) { return op(OP_MORPH_TO, {k}); }
  ScriptBuilder& mode(uint16_t m) { return op(OP_MODE, {m}); }
  ScriptBuilder& morph_speed(int8_t s) { return op(OP_MORPH_SPEED, {uint16_t(uint8_t(s))}); }
  // Two lines of 40 characters (shorter lines are padded with spaces).
  ScriptBuilder& caption(std::string_view line1, std::string_view line2);
  ScriptBuilder& wait_move() { return op(OP_WAIT_MOVE, {}); }
  ScriptBuilder& wait_morph() { return op(OP_WAIT_MORPH, {}); }
  ScriptBuilder& end() { return word(OP_END); }

  // OP_MODE 0 and a text page: `reveal` and `hide` effects, up to 9 lines of up to 20
  // characters (lines are padded to 20; a page of fewer lines stops after its last line), the
  // wait between reveal and hide in display frames. Must be followed by mode(1, 2 or 3).
  ScriptBuilder& text_page(uint8_t reveal, const std::vector<std::string>& lines, uint16_t wait_frames, uint8_t hide);

  // Raw pieces, for tests.
  ScriptBuilder& word(uint16_t w);
  ScriptBuilder& byte(uint8_t b);
  ScriptBuilder& op(uint16_t code, std::initializer_list<uint16_t> args);

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  uint16_t offset() const { return uint16_t(bytes_.size()); }

 private:
  std::vector<uint8_t> bytes_;
};

// Walks the script as the interpreter would read it and checks: only valid opcodes, object
// numbers 0-24 (ball objects only in ball modes, polygon ones only in mode 1), modes 0-3, text
// pages with only page ops and font characters and an OP_MODE 1-3 after their end byte,
// caption characters 20h-63h, no 0 word first in a batch, and OP_END at the end. Returns an
// empty string when the script keeps to all of these, else the first fault and its offset.
std::string check_script(const std::vector<uint8_t>& script, const ObjectSet& objects);

// The renderers OP_MODE calls.
struct Renderers {
  PolygonMode* polygon_mode = nullptr;
  BallMode* ball_mode = nullptr;
  TextPages* text_pages = nullptr;
};

class ScriptInterpreter {
 public:
  ScriptInterpreter(const ObjectSet& objects, Renderers renderers) : objects_(objects), r_(renderers) {}

  // Once per object frame, first in the frame. May run a whole text page; OP_END does not
  // return (the end-of-script fade ends the part).
  void run_script_frame(VectorContext& ctx);
  void update_zoom_and_move(VectorContext& ctx);
  [[noreturn]] void end_of_script_fade(VectorContext& ctx);

 private:
  // Runs the op at script_pc and moves script_pc past it.
  void run_op(VectorContext& ctx);
  uint16_t arg(const VectorContext& ctx, int n) const;

  const ObjectSet& objects_;
  Renderers r_;
};

}  // namespace parts::vector
