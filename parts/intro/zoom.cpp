#include "parts/intro/zoom.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "parts/common/crtc.h"
#include "parts/common/retrace.h"

namespace parts::intro {

namespace {

// The table's entries that differ from the rule.
constexpr std::array<uint16_t, 8> CURVE_ONE_MORE = {48, 56, 73, 74, 79, 85, 88, 111};
constexpr std::array<uint16_t, 27> CURVE_ONE_LESS = {155, 156, 157, 158, 162, 170, 175, 176, 184, 185, 186, 193, 194, 201,
                                                     202, 203, 204, 205, 206, 207, 213, 216, 218, 220, 233, 239, 251};
constexpr uint8_t CURVE_MAX = 255;
constexpr uint16_t CURVE_PERIOD = 256;

constexpr int16_t CENTRE_COLUMN = 128;
constexpr int16_t CENTRE_ROW = 100;
constexpr uint16_t ROW_FACTOR_DIVISOR = 512;
constexpr uint16_t TOP_CLEAR_BYTES = 1024;   // 512 words
constexpr uint16_t TOP_CLEAR_BACK = 0x403;   // from 4 rows above and 3 columns left
constexpr uint16_t SIDE_CLEAR_BYTES = 3;
constexpr uint16_t X_STEP_EXTRA = 2;         // each source pixel advances x by v + 2
constexpr int FIXED_ONE = 256;               // 8.8 fixed point: the high byte is whole pixels or rows

}  // namespace

std::array<uint8_t, ZOOM_CURVE_ENTRIES> make_zoom_curve() {
  std::array<uint8_t, ZOOM_CURVE_ENTRIES> curve{};
  for (uint16_t p = 0; p < CURVE_PERIOD; ++p) {
    // The rule evaluated in double precision; where the cosine is 0 it comes out a hair
    // short of 128 at p = 192 as the table's own computation did (the zoom reads 127 there).
    const double value = 128.0 + 128.0 * std::cos(2.0 * std::numbers::pi * p / CURVE_PERIOD);
    curve[p] = uint8_t(std::min<double>(CURVE_MAX, std::floor(value)));
  }
  for (uint16_t p : CURVE_ONE_MORE) curve[p] = uint8_t(curve[p] + 1);
  for (uint16_t p : CURVE_ONE_LESS) curve[p] = uint8_t(curve[p] - 1);
  curve[CURVE_PERIOD] = CURVE_MAX;
  return curve;
}

void draw_zoom_frame(pc::Cpu& cpu, const ZoomScene& scene, const common::PalettedPicture& picture, uint8_t v) {
  pc::Memory& mem = cpu.mem();
  const uint16_t x0 = uint16_t((CENTRE_COLUMN - v / 2 - scene.column_bias) * FIXED_ONE);
  const uint8_t c0 = uint8_t(x0 >> 8);
  const uint16_t y0 = uint16_t((CENTRE_ROW - int(scene.row_factor) * v / ROW_FACTOR_DIVISOR) * FIXED_ONE);
  const uint8_t r0 = uint8_t(y0 >> 8);
  common::clear_canvas_bytes(cpu, uint16_t((r0 << 8) + c0 - TOP_CLEAR_BACK), TOP_CLEAR_BYTES);

  const uint16_t step = uint16_t(v + X_STEP_EXTRA);
  const uint16_t end_y = uint16_t(y0 + TITLE_ROW_SPAN * v);
  uint16_t y = y0;
  uint16_t last = 0;
  const pc::FarPtr pixels = picture.pixels();
  // Each row's source pixels go, in order, to the columns the 8.8 position reaches (a column
  // twice where the step is below one pixel): the same columns for every row.
  std::vector<uint16_t> columns(picture.width_px);
  uint16_t x = x0;
  for (uint16_t& column : columns) {
    column = uint16_t(x >> 8);
    x = uint16_t(x + step);
  }
  std::vector<uint16_t> targets(picture.width_px);
  for (uint16_t i = 0;; ++i) {
    const uint16_t row_base = uint16_t((y >> 8) << 8);
    common::clear_canvas_bytes(cpu, uint16_t(row_base + c0 - SIDE_CLEAR_BYTES), SIDE_CLEAR_BYTES);
    for (size_t s = 0; s < targets.size(); ++s) targets[s] = uint16_t(row_base | columns[s]);
    const uint16_t source = uint16_t(pixels.offset + i * picture.width_px);
    mem.scatter8(common::VIDEO_SEGMENT, targets.data(), pixels.segment, source, picture.width_px);
    if (!targets.empty()) last = targets.back();
    common::clear_canvas_bytes(cpu, uint16_t(last + 1), SIDE_CLEAR_BYTES);
    if (scene.ends_on_row_position ? uint16_t(y + v) == end_y : i + 1 == scene.rows) break;
    y = uint16_t(y + v);
  }
  common::clear_canvas_bytes(cpu, last, scene.clear_below);
}

void run_zoom(IntroRun& run, const ZoomScene& scene, const common::PalettedPicture& picture) {
  const std::array<uint8_t, ZOOM_CURVE_ENTRIES> curve = make_zoom_curve();
  for (;;) {
    common::wait_retrace_start(run.cpu);
    run.zoom_phase = uint8_t(run.zoom_phase + ZOOM_PHASE_STEP);
    const uint8_t v = curve[run.zoom_phase];
    draw_zoom_frame(run.cpu, scene, picture, v);
    if (run.observer.on_zoom_frame) run.observer.on_zoom_frame(scene.id, run.zoom_phase, v);
    if (!scene.zooms_out) {
      if (run.zoom_phase == ZOOM_PHASE_FULL) return;
      continue;
    }
    if (run.hold_done == 0 && run.zoom_phase == ZOOM_PHASE_FULL) {
      wait_retraces_start_end(run.cpu, scene.hold_frames);
      run.hold_done = 1;
    }
    if (run.zoom_phase == ZOOM_PHASE_START) return;
  }
}

void play_comeback_scene(IntroRun& run) {
  common::load_picture_palette(run.cpu, run.comeback);
  common::set_start_address(run.cpu, COMEBACK_ZOOM.start_address);
  run.zoom_phase = ZOOM_PHASE_START;
  // hold_done is not reset here: it is 0 from loading, and the scene plays once per run.
  run_zoom(run, COMEBACK_ZOOM, run.comeback);
  common::set_start_address(run.cpu, 0);
}

void play_title_scene(IntroRun& run) {
  run.hold_done = 0;
  common::load_picture_palette(run.cpu, run.title);
  run.zoom_phase = ZOOM_PHASE_START;
  common::set_start_address(run.cpu, TITLE_ZOOM.start_address);
  // The start address stays 3Ah: the program exits with it.
  run_zoom(run, TITLE_ZOOM, run.title);
}

}  // namespace parts::intro
