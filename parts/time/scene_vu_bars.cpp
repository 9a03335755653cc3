#include "parts/time/scene_vu_bars.h"

#include "music/music.h"
#include "parts/common/vga_ports.h"

namespace parts::time {

namespace {

// Colours 0-8 black (no bar, or texture value 0 under a bar), 9-15 a red ramp for texture
// values 1-7 under a lit bar.
constexpr int VU_COLOURS = 16;
constexpr std::array<uint8_t, VU_COLOURS * 3> VU_PALETTE = {
    0,  0, 0,  0,  0, 0,  0,  0, 0,  0,  0, 0,  //  0-3
    0,  0, 0,  0,  0, 0,  0,  0, 0,  0,  0, 0,  //  4-7
    0,  0, 0,  22, 0, 0,  29, 0, 0,  36, 0, 0,  //  8-11
    43, 0, 0,  49, 1, 0,  56, 1, 0,  63, 1, 0,  // 12-15
};

constexpr uint16_t START_ADDRESS = 0x0000;
constexpr uint8_t MAX_SCAN_LINE = 0x07;       // 8 scan lines a row (double scan cleared)
constexpr uint8_t ROW_OFFSET = 0x14;          // 40 bytes a row
constexpr uint8_t VERTICAL_DISPLAY_END = 0x78;  // with mode 0Dh's overflow bit 8: 376 lines
constexpr uint8_t BAR_PLANE = 0x08;           // plane 3 holds the bars
constexpr uint8_t BASE_LINE_BYTE = 0xFF;
constexpr int TEXTURE_PLANES = 3;             // planes 0-2 of vu_texture are shown
constexpr uint16_t BYTES_PER_BAR = 2;
constexpr uint8_t NOTE_INDEX_PER_BAR = 2;     // bar = PERIOD_TABLE index / 2
constexpr uint16_t PERIOD_OF_STEP_SHIFT = 2;  // period = step index / 4 + 112

}  // namespace

void VuBarsScene::enter(SceneContext& ctx, int) {
  ctx.set_start_address(START_ADDRESS);
  ctx.gfx_write(common::GC_MODE, common::GC_WRITE_MODE_0);
  ctx.wait_retrace_start();
  ctx.load_dac(0, VU_PALETTE.data(), VU_COLOURS);
  ctx.crtc_write(common::CRTC_MAX_SCAN_LINE, MAX_SCAN_LINE);
  ctx.crtc_write(common::CRTC_OFFSET, ROW_OFFSET);
  ctx.crtc_write(common::CRTC_VERTICAL_DISPLAY_END, VERTICAL_DISPLAY_END);
  if (vu_loaded_ == 0) {
    vu_loaded_ = 1;
    load(ctx);
  }
  ctx.set_map_mask(BAR_PLANE);
  // The entry has already waited for this frame's retrace.
  frame_loop(ctx, true);
}

void VuBarsScene::load(SceneContext& ctx) {
  ctx.set_map_mask(BAR_PLANE);
  const uint16_t base_line = uint16_t(BASE_LINE_ROW * ROW_BYTES);
  ctx.video_fill(0, 0, base_line);
  ctx.video_fill(base_line, BASE_LINE_BYTE, ROW_BYTES);

  // The texture's planes are stored one after another, 48 rows of 40 bytes each.
  const uint16_t texture = ctx.picture_segment(Picture::vu_texture);
  const uint16_t plane_bytes = uint16_t(TEXTURE_ROWS * ROW_BYTES);
  for (int plane = 0; plane < TEXTURE_PLANES; ++plane) {
    ctx.set_map_mask(uint8_t(1u << plane));
    const uint16_t source = uint16_t(plane * plane_bytes);
    ctx.video_copy(0, texture, source, plane_bytes);
  }
  vu_bar_top_.fill(REST_TOP);
}

void VuBarsScene::frame_loop(SceneContext& ctx, bool retrace_done) {
  for (;;) {
    // A frame's fall and raise end inside the retrace they began in: the next frame waits for
    // the next retrace, not for the bit still set.
    if (!retrace_done) ctx.wait_next_retrace();
    retrace_done = false;
    fall(ctx);
    const uint16_t row = ctx.row_pointer();
    if (row == vu_last_row_) {
      ctx.dispatch_cue(row);
      continue;
    }
    vu_last_row_ = row;
    // A cue row leaves the scene here, so its notes never raise a bar.
    ctx.dispatch_cue(row);
    raise(ctx, row);
  }
}

void VuBarsScene::fall(SceneContext& ctx) {
  pc::Memory& mem = ctx.mem();
  for (int bar = 0; bar < BARS; ++bar) {
    uint16_t& top = vu_bar_top_[size_t(bar)];
    mem.write16(common::VIDEO_SEGMENT, uint16_t(top + BYTES_PER_BAR * bar), UNLIT);
    if (top < REST_TOP) top = uint16_t(top + ROW_BYTES);
  }
}

int VuBarsScene::bar_of_note(SceneContext& ctx, uint16_t step_word) {
  const uint16_t step = uint16_t(step_word & music::converted_note::STEP_MASK);
  if (step == 0) return -1;  // no note in this channel
  const uint16_t period = uint16_t((step >> PERIOD_OF_STEP_SHIFT) + music::PERIOD_BIAS);
  // The note table covers periods 0 to 856 only; a larger period (a step index the module
  // format cannot give) has no bar either.
  if (period > music::MAX_PERIOD) return -1;
  // The table holds twice the period's PERIOD_TABLE index, 0 for a period not in the table.
  const uint8_t twice_index =
      ctx.mem().read8(ctx.workspace_segment(), uint16_t(music::workspace::NOTE_TABLE + period));
  if (twice_index == 0 || twice_index > NOTE_INDEX_PER_BAR * LAST_BAR_NOTE_INDEX) return -1;
  return twice_index / (2 * NOTE_INDEX_PER_BAR);
}

void VuBarsScene::raise(SceneContext& ctx, uint16_t row_offset) {
  pc::Memory& mem = ctx.mem();
  const PatternRow row = ctx.read_row(row_offset);
  for (int channel = 0; channel < music::CHANNELS; ++channel) {
    const int bar = bar_of_note(ctx, row[size_t(channel)].step_word);
    if (bar < 0) continue;
    const uint8_t volume = mem.read8(
        ctx.workspace_segment(),
        uint16_t(music::workspace::CHANNEL_STATE + music::workspace::CHANNEL_RECORD_BYTES * channel +
                 music::channel_state::VOLUME));
    const uint16_t height = height_of_volume(volume);
    uint16_t& top = vu_bar_top_[size_t(bar)];
    // Light `height` rows from the current top upward (top, top - 1, ...), stopping after
    // row 0; the new top is the row above the lit ones, or row 0 when the raise reached it.
    const uint16_t column = uint16_t(BYTES_PER_BAR * bar);
    uint16_t offset = top;
    for (uint16_t n = height; n > 0; --n) {
      mem.write16(common::VIDEO_SEGMENT, uint16_t(offset + column), LIT);
      if (offset == 0) break;
      offset = uint16_t(offset - ROW_BYTES);
    }
    const int16_t new_top = int16_t(top - height * ROW_BYTES);
    top = new_top < 0 ? uint16_t(0) : uint16_t(new_top);
  }
}

std::unique_ptr<Scene> make_vu_scene() { return std::make_unique<VuBarsScene>(); }

}  // namespace parts::time
