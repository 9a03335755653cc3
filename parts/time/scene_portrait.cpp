/*
 * Shows a planar picture through a movable display window, either panning, held still, or
 * recoloured through a series of palettes. Entry turns the slot into a window (start address,
 * palette choice, step), and one frame loop serves both pans and stills. Display registers and DAC
 * are set first, then the pixels are copied on the first pan or still only, and after that only
 * the start address changes. The fade has its own path, which copies no pixels and works on what
 * the planes already hold. The free copy functions above the class methods move planar or
 * row-interleaved pictures into video memory.
 */
#include "parts/time/scene_portrait.h"
#include "parts/common/vga_ports.h"

namespace parts::time {

namespace {
constexpr uint16_t PORTRAIT_PALETTE_OFFSET = 0;
constexpr uint16_t PORTRAIT_PIXELS_OFFSET = PALETTE_BYTES;  // the picture follows its palette
constexpr uint16_t PAN_STEP_BYTES = 1;
// A zero step lets a still picture run the pan loop, so it keeps calling dispatch_cue every frame.
constexpr uint16_t STILL_STEP_BYTES = 0;
}  // namespace

// Source and destination advance separately: a 40-byte picture row in an 80-byte screen row leaves
// the other 40 bytes untouched.
void copy_planar_plane(SceneContext& ctx, const PlanarPicture& picture, int plane, uint16_t destination,
                       uint16_t row_width_bytes) {
  ctx.set_map_mask(uint8_t(1u << plane));
  uint16_t source = picture.plane_offset(plane);
  uint16_t row_start = destination;
  for (uint16_t row = 0; row < picture.height_rows; ++row) {
    ctx.video_copy(row_start, picture.segment, source, picture.row_bytes());
    source = uint16_t(source + picture.row_bytes());
    row_start = uint16_t(row_start + row_width_bytes);
  }
}

void copy_planar_picture(SceneContext& ctx, const PlanarPicture& picture, uint16_t destination,
                         uint16_t row_width_bytes) {
  for (int plane = 0; plane < picture.planes; ++plane)
    copy_planar_plane(ctx, picture, plane, destination, row_width_bytes);
}

// The source holds one row's planes back to back, so the mask changes inside the row loop and
// row_start moves only after the last plane.
void copy_interleaved_picture(SceneContext& ctx, const InterleavedPicture& picture, uint16_t destination,
                              uint16_t row_width_bytes) {
  uint16_t source = picture.offset;
  uint16_t row_start = destination;
  for (uint16_t row = 0; row < InterleavedPicture::ROWS; ++row) {
    for (uint16_t plane = 0; plane < InterleavedPicture::PLANES; ++plane) {
      ctx.set_map_mask(uint8_t(1u << plane));
      ctx.video_copy(row_start, picture.segment, source, InterleavedPicture::PLANE_ROW_BYTES);
      source = uint16_t(source + InterleavedPicture::PLANE_ROW_BYTES);
    }
    row_start = uint16_t(row_start + row_width_bytes);
  }
}

// The VGA latches the start address at vertical retrace, so it is written before the wait; the
// caller then continues inside the retrace and can load the DAC unseen.
void set_start_and_sync(SceneContext& ctx, uint16_t start) {
  ctx.set_start_address(start);
  ctx.set_map_mask(common::ALL_PLANES);
  ctx.gfx_write(common::GC_MODE, common::GC_WRITE_MODE_0);
  ctx.wait_retrace_start();
}

PortraitScene::Window PortraitScene::window_of_slot(int slot) {
  switch (slot) {
    case SLOT_GREEN_PAN: return {STRIP_START, false, PAN_STEP_BYTES};
    case SLOT_GREEN_STILL: return {RIGHT_HALF_START, false, STILL_STEP_BYTES};
    case SLOT_STILL: return {RIGHT_HALF_START, true, STILL_STEP_BYTES};
    default: return {STRIP_START, true, PAN_STEP_BYTES};  // SLOT_PAN
  }
}

void PortraitScene::enter(SceneContext& ctx, int slot) {
  if (slot == SLOT_FADE) fade(ctx);
  pan(ctx, window_of_slot(slot));
}

void PortraitScene::set_display(SceneContext& ctx, uint16_t start, bool own_palette) {
  set_start_and_sync(ctx, start);
  if (own_palette)
    ctx.load_dac(0, ctx.picture_segment(Picture::portrait_picture), PORTRAIT_PALETTE_OFFSET, PALETTE_COLOURS);
  else
    ctx.load_dac(0, GREEN_RAMP.data(), PALETTE_COLOURS);
  ctx.set_map_mask(common::ALL_PLANES);
  ctx.crtc_write(common::CRTC_MAX_SCAN_LINE, MAX_SCAN_LINE);
  ctx.crtc_write(common::CRTC_OFFSET, ROW_OFFSET);
}

void PortraitScene::pan(SceneContext& ctx, const Window& window) {
  set_display(ctx, window.start, window.own_palette);
  // Later entries skip the copy, as the flag outlives a single entry.
  if (portrait_loaded_ == 0) {
    const PlanarPicture portrait{ctx.picture_segment(Picture::portrait_picture), PORTRAIT_PIXELS_OFFSET,
                                 PORTRAIT_WIDTH_PX, PORTRAIT_HEIGHT_ROWS, PORTRAIT_PLANES};
    copy_planar_picture(ctx, portrait, PORTRAIT_DESTINATION, ROW_BYTES);
    portrait_loaded_ = 1;
  }
  pan_start_ = window.start;
  for (;;) {
    ctx.set_start_address(pan_start_);
    ctx.wait_retrace_start();
    ctx.wait_retrace_end();
    // One byte of start address is eight pixels in a planar mode.
    const uint16_t next = uint16_t(pan_start_ + window.step);
    // The last window (BBCFh) stays: the loop stops one step before the strip's next row.
    if (next == PAN_END) ctx.idle();
    pan_start_ = next;
    ctx.dispatch_cue();
  }
}

void PortraitScene::fade(SceneContext& ctx) {
  set_display(ctx, RIGHT_HALF_START, true);
  pan_start_ = RIGHT_HALF_START;
  // Three frames a palette, with no dispatch_cue call: a cue or a key waits for the end.
  for (const Palette& palette : PORTRAIT_FADE) {
    // The first palette comes right after the display was set up, inside the same retrace:
    // it waits for the next one, so the portrait's own colours show for a refresh.
    ctx.wait_next_retrace();
    ctx.load_dac(0, palette.data(), PALETTE_COLOURS);
    ctx.wait_retrace_end();
    // Counting starts at 1 because the frame begun by wait_next_retrace is already the palette's
    // first.
    for (int frame = 1; frame < FRAMES_PER_FADE_STEP; ++frame) {
      ctx.wait_retrace_start();
      ctx.wait_retrace_end();
    }
  }
  ctx.idle();
}

std::unique_ptr<Scene> make_portrait_scene() { return std::make_unique<PortraitScene>(); }

}  // namespace parts::time
