// How many times faster than real time each part of the demonstration runs headless, whole,
// from its start to its own exit: the loader on the Sound Blaster at quality 5. Two rows per part:
//   frames   every frame taken by a sink that only counts them (the VGA draws every frame, as
//            the window and --y4m need), the sound rendered on the machine's schedule
//   sheet    the front end's recorder with only a contact sheet and a WAV file (the default
//            spread of thumbnails; the VGA draws only the frames the sheet takes)
// Each row is run three times: the figures are the median's, with the best run's beside them.
//
//   parts_bench [--seconds S] [PROGRAM.EXE ...]
//     default: every part of the build, in demonstration order, each for up to 400 virtual
//     seconds; --seconds S stops each run after S virtual seconds (for profiling a slice)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/programs.h"
#include "host/session.h"
#include "loader/loader.h"
#include "pc/machine.h"

namespace {

// A part that has not ended by itself after this long is stopped (END PART ends only by Esc).
constexpr pc::Picoseconds LONGEST_RUN_PS = 400 * pc::PS_PER_S;
pc::Picoseconds run_limit_ps = LONGEST_RUN_PS;
constexpr uint8_t DEVICE_SOUND_BLASTER = 5;
constexpr uint8_t QUALITY = 5;

struct Counter : pc::FrameSink, pc::SoundSink {
  uint64_t frames = 0;
  void on_frame(const pc::Frame&) override { ++frames; }
  void on_sound(const std::vector<int16_t>&) override {}
};

// One run of a row: its virtual end, frames, whether the part ended by itself, and wall time.
struct Run {
  pc::Picoseconds end = 0;
  uint64_t frames = 0;
  bool exited = false;
  double wall_s = 0;
};

// Every run of a row is the same virtual run (the machine is deterministic); only the host's wall
// time differs, and on a shared host other work adds to it. So each row is run RUNS times and
// prints the median and the best (the least disturbed) of the wall times.
constexpr int RUNS = 3;

template <typename Measure>
void print_row(const std::string& program, const char* what, Measure measure) {
  std::vector<Run> runs;
  for (int i = 0; i < RUNS; ++i) runs.push_back(measure());
  std::vector<double> walls;
  for (const Run& r : runs) walls.push_back(r.wall_s);
  std::sort(walls.begin(), walls.end());
  const Run& run = runs.front();
  const double virtual_s = double(run.end) / double(pc::PS_PER_S);
  std::printf("%-12s %-7s %8.1f virtual s %7llu frames %7.2f wall s %7.1f times real time (best of %d: %.1f)%s\n",
              program.c_str(), what, virtual_s, static_cast<unsigned long long>(run.frames), walls[RUNS / 2],
              virtual_s / walls[RUNS / 2], RUNS, virtual_s / walls.front(), run.exited ? "" : " (stopped)");
}

Run measure_frames(const std::string& program) {
  pc::Machine machine;
  host::install_programs(machine.dos);
  Counter counter;
  machine.set_frame_sink(&counter);
  machine.set_sound_sink(&counter);
  loader::LoaderOptions options;
  options.device = DEVICE_SOUND_BLASTER;
  options.quality = QUALITY;
  options.programs = {program};
  const auto start = std::chrono::steady_clock::now();
  const pc::RunResult run = machine.run(loader::PROGRAM_NAME, loader::command_tail(options), run_limit_ps);
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return {run.end_time, counter.frames, run.exited, wall};
}

Run measure_sheet_and_wav(host::ProgramChoice choice) {
  const host::TemporaryFolder out;
  host::Options options;
  options.program = choice;
  options.headless = true;
  options.device = host::Device::blaster;
  options.quality = QUALITY;
  options.run_time = run_limit_ps;
  options.contact_sheet_file = (out.path() / "sheet.png").string();
  options.wav_file = (out.path() / "sound.wav").string();
  host::Session session(options);
  const host::RecordedRun run = host::record_run(session);
  return {run.result.end_time, run.frames_taken, run.result.exited, run.wall_seconds};
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> all = host::part_program_names();
  // The choices of the parts, in the same order as their DOS names.
  std::vector<host::ProgramChoice> choices;
  for (host::ProgramChoice c : host::available_programs())
    if (c != host::ProgramChoice::modplay && c != host::ProgramChoice::demo) choices.push_back(c);
  std::vector<std::string> programs(argv + 1, argv + argc);
  if (programs.size() >= 2 && programs[0] == "--seconds") {
    char* end = nullptr;
    const double seconds = std::strtod(programs[1].c_str(), &end);
    if (end == programs[1].c_str() || *end != 0 || !(seconds > 0) || seconds > 400) {
      std::fprintf(stderr, "parts_bench: --seconds wants a number of virtual seconds above 0, at most 400\n");
      return 2;
    }
    run_limit_ps = pc::Picoseconds(seconds * double(pc::PS_PER_S));
    programs.erase(programs.begin(), programs.begin() + 2);
  }
  if (programs.empty()) programs = all;
  for (const std::string& p : programs) {
    print_row(p, "frames", [&p] { return measure_frames(p); });
    for (size_t i = 0; i < all.size() && i < choices.size(); ++i)
      if (all[i] == p) print_row(p, "sheet", [choice = choices[i]] { return measure_sheet_and_wav(choice); });
  }
  return 0;
}
