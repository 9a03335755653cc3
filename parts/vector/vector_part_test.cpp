// VECTOR.EXE started by the loader with the music system playing: the start-up state, the
// pacing of object frames by the music's counter, the Esc fade, the closing fade of the
// script and the exit, and the shipped show run from its first op to its exit.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "loader/loader.h"
#include "music/music.h"
#include "parts/vector/script.h"
#include "parts/vector/scene_script.h"
#include "parts/vector/objects.h"
#include "parts/vector/vector_part.h"
#include "pc/machine.h"

namespace parts::vector {
namespace {

constexpr pc::Picoseconds ms(int64_t n) { return n * pc::PS_PER_MS; }
constexpr pc::Picoseconds seconds(int64_t n) { return n * pc::PS_PER_S; }
constexpr uint8_t ESC = 0x01;

struct FrameSeen {
  pc::Picoseconds time;
  uint16_t script_pc;
  uint8_t display_mode;
  uint16_t view_distance;
  int16_t centre_x;
  std::array<int16_t, 3> object_angles;
};

struct PartRun {
  PartRun() {
    machine.vga.set_frame_interval(UINT32_MAX);
    bios_int8 = machine.cpu.vector(8);
  }

  pc::Machine machine;
  std::vector<FrameSeen> frames;
  std::vector<uint8_t> fade_levels;
  std::vector<pc::Picoseconds> fade_times;
  bool exit_seen = false;
  bool dac_black_at_exit = false;
  pc::FarPtr int8_at_exit{};
  pc::FarPtr bios_int8{};
  uint16_t workspace = 0;

  pc::RunResult run(pc::Picoseconds until, std::vector<uint8_t> script = {}, uint8_t quality = 0,
                    uint8_t device = music::DEVICE_SOUND_BLASTER) {
    VectorPartOptions options;
    options.script = std::move(script);
    options.observer.on_frame = [this](const VectorContext& ctx) {
      workspace = ctx.workspace_segment;
      frames.push_back({machine.clock.now(), ctx.script_pc, ctx.display_mode, ctx.view_distance, ctx.centre_x,
                        ctx.object_angles});
    };
    options.observer.on_fade_step = [this](uint8_t level) {
      fade_levels.push_back(level);
      fade_times.push_back(machine.clock.now());
    };
    options.observer.on_exit = [this] {
      exit_seen = true;
      int8_at_exit = machine.cpu.vector(8);
      dac_black_at_exit = true;
      for (const auto& c : machine.vga.registers().dac.color)
        dac_black_at_exit = dac_black_at_exit && c == std::array<uint8_t, 3>{0, 0, 0};
    };
    install(machine.dos, options);
    loader::install(machine.dos);
    loader::LoaderOptions lo;
    lo.device = device;
    lo.quality = quality;
    lo.programs = {VECTOR_PROGRAM_NAME};
    return machine.run(loader::PROGRAM_NAME, loader::command_tail(lo), until);
  }
};

TEST(VectorPart, ShippedDataKeepsTheInterpretersLimits) {
  const ObjectSet objects = build_objects();
  EXPECT_EQ(check_objects(objects), "");
  EXPECT_EQ(check_script(build_scene_script(), objects), "");
}

TEST(VectorPart, ShippedShowRunsToItsClosingFadeAndExitsWithCodeZero) {
  PartRun part;
  const pc::RunResult result = part.run(seconds(900));
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(part.exit_seen);
  EXPECT_TRUE(part.dac_black_at_exit);
  EXPECT_EQ(part.int8_at_exit, part.bios_int8) << "the music was stopped";
  ASSERT_EQ(part.fade_levels.size(), 63u);
  for (size_t i = 0; i < part.fade_levels.size(); ++i) EXPECT_EQ(part.fade_levels[i], 0xFC - 4 * i);
  std::printf("frames %zu, seconds %.1f\n", part.frames.size(), double(part.frames.back().time) / double(pc::PS_PER_S));
}

}  // namespace
}  // namespace parts::vector
