#include "parts/time/scene_noise.h"

namespace parts::time {

namespace {

// The grey each colour sinks to while the snow is shown (all three components equal; only
// the red one is compared). The fade stops one step above it: colour c ends at grey
// NOISE_TARGET_GREY[c] + 1, except where the colour starts at its target (0 and 15).
constexpr std::array<uint8_t, NoiseScene::COLOURS> NOISE_TARGET_GREY = {
    0, 9, 37, 9, 13, 19, 1, 38, 1, 36, 1, 27, 30, 21, 43, 63};

}  // namespace

NoiseScene::NoiseScene() {
  for (int c = 0; c < COLOURS; ++c) {
    const uint8_t grey = NOISE_TARGET_GREY[size_t(c)];
    noise_target_[size_t(c)] = {grey, grey, grey};
    // Colour 0 starts black at level 0; every other colour starts white.
    const bool black = c == 0;
    const uint8_t shown = black ? 0 : WHITE;
    noise_palette_[size_t(c)] = {shown, shown, shown};
    noise_level_[size_t(c)] = black ? 0 : FULL_LEVEL;
  }
}

void NoiseScene::enter(SceneContext& ctx, int slot) {
  if (slot == SLOT_FADEOUT) {
    // The fade-out only changes the targets (for good) and runs the same frames; it writes
    // no register and copies nothing, and the generator goes on from where it stands.
    for (Rgb& rgb : noise_target_) rgb = {0, 0, 0};
    noise_frame(ctx);
  }
  ctx.set_map_mask(common::ALL_PLANES);
  ctx.gfx_write(common::GC_MODE, common::GC_WRITE_MODE_0);
  ctx.crtc_write(common::CRTC_MAX_SCAN_LINE, MAX_SCAN_LINE);
  copy_noise(ctx);
  noise_generator_ = 0;
  noise_start_ = 0;
  noise_frame(ctx);
}

void NoiseScene::copy_noise(SceneContext& ctx) {
  // Bytes 24000p to 24000p + 23999 of the buffer go to bit plane p (map mask 1 << p).
  for (int plane = 0; plane < 4; ++plane) {
    ctx.set_map_mask(uint8_t(1u << plane));
    const uint16_t source = uint16_t(ctx.noise_segment() + plane * PLANE_PARAGRAPHS);
    ctx.video_copy(0, source, 0, PLANE_BYTES);
  }
}

void NoiseScene::noise_frame(SceneContext& ctx) {
  for (;;) {
    ctx.set_start_address(noise_start_);
    ctx.wait_retrace_start();
    ctx.load_dac(0, noise_palette_[0].data(), COLOURS);
    ctx.crtc_write(common::CRTC_OFFSET, ROW_OFFSET);
    fade_step();
    ctx.wait_retrace_end();
    ctx.dispatch_cue();
    noise_generator_ = noise_step(noise_generator_);
    noise_start_ = uint16_t(noise_generator_ % START_ADDRESS_RANGE);
  }
}

void NoiseScene::fade_step() {
  // The palette takes the grey from before the step, and it is loaded in the next frame: so a
  // colour shows one grey lower every second frame and stops one step above its target.
  for (size_t c = 0; c < size_t(COLOURS); ++c) {
    const uint8_t grey = uint8_t(noise_level_[c] >> 1);
    if (grey == noise_target_[c][0]) continue;
    noise_level_[c] = uint8_t(noise_level_[c] - 1);
    noise_palette_[c] = {grey, grey, grey};
  }
}

std::unique_ptr<Scene> make_noise_scene() { return std::make_unique<NoiseScene>(); }

}  // namespace parts::time
