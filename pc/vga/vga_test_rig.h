// A bare machine for the VGA's tests: clock, memory, port map and processor wired to one VGA,
// with a frame sink that records what the VGA delivers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/frame.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/vga/vga.h"

namespace pc::vga_test {

// Keeps the display area of each frame (what most tests look at) and the whole raster.
class FrameRecorder : public FrameSink {
 public:
  void on_frame(const Frame& frame) override {
    times.push_back(frame.time);
    numbers.push_back(frame.number);
    last_raster = frame;
    last = frame.display_area();
    if (keep_all) {
      all.push_back(last);
      all_rasters.push_back(frame);
    }
  }
  bool takes_frame(uint64_t number) const override { return takes_all || number % 2 == 0; }
  bool keep_all = false;
  bool takes_all = true;  // else only even-numbered frames
  std::vector<Picoseconds> times;
  std::vector<uint64_t> numbers;
  Frame last, last_raster;
  std::vector<Frame> all, all_rasters;
};

struct Rig {
  Rig();

  // Port helpers, each one bus cycle as on the machine.
  void out(uint16_t port, uint8_t v) { cpu.out8(port, v); }
  uint8_t in(uint16_t port) { return cpu.in8(port); }
  void seq(uint8_t index, uint8_t v) { cpu.out16(0x3C4, uint16_t(index | v << 8)); }
  void gc(uint8_t index, uint8_t v) { cpu.out16(0x3CE, uint16_t(index | v << 8)); }
  void crtc(uint8_t index, uint8_t v) { cpu.out16(0x3D4, uint16_t(index | v << 8)); }
  uint8_t read_crtc(uint8_t index) {
    cpu.out8(0x3D4, index);
    return cpu.in8(0x3D5);
  }
  void unlock_crtc() { crtc(0x11, uint8_t(read_crtc(0x11) & 0x7F)); }
  // Attribute register with the display left on (index bit 5 set).
  void attr(uint8_t index, uint8_t v) {
    cpu.in8(0x3DA);
    cpu.out8(0x3C0, uint8_t(index | 0x20));
    cpu.out8(0x3C0, v);
  }
  void dac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
    cpu.out8(0x3C8, index);
    cpu.out8(0x3C9, r);
    cpu.out8(0x3C9, g);
    cpu.out8(0x3C9, b);
  }
  void set_start(uint16_t start) {
    crtc(0x0C, uint8_t(start >> 8));
    crtc(0x0D, uint8_t(start));
  }
  void set_line_compare(int line);
  void poke(uint32_t linear, uint8_t v) { mem.write8(linear, v); }
  uint8_t peek(uint32_t linear) { return mem.read8(linear); }

  // Lets time pass until `count` more frames have reached the sink (frames are delivered by the
  // VGA's own event, so no port access is needed).
  void run_frames(int count);
  void wait_retrace_start();
  void wait_retrace_end();
  // Lets time pass until the beam is at the start of `line` of the current or next frame.
  void run_to_line(int line);

  Clock clock;
  Memory mem;
  PortMap ports;
  Cpu cpu;
  Vga vga;
  FrameRecorder frames;
};

// The 320 x 240 unchained 256-colour mode built from mode 13h (chain-4 and doubleword off,
// 25 MHz, 527 lines, 480 shown, each row twice).
void set_unchained_320x240(Rig& rig);

// Compares a frame with pc/vga/golden/NAME.png exactly. With UPDATE_GOLDEN=1 in the
// environment the file is written instead. On a mismatch the frame is written to the system's
// temporary folder and the message names it.
::testing::AssertionResult matches_golden(const Frame& frame, const std::string& name);

}  // namespace pc::vga_test
