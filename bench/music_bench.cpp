// How many times faster than real time the music system plays a module headless: the loader
// plays a fixture module (as `modplay` does) on the parallel-port DAC at 18000 Hz, with the
// audio sink rendering the output every 10 ms of virtual time. Also measured: the PC speaker at
// 17000 Hz and the Sound Blaster at 16000 Hz (quality 5), and the DAC with the video frames
// drawn as well (the text-mode screen the module player leaves), which a front end that takes
// frames pays on top.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "loader/loader.h"
#include "pc/machine.h"

namespace {

constexpr double VIRTUAL_SECONDS = 60.0;
constexpr uint8_t QUALITY = 5;
const char* const MODULE = "area1-game.mod";

constexpr pc::Picoseconds AUDIO_PUMP_INTERVAL_PS = 10 * pc::PS_PER_MS;

// Renders the machine's sound every 10 ms of virtual time and counts the samples.
struct AudioPump : pc::EventTarget {
  pc::Machine& machine;
  int source;
  size_t samples = 0;
  explicit AudioPump(pc::Machine& m) : machine(m), source(m.clock.add_source(this)) {
    m.clock.schedule(source, AUDIO_PUMP_INTERVAL_PS);
  }
  void on_event(int, pc::Picoseconds when) override {
    machine.audio.render_to(when);
    samples += machine.audio.take().size();
    machine.clock.schedule(source, when + AUDIO_PUMP_INTERVAL_PS);
  }
};

// Takes the video frames, as a front end that shows or stores them would.
struct FrameCounter : pc::FrameSink {
  uint64_t frames = 0;
  void on_frame(const pc::Frame&) override { ++frames; }
};

struct Result {
  double virtual_seconds;
  double wall_seconds;
  size_t samples;
};

Result play(uint8_t device, bool with_frames = false) {
  pc::MachineConfig config;
  config.drive_root = SHARED_DIR "/fixtures/modules";
  pc::Machine machine(config);
  loader::install(machine.dos);
  AudioPump pump(machine);
  FrameCounter frames;
  if (with_frames) machine.set_frame_sink(&frames);
  loader::LoaderOptions options;
  options.device = device;
  options.quality = QUALITY;
  options.module_file = MODULE;
  const auto start = std::chrono::steady_clock::now();
  const pc::RunResult run = machine.run(loader::PROGRAM_NAME, loader::command_tail(options),
                                        pc::Picoseconds(VIRTUAL_SECONDS * double(pc::PS_PER_S)));
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {double(run.end_time) / double(pc::PS_PER_S), wall, pump.samples};
}

const char* device_name(uint8_t device) {
  switch (device) {
    case 0: return "PC speaker, 17000 Hz";
    case 1: return "parallel-port DAC, 18000 Hz";
    default: return "Sound Blaster, 16000 Hz";
  }
}

}  // namespace

static void BM_ModplayHeadless(benchmark::State& state) {
  const uint8_t device = uint8_t(state.range(0));
  const bool with_frames = state.range(1) != 0;
  Result r{};
  for (auto _ : state) r = play(device, with_frames);
  state.counters["realtime_factor"] = r.virtual_seconds / r.wall_seconds;
  state.SetLabel(std::string(device_name(device)) + (with_frames ? ", video frames drawn" : ""));
}
BENCHMARK(BM_ModplayHeadless)
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({5, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const Result dac = play(1, false);
  std::printf("music: %s played %.0f s of %s in %.2f s: %.0f times real time\n", device_name(1),
              dac.virtual_seconds, MODULE, dac.wall_seconds, dac.virtual_seconds / dac.wall_seconds);
  return 0;
}
