// The CPU's data path into video memory: write modes 0-3 with rotate, logical function,
// set/reset, bit mask and the latches; read modes 0 and 1; chain-4, odd/even and the memory map.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "pc/vga/vga_test_rig.h"

namespace pc::vga_test {
namespace {

using Planes = std::array<uint8_t, 4>;
// Linear address for peek and poke; the rig.mem calls below take segment 0xA000 and an offset
// instead.
constexpr uint32_t A000 = 0xA0000;

// Stores four plane bytes at one plane address with plain planar writes.
void set_location(Rig& rig, uint16_t offset, Planes bytes) {
  // Write mode 0 with set/reset off, no rotate or function and a full bit mask, so the stored byte
  // is the CPU byte and the latches add nothing. These registers stay changed on return.
  rig.gc(0x05, 0x00);
  rig.gc(0x01, 0x00);
  rig.gc(0x03, 0x00);
  rig.gc(0x08, 0xFF);
  for (int p = 0; p < 4; ++p) {
    rig.seq(0x02, uint8_t(1 << p));
    rig.poke(A000 + offset, bytes[size_t(p)]);
  }
  rig.seq(0x02, 0x0F);
}

// Takes a plane address, not a CPU offset: the plane selection and bit clearing of a CPU read do
// not apply.
Planes location(Rig& rig, uint16_t address) {
  return {rig.vga.plane_byte(0, address), rig.vga.plane_byte(1, address), rig.vga.plane_byte(2, address),
          rig.vga.plane_byte(3, address)};
}

// The fields are raw register values. rotate_function is all of GC 03h, so 04h rotates by 4 and
// 18h selects XOR with no rotate. expected lists planes 0 to 3.
struct WriteCase {
  const char* name;
  uint8_t write_mode, set_reset, enable_set_reset, rotate_function, bit_mask, map_mask, data;
  Planes expected;
};

// Target and latches differ so that a result shows where its bits came from: map mask 5 leaves 22
// and 44 from the target, while bit mask 0 yields the latches. Worked example, mode 3 with rotate
// 1: 81h rotates to C0h, which becomes the mask; set/reset gives FFh, so plane 0 is C0h OR (0Fh
// AND 3Fh) = CFh.
TEST(VgaWriteModes, AgainstHandWorkedBytes) {
  // Latches 0F F0 AA 55 (planes 0-3), target location 11 22 33 44 before each write.
  const WriteCase cases[] = {
      {"mode 0, plain", 0, 0x0, 0x0, 0x00, 0xFF, 0xF, 0xC3, {0xC3, 0xC3, 0xC3, 0xC3}},
      {"mode 0, rotate 4", 0, 0x0, 0x0, 0x04, 0xFF, 0xF, 0x12, {0x21, 0x21, 0x21, 0x21}},
      {"mode 0, set/reset on planes 0, 2", 0, 0x1, 0x5, 0x00, 0xFF, 0xF, 0x3C, {0xFF, 0x3C, 0x00, 0x3C}},
      {"mode 0, AND", 0, 0x0, 0x0, 0x08, 0xFF, 0xF, 0x3C, {0x0C, 0x30, 0x28, 0x14}},
      {"mode 0, OR under bit mask F0h", 0, 0x0, 0x0, 0x10, 0xF0, 0xF, 0x81, {0x8F, 0xF0, 0xAA, 0xD5}},
      {"mode 0, XOR", 0, 0x0, 0x0, 0x18, 0xFF, 0xF, 0xFF, {0xF0, 0x0F, 0x55, 0xAA}},
      {"mode 0, bit mask 0 keeps the latches", 0, 0x0, 0x0, 0x00, 0x00, 0xF, 0xFF, {0x0F, 0xF0, 0xAA, 0x55}},
      {"mode 0, map mask 5", 0, 0x0, 0x0, 0x00, 0xFF, 0x5, 0x77, {0x77, 0x22, 0x77, 0x44}},
      {"mode 1, latch copy ignores data and mask", 1, 0xF, 0xF, 0x18, 0x00, 0xF, 0x99, {0x0F, 0xF0, 0xAA, 0x55}},
      {"mode 2, colour 5 under bit mask 3Ch", 2, 0x0, 0xF, 0x04, 0x3C, 0xF, 0x05, {0x3F, 0xC0, 0xBE, 0x41}},
      {"mode 3, set/reset 6, mask F0h AND 3Ch", 3, 0x6, 0x0, 0x00, 0x3C, 0xF, 0xF0, {0x0F, 0xF0, 0xBA, 0x45}},
      {"mode 3, rotate 1", 3, 0xF, 0x0, 0x01, 0xFF, 0xF, 0x81, {0xCF, 0xF0, 0xEA, 0xD5}},
      {"mode 3 applies the logical function", 3, 0xF, 0x0, 0x18, 0xFF, 0xF, 0xFF, {0xF0, 0x0F, 0x55, 0xAA}},
  };
  for (const WriteCase& c : cases) {
    // A new rig per case keeps registers and latches of one case out of the next.
    Rig rig;
    rig.vga.set_mode(0x12);
    set_location(rig, 0x100, {0x0F, 0xF0, 0xAA, 0x55});
    set_location(rig, 0x200, {0x11, 0x22, 0x33, 0x44});
    rig.peek(A000 + 0x100);  // loads the latches
    // The case's registers must be set after both set_location calls, which overwrite GC 01h, 03h,
    // 05h and 08h and the map mask. No read may come between here and the poke, or the latches
    // would change.
    rig.gc(0x00, c.set_reset);
    rig.gc(0x01, c.enable_set_reset);
    rig.gc(0x03, c.rotate_function);
    rig.gc(0x08, c.bit_mask);
    rig.gc(0x05, c.write_mode);
    rig.seq(0x02, c.map_mask);
    rig.poke(A000 + 0x200, c.data);
    EXPECT_EQ(location(rig, 0x200), c.expected) << c.name;
  }
}

TEST(VgaWriteModes, LatchCopyLoopMovesAllFourPlanes) {
  Rig rig;
  rig.vga.set_mode(0x12);
  for (uint16_t i = 0; i < 8; ++i)
    set_location(rig, uint16_t(0x40 + i), {uint8_t(i), uint8_t(0x10 + i), uint8_t(0x20 + i), uint8_t(0x30 + i)});
  rig.gc(0x05, 0x01);
  // The peek is an argument, so it runs before the poke and fills the latches in time. Its return
  // value is only a placeholder, since write mode 1 ignores the CPU byte.
  for (uint16_t i = 0; i < 8; ++i) rig.poke(A000 + 0x1000 + i, rig.peek(A000 + 0x40 + i));
  for (uint16_t i = 0; i < 8; ++i)
    EXPECT_EQ(location(rig, uint16_t(0x1000 + i)),
              (Planes{uint8_t(i), uint8_t(0x10 + i), uint8_t(0x20 + i), uint8_t(0x30 + i)}));
  // A word read loads the latches twice: they hold the higher byte's location afterwards.
  rig.mem.read16(0xA000, 0x40);
  // Offset 41h was filled with i = 1, giving 01, 11, 21, 31 for planes 0 to 3, with plane 3 in the
  // top byte.
  EXPECT_EQ(rig.vga.latches(), 0x31211101u);
}

TEST(VgaReadModes, SelectedPlaneAndColourCompare) {
  Rig rig;
  rig.vga.set_mode(0x12);
  set_location(rig, 0x300, {0x0F, 0x33, 0x55, 0xFF});
  for (uint8_t p = 0; p < 4; ++p) {
    rig.gc(0x04, p);
    EXPECT_EQ(rig.peek(A000 + 0x300), (Planes{0x0F, 0x33, 0x55, 0xFF})[p]);
  }
  EXPECT_EQ(rig.vga.latches(), 0xFF55330Fu) << "every read loads all four latches";
  rig.gc(0x05, 0x08);
  rig.gc(0x02, 0x0A);  // planes 1 and 3 should be 1, planes 0 and 2 should be 0
  // With 0Fh all planes count: NOT 0F, 33, NOT 55 and FF are F0, 33, AA and FF, whose AND is 20h.
  // With 03h only planes 0 and 1 count, and F0 AND 33 is 30h. With 00h nothing is compared and
  // each bit matches.
  struct {
    uint8_t dont_care, expected;
  } cases[] = {{0x0F, 0x20}, {0x03, 0x30}, {0x00, 0xFF}};
  for (const auto& c : cases) {
    rig.gc(0x07, c.dont_care);
    EXPECT_EQ(rig.peek(A000 + 0x300), c.expected) << "colour don't care " << int(c.dont_care);
  }
}

TEST(VgaAddressing, ChainFourStoresAddressInPlaneAddressAndFFFCh) {
  Rig rig;
  rig.vga.set_mode(0x13);
  rig.poke(A000 + 0x1235, 0x77);
  // The last offset of the window: FFFFh AND 3 is plane 3, and the plane address is FFFCh.
  rig.poke(A000 + 0xFFFF, 0x99);
  EXPECT_EQ(rig.vga.plane_byte(1, 0x1234), 0x77);
  EXPECT_EQ(rig.vga.plane_byte(1, 0x1235), 0x00);
  EXPECT_EQ(rig.vga.plane_byte(3, 0xFFFC), 0x99);
  EXPECT_EQ(rig.peek(A000 + 0x1235), 0x77);
  EXPECT_EQ(rig.peek(A000 + 0x1234), 0x00);
  // Unchained, the same pixel is plane 1 at 1234h.
  rig.seq(0x04, 0x06);
  // Read Map Select has no effect while chained, but now it picks the plane: offset 1234h alone
  // would not say which of the four bytes to return.
  rig.gc(0x04, 0x01);
  EXPECT_EQ(rig.peek(A000 + 0x1234), 0x77);
}

TEST(VgaAddressing, OddEvenTextKeepsCodeAndAttributeAtTheEvenAddress) {
  Rig rig;
  rig.vga.set_mode(0x03);
  rig.poke(0xB8000 + 0x20, 'A');
  rig.poke(0xB8000 + 0x21, 0x1F);
  EXPECT_EQ(rig.vga.plane_byte(0, 0x20), 'A');
  EXPECT_EQ(rig.vga.plane_byte(1, 0x20), 0x1F);
  // The odd offset 21h chose plane 1, but its address bit 0 was cleared, so nothing landed at
  // plane address 21h.
  EXPECT_EQ(rig.vga.plane_byte(1, 0x21), 0x00);
  EXPECT_EQ(rig.peek(0xB8000 + 0x20), 'A');
  EXPECT_EQ(rig.peek(0xB8000 + 0x21), 0x1F);
  // The font bank in plane 2 is not reached by odd/even writes.
  const uint8_t glyph = rig.vga.plane_byte(2, 0x20);
  // An even offset selects planes 0 and 2, so it is the map mask that must keep plane 2 out of
  // this write.
  rig.poke(0xB8000 + 0x20, 0);
  EXPECT_EQ(rig.vga.plane_byte(2, 0x20), glyph);
}

TEST(VgaAddressing, MemoryMapSelectsTheWindow) {
  Rig rig;
  rig.vga.set_mode(0x13);
  rig.poke(0xB8000, 0x12);
  EXPECT_EQ(rig.peek(0xB8000), 0xFF) << "mode 13h decodes A0000h-AFFFFh only";
  // Checks memory directly, since the FFh read alone would not show whether the write to the
  // undecoded address had landed.
  EXPECT_EQ(rig.vga.plane_byte(0, 0), 0x00);
  rig.vga.set_mode(0x03);
  EXPECT_EQ(rig.peek(A000), 0xFF) << "mode 03h decodes B8000h-BFFFFh only";
  rig.gc(0x06, 0x02);  // map 0: A0000h-BFFFFh, odd/even addressing kept
  rig.poke(A000 + 0x10, 0x5A);
  // Offsets in video memory are 16 bits wide, so B0010h, which is 10010h into the window, comes
  // back to 0010h.
  EXPECT_EQ(rig.peek(0xB0000 + 0x10), 0x5A) << "the upper 64 KiB of the 128 KiB map aliases the lower";
  rig.out(0x3C2, 0x65);  // RAM enable off
  EXPECT_EQ(rig.peek(A000 + 0x10), 0xFF);
  // The write must be dropped as well. Peek would return FFh here in either case, so the old 5Ah
  // is checked through the plane.
  rig.poke(A000 + 0x10, 0x00);
  EXPECT_EQ(rig.vga.plane_byte(0, 0x10), 0x5A);
}

TEST(VgaAddressing, EveryByteCostsOneVideoMemoryCycle) {
  Rig rig;
  rig.vga.set_mode(0x13);
  // Taken after set_mode so that only the accesses below are timed.
  const Picoseconds before = rig.clock.now();
  rig.mem.write16(0xA000, 0, 0x1234);
  rig.mem.read8(0xA000, 0);
  // The word write counts as two byte cycles and the byte read as one.
  EXPECT_EQ(rig.clock.now() - before, 3 * VRAM_CYCLE);
}

// String stores and moves against the loop of single accesses they stand for, with a timer
// interrupt falling every few dozen bytes, now exactly where an access ends, now within one,
// whose handler changes the map mask, writes the run's RAM source ahead of the copy and notes
// the time; the frames drawn meanwhile show the video memory line by line as it was written.
// A run that starts at the line the beam is on and outruns it splits that line where the line's
// display period ends, so a write that lands on the wrong side of the line's end shows.
class RunRig : public InterruptController, public EventTarget {
 public:
  static constexpr uint8_t VECTOR = 0x08;
  // The handler's port write takes 10 accesses' time: after it, the next tick falls at the end
  // of an access, within one, and at the end of one again.
  static constexpr std::array<Picoseconds, 3> PERIODS = {37 * VRAM_CYCLE, 37 * VRAM_CYCLE + VRAM_CYCLE * 7 / 10,
                                                         41 * VRAM_CYCLE + VRAM_CYCLE * 3 / 10};
  static constexpr uint16_t SOURCE_SEGMENT = 0x2000;

  explicit RunRig(uint8_t mode) : source_(rig.clock.add_source(this)) {
    rig.frames.keep_all = true;
    rig.vga.set_mode(mode);
    rig.cpu.attach_interrupt_controller(this);
    const FarPtr handler{0x0000, 0x1000};
    rig.cpu.register_routine(handler, "tick", [this](Regs&) {
      times.push_back(rig.clock.now());
      planes_ ^= 0x0C;
      rig.seq(0x02, planes_);
      const uint16_t ahead = uint16_t(0x100 + 40 * times.size());
      rig.mem.write8(SOURCE_SEGMENT, ahead, uint8_t(times.size()));
    });
    rig.cpu.set_vector(VECTOR, handler);
    for (uint32_t i = 0; i < 0x10000; ++i) rig.mem.write8(SOURCE_SEGMENT, uint16_t(i), uint8_t(i * 7 + (i >> 8)));
  }
  // The first tick at the end of the fifth access from now.
  void start_ticks() { rig.clock.schedule(source_, rig.clock.now() + 5 * VRAM_CYCLE); }
  uint8_t acknowledge() override {
    drive_intr(false);
    return VECTOR;
  }
  void on_event(int, Picoseconds when) override {
    drive_intr(true);
    rig.clock.schedule(source_, when + PERIODS[ticks_++ % PERIODS.size()]);
  }

  Rig rig;
  std::vector<Picoseconds> times;

 private:
  int source_;
  size_t ticks_ = 0;
  uint8_t planes_ = 0x0F;
};

struct RunCase {
  const char* name;
  uint8_t mode;
  int start_line;  // the run starts as this line begins
  std::function<void(Memory&)> run, loop;
  uint8_t graphics_mode = 0x00;  // GC 05h; in mode 12h the first 2000h bytes are 3Ch first
};

// Offsets of a scaling copy that writes some addresses twice, from line 100's row on.
constexpr uint32_t SCATTERED = 0x8000;
const std::vector<uint16_t>& scattered_offsets() {
  static const std::vector<uint16_t> offsets = [] {
    std::vector<uint16_t> o(SCATTERED);
    for (uint32_t i = 0; i < SCATTERED; ++i) o[i] = uint16_t(50 * 320 + i * 3 / 4);
    return o;
  }();
  return offsets;
}

// In mode 12h, the same spacing from 60 bytes before line 300's row on: the ORs start on the
// beam's line and outrun it.
const std::vector<uint16_t>& or_offsets() {
  static const std::vector<uint16_t> offsets = [] {
    std::vector<uint16_t> o(SCATTERED);
    for (uint32_t i = 0; i < SCATTERED; ++i) o[i] = uint16_t(300 * 80 - 60 + i * 3 / 4);
    return o;
  }();
  return offsets;
}
// A bit pattern for each of those addresses, ORed in.
const std::vector<uint8_t>& scattered_values() {
  static const std::vector<uint8_t> values = [] {
    std::vector<uint8_t> v(SCATTERED);
    for (uint32_t i = 0; i < SCATTERED; ++i) v[i] = uint8_t(1u << (i * 5 % 8) | (i % 3 == 0 ? 0x81 : 0));
    return v;
  }();
  return values;
}

TEST(VgaStringMoves, EqualTheByteLoopUnderInterrupts) {
  constexpr uint16_t A = 0xA000, S = RunRig::SOURCE_SEGMENT;
  const RunCase cases[] = {
      {"fill8, mode 13h, a whole segment from line 100's row on", 0x13, 100,
       [](Memory& m) { m.fill8(A, 50 * 320, 0x5A, 0x10000); },
       [](Memory& m) {
         for (uint32_t i = 0; i < 0x10000; ++i) m.write8(A, uint16_t(50 * 320 + i), 0x5A);
       }},
      {"fill16, mode 13h, an odd start wrapping at the segment's end", 0x13, 0,
       [](Memory& m) { m.fill16(A, 0xC001, 0x1234, 0x9000); },
       [](Memory& m) {
         for (uint32_t w = 0; w < 0x9000; ++w) m.write16(A, uint16_t(0xC001 + 2 * w), 0x1234);
       }},
      {"copy8 from RAM, mode 13h, from line 20's row on", 0x13, 20,
       [](Memory& m) { m.copy8(A, 10 * 320, S, 0x0100, 0xC000); },
       [](Memory& m) {
         for (uint32_t i = 0; i < 0xC000; ++i) m.write8(A, uint16_t(10 * 320 + i), m.read8(S, uint16_t(0x100 + i)));
       }},
      {"scatter8, mode 13h, from line 100's row on, four bytes to every three addresses", 0x13, 100,
       [](Memory& m) { m.scatter8(A, scattered_offsets().data(), S, 0x0100, SCATTERED); },
       [](Memory& m) {
         for (uint32_t i = 0; i < SCATTERED; ++i)
           m.write8(A, scattered_offsets()[i], m.read8(S, uint16_t(0x100 + i)));
       }},
      {"fill8_at, mode 13h, from line 100's row on, at the same addresses", 0x13, 100,
       [](Memory& m) { m.fill8_at(A, scattered_offsets().data(), 0x77, SCATTERED); },
       [](Memory& m) {
         for (uint32_t i = 0; i < SCATTERED; ++i) m.write8(A, scattered_offsets()[i], 0x77);
       }},
      // An OR is a read and a write: the line's end falls between the two in one of these.
      {"or8_at, mode 12h, on line 300's row, some addresses twice", 0x12, 300,
       [](Memory& m) { m.or8_at(A, or_offsets().data(), scattered_values().data(), SCATTERED); },
       [](Memory& m) {
         for (uint32_t i = 0; i < SCATTERED; ++i) {
           const uint16_t at = or_offsets()[i];
           m.write8(A, at, uint8_t(m.read8(A, at) | scattered_values()[i]));
         }
       }},
      {"or8_at, one access later", 0x12, 300,
       [](Memory& m) {
         m.read8(A, 0);
         m.or8_at(A, or_offsets().data(), scattered_values().data(), SCATTERED);
       },
       [](Memory& m) {
         m.read8(A, 0);
         for (uint32_t i = 0; i < SCATTERED; ++i) {
           const uint16_t at = or_offsets()[i];
           m.write8(A, at, uint8_t(m.read8(A, at) | scattered_values()[i]));
         }
       }},
      {"fill8 from RAM into the window (9F00h:0000h on)", 0x13, 0,
       [](Memory& m) { m.fill8(0x9F00, 0, 0xC3, 0x8000); },
       [](Memory& m) {
         for (uint32_t i = 0; i < 0x8000; ++i) m.write8(0x9F00, uint16_t(i), 0xC3);
       }},
      {"fill16 and copy8 within RAM: an overlap that repeats its source, the 1 MiB wrap, ROM", 0x13, 0,
       [](Memory& m) {
         m.copy8(S, 0x0101, S, 0x0100, 0x0800);
         m.fill16(0xFFFF, 0x0008, 0xBEEF, 0x0008);
         m.fill8(0xF000, 0xFF00, 0x11, 0x0200);
       },
       [](Memory& m) {
         for (uint32_t i = 0; i < 0x0800; ++i) m.write8(S, uint16_t(0x0101 + i), m.read8(S, uint16_t(0x0100 + i)));
         for (uint32_t w = 0; w < 0x0008; ++w) m.write16(0xFFFF, uint16_t(0x0008 + 2 * w), 0xBEEF);
         for (uint32_t i = 0; i < 0x0200; ++i) m.write8(0xF000, uint16_t(0xFF00 + i), 0x11);
       }},
      {"fill8 in text mode across the window's start (B7F00h on)", 0x03, 0,
       [](Memory& m) { m.fill8(0xB7F0, 0, 0x41, 0x0300); },
       [](Memory& m) {
         for (uint32_t i = 0; i < 0x0300; ++i) m.write8(0xB7F0, uint16_t(i), 0x41);
       }},
      {"copy8 from RAM, text mode (odd/even, B8000h only)", 0x03, 0,
       [](Memory& m) { m.copy8(0xB000, 0x7000, S, 0x0100, 0x3000); },
       [](Memory& m) {
         for (uint32_t i = 0; i < 0x3000; ++i) m.write8(0xB000, uint16_t(0x7000 + i), m.read8(S, uint16_t(0x100 + i)));
       }},
      {"copy8 within the window, mode 13h, an overlap that repeats its source", 0x13, 0,
       [](Memory& m) {
         m.copy8(S, 0, S, 0x0100, 0x4000);
         m.copy8(A, 0, S, 0, 0x4000);
         m.copy8(A, 0x0005, A, 0x0000, 0x8000);
       },
       [](Memory& m) {
         for (uint32_t i = 0; i < 0x4000; ++i) m.write8(S, uint16_t(i), m.read8(S, uint16_t(0x100 + i)));
         for (uint32_t i = 0; i < 0x4000; ++i) m.write8(A, uint16_t(i), m.read8(S, uint16_t(i)));
         for (uint32_t i = 0; i < 0x8000; ++i) m.write8(A, uint16_t(5 + i), m.read8(A, uint16_t(i)));
       }},
      // A move is a read and a write: the line's end falls between the two in one of these.
      {"copy8 within the window, mode 12h, write mode 1, line 300 split", 0x12, 300,
       [](Memory& m) { m.copy8(A, 300 * 80 - 60, A, 0x0000, 0x2000); },
       [](Memory& m) {
         for (uint32_t i = 0; i < 0x2000; ++i) m.write8(A, uint16_t(300 * 80 - 60 + i), m.read8(A, uint16_t(i)));
       },
       0x01},
      {"copy8 within the window, one access later", 0x12, 300,
       [](Memory& m) {
         m.read8(A, 0);
         m.copy8(A, 300 * 80 - 60, A, 0x0000, 0x2000);
       },
       [](Memory& m) {
         m.read8(A, 0);
         for (uint32_t i = 0; i < 0x2000; ++i) m.write8(A, uint16_t(300 * 80 - 60 + i), m.read8(A, uint16_t(i)));
       },
       0x01},
      {"fill8 and fill16, mode 12h, write mode 3 on latches of 3Ch", 0x12, 100,
       [](Memory& m) {
         m.read8(A, 0);
         m.fill8(A, 100 * 80 - 30, 0xA5, 0x3000);
         m.fill16(A, 0x8000, 0x0FF0, 0x1800);
         m.fill16(A, 0xF000, 0xFFFF, 0x0900);
       },
       [](Memory& m) {
         m.read8(A, 0);
         for (uint32_t i = 0; i < 0x3000; ++i) m.write8(A, uint16_t(100 * 80 - 30 + i), 0xA5);
         for (uint32_t w = 0; w < 0x1800; ++w) m.write16(A, uint16_t(0x8000 + 2 * w), 0x0FF0);
         for (uint32_t w = 0; w < 0x0900; ++w) m.write16(A, uint16_t(0xF000 + 2 * w), 0xFFFF);
       },
       0x03},
  };
  for (const RunCase& c : cases) {
    RunRig by_run(c.mode), by_loop(c.mode);
    for (RunRig* r : {&by_run, &by_loop}) {
      if (c.mode == 0x12) {
        r->rig.mem.fill8(A, 0, 0x3C, 0x2000);
        r->rig.gc(0x00, 0x06);  // set/reset: planes 1 and 2
        r->rig.gc(0x03, 0x10);  // OR with the latches
        r->rig.gc(0x05, c.graphics_mode);
      }
      r->rig.run_frames(1);
      r->rig.run_to_line(c.start_line);
      r->start_ticks();
    }
    c.run(by_run.rig.mem);
    c.loop(by_loop.rig.mem);
    by_run.rig.run_frames(1);
    by_loop.rig.run_frames(1);
    EXPECT_EQ(by_run.rig.clock.now(), by_loop.rig.clock.now()) << c.name;
    EXPECT_GT(by_loop.times.size(), 10u) << c.name;
    EXPECT_EQ(by_run.times, by_loop.times) << c.name;
    ASSERT_EQ(by_run.rig.frames.all.size(), by_loop.rig.frames.all.size()) << c.name;
    for (size_t f = 0; f < by_run.rig.frames.all.size(); ++f)
      EXPECT_TRUE(by_run.rig.frames.all[f].rgb == by_loop.rig.frames.all[f].rgb) << c.name << ", frame " << f;
    bool planes_equal = true;
    for (int p = 0; p < 4; ++p)
      for (uint32_t a = 0; a < 0x10000; ++a)
        planes_equal = planes_equal && by_run.rig.vga.plane_byte(p, uint16_t(a)) == by_loop.rig.vga.plane_byte(p, uint16_t(a));
    EXPECT_TRUE(planes_equal) << c.name;
    for (const uint32_t from : {0x00000u, 0x9F000u, 0xF0000u, Memory::lin(S, 0)})
      EXPECT_EQ(by_run.rig.mem.peek(from, 0x1000), by_loop.rig.mem.peek(from, 0x1000)) << c.name << ", " << from;
  }
}

}  // namespace
}  // namespace pc::vga_test
