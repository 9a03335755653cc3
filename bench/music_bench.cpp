// How many times faster than real time the music system plays a module headless: the loader
// plays a fixture module (as `modplay` does) on the parallel-port DAC at 18000 Hz, with the
// audio sink rendering the output on the machine's sound schedule. Also measured: the PC
// speaker at 17000 Hz and the Sound Blaster at 16000 Hz (quality 5), and the DAC with the video
// frames taken as well (the text-mode screen the module player leaves), which a front end that
// takes frames pays on top. The whole-machine row is the front end itself: `modplay FILE
// --headless --wav F --device dac --quality 5`, the recorder writing the WAV file.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/programs.h"
#include "host/session.h"
#include "loader/loader.h"
#include "pc/machine.h"

#ifdef HAVE_BENCHMARK
#include <benchmark/benchmark.h>
#endif

namespace {

constexpr double VIRTUAL_SECONDS = 60.0;
constexpr uint8_t QUALITY = 5;
const char* const MODULE = "area1-game.mod";

// Counts the samples the machine renders on its sound schedule.
struct SampleCounter : pc::SoundSink {
  size_t samples = 0;
  void on_sound(const std::vector<int16_t>& s) override { samples += s.size(); }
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
  SampleCounter pump;
  machine.set_sound_sink(&pump);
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

// The whole machine through the front end, to a WAV file in a folder of its own.
Result play_to_wav() {
  const host::TemporaryFolder out;
  host::Options options;
  options.program = host::ProgramChoice::modplay;
  options.module_file = std::string(SHARED_DIR "/fixtures/modules/") + MODULE;
  options.headless = true;
  options.device = host::Device::dac;
  options.quality = QUALITY;
  options.run_time = pc::Picoseconds(VIRTUAL_SECONDS * double(pc::PS_PER_S));
  options.wav_file = (out.path() / "module.wav").string();
  host::Session session(options);
  const host::RecordedRun run = host::record_run(session);
  return {double(run.result.end_time) / double(pc::PS_PER_S), run.wall_seconds,
          size_t(session.machine().audio.samples_rendered())};
}

void print_whole_machine(const Result& r) {
  std::printf("whole machine: modplay %s --headless --wav, parallel-port DAC, quality 5: %.0f s in %.2f s: "
              "%.0f times real time\n",
              MODULE, r.virtual_seconds, r.wall_seconds, r.virtual_seconds / r.wall_seconds);
}

const char* device_name(uint8_t device) {
  switch (device) {
    case 0: return "PC speaker, 17000 Hz";
    case 1: return "parallel-port DAC, 18000 Hz";
    default: return "Sound Blaster, 16000 Hz";
  }
}

}  // namespace

#ifdef HAVE_BENCHMARK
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
  print_whole_machine(play_to_wav());
  return 0;
}
#else
int main() {
  for (uint8_t device : {uint8_t(1), uint8_t(0), uint8_t(5)}) {
    const Result r = play(device, false);
    std::printf("music: %s played %.0f s of %s in %.2f s: %.0f times real time (%zu samples)\n",
                device_name(device), r.virtual_seconds, MODULE, r.wall_seconds,
                r.virtual_seconds / r.wall_seconds, r.samples);
  }
  print_whole_machine(play_to_wav());
  return 0;
}
#endif
