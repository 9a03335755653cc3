// VECTOR.EXE started by the loader with the music system playing: the start-up state, the
// pacing of object frames by the music's counter, the Esc fade, the closing fade of the
// script and the exit, and the shipped show run from its first op to its exit.
#include <gtest/gtest.h>

#include <algorithm>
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

double ms_of(pc::Picoseconds t) { return double(t) / double(pc::PS_PER_MS); }

struct FrameSeen {
  pc::Picoseconds time;
  uint16_t script_pc;
  uint8_t display_mode;
  uint16_t view_distance;
  int16_t centre_x;
  std::array<int16_t, 3> object_angles;
  uint16_t frame_samples;
  int red_balls;  // colour words 2 (sprite 1) among the first 91
};

struct PartRun {
  explicit PartRun(pc::MachineConfig config = {}) : machine(std::move(config)) {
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
                        ctx.object_angles, ctx.frame_samples,
                        int(std::count(ctx.ball_colour_words.begin(), ctx.ball_colour_words.begin() + 91, 2))});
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
  // Every scene and page ran: the script reached its end after about eight minutes.
  EXPECT_GT(ms_of(part.fade_times.front()), 400000.0);
}

// A polygon scene that only waits, then the end.
std::vector<uint8_t> waiting_script(uint16_t frames) {
  ScriptBuilder s;
  s.mode(MODE_POLYGONS).palette({}).object(23).shade_on().distance(800).centre(480, 120).spin(1, 2, 3).frame();
  s.wait(frames).frame().end();
  return s.bytes();
}


TEST(VectorPartPacing, FrameSamplesIsTheRateOverThirtyFive) {
  struct Case {
    uint8_t device, quality;
    uint16_t frame_samples;
  };
  for (const Case& c : {Case{music::DEVICE_SOUND_BLASTER, 0, 114}, Case{music::DEVICE_SOUND_BLASTER, 5, 400},
                        Case{music::DEVICE_LPT_DAC, 5, 457}, Case{music::DEVICE_LPT_DAC, 2, 285}}) {
    PartRun part;
    part.run(ms(300), waiting_script(100), c.quality, c.device);
    ASSERT_FALSE(part.frames.empty());
    EXPECT_EQ(part.frames.back().frame_samples, c.frame_samples) << int(c.device) << "/" << int(c.quality);
  }
}

TEST(VectorPartPacing, ObjectFramesLastTwoRefreshesAtEveryRate) {
  // The counter must pass rate / 35 samples (28.5-28.6 ms at every rate of the table) and the
  // frame then ends at the next retrace: two refreshes of the 527-line mode, 33.5 ms.
  for (uint8_t quality : {uint8_t(0), uint8_t(5)}) {
    PartRun part;
    part.run(seconds(2), waiting_script(1000), quality);
    ASSERT_GT(part.frames.size(), 40u);
    for (size_t i = 3; i < part.frames.size(); ++i) {
      const double frame_ms = ms_of(part.frames[i].time - part.frames[i - 1].time);
      EXPECT_GT(frame_ms, 33.0) << "frame " << i << " quality " << int(quality);
      EXPECT_LT(frame_ms, 34.0) << "frame " << i << " quality " << int(quality);
    }
  }
}

TEST(VectorPartFrame, SpinsAreAddedToTheAnglesOnEveryFrameWrappingFreely) {
  ScriptBuilder s;
  s.mode(MODE_POLYGONS).object(0).distance(800).spin(30000, -3, 0).frame().wait(500).frame().end();
  PartRun part;
  part.run(seconds(1), s.bytes());
  ASSERT_GT(part.frames.size(), 10u);
  for (size_t k = 1; k < part.frames.size(); ++k) {
    EXPECT_EQ(part.frames[k].object_angles[0], int16_t(uint16_t(30000 * k))) << k;
    EXPECT_EQ(part.frames[k].object_angles[1], int16_t(-3 * int(k))) << k;
    EXPECT_EQ(part.frames[k].object_angles[2], 0) << k;
  }
}

TEST(VectorPartEsc, HeldEscFadesOverSixtyThreeFramesThenExitsWithCodeZero) {
  PartRun part;
  part.machine.keyboard.queue_key_press(seconds(1), ESC, ms(400));
  part.machine.keyboard.queue_key_press(seconds(2), ESC, ms(400));  // during the fade: no restart
  const pc::RunResult result = part.run(seconds(10), waiting_script(5000));
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(part.exit_seen);
  EXPECT_TRUE(part.dac_black_at_exit);
  EXPECT_EQ(part.int8_at_exit, part.bios_int8) << "the music was stopped";
  ASSERT_EQ(part.fade_levels.size(), 63u);
  for (size_t i = 0; i < part.fade_levels.size(); ++i) EXPECT_EQ(part.fade_levels[i], 0xFC - 4 * i) << i;
  EXPECT_EQ(part.machine.mem.read8(part.workspace, music::workspace::MASTER_VOLUME), 0x04) << "the fade never writes 0";
  // One step per object frame, the show going on meanwhile.
  for (size_t i = 1; i < part.fade_times.size(); ++i) EXPECT_GT(ms_of(part.fade_times[i] - part.fade_times[i - 1]), 33.0);
  EXPECT_LT(ms_of(part.fade_times.front()), 1000 + 3 * 34) << "the first poll while Esc is down starts it";
}

TEST(VectorPartEsc, EscDuringATextPageFadesAtThePagesPaceAndEndsFromInsideIt) {
  ScriptBuilder s;
  s.text_page(TEXT_EFFECT_FORWARD, {"A PAGE"}, 2000, TEXT_EFFECT_FROM_ENDS).mode(MODE_POLYGONS).object(0).frame();
  s.wait(10).frame().end();
  PartRun part;
  part.machine.keyboard.queue_key_press(seconds(2), ESC, ms(200));
  const pc::RunResult result = part.run(seconds(10), s.bytes());
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(part.frames.size(), 1u) << "the part ended inside the first frame's page";
  ASSERT_EQ(part.fade_levels.size(), 63u);
  for (size_t i = 1; i < part.fade_times.size(); ++i) {
    EXPECT_GT(ms_of(part.fade_times[i] - part.fade_times[i - 1]), 16.0) << i;
    EXPECT_LT(ms_of(part.fade_times[i] - part.fade_times[i - 1]), 17.5) << i;
  }
}

TEST(VectorPartEnd, EndInTheMiddleOfABatchFadesOverSixtyThreeRetracesIgnoringEsc) {
  ScriptBuilder s;
  s.mode(MODE_POLYGONS).object(0).distance(800).end();
  PartRun part;
  part.machine.keyboard.queue_key_press(ms(1), ESC, seconds(3));
  const pc::RunResult result = part.run(seconds(10), s.bytes());
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(part.frames.size(), 1u);
  ASSERT_EQ(part.fade_levels.size(), 63u);
  for (size_t i = 0; i < part.fade_levels.size(); ++i) EXPECT_EQ(part.fade_levels[i], 0xFC - 4 * i) << i;
  for (size_t i = 1; i < part.fade_times.size(); ++i) {
    EXPECT_GT(ms_of(part.fade_times[i] - part.fade_times[i - 1]), 16.0) << i;
    EXPECT_LT(ms_of(part.fade_times[i] - part.fade_times[i - 1]), 17.5) << i;
  }
  // The word store: the level, then 0 in the byte after master_volume.
  EXPECT_EQ(part.machine.mem.read8(part.workspace, music::workspace::MASTER_VOLUME + 1), 0);
  EXPECT_TRUE(part.exit_seen);
}

TEST(VectorPartStartUp, BlockCommandRateAndVolumeThenTheScriptSetsTheMode) {
  struct Case {
    uint8_t device, quality;
    uint16_t rate_hz;
  };
  for (const Case& c : {Case{music::DEVICE_SPEAKER, 5, 14000}, Case{music::DEVICE_LPT_DAC, 1, 8000},
                        Case{music::DEVICE_SOUND_BLASTER, 3, 10000}}) {
    PartRun part;
    const pc::RunResult result = part.run(ms(300), waiting_script(100), c.quality, c.device);
    ASSERT_FALSE(result.exited);
    pc::Memory& mem = part.machine.mem;
    // The part's own block, shrunk to the paragraphs it keeps.
    bool own_block = false;
    for (const pc::Dos::Block& b : part.machine.dos.blocks())
      own_block = own_block || (b.owner == b.segment && b.paragraphs == VECTOR_BLOCK_PARAGRAPHS);
    EXPECT_TRUE(own_block);
    const pc::FarPtr service = mem.read_far(music::loader_link::SEGMENT, music::loader_link::SERVICE);
    EXPECT_EQ(mem.read8(service.segment, loader::SERVICE_LAST_COMMAND), VECTOR_LOADER_COMMAND);
    ASSERT_NE(part.workspace, 0);
    EXPECT_EQ(mem.read16(part.workspace, music::workspace::PARAMS + music::player_params::RATE), c.rate_hz);
    EXPECT_EQ(mem.read8(part.workspace, music::workspace::MASTER_VOLUME), 0xFF);
    EXPECT_EQ(part.frames.front().display_mode, MODE_POLYGONS) << "the start-up value";
    EXPECT_EQ(part.frames.front().view_distance, 16000);
    EXPECT_EQ(part.frames.front().centre_x, 480);
  }
}

TEST(VectorPartFrame, BallModesTwoAndThreeDifferOnlyInTheCobScrollFeedingTheGrid) {
  // The cob text begins with spaces: its first set pixel reaches the grid after some 150 frames.
  for (uint16_t mode : {MODE_BALLS, MODE_COB_SCROLL}) {
    ScriptBuilder s;
    s.mode(mode).object(7).distance(800).centre(480, 120).frame().wait(400).frame().end();
    PartRun part;
    part.run(seconds(12), s.bytes());
    ASSERT_GT(part.frames.size(), 300u);
    int most_red = 0;
    for (const FrameSeen& f : part.frames) most_red = std::max(most_red, f.red_balls);
    if (mode == MODE_BALLS) EXPECT_EQ(most_red, 0);
    else EXPECT_GT(most_red, 0);
  }
}

TEST(VectorPartStartUp, ScriptDataThatBreaksTheLimitsEndsThePartAtOnceWithCodeZero) {
  ScriptBuilder s;
  s.mode(MODE_POLYGONS).object(4).frame().end();  // a ball object in the polygon mode
  PartRun part;
  const pc::RunResult result = part.run(seconds(2), s.bytes());
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(part.frames.empty());
  EXPECT_FALSE(part.exit_seen) << "no music was started, so there is nothing to stop";
}

TEST(VectorPartWithoutMusic, TheShowRunsPacedByTheRetraceAndEndsWithCodeZero) {
  // A Sound Blaster chosen but absent: music_start fails (its DSP never becomes ready).
  pc::MachineConfig config;
  config.blaster_present = false;
  PartRun part(config);
  const pc::RunResult result = part.run(seconds(20), waiting_script(60));
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(part.workspace, 0) << "no workspace is kept after a failed start";
  ASSERT_GE(part.frames.size(), 62u);
  for (size_t i = 3; i < part.frames.size(); ++i) {
    const double frame_ms = ms_of(part.frames[i].time - part.frames[i - 1].time);
    EXPECT_GT(frame_ms, 33.0) << i;
    EXPECT_LT(frame_ms, 34.0) << i;
  }
  EXPECT_EQ(part.fade_levels.size(), 63u) << "the closing fade still runs its 63 retraces";
  EXPECT_TRUE(part.exit_seen);
}

}  // namespace
}  // namespace parts::vector
