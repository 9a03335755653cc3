// dispatch_cue and scene_idle against rows placed by hand in a machine's memory, and the
// noise buffer's generator.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "music/music.h"
#include "parts/time/noise_buffer.h"
#include "parts/time/scene.h"
#include "pc/machine.h"

namespace parts::time {
namespace {

constexpr uint16_t WORKSPACE = 0x2000;
constexpr uint16_t MODULE = 0x3000;
constexpr uint16_t ROW = 0x0440;

// A machine with just enough state for dispatch_cue to find a row: the workspace holds the row's
// offset, and the cells lie in the module segment. ctx is built from machine.cpu and state, so it
// must stay declared after both.
struct Bench {
  pc::Machine machine;
  FrameState state;
  SceneContext ctx{machine.cpu, state};

  Bench() {
    state.workspace_segment = WORKSPACE;
    state.cached_module_segment = MODULE;
    machine.mem.write16(WORKSPACE, music::workspace::ROW_POINTER, ROW);
  }
  // Effect and parameter of one channel (0-3) of the row; the sample nibble is kept.
  void cell(int channel, uint8_t effect, uint8_t parameter, uint8_t sample_low = 0x5) {
    // A channel takes four bytes, so channel 2 starts at 0448h. Effect 6 with the default sample
    // nibble makes byte 2 equal to 65h, and the parameter follows in byte 3.
    const uint16_t at = uint16_t(ROW + 4 * channel);
    machine.mem.write16(MODULE, at, 0x1234);
    machine.mem.write8(MODULE, uint16_t(at + 2), uint8_t(effect << 4 | sample_low));
    machine.mem.write8(MODULE, uint16_t(at + 3), parameter);
  }
  // The slot dispatch_cue enters, or nullopt when it returns.
  std::optional<int> dispatch() {
    // A scene change arrives as an exception, so a normal return means that no scene was
    // requested.
    try {
      ctx.dispatch_cue();
    } catch (const SceneChange& c) {
      return c.slot;
    }
    return std::nullopt;
  }
};

TEST(DispatchCue, FirstChannelWithEffectSixDecides) {
  Bench b;
  b.cell(0, 0xC, 0x20);  // a volume effect is no cue
  b.cell(1, 0x6, 17);
  b.cell(2, 0x6, 3);
  EXPECT_EQ(b.dispatch(), 17);
}

TEST(DispatchCue, RowWithoutCueReturnsAndEveryCallReentersACueRow) {
  Bench b;
  EXPECT_EQ(b.dispatch(), std::nullopt);
  // Byte 2 becomes 6Fh here, which checks that the low nibble plays no part in recognising the
  // cue.
  b.cell(3, 0x6, 15, 0xF);
  EXPECT_EQ(b.dispatch(), 15);
  EXPECT_EQ(b.dispatch(), 15) << "no memory of the cue already acted on";
}

TEST(DispatchCue, SlotsOfThirtyTwoOrMoreAreIgnored) {
  Bench b;
  b.cell(1, 0x6, 32);
  b.cell(2, 0x6, 5);
  EXPECT_EQ(b.dispatch(), std::nullopt) << "the first cue decides, and it names no slot";
  // Channel 2 still asks for slot 5, so the largest parameter must also stop the search at channel
  // 1.
  b.cell(1, 0x6, 0xFF);
  EXPECT_EQ(b.dispatch(), std::nullopt);
}

TEST(DispatchCue, ExitRequestWinsOverAPendingManualRequestAndACue) {
  Bench b;
  b.cell(0, 0x6, 2);
  // 84h: bit 7 marks the request as pending and the low bits name slot 4.
  b.state.manual_scene = 0x80 | 4;
  b.state.exit_requested = 1;
  EXPECT_EQ(b.dispatch(), SLOT_EXIT);
  EXPECT_EQ(b.state.manual_scene, 0x80 | 4) << "the manual request was not taken";
}

TEST(DispatchCue, ManualRequestIsTakenOnceAndTheCueRowFollowsAtTheNextCall) {
  Bench b;
  b.cell(2, 0x6, 18);
  b.state.manual_scene = 0x80 | 4;
  EXPECT_EQ(b.dispatch(), 4);
  EXPECT_EQ(b.state.manual_scene, 4) << "bit 7 cleared, the slot kept";
  EXPECT_EQ(b.dispatch(), 18);
}

TEST(DispatchCue, ManualRequestPastTheTableIsDroppedAndTheRowDecides) {
  Bench b;
  // No cell is written in this test, so once the request is dropped the row has no cue to offer.
  b.state.manual_scene = 0x80 | 40;
  EXPECT_EQ(b.dispatch(), std::nullopt);
  EXPECT_EQ(b.state.manual_scene & 0x80, 0);
}

TEST(DispatchCue, HookSeesTheRowOffsetOfEveryCall) {
  Bench b;
  int calls = 0;
  b.ctx.set_dispatch_hook([&](uint16_t row) {
    EXPECT_EQ(row, ROW);
    // The throw is what ends idle() here. Slot -1 lies outside the table, so the catch can tell it
    // from a real scene change.
    if (++calls == 100) throw SceneChange{-1};
  });
  try {
    b.ctx.idle();
  } catch (const SceneChange& c) {
    EXPECT_EQ(c.slot, -1);
  }
  EXPECT_EQ(calls, 100);
}

TEST(NoiseBuffer, FirstBytesAreTheSameOnEveryMachine) {
  pc::Machine m;
  const uint16_t seg = make_noise_buffer(m.cpu);
  ASSERT_NE(seg, 0);
  const uint8_t expected[] = {0x00, 0x1C, 0xFF, 0xC8, 0x17, 0x9E, 0x32, 0x58,
                              0x5A, 0xD1, 0xB9, 0x02, 0x9A, 0x04, 0x65, 0x13};
  for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(m.mem.read8(seg, uint16_t(i)), expected[i]) << i;
}

// With seed bytes of our choosing in the ROM (byte k = 37 k + 11): bytes on either side of the
// reseeds of both halves, worked out from the generator's rule; and a change of one ROM byte
// changes exactly the two 256-byte runs seeded from the two words that hold it.
TEST(NoiseBuffer, ReseedsFromTheRomEvery256BytesAcrossBothHalves) {
  std::array<uint8_t, 375> seed{};
  for (size_t k = 0; k < seed.size(); ++k) seed[k] = uint8_t(37 * k + 11);
  auto buffer_with = [](const std::array<uint8_t, 375>& rom) {
    pc::Machine m;
    m.mem.load_rom(pc::Memory::lin(NOISE_SEED_SEGMENT, 0), rom.data(), rom.size());
    const uint16_t seg = make_noise_buffer(m.cpu);
    std::vector<uint8_t> bytes(96000);
    for (uint32_t i = 0; i < bytes.size(); ++i) bytes[i] = m.mem.read8(pc::Memory::lin(seg, 0) + i);
    return bytes;
  };
  const std::vector<uint8_t> noise = buffer_with(seed);
  struct Byte {
    uint32_t at;
    uint8_t value;
  };
  for (const Byte b : {Byte{255, 0xFD}, {256, 0xB3}, {257, 0x31}, {511, 0xE5}, {512, 0x4B}, {47999, 0x15},
                       {48000, 0x1C}, {48001, 0x1E}, {48256, 0xB4}, {95999, 0xA8}})
    EXPECT_EQ(noise[b.at], b.value) << b.at;
  // ROM byte 5 is in the seed words 4 and 5, which seed bytes 1280-1535 and 1536-1791.
  std::array<uint8_t, 375> changed = seed;
  changed[5] ^= 0xFF;
  const std::vector<uint8_t> other = buffer_with(changed);
  for (uint32_t i = 0; i < noise.size(); ++i) {
    const bool seeded_from_byte_5 = i >= 1280 && i < 1792;
    if (!seeded_from_byte_5) {
      ASSERT_EQ(other[i], noise[i]) << i;
    }
  }
  int differ = 0;
  for (uint32_t i = 1280; i < 1792; ++i) differ += other[i] != noise[i];
  EXPECT_GT(differ, 400);
}

// A program whose main is a test's function, so that DOS calls run inside a process.
class FunctionProgram : public pc::Program {
 public:
  // The body runs inside main, so it sees the DOS memory state of a running process.
  explicit FunctionProgram(std::function<void(pc::ProgramContext&)> body) : body_(std::move(body)) {}
  std::vector<pc::ImagePiece> image() const override { return {}; }
  void main(pc::ProgramContext& c) override { body_(c); }

 private:
  std::function<void(pc::ProgramContext&)> body_;
};

TEST(NoiseBuffer, RefusedAllocationGivesSegmentZero) {
  pc::Machine m;
  uint16_t seg = 1;
  m.dos.install_program("T.EXE", [&] {
    return std::make_unique<FunctionProgram>([&](pc::ProgramContext& c) {
      // The program holds the largest block; take whatever else is free.
      if (m.dos.largest_free() != 0) {
        pc::Regs r;
        r.set_ah(0x48);
        r.bx = m.dos.largest_free();
        c.cpu.software_int(pc::DOS_INT, r);
        ASSERT_FALSE(r.carry);
      }
      seg = make_noise_buffer(c.cpu);
    });
  });
  m.run("T.EXE");
  EXPECT_EQ(seg, 0);
}

}  // namespace
}  // namespace parts::time
