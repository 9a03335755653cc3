// How many times faster than real time the music system plays a module headless: the loader
// plays a fixture module (as `modplay` does) on the parallel-port DAC at 18000 Hz, with the
// audio sink rendering the output on the machine's sound schedule. Also measured: the PC
// speaker at 17000 Hz and the Sound Blaster at 16000 Hz (quality 5), and the DAC with the video
// frames taken as well (the text-mode screen the module player leaves), which a front end that
// takes frames pays on top. The whole-machine row is the front end itself: `modplay FILE
// --headless --wav F --device dac --quality 5`, the recorder writing the WAV file.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "host/options.h"
#include "host/programs.h"
#include "host/session.h"
#include "loader/loader.h"
#include "pc/audio_sink.h"
#include "pc/machine.h"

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
  // The recorder passes the module player's screen text on to the standard output; a
  // benchmark prints only its figures.
  std::fflush(stdout);
  const int saved_stdout = dup(STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDOUT_FILENO);
  const host::RecordedRun run = host::record_run(session);
  std::cout << std::flush;
  std::fflush(stdout);
  if (saved_stdout >= 0) dup2(saved_stdout, STDOUT_FILENO);
  if (null >= 0) close(null);
  if (saved_stdout >= 0) close(saved_stdout);
  return {double(run.result.end_time) / double(pc::PS_PER_S), run.wall_seconds,
          size_t(session.machine().audio.samples_rendered())};
}

const char* device_name(uint8_t device) {
  switch (device) {
    case 0: return "PC speaker, 17000 Hz";
    case 1: return "parallel-port DAC, 18000 Hz";
    default: return "Sound Blaster, 16000 Hz";
  }
}

// The audio sink's own cost: wall seconds per second of sound it renders from one device's
// level changes, as the music system makes them at quality 5: the speaker's pulses (two steps
// per period of 1193180 / 70 Hz, through its acoustic path) or a DAC byte per period of
// 1193180 / 66 Hz. The level follows a chord of three sines; each second of changes is
// recorded first and then rendered in pieces of the machine's sound period (10 ms), so only the
// rendering is timed.
enum class SinkLoad { SPEAKER, DAC };

const char* sink_load_name(SinkLoad load) {
  return load == SinkLoad::SPEAKER ? "sink, PC speaker pulses at 17045 Hz" : "sink, DAC bytes at 18078 Hz";
}

double chord(double seconds) {
  constexpr double HZ[] = {220.0, 277.2, 329.6};
  double v = 0;
  for (double hz : HZ) v += std::sin(2 * std::numbers::pi * hz * seconds) / 3;
  return v;
}

double sink_seconds_per_second(SinkLoad load) {
  constexpr int SECONDS = 10;
  constexpr int64_t SPEAKER_DIVISOR = 70, DAC_DIVISOR = 66, SPEAKER_RANGE = 67;
  constexpr uint16_t LPT_PORT = pc::LPT1_DATA_PORT;
  pc::Clock clock;
  pc::Speaker speaker;
  pc::LptDac dac(clock);
  pc::AudioSink sink({load == SinkLoad::SPEAKER ? static_cast<pc::SoundDevice*>(&speaker) : &dac});
  speaker.port_b(0, pc::Speaker::PORT_B_SPEAKER_DATA);
  double wall = 0;
  int64_t period = 0;
  for (int second = 1; second <= SECONDS; ++second) {
    const pc::Picoseconds until = second * pc::PS_PER_S;
    const int64_t divisor = load == SinkLoad::SPEAKER ? SPEAKER_DIVISOR : DAC_DIVISOR;
    for (; pc::Pit::edge_time(period * divisor) < until; ++period) {
      const pc::Picoseconds at = pc::Pit::edge_time(period * divisor);
      const double v = chord(double(at) / pc::PS_PER_S);
      if (load == SinkLoad::SPEAKER) {
        const int64_t low_clocks = 1 + SPEAKER_RANGE / 2 + std::lround(v * (SPEAKER_RANGE / 2 - 1));
        speaker.timer_output(at, false);
        speaker.timer_output(pc::Pit::edge_time(period * divisor + low_clocks), true);
      } else {
        clock.set_now(at);
        dac.port_out(LPT_PORT, uint8_t(std::lround(128 + 100 * v)));
      }
    }
    const auto start = std::chrono::steady_clock::now();
    for (pc::Picoseconds t = until - pc::PS_PER_S + pc::Machine::SOUND_PERIOD; t <= until; t += pc::Machine::SOUND_PERIOD) {
      sink.render_to(t);
      sink.take();
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  return wall / SECONDS;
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

static void BM_AudioSink(benchmark::State& state) {
  const SinkLoad load = SinkLoad(state.range(0));
  double per_second = 0;
  for (auto _ : state) per_second = sink_seconds_per_second(load);
  state.counters["ms_per_second_of_sound"] = per_second * 1000;
  state.SetLabel(sink_load_name(load));
}
BENCHMARK(BM_AudioSink)->Arg(int(SinkLoad::SPEAKER))->Arg(int(SinkLoad::DAC))->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const Result dac = play(1, false);
  std::printf("music: %s played %.0f s of %s in %.2f s: %.0f times real time\n", device_name(1),
              dac.virtual_seconds, MODULE, dac.wall_seconds, dac.virtual_seconds / dac.wall_seconds);
  const Result whole = play_to_wav();
  std::printf("whole machine: modplay %s --headless --wav, %s, quality 5: %.0f s in %.2f s: %.0f times real time\n",
              MODULE, device_name(1), whole.virtual_seconds, whole.wall_seconds,
              whole.virtual_seconds / whole.wall_seconds);
  return 0;
}
