/*
 * Runs an endless loop in which each pass shows the page filled by the previous pass, fills the
 * other page one plane per retrace, then calls the cue dispatcher.
 */
#include "parts/time/scene_globe.h"

#include "parts/common/vga_ports.h"
#include "parts/time/scene_portrait.h"

namespace parts::time {

namespace {
}  // namespace

void GlobeScene::enter(SceneContext& ctx, int) {
  ctx.set_start_address(PAGE_0);
  ctx.set_map_mask(common::ALL_PLANES);
  ctx.gfx_write(common::GC_MODE, common::GC_WRITE_MODE_0);
  ctx.wait_retrace_start();
  ctx.load_dac(0, GLOBE_PALETTE.data(), GLOBE_PALETTE_COLOURS);
  ctx.crtc_write(common::CRTC_MAX_SCAN_LINE, MAX_SCAN_LINE);
  ctx.crtc_write(common::CRTC_OFFSET, ROW_OFFSET);
  for (;;) {
    ctx.wait_retrace_end();
    ctx.set_start_address(uint16_t(PAGE_0 + globe_page_offset_));
    // Toggled only after the start address is set, so from here the offset names the hidden page:
    // with 0 shown, 1F40h is drawn and its box starts at AB4Eh.
    globe_page_offset_ = uint16_t(globe_page_offset_ ^ PAGE_TOGGLE);
    const PlanarPicture frame{ctx.picture_segment(Picture::globe_frames), uint16_t(globe_frame_ * FRAME_BYTES),
                              FRAME_WIDTH_PX, FRAME_HEIGHT_ROWS, FRAME_PLANES};
    const uint16_t box = uint16_t(PAGE_0 + globe_page_offset_ + BOX_OFFSET);
    for (int plane = 0; plane < FRAME_PLANES; ++plane) {
      ctx.wait_retrace_start();
      copy_planar_plane(ctx, frame, plane, box, ROW_BYTES);
    }
    // Stepped before dispatch_cue, so a visit ending in that call has already counted this frame;
    // 23 wraps to 0.
    globe_frame_ = uint8_t((globe_frame_ + 1) % FRAME_COUNT);
    ctx.dispatch_cue();
  }
}

std::unique_ptr<Scene> make_globe_scene() { return std::make_unique<GlobeScene>(); }

}  // namespace parts::time
