/*
 * Turns the shaded ball images into small machine-code routines and draws a frame of balls by
 * stepping through those bytes instead of running them on a CPU. The generator and the interpreter
 * share the same prologue, store and plane-step patterns, so a change to one needs the same change
 * in the other. The sprites must be compiled and the video mode entered before a frame is drawn.
 * Drawing clears a box on the draw page, then walks the depth list and uses each ball's colour
 * word to pick its routine. The draw page is a row number: it is added to y when drawing and
 * multiplied by the row size when handed to the frame pacing.
 */
#include "parts/vector/ball_mode.h"

#include <algorithm>
#include <string>

#include "parts/common/dac.h"
#include "parts/common/part_music.h"
#include "parts/common/vga_ports.h"
#include "parts/vector/ball_art.h"
#include "pc/services.h"

namespace parts::vector {

namespace {

using common::VIDEO_SEGMENT;
using common::SEQ_RESET;
using common::SEQ_MAP_MASK;
using common::SEQ_MEMORY_MODE;
constexpr uint8_t MISC_DURING_RESET = 0x23;
using common::GC_MODE;
using common::ALL_PLANES;
// Repeating the plane bit in both nibbles lets an 8-bit rotate wrap from plane 3 to plane 0,
// because bit 7 always mirrors bit 3.
constexpr uint8_t PLANE_MASK_BOTH_NIBBLES = 0x11;

// The clear box round the centre: 36 bytes (144 pixels) by 110 rows.
constexpr uint16_t CLEAR_BOX_BYTES = 36;
constexpr uint16_t CLEAR_BOX_ROWS = 110;
constexpr int16_t CLEAR_BOX_HALF_ROWS = 55;
constexpr int16_t CLEAR_BOX_HALF_BYTES = 18;

// A colour word at or above this selects a 16 x 16 image (index 10 or more).
constexpr uint16_t FIRST_LARGE_COLOUR_WORD = 20;
constexpr int16_t SMALL_BALL_HALF = 4;
// Added on top of SMALL_BALL_HALF, so a 16 x 16 ball is shifted by 8 in total.
constexpr int16_t LARGE_BALL_EXTRA_HALF = 4;

constexpr size_t PIXELS_PER_BYTE_GROUP = 4;  // one byte per plane covers 4 pixels
constexpr size_t PLANES = 4;

// A word write to the index port puts the low byte in the index register and the high byte in the
// data register after it.
void seq_write(pc::Cpu& cpu, uint8_t index, uint8_t value) {
  cpu.out16(common::SEQ_INDEX_PORT, uint16_t(index | value << 8));
}

}  // namespace

// Pixels are grouped by plane so that the map mask changes only once per plane. Column 5 of row 2
// belongs to plane 1 (p = 1, j = 1) and is stored at displacement 2 * BALL_ROW_BYTES + 1. Returns
// the number of bytes emitted, and throws SpriteCodeError when `out` is too small.
size_t compile_sprite(std::span<const uint8_t> image, size_t width, size_t height, std::span<uint8_t> out) {
  size_t n = 0;
  auto emit = [&](uint8_t b) {
    if (n >= out.size()) throw SpriteCodeError("sprite code buffer full");
    out[n++] = b;
  };
  for (uint8_t b : SPRITE_PROLOGUE) emit(b);
  for (size_t p = 0; p < PLANES; ++p) {
    for (size_t r = 0; r < height; ++r) {
      for (size_t j = 0; j < width / PIXELS_PER_BYTE_GROUP; ++j) {
        const uint8_t colour = image[r * width + PIXELS_PER_BYTE_GROUP * j + p];
        // Colour 0 is transparent: no store is emitted, so the background stays.
        if (colour == 0) continue;
        const uint16_t disp = uint16_t(r * BALL_ROW_BYTES + j);
        emit(SPRITE_STORE_OPCODE);
        emit(SPRITE_STORE_MODRM);
        emit(uint8_t(disp));
        emit(uint8_t(disp >> 8));
        emit(colour);
      }
    }
    for (uint8_t b : SPRITE_PLANE_STEP) emit(b);
  }
  emit(SPRITE_RETURN);
  return n;
}

// One compiled routine serves all four alignments of x. With x = 7 the address starts at byte 1
// with mask 88h; the first plane step wraps the mask to 11h and moves to byte 2, which is where
// pixel 8 lies.
void run_sprite_routine(pc::Cpu& cpu, std::span<const uint8_t> code, uint16_t x, uint16_t y) {
  auto fault = [](const std::string& what) { throw SpriteCodeError("sprite routine: " + what); };
  if (code.size() < SPRITE_PROLOGUE_BYTES ||
      !std::equal(SPRITE_PROLOGUE.begin(), SPRITE_PROLOGUE.end(), code.begin()))
    fault("does not begin with the prologue");
  // The prologue: DI := y * 128 + y * 32 + (x >> 2); AH := (1 << (x & 3)) * 11h; AL := 2;
  // out 3C4h, AX.
  uint16_t di = uint16_t(uint16_t(y << 7) + uint16_t(y << 5) + (x >> 2));
  uint8_t mask = uint8_t((1u << (x & 3)) * PLANE_MASK_BOTH_NIBBLES);
  seq_write(cpu, SEQ_MAP_MASK, mask);
  pc::Memory& mem = cpu.mem();
  size_t pc = SPRITE_PROLOGUE_BYTES;
  for (;;) {
    if (pc >= code.size()) fault("runs past the end of the buffer");
    const uint8_t op = code[pc];
    if (op == SPRITE_RETURN) return;
    if (op == SPRITE_STORE_OPCODE) {
      // The length is tested first, so the operand bytes are read only when the whole store lies
      // inside the buffer.
      if (pc + SPRITE_STORE_BYTES > code.size() || code[pc + 1] != SPRITE_STORE_MODRM)
        fault("bad store at byte " + std::to_string(pc));
      const uint16_t disp = uint16_t(code[pc + 2] | code[pc + 3] << 8);
      mem.write8(VIDEO_SEGMENT, uint16_t(di + disp), code[pc + 4]);
      pc += SPRITE_STORE_BYTES;
      continue;
    }
    if (pc + SPRITE_PLANE_STEP.size() <= code.size() &&
        std::equal(SPRITE_PLANE_STEP.begin(), SPRITE_PLANE_STEP.end(), code.begin() + long(pc))) {
      // rol ah,1 moves the plane bit on; the bit that leaves bit 7 (plane 3 to plane 0) is the
      // carry that adc di,0 adds to the address.
      const uint8_t carry = uint8_t(mask >> 7);
      mask = uint8_t(mask << 1 | carry);
      di = uint16_t(di + carry);
      seq_write(cpu, SEQ_MAP_MASK, mask);
      pc += SPRITE_PLANE_STEP.size();
      continue;
    }
    fault("unknown instruction byte at " + std::to_string(pc));
  }
}

CompiledBallMode::CompiledBallMode() {
  code_.fill(SPRITE_FILLER);
  routines_.fill(0);
}

void CompiledBallMode::compile_ball_sprites(VectorContext&) {
  const auto& images = ball_images();
  size_t out = 0;
  for (size_t k = 0; k < BALL_IMAGE_COUNT; ++k) {
    // Routines are packed end to end, so each one starts where the previous one ended.
    routines_[k] = uint16_t(out);
    const size_t side = ball_image_side(k);
    out += compile_sprite(std::span<const uint8_t>(images).subspan(ball_image_offset(k), side * side),
                          side, side, std::span<uint8_t>(code_).subspan(out));
  }
}

void CompiledBallMode::set_ball_video_mode(pc::Cpu& cpu) {
  common::set_video_mode(cpu, pc::MODE_PLANAR_16_640);
  common::set_video_mode(cpu, pc::MODE_CHAINED_256);
  seq_write(cpu, SEQ_MEMORY_MODE, common::SEQ_MEMORY_UNCHAINED);
  // The sequencer is held in synchronous reset while the miscellaneous output register, which
  // selects the clock, changes.
  seq_write(cpu, SEQ_RESET, common::SEQ_RESET_SYNC);
  cpu.out8(common::MISC_OUTPUT_PORT, MISC_DURING_RESET);
  seq_write(cpu, SEQ_RESET, common::SEQ_RESET_RUN);
  common::load_crtc_table(cpu, BALL_CRTC_TABLE.data(), BALL_CRTC_TABLE.size());
}

void CompiledBallMode::enter_ball_mode(VectorContext& ctx) {
  set_ball_video_mode(ctx.cpu);
  ctx.cpu.out8(common::MISC_OUTPUT_PORT, common::MISC_25MHZ_350_LINE_SYNC);
  common::load_dac(ctx.cpu, 0, ball_palette().data(), BALL_PALETTE_BYTES);
}

void CompiledBallMode::flip_ball_page(VectorContext& ctx) {
  ctx.frame_pacing(uint16_t(ctx.vector_draw_page * BALL_ROW_BYTES + BALL_VIEW_OFFSET), BALL_PAGE_ROWS);
}

// The span runs to the end of the buffer because the routine's own return byte ends it; an index
// outside the table throws.
void CompiledBallMode::call_sprite(pc::Cpu& cpu, uint16_t index, uint16_t x, uint16_t y) const {
  // Entries 20-99 still hold the buffer's start and so draw image 0.
  run_sprite_routine(cpu, std::span<const uint8_t>(code_).subspan(routines_.at(index)), x, y);
}

void CompiledBallMode::draw_ball_frame(VectorContext& ctx) {
  pc::Cpu& cpu = ctx.cpu;
  pc::Memory& mem = cpu.mem();
  // With all planes enabled, each byte written clears four pixels.
  seq_write(cpu, SEQ_MAP_MASK, ALL_PLANES);
  const uint16_t first_row = uint16_t(ctx.centre_y - CLEAR_BOX_HALF_ROWS + ctx.vector_draw_page);
  // Four pixels share a byte address, so a centre x of 160 gives byte 40 - 18 = 22, which is pixel
  // 88.
  const uint16_t first_byte = uint16_t((ctx.centre_x >> 2) - CLEAR_BOX_HALF_BYTES);
  for (uint16_t r = 0; r < CLEAR_BOX_ROWS; ++r) {
    const uint16_t row = uint16_t(uint16_t(first_row + r) * BALL_ROW_BYTES + first_byte);
    mem.fill8(VIDEO_SEGMENT, row, 0, CLEAR_BOX_BYTES);
  }
  seq_write(cpu, SEQ_MAP_MASK, ALL_PLANES);
  cpu.out16(common::GC_INDEX_PORT, uint16_t(GC_MODE | common::GC_MODE_256_WRITE_0 << 8));

  // Stores overwrite what is there, so a ball visited later covers earlier ones where they
  // overlap.
  ctx.depth_list.walk([&](uint16_t index) {
    const ProjectedVertex& v = ctx.projected_vertices.at(index);
    const uint16_t w = ctx.ball_colour_words.at(index);
    uint16_t x = uint16_t(v.sx - SMALL_BALL_HALF);
    uint16_t y = uint16_t(v.sy + ctx.vector_draw_page - SMALL_BALL_HALF);
    if (w >= FIRST_LARGE_COLOUR_WORD) {
      x = uint16_t(x - LARGE_BALL_EXTRA_HALF);
      y = uint16_t(y - LARGE_BALL_EXTRA_HALF);
    }
    // The colour word is twice the image index: word 20 selects image 10, the first large ball.
    call_sprite(cpu, uint16_t(w / 2), x, y);
  });
}


}  // namespace parts::vector
