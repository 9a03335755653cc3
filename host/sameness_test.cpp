// The machine's shortcuts change no output: polls that skip ahead (Cpu::poll_in8,
// Cpu::spin_until_event) and frames drawn only when taken. Each part runs a few seconds twice,
// as a front end runs it and with MachineConfig::every_turn (every poll turn by turn, every
// frame drawn); the frames taken and the sound must be the same, hash for hash, sample for
// sample.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/programs.h"
#include "loader/loader.h"
#include "pc/machine.h"

namespace host {
namespace {

constexpr pc::Picoseconds RUN_PS = 8 * pc::PS_PER_S;
constexpr uint8_t DEVICE_SOUND_BLASTER = 5;
constexpr uint8_t QUALITY = 5;
// Every third frame is taken, so that the frames left out are undrawn in one run and drawn in
// the other.
constexpr uint64_t FRAME_STRIDE = 3;

// FNV-1a over the frame's number, time, size and pixels.
uint64_t hash_frame(const pc::Frame& f) {
  constexpr uint64_t OFFSET_BASIS = 14695981039346656037ull;
  constexpr uint64_t PRIME = 1099511628211ull;
  uint64_t h = OFFSET_BASIS;
  auto mix = [&](uint64_t v) {
    for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * PRIME;
  };
  mix(f.number);
  mix(uint64_t(f.time));
  mix(uint64_t(f.width) << 32 | uint32_t(f.height));
  for (uint32_t px : f.rgb) mix(px);
  return h;
}

struct Output : pc::FrameSink, pc::SoundSink {
  std::vector<uint64_t> frame_hashes;
  std::vector<int16_t> samples;
  bool takes_frame(uint64_t number) const override { return number % FRAME_STRIDE == 0; }
  void on_frame(const pc::Frame& frame) override {
    if (takes_frame(frame.number)) frame_hashes.push_back(hash_frame(frame));
  }
  void on_sound(const std::vector<int16_t>& s) override { samples.insert(samples.end(), s.begin(), s.end()); }
};

Output run_part(const std::string& program, bool every_turn) {
  pc::MachineConfig config;
  config.every_turn = every_turn;
  pc::Machine machine(config);
  install_programs(machine.dos);
  Output out;
  machine.set_frame_sink(&out);
  machine.set_sound_sink(&out);
  loader::LoaderOptions options;
  options.device = DEVICE_SOUND_BLASTER;
  options.quality = QUALITY;
  options.programs = {program};
  const pc::RunResult run = machine.run(loader::PROGRAM_NAME, loader::command_tail(options), RUN_PS);
  machine.audio.render_to(run.end_time);
  out.on_sound(machine.audio.take());
  return out;
}

TEST(Sameness, EveryPartGivesTheSameFramesAndSoundWithAndWithoutTheShortcuts) {
  for (const std::string& program : part_program_names()) {
    SCOPED_TRACE(program);
    const Output fast = run_part(program, false);
    const Output every = run_part(program, true);
    EXPECT_GT(fast.frame_hashes.size(), size_t(RUN_PS / pc::PS_PER_S * 15));
    EXPECT_GT(fast.samples.size(), size_t(RUN_PS / pc::PS_PER_S * 47000));
    EXPECT_TRUE(fast.frame_hashes == every.frame_hashes) << "frames differ";
    EXPECT_TRUE(fast.samples == every.samples) << "sound differs";
  }
}

}  // namespace
}  // namespace host
