// A machine with a VectorContext for the polygon scenes' tests: pixel reads from the planes, a
// frame sink, and a music-like pacing counter advanced by the timer interrupt.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "parts/vector/polygon_mode.h"
#include "parts/vector/vector_context.h"
#include "music/music.h"
#include "pc/frame.h"
#include "pc/machine.h"

namespace parts::vector::test {

struct LastFrame : pc::FrameSink {
  void on_frame(const pc::Frame& frame) override {
    last = frame.display_area();
    times.push_back(frame.time);
  }
  std::optional<pc::Frame> last;
  std::vector<pc::Picoseconds> times;
};

struct PolygonRig {
  static constexpr uint16_t WORKSPACE = 0x3000;
  static constexpr pc::FarPtr TICK_HANDLER{0x0000, 0x2F00};

  pc::Machine machine;
  VectorContext ctx{machine.cpu};
  PolygonModeRenderer mode;
  LastFrame frames;
  int ticks = 0;

  PolygonRig() {
    ctx.workspace_segment = WORKSPACE;
    machine.set_frame_sink(&frames);
  }

  // The colour (0-15) of pixel x of page row `row` in the page starting at `page`.
  int pixel(uint16_t page, int row, int x) {
    const uint16_t addr = uint16_t(page + row * POLY_ROW_BYTES + (x >> 3));
    const int bit = 7 - (x & 7);
    int c = 0;
    for (int p = 0; p < 4; ++p) c |= ((machine.vga.plane_byte(p, addr) >> bit) & 1) << p;
    return c;
  }
  void fill_plane_bytes(uint16_t from, uint32_t count, int colour) {
    for (uint32_t a = from; a < from + count; ++a)
      for (int p = 0; p < 4; ++p) machine.vga.poke_plane(p, uint16_t(a), (colour >> p) & 1 ? 0xFF : 0x00);
  }
  uint16_t counter() { return machine.mem.read16(WORKSPACE, music::workspace::PACING_COUNTER); }
  void set_counter(uint16_t v) { machine.mem.write16(WORKSPACE, music::workspace::PACING_COUNTER, v); }

  // Replaces the timer interrupt by one that adds 1 to the pacing counter per tick (the BIOS
  // rate, about 18.2 a second) and acknowledges the interrupt controller.
  void count_timer_ticks() {
    machine.cpu.register_routine(TICK_HANDLER, "test tick", [this](pc::Regs&) {
      set_counter(uint16_t(counter() + 1));
      ++ticks;
      machine.cpu.out8(0x20, 0x20);
    });
    machine.cpu.set_vector(8, TICK_HANDLER);
    machine.cpu.sti();
  }
};

}  // namespace parts::vector::test
