#include "parts/intro/presents.h"

#include "parts/common/crtc.h"
#include "parts/common/dac.h"
#include "parts/common/paletted_picture.h"
#include "parts/common/retrace.h"
#include "parts/common/vga_ports.h"
#include "parts/intro/zoom.h"

namespace parts::intro {

void build_fade_palettes(IntroRun& run) {
  pc::Memory& mem = run.cpu.mem();
  uint16_t out = 0;
  for (int k = 0; k < FADE_STEPS; ++k)
    for (uint16_t j = 0; j < common::PICTURE_PALETTE_BYTES; ++j) {
      const uint8_t logo = mem.read8(run.logo.segment, uint16_t(run.logo.offset + j));
      mem.write8(run.data_segment, out++, fade_component(logo, k));
    }
}

void flash_white(IntroRun& run) {
  pc::Cpu& cpu = run.cpu;
  common::wait_retrace_start(cpu);
  cpu.out8(common::DAC_WRITE_INDEX_PORT, 0);
  for (int i = 0; i < common::DAC_COMPONENTS; ++i) cpu.out8(common::DAC_DATA_PORT, FULL_COMPONENT);
  // The border too: the overscan register, written with the display kept on.
  common::write_attribute(cpu, OVERSCAN_REGISTER, 0);
}

void fade_from_white(IntroRun& run) {
  pc::Cpu& cpu = run.cpu;
  pc::Memory& mem = cpu.mem();
  for (int k = 0; k < FADE_STEPS; ++k) {
    common::wait_retrace_end(cpu);
    common::wait_retrace_start(cpu);
    cpu.out8(common::DAC_WRITE_INDEX_PORT, 0);
    const uint16_t palette = uint16_t(k * common::PICTURE_PALETTE_BYTES);
    for (uint16_t j = 0; j < common::PICTURE_PALETTE_BYTES; ++j)
      cpu.out8(common::DAC_DATA_PORT, mem.read8(run.data_segment, uint16_t(palette + j)));
    if (run.observer.on_fade_step) run.observer.on_fade_step(k);
  }
}

void slide_apart(IntroRun& run) {
  pc::Cpu& cpu = run.cpu;
  for (int i = 0; i < SLIDE_STEPS; ++i) {
    const uint16_t p = slide_line(i);
    common::wait_retrace_end(cpu);
    common::wait_retrace_start(cpu);
    // Both within the same retrace, the start address first.
    common::set_start_address(cpu, slide_start_address(p));
    common::set_line_compare(cpu, p);
    if (run.observer.on_slide_step) run.observer.on_slide_step(i, p);
  }
}

void play_presents_scene(IntroRun& run) {
  pc::Cpu& cpu = run.cpu;
  common::load_picture_palette(cpu, run.logo);
  run.zoom_phase = ZOOM_PHASE_START;
  common::set_start_address(cpu, PRESENTS_ZOOM.start_address);
  run_zoom(run, PRESENTS_ZOOM, run.logo);

  flash_white(run);
  // Behind the white: the canvas rebuilt with the strip in the lower and the logo in the upper
  // half of the coming split screen. The logo lands one row higher and two columns further
  // right than the zoom left it, which the white hides.
  common::clear_canvas(cpu);
  for (uint16_t j = 0; j < STRIP_ROWS; ++j)
    common::copy_to_canvas(cpu, {uint16_t(STRIP_PIXELS_OFFSET + j * STRIP_WIDTH_PX), run.strip_segment},
                           uint16_t(STRIP_CANVAS_ADDRESS + j * common::CANVAS_ROW_BYTES), STRIP_WIDTH_PX);
  common::copy_to_canvas(cpu, {uint16_t(run.logo.offset + LOGO_SOURCE_OFFSET), run.logo.segment}, LOGO_CANVAS_ADDRESS,
                         LOGO_COPY_BYTES);
  if (run.observer.on_flash) run.observer.on_flash();
  wait_retraces_end_start(cpu, WHITE_RETRACES);
  common::set_line_compare(cpu, FLASH_SPLIT_LINE);
  common::set_start_address(cpu, FLASH_START_ADDRESS);

  fade_from_white(run);
  wait_retraces_start_end(cpu, HOLD_RETRACES);
  slide_apart(run);

  common::clear_canvas(cpu);
  common::set_line_compare(cpu, NO_SPLIT_LINE);
  common::set_start_address(cpu, 0);
}

}  // namespace parts::intro
