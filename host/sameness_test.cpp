// The machine's shortcuts change no output: polls that skip ahead (Cpu::poll_in8,
// Cpu::spin_until_event) and frames drawn only when taken. Each part runs a few seconds twice,
// as a front end runs it and with MachineConfig::every_turn (every poll turn by turn, every
// frame drawn); the frames taken and the sound must be the same, hash for hash, sample for
// sample, and so must every port write with its virtual time and the interrupts delivered
// (a poll that ends one turn late shifts what the program does next by a microsecond).
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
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

// FNV-1a, 64 bits at a time.
struct Hash {
  static constexpr uint64_t OFFSET_BASIS = 14695981039346656037ull;
  static constexpr uint64_t PRIME = 1099511628211ull;
  uint64_t value = OFFSET_BASIS;
  void mix(uint64_t v) {
    for (int i = 0; i < 8; ++i) value = (value ^ ((v >> (8 * i)) & 0xFF)) * PRIME;
  }
};

uint64_t hash_frame(const pc::Frame& f) {
  Hash h;
  h.mix(f.number);
  h.mix(uint64_t(f.time));
  h.mix(uint64_t(f.width) << 32 | uint32_t(f.height));
  for (uint32_t px : f.rgb) h.mix(px);
  return h.value;
}

// Stands in front of a device and hashes every write to it with its virtual time.
class WriteTrace : public pc::PortDevice {
 public:
  WriteTrace(pc::PortDevice& device, const pc::Clock& clock, Hash& hash) : device_(device), clock_(clock), hash_(hash) {}
  uint8_t port_in(uint16_t port) override { return device_.port_in(port); }
  void port_out(uint16_t port, uint8_t value) override {
    hash_.mix(uint64_t(clock_.now()));
    hash_.mix(uint64_t(port) << 8 | value);
    device_.port_out(port, value);
  }
  pc::Picoseconds port_stable_until(uint16_t port, uint8_t mask, pc::Picoseconds now) override {
    return device_.port_stable_until(port, mask, now);
  }

 private:
  pc::PortDevice& device_;
  const pc::Clock& clock_;
  Hash& hash_;
};

struct Output : pc::FrameSink, pc::SoundSink {
  std::vector<uint64_t> frame_hashes;
  std::vector<int16_t> samples;
  Hash port_writes;
  uint64_t interrupts = 0;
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
  std::vector<std::unique_ptr<WriteTrace>> traces;
  std::map<pc::PortDevice*, WriteTrace*> traced;
  for (uint32_t port = 0; port < 0x10000; ++port) {
    pc::PortDevice* device = machine.ports.device_at(uint16_t(port));
    if (!device) continue;
    if (!traced.count(device)) {
      traces.push_back(std::make_unique<WriteTrace>(*device, machine.clock, out.port_writes));
      traced[device] = traces.back().get();
    }
    machine.ports.map(uint16_t(port), 1, traced[device]);
  }
  machine.set_frame_sink(&out);
  machine.set_sound_sink(&out);
  loader::LoaderOptions options;
  options.device = DEVICE_SOUND_BLASTER;
  options.quality = QUALITY;
  options.programs = {program};
  const pc::RunResult run = machine.run(loader::PROGRAM_NAME, loader::command_tail(options), RUN_PS);
  machine.audio.render_to(run.end_time);
  out.on_sound(machine.audio.take());
  out.interrupts = machine.cpu.interrupts_delivered();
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
    EXPECT_EQ(fast.port_writes.value, every.port_writes.value) << "port writes differ";
    EXPECT_EQ(fast.interrupts, every.interrupts);
  }
}

}  // namespace
}  // namespace host
