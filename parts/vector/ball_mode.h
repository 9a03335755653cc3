// The ball modes: an unchained 256-colour mode of 240 rows with 160-byte rows (640-pixel virtual
// width, the right half shown) and two pages of 200 rows; the page flip; and the ball drawing,
// where every ball is drawn by a sprite routine compiled once at start-up.
//
// A compiled sprite routine is 8086 code in `sprite_code_buffer`: the 37-byte prologue (video
// address y x 160 + (x >> 2) in DI, map mask (1 << (x mod 4)) x 11h sent to the sequencer), then
// per plane pass one `mov byte [di+disp16], colour` (C6 85 lo hi colour) per opaque pixel and a
// plane step (rol ah,1 / adc di,0 / out dx,ax), then `ret`. The machine runs programs as C++, so
// `run_sprite_routine` executes exactly these instructions from the buffer: the buffer is the
// routine, and its bytes, sizes and addresses are those a native build would have.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

#include "parts/common/crtc.h"
#include "parts/vector/vector_context.h"
#include "pc/cpu.h"

namespace parts::vector {

constexpr size_t BALL_CRTC_PAIRS = 17;
// 00h-05h: mode 13h's scan-line timing; 13h = 50h: 160-byte rows in byte mode (17h = E3h,
// 14h = 00h); 09h = 41h: rows of two scan lines; 12h = DFh: 480 displayed lines; 15h = 67h
// (bit 8 from the overflow): blanking from scan line 359; 11h = ACh re-protects 00h-07h.
constexpr std::array<common::CrtcPair, BALL_CRTC_PAIRS> BALL_CRTC_TABLE = {{
    {0x00, 0x5F}, {0x01, 0x4F}, {0x02, 0x50}, {0x03, 0x82}, {0x04, 0x54}, {0x05, 0x80},
    {0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x41}, {0x10, 0xEA}, {0x11, 0xAC}, {0x12, 0xDF},
    {0x13, 0x50}, {0x14, 0x00}, {0x15, 0x67}, {0x16, 0x06}, {0x17, 0xE3},
}};

constexpr uint16_t BALL_ROW_BYTES = 160;
constexpr uint16_t BALL_PAGE_ROWS = 200;  // vector_draw_page toggles between 0 and 200
constexpr uint16_t BALL_VIEW_OFFSET = 80;  // shown window starts at byte 80 (pixel 320)

constexpr size_t SPRITE_PROLOGUE_BYTES = 37;
constexpr std::array<uint8_t, SPRITE_PROLOGUE_BYTES> SPRITE_PROLOGUE = {
    0x8B, 0xCF, 0xC1, 0xE7, 0x07, 0xC1, 0xE1, 0x05, 0x03, 0xF9, 0x8A, 0xC8, 0xC1,
    0xE8, 0x02, 0x03, 0xF8, 0xB4, 0x01, 0x80, 0xE1, 0x03, 0xD2, 0xE4, 0x8A, 0xC4,
    0xC0, 0xE0, 0x04, 0x0A, 0xE0, 0xB0, 0x02, 0xBA, 0xC4, 0x03, 0xEF};
constexpr uint8_t SPRITE_STORE_OPCODE = 0xC6;  // mov byte [di+disp16], imm8: C6 85 lo hi imm
constexpr uint8_t SPRITE_STORE_MODRM = 0x85;
constexpr size_t SPRITE_STORE_BYTES = 5;
constexpr std::array<uint8_t, 6> SPRITE_PLANE_STEP = {0xD0, 0xC4, 0x83, 0xD7, 0x00, 0xEF};
constexpr uint8_t SPRITE_RETURN = 0xC3;
constexpr uint8_t SPRITE_FILLER = 0x90;  // the buffer is stored as no-operation bytes
constexpr size_t SPRITE_CODE_BUFFER_BYTES = 25000;
constexpr size_t SPRITE_ROUTINE_SLOTS = 100;

// Thrown when a sprite routine meets a byte sequence the compiler never emits (a fault of the
// buffer, not of the picture).
class SpriteCodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `compile_sprite`: one routine for an image of `width` x `height` (8 or 16) pixels, one byte
// each, into `out` from its start; returns the routine's length. `out` must have room for it.
size_t compile_sprite(std::span<const uint8_t> image, size_t width, size_t height, std::span<uint8_t> out);

// Runs the routine that starts at `code[0]` with the sprite's top-left corner at pixel column x
// (AX) and row y (DI): its stores go to video memory at A000h, its mask to the sequencer.
void run_sprite_routine(pc::Cpu& cpu, std::span<const uint8_t> code, uint16_t x, uint16_t y);

class CompiledBallMode : public BallMode {
 public:
  CompiledBallMode();
  void compile_ball_sprites(VectorContext& ctx);
  void enter_ball_mode(VectorContext& ctx) override;
  void flip_ball_page(VectorContext& ctx);
  void draw_ball_frame(VectorContext& ctx);

  // `set_ball_video_mode`: modes 12h then 13h, unchained, the ball CRTC table.
  static void set_ball_video_mode(pc::Cpu& cpu);

  const std::array<uint8_t, SPRITE_CODE_BUFFER_BYTES>& sprite_code_buffer() const { return code_; }
  // Entry offsets into sprite_code_buffer.
  const std::array<uint16_t, SPRITE_ROUTINE_SLOTS>& sprite_routines() const { return routines_; }
  // Draws sprite `index` (0-99) at (x, y), as draw_ball_frame does for each ball.
  void call_sprite(pc::Cpu& cpu, uint16_t index, uint16_t x, uint16_t y) const;

 private:
  std::array<uint8_t, SPRITE_CODE_BUFFER_BYTES> code_{};
  std::array<uint16_t, SPRITE_ROUTINE_SLOTS> routines_{};
};

}  // namespace parts::vector
