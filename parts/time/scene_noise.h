// TV noise: scene_noise (slot 25) fills the screen with television snow; scene_noise_fadeout
// (slot 26) lets the snow sink to black.
//
// The snow is the 96000-byte noise buffer that make_noise_buffer fills at start-up (four planes
// of 24000 pseudo-random bytes). scene_noise copies it into offsets 0000h-5DBFh of the four
// bit planes at every entry; after that no frame writes video memory: the CRTC start address
// jumps each frame to a pseudo-random place 0 to 15999 (the snow's own 16-bit generator
// x := 73x + 97, noise_step, restarted at 0 by every entry), and the 16 colours move one grey
// step every second frame from white towards their target greys. The colour state (targets,
// palette, half-step levels) belongs to the whole run: re-entries keep fading, and the
// fade-out's black targets stay for good.
//
// Display: 40-byte rows (CRTC 13h = 14h, written every frame), two scan lines per row (CRTC
// 09h = 01h), so a frame shows 8000 bytes from the start address; 15999 + 8000 <= 24000 keeps
// the whole picture inside the copied snow.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "parts/common/vga_ports.h"
#include "parts/time/noise_buffer.h"
#include "parts/time/scene.h"

namespace parts::time {

class NoiseScene : public Scene {
 public:
  static constexpr int SLOT_NOISE = 25;
  static constexpr int SLOT_FADEOUT = 26;
  static constexpr int COLOURS = 16;
  static constexpr uint16_t PLANE_BYTES = uint16_t(NOISE_PLANE_BYTES);  // per bit plane
  static constexpr uint16_t PLANE_PARAGRAPHS = PLANE_BYTES / 16;
  static constexpr uint16_t START_ADDRESS_RANGE = 16000;   // start addresses 0 to 15999
  static constexpr uint8_t ROW_OFFSET = 0x14;               // CRTC 13h: 40 bytes a row
  static constexpr uint8_t MAX_SCAN_LINE = 0x01;            // CRTC 09h: two scan lines a row
  static constexpr uint8_t WHITE = 63;
  static constexpr uint8_t FULL_LEVEL = 0x7F;  // half-step counter of a white colour

  using Rgb = std::array<uint8_t, 3>;

  NoiseScene();

  [[noreturn]] void enter(SceneContext& ctx, int slot) override;

  // The colour state, for tests and for a look at the fade.
  const std::array<Rgb, COLOURS>& palette() const { return noise_palette_; }
  const std::array<Rgb, COLOURS>& target() const { return noise_target_; }
  const std::array<uint8_t, COLOURS>& level() const { return noise_level_; }
  uint16_t generator() const { return noise_generator_; }
  uint16_t start_address() const { return noise_start_; }

 private:
  void copy_noise(SceneContext& ctx);
  [[noreturn]] void noise_frame(SceneContext& ctx);
  void fade_step();

  // Never reset: they keep their values for the whole run of the part.
  std::array<Rgb, COLOURS> noise_target_{};
  std::array<Rgb, COLOURS> noise_palette_{};
  std::array<uint8_t, COLOURS> noise_level_{};
  // Restarted by every entry of scene_noise; the fade-out enters with them as they stand.
  uint16_t noise_generator_ = 0;
  uint16_t noise_start_ = 0;
};

std::unique_ptr<Scene> make_noise_scene();

}  // namespace parts::time
