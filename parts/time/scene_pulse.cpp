#include "parts/time/scene_pulse.h"

namespace parts::time {

void PulseScene::enter(SceneContext& ctx, int) {
  ctx.set_start_address(VIEW_START);
  ctx.wait_retrace_start();
  ctx.crtc_write(common::CRTC_MAX_SCAN_LINE, MAX_SCAN_LINE);
  ctx.crtc_write(common::CRTC_OFFSET, ROW_OFFSET);
  if (pulse_loaded_ == 0) {
    // The strip goes in while its colours are black: it shows only where the pulse passes.
    ctx.load_dac(FIRST_COLOUR, PULSE_RAMP.data(), WINDOW_COLOURS);
    pulse_loaded_ = 1;
    const PlanarPicture strip{ctx.picture_segment(Picture::time_strip), 0, STRIP_WIDTH_PX, STRIP_HEIGHT_ROWS,
                              STRIP_PLANES};
    copy_planar_picture(ctx, strip, STRIP_DESTINATION, ROW_BYTES);
  }
  // Window 0 goes in during the entry's own retrace, the others one retrace each.
  pulse_window_ = 0;
  load_window(ctx);
  while (pulse_window_ != LAST_WINDOW) {
    pulse_window_ = uint8_t(pulse_window_ + 1);
    ctx.dispatch_cue();
    // Loading a window's colours ends inside the retrace it began in: each window waits for
    // the next retrace, not for the bit still set.
    ctx.wait_next_retrace();
    load_window(ctx);
  }
  // From here on dispatch_cue is called continuously, with no retrace wait.
  ctx.idle();
}

void PulseScene::load_window(SceneContext& ctx) {
  ctx.load_dac(FIRST_COLOUR, &PULSE_RAMP[size_t(pulse_window_) * 3], WINDOW_COLOURS);
}

std::unique_ptr<Scene> make_pulse_scene() { return std::make_unique<PulseScene>(); }

}  // namespace parts::time
