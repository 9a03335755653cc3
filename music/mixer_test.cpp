// The mixer: one-shot ends, loops, restarts and the handover's clamps, on emulated memory.
#include <gtest/gtest.h>

#include <random>

#include "music/mixer.h"
#include "music/tables.h"

namespace music {
namespace {

using namespace channel_state;

constexpr uint16_t WS = 0x1000;
constexpr uint16_t SAMPLE = 0x3000;
constexpr uint32_t SAMPLE_BYTES = 0x400;

struct Rig {
  pc::Memory mem;
  SegmentView ws{mem, WS};
  Mixer mixer{mem};
  Rig() {
    ws.set_word(workspace::PARAMS + player_params::RATE, 10000);
    ws.set_word(workspace::PARAMS + player_params::DEVICE_PARAMETER, 64);
    ws.set_word(workspace::PARAMS + player_params::OPTIONS, player_params::CENTERED_VOLUME);
    build_volume_tables(ws);
    build_step_table(ws);
    // Sample bytes: byte i holds i (as a signed byte, so the level-64 output is i XOR 80h).
    for (uint32_t i = 0; i < SAMPLE_BYTES; ++i) mem.write8(pc::Memory::lin(SAMPLE, 0) + i, uint8_t(i));
    mixer.bind(WS, pc::Memory::lin(SAMPLE, 0), pc::Memory::lin(SAMPLE, 0) + SAMPLE_BYTES);
  }
  // Channel 0 plays; the others stay at level 0 (each gives 128 with the centred table).
  void hand_over(uint16_t step_index, uint16_t end, uint16_t loop, uint8_t volume, uint16_t restart) {
    const uint16_t c0 = workspace::CHANNEL_STATE, c0b = workspace::CHANNEL_STATE_SECOND;
    ws.set_word(uint16_t(c0b + CURRENT_STEP), step_index);
    ws.set_word(uint16_t(c0 + SAMPLE_END), end);
    ws.set_word(uint16_t(c0 + LOOP_START), loop);
    ws.set_byte(uint16_t(c0 + VOLUME), volume);
    ws.set_word(uint16_t(c0b + RESTART_MASK), restart);
    ws.set_word(uint16_t(c0 + SAMPLE_SEGMENT), SAMPLE);
    for (int c = 1; c < 4; ++c) {
      ws.set_word(uint16_t(workspace::CHANNEL_STATE_SECOND + 16 * c + CURRENT_STEP), uint16_t(step_index_of(428)));
      ws.set_word(uint16_t(workspace::CHANNEL_STATE + 16 * c + SAMPLE_SEGMENT), SAMPLE);
    }
    mixer.update_mixer({0, 0, 0, 0});
  }
  // The byte channel 0 read, from the mixed sum at level 64.
  int byte_heard() { return (mixer.mix_sample() - 3 * 128) ^ 0x80; }
  // Makes step index 4 step `integer` + `fraction` / 65536 bytes a sample.
  void set_step(uint16_t integer, uint16_t fraction) {
    const uint16_t at = uint16_t(workspace::STEP_TABLE + 4);
    ws.set_word(at, fraction);
    ws.set_word(uint16_t(at + 2), integer);
  }
};

// The bytes heard from a restart at position 0 (the position moves before each fetch). A
// position at or beyond the end continues at the loop start, so the byte at the end itself is
// heard only when the loop starts there (a one-shot).
TEST(Mixer, PositionsAtAndBeyondTheEndContinueAtTheLoopStart) {
  struct Case {
    const char* what;
    uint16_t step_integer, step_fraction, end, loop;
    std::vector<int> heard;
  };
  const Case cases[] = {
      {"one-shot: holds the byte at its end", 3, 0, 10, 10, {3, 6, 9, 10, 10, 10}},
      {"one-shot landing on its end", 5, 0, 10, 10, {5, 10, 10, 10}},
      {"loop, overshooting the end", 7, 0, 20, 5, {7, 14, 5, 12, 19, 5}},
      {"loop, landing on the end", 5, 0, 20, 3, {5, 10, 15, 3, 8, 13, 18, 3}},
      {"loop, one byte a sample", 1, 0, 4, 1, {1, 2, 3, 1, 2, 3, 1}},
      {"loop, half a byte a sample", 0, 0x8000, 3, 1, {0, 1, 1, 2, 2, 1, 1, 2}},
  };
  for (const Case& c : cases) {
    Rig r;
    r.set_step(c.step_integer, c.step_fraction);  // step index 4 now steps by this much
    r.hand_over(4, c.end, c.loop, 64, RESTART);
    std::vector<int> heard;
    for (size_t i = 0; i < c.heard.size(); ++i) heard.push_back(r.byte_heard());
    EXPECT_EQ(heard, c.heard) << c.what;
  }
}

TEST(Mixer, RestartKeepsTheFractionAndFetchesOneStepPastZero) {
  Rig r;
  r.set_step(0, 0xC000);  // 0.75 bytes a sample
  r.hand_over(4, 0x300, 0x300, 64, RESTART);
  for (int i = 0; i < 3; ++i) r.byte_heard();  // fraction now 0.25 after 2.25 bytes
  EXPECT_EQ(r.mixer.channel(0).position, 2);
  EXPECT_EQ(r.ws.word(workspace::POSITION_FRACTION), 0x4000);
  r.hand_over(4, 0x300, 0x300, 64, RESTART);
  EXPECT_EQ(r.mixer.channel(0).position, 0);
  EXPECT_EQ(r.ws.word(workspace::POSITION_FRACTION), 0x4000);
  EXPECT_EQ(r.byte_heard(), 1);  // 0.25 + 0.75: one byte past 0
  // Without a restart the position goes on.
  r.hand_over(4, 0x300, 0x300, 64, KEEP_PLAYING);
  EXPECT_EQ(r.mixer.channel(0).position, 1);
  EXPECT_EQ(r.ws.word(uint16_t(workspace::CHANNEL_STATE_SECOND + RESTART_MASK)), KEEP_PLAYING);
}

TEST(Mixer, HandoverClampsStepsAndStaysInsideTheModule) {
  Rig r;
  // Step indices outside 4-2976 use the table's ends.
  r.hand_over(0xFFF0, 10, 10, 64, RESTART);  // a vibrato below index 4
  EXPECT_EQ(r.mixer.channel(0).step_integer, r.ws.word(workspace::STEP_TABLE + 4 + 2));
  r.hand_over(4000, 10, 10, 64, RESTART);
  EXPECT_EQ(r.mixer.channel(0).step_fraction, r.ws.word(uint16_t(workspace::STEP_TABLE + STEP_INDEX_MAX)));
  // An end past the module's bytes is clamped to its last byte.
  r.hand_over(4, 0x8000, 0x7000, 64, RESTART);
  EXPECT_EQ(r.mixer.channel(0).sample_end, SAMPLE_BYTES - 1);
  EXPECT_EQ(r.mixer.channel(0).loop_start, SAMPLE_BYTES - 1);
  // Level: volume less the attenuation.
  r.mixer.update_mixer({10, 0, 0, 0});
  EXPECT_EQ(r.mixer.channel(0).level, 54);
}

// The mixer reaches its bytes in RAM directly: the same sums and the same workspace bytes as
// through the memory's access path, over handovers of every kind (steps outside the table,
// ends past the module, volumes below their attenuation, which wrap the volume row around).
TEST(Mixer, RamPathMixesAsTheMemoryPath) {
  Rig direct, plain;
  plain.mixer.set_memory_path_only(true);
  std::mt19937 random(7);
  const auto pick = [&](uint32_t below) { return uint16_t(random() % below); };
  for (int handover = 0; handover < 300; ++handover) {
    const uint16_t step = pick(0x10000), end = pick(0x600), loop = pick(0x600);
    const uint8_t volume = uint8_t(pick(70));
    const uint16_t restart = pick(2) ? RESTART : KEEP_PLAYING;
    const std::array<uint8_t, CHANNELS> attenuation = {uint8_t(pick(80)), 0, 0, 0};
    for (Rig* r : {&direct, &plain}) {
      r->hand_over(step, end, loop, volume, restart);
      r->mixer.update_mixer(attenuation);
    }
    for (int i = 0; i < 40; ++i) ASSERT_EQ(direct.mixer.mix_sample(), plain.mixer.mix_sample()) << handover;
  }
  const uint32_t ws = pc::Memory::lin(WS, 0);
  EXPECT_EQ(direct.mem.peek(ws, 0x10000), plain.mem.peek(ws, 0x10000));
}

}  // namespace
}  // namespace music
