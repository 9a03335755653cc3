/*
 * Copies seven images into video memory, then animates them by moving only the display start
 * address. The clear comes before the sprite copies, which would otherwise be wiped. Palette,
 * timed screens, silhouette and cue follow in that order.
 */
#include "parts/time/scene_zoom.h"

namespace parts::time {

void show_for_frames(SceneContext& ctx, uint16_t start, int retraces) {
  ctx.set_start_address(start);
  for (int i = 0; i < retraces; ++i) {
    // Waiting for both edges keeps one retrace from being counted twice.
    ctx.wait_retrace_start();
    ctx.wait_retrace_end();
  }
}

void ZoomScene::enter(SceneContext& ctx, int) {
  ctx.set_map_mask(common::ALL_PLANES);
  ctx.crtc_write(common::CRTC_MAX_SCAN_LINE, MAX_SCAN_LINE);
  ctx.crtc_write(common::CRTC_OFFSET, ROW_OFFSET);
  // One pass over all four planes clears screens 0-3.
  ctx.video_fill(0, 0, CLEAR_BYTES);

  const uint16_t zoom_images = ctx.picture_segment(Picture::zoom_images);
  for (const Sprite& sprite : SPRITES) {
    // Sources lie end to end: 48 x 32 pixels take 6 x 32 x 4 = 768 bytes, so the sprite at 48 is
    // followed by the one at 816.
    const PlanarPicture picture{zoom_images, sprite.source, sprite.width_px, sprite.height_rows, SPRITE_PLANES};
    copy_planar_picture(ctx, picture, sprite.destination, ROW_BYTES);
  }
  const uint16_t blast_pictures = ctx.picture_segment(Picture::blast_pictures);
  copy_interleaved_picture(ctx, {zoom_images, ZOOM_PICTURE_SOURCE}, ZOOM_PICTURE_DESTINATION, ROW_BYTES);
  copy_interleaved_picture(ctx, {blast_pictures, FIRST_BLAST_SOURCE}, FIRST_BLAST_DESTINATION, ROW_BYTES);
  copy_interleaved_picture(ctx, {blast_pictures, SECOND_BLAST_SOURCE}, SECOND_BLAST_DESTINATION, ROW_BYTES);

  // Set ahead of the retrace, so screen 0 appears together with the palette loaded during it.
  ctx.set_start_address(SCREENS[0].start);
  ctx.wait_retrace_start();
  ctx.load_dac(0, zoom_images, PALETTE_OFFSET, PALETTE_COLOURS);
  ctx.wait_retrace_end();
  for (const Screen& screen : SCREENS) show_for_frames(ctx, screen.start, screen.retraces);
  // The table's screens use 4 + 5 x 5 + 4 = 33 retraces; this is the 34th.
  ctx.wait_retrace_start();
  ctx.load_dac(0, SILHOUETTE_PALETTE.data(), PALETTE_COLOURS);
  // The only call of the scene; when it returns the scene goes on as scene_idle.
  ctx.dispatch_cue();
  ctx.idle();
}

std::unique_ptr<Scene> make_zoom_scene() { return std::make_unique<ZoomScene>(); }

}  // namespace parts::time
