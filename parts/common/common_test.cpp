// The shared retrace waits and register helpers, against the machine's VGA.
#include <gtest/gtest.h>

#include "parts/common/crtc.h"
#include "parts/common/dac.h"
#include "parts/common/retrace.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/vga/vga.h"

namespace parts::common {
namespace {

// Members are built in the order they are declared, so the clock, memory and ports exist before
// the CPU and the VGA that take them. The constructor body then connects the VGA to video memory
// and its port range, and only after that sets mode 13h.
struct Rig {
  Rig() : cpu(clock, mem, ports), vga(clock) {
    mem.attach_video(&vga, &cpu, pc::VRAM_CYCLE);
    ports.map(pc::Vga::FIRST_PORT, pc::Vga::PORT_COUNT, &vga);
    vga.set_mode(0x13);
  }
  // Syncs first, so the line belongs to the clock's current time even when time has passed without
  // a port access.
  int line() {
    vga.sync();
    return vga.beam_line();
  }
  pc::Clock clock;
  pc::Memory mem;
  pc::PortMap ports;
  pc::Cpu cpu;
  pc::Vga vga;
};

// 800 dots at 25.175 MHz take about 31.78 us, so a frame of 449 lines lasts about 14.27 ms.
constexpr double MODE13_LINE_PS = 800.0 * pc::PS_PER_S / 25'175'000.0;
constexpr int MODE13_RETRACE_START = 412, MODE13_RETRACE_END = 414;

// Each wait called outside a retrace (somewhere in the first frame's display) and just inside
// one (one poll after it began): the line it returns on and the time it takes.
TEST(RetraceWaits, EachWaitFromOutsideAndInsideARetrace) {
  enum class Wait { start, next, end };
  struct Case {
    const char* name;
    Wait wait;
    bool inside;
    // -1 stands for the line the wait was called on.
    int line;             // the beam's line on return
    int frames_later;     // 0: before the frame it was called in ends; 1: a frame later
    bool one_poll;        // returns after a single read
  };
  const Case cases[] = {
      {"start outside: the coming retrace", Wait::start, false, MODE13_RETRACE_START, 0, false},
      {"start inside: at once", Wait::start, true, MODE13_RETRACE_START, 0, true},
      {"next outside: the coming retrace", Wait::next, false, MODE13_RETRACE_START, 0, false},
      {"next inside: the retrace after it", Wait::next, true, MODE13_RETRACE_START, 1, false},
      {"end outside: at once", Wait::end, false, -1, 0, true},
      {"end inside: where the pulse ends", Wait::end, true, MODE13_RETRACE_END, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    rig.cpu.run_until(pc::PS_PER_MS);
    if (c.inside) wait_retrace_start(rig.cpu);
    const int line_before = rig.line();
    const pc::Picoseconds before = rig.clock.now();
    switch (c.wait) {
      case Wait::start: wait_retrace_start(rig.cpu); break;
      case Wait::next: wait_next_retrace(rig.cpu); break;
      case Wait::end: wait_retrace_end(rig.cpu); break;
    }
    EXPECT_EQ(rig.line(), c.line < 0 ? line_before : c.line);
    const double elapsed_ps = double(rig.clock.now() - before);
    if (c.frames_later == 0) {
      EXPECT_LT(elapsed_ps, 449 * MODE13_LINE_PS);
    }
    if (c.one_poll) {
      // The exact match proves a single read: a second poll would add at least another bus cycle.
      EXPECT_EQ(rig.clock.now() - before, pc::IO_CYCLE);
    }
    if (c.frames_later > 0) {
      // From just inside one pulse to just inside the next is a whole frame; the 1 us allows for
      // where the polls fall.
      EXPECT_NEAR(elapsed_ps, 449 * MODE13_LINE_PS, 1.0 * pc::PS_PER_US);
    }
  }
}

TEST(RetraceWaits, NextRetraceComesOncePerFrame) {
  Rig rig;
  wait_retrace_start(rig.cpu);
  // Counted from inside a retrace, so a call that returned at once within the same pulse would
  // leave the total short of five.
  const uint64_t frame = rig.vga.frames_finished();
  for (int i = 0; i < 5; ++i) wait_next_retrace(rig.cpu);
  EXPECT_EQ(rig.vga.frames_finished(), frame + 5) << "one frame per call";
}

TEST(RetraceWaits, EndReturnsWhenThePulseEnds) {
  Rig rig;
  wait_retrace_start(rig.cpu);
  const pc::Picoseconds start = rig.clock.now();
  wait_retrace_end(rig.cpu);
  EXPECT_EQ(rig.line(), MODE13_RETRACE_END);
  EXPECT_NEAR(double(rig.clock.now() - start), 2 * MODE13_LINE_PS, 1.0 * pc::PS_PER_US);
  // Outside a retrace: one poll, one bus cycle.
  const pc::Picoseconds before = rig.clock.now();
  wait_retrace_end(rig.cpu);
  EXPECT_EQ(rig.clock.now() - before, pc::IO_CYCLE);
}

TEST(DacHelpers, BlackenSetAndLoad) {
  Rig rig;
  const uint8_t ramp[] = {1, 2, 3, 4, 5, 6};
  load_dac(rig.cpu, 0xFF, ramp, sizeof ramp);  // wraps to colour 0
  EXPECT_EQ(rig.vga.registers().dac.color[0xFF], (std::array<uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(rig.vga.registers().dac.color[0x00], (std::array<uint8_t, 3>{4, 5, 6}));
  set_dac_colour(rig.cpu, 0x80, 0x3F, 0x20, 0x10);
  EXPECT_EQ(rig.vga.registers().dac.color[0x80], (std::array<uint8_t, 3>{0x3F, 0x20, 0x10}));
  // Colours 00h, 80h and FFh hold non-zero values by now, so this call has something to clear.
  blacken_dac(rig.cpu);
  for (const auto& c : rig.vga.registers().dac.color) ASSERT_EQ(c, (std::array<uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(rig.vga.registers().dac.write_index, 0) << "768 components wrap the index back to 0";
}

TEST(CrtcHelpers, LineCompareChangesOnlyItsBitsAndWorksWhileProtected) {
  Rig rig;
  rig.vga.set_mode(0x0D);
  ASSERT_TRUE(read_crtc(rig.cpu, CRTC_RETRACE_END) & CRTC_PROTECT);
  struct {
    uint16_t line;
    uint8_t r18, r07, r09;
  } cases[] = {{390, 0x86, 0x1F, 0x80}, {212, 0xD4, 0x0F, 0x80}, {512, 0x00, 0x0F, 0xC0}, {0x3FF, 0xFF, 0x1F, 0xC0}};
  for (const auto& c : cases) {
    set_line_compare(rig.cpu, c.line);
    EXPECT_EQ(read_crtc(rig.cpu, CRTC_LINE_COMPARE), c.r18) << c.line;
    EXPECT_EQ(read_crtc(rig.cpu, CRTC_OVERFLOW), c.r07) << c.line;
    EXPECT_EQ(read_crtc(rig.cpu, CRTC_MAX_SCAN_LINE), c.r09) << c.line;
    EXPECT_EQ(rig.vga.registers().crtc.line_compare(), c.line);
  }
  // 01h lies in the protected range, so reading 45h back shows that the loader lifted the
  // protection first.
  const CrtcPair table[] = {{0x01, 0x45}, {0x13, 0x20}};
  load_crtc_table(rig.cpu, table, 2);
  EXPECT_EQ(read_crtc(rig.cpu, 0x01), 0x45);
  EXPECT_EQ(read_crtc(rig.cpu, 0x13), 0x20);
  set_start_address(rig.cpu, 0x20F8);
  EXPECT_EQ(rig.vga.registers().crtc.start_address(), 0x20F8);
}

TEST(AttributeHelpers, IdentityPaletteAndDisplayBackOn) {
  Rig rig;
  rig.vga.set_mode(0x0D);
  set_identity_attribute_palette(rig.cpu);
  // A reference, so the later checks see the registers as they stand after each write.
  const auto& attr = rig.vga.registers().attr;
  for (uint8_t n = 0; n < 16; ++n) EXPECT_EQ(attr.reg[n], n);
  EXPECT_TRUE(attr.pas) << "the palette feeds the display again";
  write_attribute(rig.cpu, 0x11, 0x07);
  EXPECT_EQ(attr.reg[0x11], 0x07);
  EXPECT_TRUE(attr.pas);
}

}  // namespace
}  // namespace parts::common
