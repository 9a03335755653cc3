// How many times faster than real time each part of the demonstration runs headless, whole,
// from its start to its own exit, without file output: the loader on the Sound Blaster at
// quality 5, the frames taken by a sink that only counts them (so the VGA renders every frame,
// as a front end needs), and the sound rendered every 10 ms of virtual time.
//
//   parts_bench [PROGRAM.EXE ...]      default: every part of the build, in demonstration order
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "host/programs.h"
#include "loader/loader.h"
#include "pc/machine.h"

namespace {

constexpr pc::Picoseconds AUDIO_PUMP_INTERVAL_PS = 10 * pc::PS_PER_MS;
// A part that has not ended by itself after this long is stopped (END PART ends only by Esc).
constexpr pc::Picoseconds LONGEST_RUN_PS = 400 * pc::PS_PER_S;
constexpr uint8_t DEVICE_SOUND_BLASTER = 5;
constexpr uint8_t QUALITY = 5;

struct AudioPump : pc::EventTarget {
  pc::Machine& machine;
  int source;
  explicit AudioPump(pc::Machine& m) : machine(m), source(m.clock.add_source(this)) {
    m.clock.schedule(source, AUDIO_PUMP_INTERVAL_PS);
  }
  void on_event(int, pc::Picoseconds when) override {
    machine.audio.render_to(when);
    machine.audio.take();
    machine.clock.schedule(source, when + AUDIO_PUMP_INTERVAL_PS);
  }
};

struct FrameCounter : pc::FrameSink {
  uint64_t frames = 0;
  void on_frame(const pc::Frame&) override { ++frames; }
};

void measure(const std::string& program) {
  pc::Machine machine;
  host::install_programs(machine.dos);
  AudioPump pump(machine);
  FrameCounter frames;
  machine.set_frame_sink(&frames);
  loader::LoaderOptions options;
  options.device = DEVICE_SOUND_BLASTER;
  options.quality = QUALITY;
  options.programs = {program};
  const auto start = std::chrono::steady_clock::now();
  const pc::RunResult run = machine.run(loader::PROGRAM_NAME, loader::command_tail(options), LONGEST_RUN_PS);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double virtual_s = double(run.end_time) / double(pc::PS_PER_S);
  std::printf("%-12s %8.1f virtual s %7llu frames %7.2f wall s %7.1f times real time%s\n", program.c_str(), virtual_s,
              static_cast<unsigned long long>(frames.frames), wall, virtual_s / wall,
              run.exited ? "" : " (stopped)");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> programs(argv + 1, argv + argc);
  if (programs.empty()) programs = host::part_program_names();
  for (const std::string& p : programs) measure(p);
  return 0;
}
