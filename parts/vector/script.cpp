/*
 * Assembles scene scripts into bytes, checks them and runs them batch by batch. ScriptBuilder
 * writes the little-endian layout that check_script and ScriptInterpreter read back through
 * read_word and op_bytes, so a change to an op's size must be made on both sides. run_script_frame
 * first advances zoom and move, then either sits out a wait or runs ops up to the next word 0. Ops
 * mostly set fields of VectorContext, the state shared with the renderers, while OP_MODE calls a
 * renderer directly. The interpreter does not call check_script itself.
 */
#include "parts/vector/script.h"

#include <algorithm>
#include <stdexcept>

#include "music/music.h"
#include "parts/common/retrace.h"

namespace parts::vector {

namespace {

constexpr uint16_t MOVE_DONE = 512;
constexpr int MOVE_SHIFT = 9;   // move_t runs 0-511
constexpr int ZOOM_SHIFT = 5;   // 1/32 of the distance per frame
constexpr uint8_t FADE_FIRST_LEVEL = 0xFC;
constexpr uint8_t FADE_STEP = 4;
constexpr uint8_t CAPTION_FIRST_CHAR = 0x20;
constexpr uint8_t CAPTION_LAST_CHAR = 0x63;
constexpr uint16_t TEXT_EFFECT_BYTES = 6;
constexpr uint16_t TEXT_WAIT_BYTES = 4;
constexpr uint16_t WORD_BYTES = 2;

// Counts the whole op, opcode word included, so offset plus size is the next op. For OP_MODE it
// covers only the mode word; the bytes of a text page follow it and are walked separately.
uint16_t op_bytes(uint16_t code) {
  switch (code) {
    case OP_FRAME: case OP_SHADE_ON: case OP_SHADE_OFF: case OP_WAIT_MOVE: case OP_WAIT_MORPH: case OP_END:
      return 2;
    case OP_ZOOM_TO: case OP_OBJECT: case OP_WAIT: case OP_MOVE_SPEED: case OP_DISTANCE: case OP_LIGHT_MARKER:
    case OP_MORPH_TO: case OP_MODE: case OP_MORPH_SPEED:
      return 4;
    case OP_CENTRE: case OP_MOVE_TO:
      return 6;
    case OP_SPIN: case OP_LIGHT_SPIN: case OP_LIGHT_ANGLES: case OP_ANGLES:
      return 8;
    case OP_PALETTE:
      return uint16_t(2 + PALETTE_BYTES);
    case OP_CAPTION:
      return uint16_t(2 + CAPTION_CHARS);
    default:
      return 0;  // not an op
  }
}

// Because running off the script reads as OP_END, the interpreter then goes into the closing fade.
// A single last byte counts as past the end too.
uint16_t read_word(const std::vector<uint8_t>& s, size_t at) {
  if (at + 1 >= s.size()) return OP_END;  // past the end: the checker reports it
  return uint16_t(s[at] | (s[at + 1] << 8));
}

}  // namespace

ScriptBuilder& ScriptBuilder::word(uint16_t w) {
  bytes_.push_back(uint8_t(w));
  bytes_.push_back(uint8_t(w >> 8));
  return *this;
}

ScriptBuilder& ScriptBuilder::byte(uint8_t b) {
  bytes_.push_back(b);
  return *this;
}

// The number of arguments must agree with op_bytes, by which the readers advance; nothing compares
// the two here.
ScriptBuilder& ScriptBuilder::op(uint16_t code, std::initializer_list<uint16_t> args) {
  word(code);
  for (uint16_t a : args) word(a);
  return *this;
}

ScriptBuilder& ScriptBuilder::palette(const std::array<uint8_t, PALETTE_BYTES>& rgb) {
  word(OP_PALETTE);
  bytes_.insert(bytes_.end(), rgb.begin(), rgb.end());
  return *this;
}

ScriptBuilder& ScriptBuilder::caption(std::string_view line1, std::string_view line2) {
  // Tested before anything is appended, so a refused caption leaves the script as it was. The
  // character range is left to check_script.
  if (line1.size() > CAPTION_LINE_CHARS || line2.size() > CAPTION_LINE_CHARS)
    throw std::invalid_argument("caption line longer than 40 characters");
  word(OP_CAPTION);
  for (std::string_view line : {line1, line2}) {
    std::string padded(line);
    padded.resize(CAPTION_LINE_CHARS, ' ');
    bytes_.insert(bytes_.end(), padded.begin(), padded.end());
  }
  return *this;
}

ScriptBuilder& ScriptBuilder::text_page(uint8_t reveal, const std::vector<std::string>& lines, uint16_t wait_frames,
                                        uint8_t hide) {
  constexpr size_t MAX_LINES = TEXT_PAGE_CELLS / TEXT_PAGE_COLUMNS;
  if (lines.size() > MAX_LINES) throw std::invalid_argument("text page with more than 9 lines");
  constexpr uint8_t NOT_READ = 0;
  constexpr uint8_t REVEAL = 1, HIDE = 0;
  op(OP_MODE, {0});
  // Six bytes, as TEXT_EFFECT_BYTES says: the number and the 0 after it form the word check_script
  // reads at offset 2.
  auto effect = [this](uint8_t number, uint8_t direction) {
    byte(TEXT_OP_EFFECT).byte(NOT_READ).byte(number).byte(0).byte(direction).byte(NOT_READ);
  };
  effect(reveal, REVEAL);
  byte(TEXT_OP_CLEAR);
  for (const std::string& line : lines) {
    if (line.size() > size_t(TEXT_PAGE_COLUMNS)) throw std::invalid_argument("text page line longer than 20: " + line);
    std::string padded = line;
    padded.resize(TEXT_PAGE_COLUMNS, ' ');
    for (char c : padded) byte(uint8_t(c));
  }
  byte(TEXT_OP_GO);
  // The count is stored low byte first: 300 frames (012Ch) become 2Ch, 01h.
  byte(TEXT_OP_WAIT).byte(NOT_READ).byte(uint8_t(wait_frames)).byte(uint8_t(wait_frames >> 8));
  effect(hide, HIDE);
  byte(TEXT_OP_GO);
  // The page's end byte 12h is the low byte of the OP_MODE that must follow.
  return *this;
}

// Carries the display mode along while walking, since whether an object is allowed depends on the
// last OP_MODE before it. Polygon mode is assumed until the first one.
std::string check_script(const std::vector<uint8_t>& s, const ObjectSet& objects) {
  auto fault = [](size_t at, const std::string& what) { return what + " at byte " + std::to_string(at); };
  size_t pc = 0;
  uint16_t mode = MODE_POLYGONS;
  bool batch_start = true;
  for (;;) {
    // Must precede read_word, whose OP_END past the end would turn a missing end into a misleading
    // "bytes after OP_END".
    if (pc + 1 >= s.size()) return fault(pc, "script ends without OP_END");
    const uint16_t code = read_word(s, pc);
    if (code == OP_END) return pc + 2 == s.size() ? std::string() : fault(pc, "bytes after OP_END");
    if (code == OP_FRAME) {
      // run_op throws on the word 0, which run_script_frame consumes only after at least one op.
      if (batch_start) return fault(pc, "a batch that begins with the word 0");
      batch_start = true;
      pc += WORD_BYTES;
      continue;
    }
    const uint16_t size = op_bytes(code);
    if (size == 0) return fault(pc, "opcode " + std::to_string(code) + " is not an op");
    if (pc + size > s.size()) return fault(pc, "op cut off by the end of the script");
    batch_start = false;
    const uint16_t a = read_word(s, pc + 2);
    if (code == OP_OBJECT || code == OP_MORPH_TO) {
      if (a >= OBJECT_COUNT) return fault(pc, "object " + std::to_string(a) + " outside 0-24");
      if (objects.table[a].is_ball != (mode != MODE_POLYGONS))
        return fault(pc, "object " + std::to_string(a) + " does not suit display mode " + std::to_string(mode));
    }
    if (code == OP_CAPTION)
      for (size_t i = 0; i < CAPTION_CHARS; ++i)
        if (s[pc + 2 + i] < CAPTION_FIRST_CHAR || s[pc + 2 + i] > CAPTION_LAST_CHAR)
          return fault(pc + 2 + i, "caption character outside 20h-63h");
    if (code == OP_MODE) {
      if (a > MODE_COB_SCROLL) return fault(pc, "display mode " + std::to_string(a));
      if (a == MODE_TEXT_PAGE) {
        size_t p = pc + size;
        for (;;) {
          if (p >= s.size()) return fault(pc, "text page without its end byte");
          const uint8_t b = s[p];
          if (b == TEXT_OP_END) break;
          if (b == TEXT_OP_EFFECT) {
            if (p + TEXT_EFFECT_BYTES > s.size() || read_word(s, p + 2) > TEXT_EFFECT_BACKWARD)
              return fault(p, "text page effect outside 0-4");
            p += TEXT_EFFECT_BYTES;
          } else if (b == TEXT_OP_WAIT) {
            p += TEXT_WAIT_BYTES;
          } else if (b == TEXT_OP_CLEAR || b == TEXT_OP_GO) {
            ++p;
          } else if (VECTOR_FONT_ORDER.find(char(b)) == std::string_view::npos) {
            return fault(p, "text page byte " + std::to_string(b) + " is neither an op nor a character of the font");
          } else {
            ++p;
          }
        }
        // If the script stops here, read_word gives 255, which fails the mode range as well.
        const uint16_t next_mode = read_word(s, p + 2);
        if (read_word(s, p) != OP_MODE || next_mode < MODE_POLYGONS || next_mode > MODE_COB_SCROLL)
          return fault(p, "text page not followed by OP_MODE 1-3");
        // Resumes on the end byte itself, so the OP_MODE it belongs to is checked as an ordinary
        // op and sets the mode.
        pc = p;
        continue;
      }
      mode = a;
    }
    pc += size;
  }
}

uint16_t ScriptInterpreter::arg(const VectorContext& ctx, int n) const {
  return read_word(ctx.script, size_t(ctx.script_pc) + WORD_BYTES * size_t(n + 1));
}

void ScriptInterpreter::update_zoom_and_move(VectorContext& ctx) {
  // While OP_WAIT_MORPH holds the script, the flag copies the low byte of morph_t, so the wait
  // ends in the first frame that byte is 0.
  if (ctx.waiting_for_morph != 0) ctx.waiting_for_morph = uint8_t(ctx.morph_t);
  if (ctx.zoom_target != 0 && ctx.zoom_target != ctx.view_distance) {
    // The step shrinks and grows with the distance. From 3200 it is 100: a target of 4000 gives
    // 3300, while 3250 is within one step and is taken exactly, which clears zoom_target.
    const uint16_t step = uint16_t(ctx.view_distance >> ZOOM_SHIFT);
    if (ctx.zoom_target > ctx.view_distance) {
      // Compared in 32 bits because the sum can pass 65535: 65000 plus its step of 2031 would
      // wrap.
      if (uint32_t(ctx.zoom_target) <= uint32_t(ctx.view_distance) + step) {
        ctx.view_distance = ctx.zoom_target;
        ctx.zoom_target = 0;
      } else {
        ctx.view_distance = uint16_t(ctx.view_distance + step);
      }
    } else {
      if (int32_t(ctx.zoom_target) >= int32_t(ctx.view_distance) - step) {
        ctx.view_distance = ctx.zoom_target;
        ctx.zoom_target = 0;
      } else {
        ctx.view_distance = uint16_t(ctx.view_distance - step);
      }
    }
  }
  if (ctx.move_t < MOVE_DONE) {
    // A 16 x 16 signed product kept in 32 bits (the difference times up to 511 exceeds 16 bits),
    // then an arithmetic shift: floored toward minus infinity.
    auto along = [&ctx](int16_t start, int16_t target) {
      const int32_t product = int32_t(int16_t(target - start)) * int32_t(ctx.move_t);
      return int16_t(start + int16_t(product >> MOVE_SHIFT));
    };
    ctx.centre_x = along(ctx.move_start_x, ctx.move_target_x);
    ctx.centre_y = along(ctx.move_start_y, ctx.move_target_y);
    // Advanced after the centre is set, so the last position uses the last move_t below 512. From
    // 0 to 100 at speed 8 that is 504, giving 100 * 504 >> 9 = 98.
    ctx.move_t = uint16_t(ctx.move_t + ctx.move_speed);
    // Cleared only in the frame a move finishes, so OP_WAIT_MOVE needs a move still under way.
    if (ctx.move_t >= MOVE_DONE) ctx.waiting_for_move = 0;
  }
}

// Zoom and move go on during waits because they are updated before the tests. Waits are tested
// only between batches: after OP_WAIT 2 the rest of its batch still runs, two frames are skipped,
// and the next batch runs in the third.
void ScriptInterpreter::run_script_frame(VectorContext& ctx) {
  update_zoom_and_move(ctx);
  if (ctx.wait_frames != 0) {
    --ctx.wait_frames;
    return;
  }
  if (ctx.waiting_for_move || ctx.waiting_for_morph != 0) return;
  for (;;) {
    // Tested before each op, so OP_END may also close a batch that has no word 0. The fade does
    // not return.
    if (read_word(ctx.script, ctx.script_pc) == OP_END) end_of_script_fade(ctx);
    run_op(ctx);
    if (read_word(ctx.script, ctx.script_pc) == OP_FRAME) {
      ctx.script_pc = uint16_t(ctx.script_pc + WORD_BYTES);
      return;
    }
  }
}

void ScriptInterpreter::run_op(VectorContext& ctx) {
  const uint16_t code = read_word(ctx.script, ctx.script_pc);
  const uint16_t size = op_bytes(code);
  if (size == 0 || code == OP_FRAME)
    throw std::logic_error("scene script: opcode " + std::to_string(code) + " at byte " + std::to_string(ctx.script_pc));
  auto triple = [&](std::array<int16_t, 3>& out) {
    for (int i = 0; i < 3; ++i) out[size_t(i)] = int16_t(arg(ctx, i));
  };
  // For ops without arguments this picks up the word after the op, which they ignore.
  const uint16_t a0 = arg(ctx, 0);
  uint16_t next = uint16_t(ctx.script_pc + size);
  switch (code) {
    case OP_ZOOM_TO: ctx.zoom_target = a0; break;
    case OP_OBJECT: {
      // The modulo keeps the index inside the table: 25 selects object 0. The context keeps a
      // pointer into objects_, so the object set must outlive its use.
      const VectorObject& o = objects_.table[size_t(a0 % OBJECT_COUNT)];
      ctx.shown_vertex_list = &objects_.vertex_lists[size_t(o.vertex_list)].vertices;
      ctx.shown_object = int(a0 % OBJECT_COUNT);
      // Depends on the current display mode, so OP_MODE has to come before the OP_OBJECT meant for
      // it.
      if (ctx.display_mode >= MODE_BALLS) {
        ctx.shown_faces_are_balls = true;
        ctx.face_count = 0;
        for (size_t i = 0; i < BALL_COLOUR_WORDS; ++i)
          ctx.ball_colour_words[i] = o.is_ball ? uint16_t(uint8_t(objects_.ball_colours[size_t(o.surface)][i] << 1)) : 0;
      } else {
        ctx.shown_faces_are_balls = false;
      }
      break;
    }
    case OP_WAIT: ctx.wait_frames = a0; break;
    case OP_PALETTE:
      // Changes only the context's copy; the DAC follows at a page flip or mode set. All 48 bytes
      // must be present, which check_script verifies.
      std::copy_n(ctx.script.begin() + ctx.script_pc + WORD_BYTES, PALETTE_BYTES, ctx.face_palette.begin());
      break;
    case OP_CENTRE:
      ctx.centre_x = int16_t(a0);
      ctx.centre_y = int16_t(arg(ctx, 1));
      break;
    case OP_MOVE_TO:
      ctx.move_target_x = int16_t(a0);
      ctx.move_target_y = int16_t(arg(ctx, 1));
      // Starting from the current centre lets a new move replace an unfinished one without a jump.
      ctx.move_start_x = ctx.centre_x;
      ctx.move_start_y = ctx.centre_y;
      ctx.move_t = 0;
      break;
    case OP_MOVE_SPEED: ctx.move_speed = a0; break;
    case OP_SPIN: triple(ctx.object_spin); break;
    case OP_LIGHT_SPIN: triple(ctx.light_spin); break;
    case OP_SHADE_ON: ctx.shading_on = 1; break;
    case OP_SHADE_OFF:
      ctx.shading_on = 0;
      // OP_SHADE_ON does not bring the marker back; it needs its own OP_LIGHT_MARKER.
      ctx.light_marker_on = 0;
      break;
    case OP_DISTANCE:
      ctx.view_distance = a0;
      // Equal values make update_zoom_and_move skip the zoom, so this also stops one in progress.
      ctx.zoom_target = a0;
      break;
    case OP_LIGHT_ANGLES: triple(ctx.light_angles); break;
    case OP_LIGHT_MARKER: ctx.light_marker_on = a0; break;
    case OP_ANGLES: triple(ctx.object_angles); break;
    case OP_MORPH_TO:
      ctx.morph_target = &objects_.vertices_of(int(a0 % OBJECT_COUNT)).vertices;
      ctx.morph_t = 1;
      break;
    case OP_MODE:
      if (a0 == MODE_TEXT_PAGE) {
        r_.polygon_mode->set_polygon_video_mode(ctx);
        // The page leaves its read position on its end byte, the low byte of the next op.
        next = r_.text_pages->run_text_page(ctx, next);
      } else if (a0 == MODE_POLYGONS) {
        ctx.display_mode = MODE_POLYGONS;
        r_.polygon_mode->set_polygon_video_mode(ctx);
      } else {
        ctx.display_mode = uint8_t(a0);
        r_.ball_mode->enter_ball_mode(ctx);
      }
      break;
    // Only the low byte counts, as signed: 00FFh is -1.
    case OP_MORPH_SPEED: ctx.morph_speed = int8_t(uint8_t(a0)); break;
    case OP_CAPTION:
      // An offset, not a copy: the characters stay in the script.
      ctx.caption_ptr = uint16_t(ctx.script_pc + WORD_BYTES);
      ctx.caption_state = 1;
      break;
    case OP_WAIT_MOVE: ctx.waiting_for_move = 1; break;
    case OP_WAIT_MORPH: ctx.waiting_for_morph = 1; break;
    default: break;
  }
  // Moved last, because arg, the palette copy and caption_ptr all work from the op's own offset.
  ctx.script_pc = next;
}

// Lowers the level from 252 to 4 in 63 steps, one per refresh, then leaves through ctx.exit.
// Without a workspace segment the volume is not written, but the pacing and the observer calls
// remain.
void ScriptInterpreter::end_of_script_fade(VectorContext& ctx) {
  // Paced by the retrace alone; Esc is not polled and the picture stays as it is.
  for (int level = FADE_FIRST_LEVEL; level >= FADE_STEP; level -= FADE_STEP) {
    // Waiting for the end first makes each step last until a new retrace; otherwise a retrace
    // still running could serve several steps.
    common::wait_retrace_end(ctx.cpu);
    common::wait_retrace_start(ctx.cpu);
    // A word store: the level into master_volume, 0 into the free byte after it.
    if (ctx.workspace_segment != 0)
      ctx.cpu.mem().write16(ctx.workspace_segment, music::workspace::MASTER_VOLUME, uint16_t(level));
    if (ctx.observer.on_fade_step) ctx.observer.on_fade_step(uint8_t(level));
  }
  ctx.exit();
}

}  // namespace parts::vector
