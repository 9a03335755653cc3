// One run of the command line's program on a fresh machine: the plan (drive, programs, loader
// command tail), the machine with the loader and parts installed, the scripted keys queued.
// Both front ends use it; the headless one is `run_headless`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "host/options.h"
#include "host/programs.h"
#include "host/recorder.h"
#include "pc/machine.h"

namespace host {

class Session {
 public:
  // Throws std::runtime_error (one-line message) when the run cannot be set up.
  explicit Session(const Options& options);
  // A run of any program: `install` puts it on the drive (for tests and tools).
  Session(const Options& options, const std::filesystem::path& drive_root,
          const std::function<void(pc::Dos&)>& install, std::string program, std::string command_tail = "");

  pc::Machine& machine() { return *machine_; }
  const RunPlan& plan() const { return plan_; }

  // Runs the program (LOADER.EXE) until it exits or virtual time reaches --seconds. A module
  // that modplay's loader refuses (a non-zero exit) throws std::runtime_error with the music
  // system's reason.
  pc::RunResult run();

  const Options& options() const { return options_; }

 private:
  void queue_keys();

  Options options_;
  RunPlan plan_;
  std::string program_ = LOADER_PROGRAM;
  std::unique_ptr<pc::Machine> machine_;
};

// The process exit status of a run: the DOS exit code when the program ended, else 0 (the run
// was stopped on purpose: --seconds or a closed window).
int exit_status(const pc::RunResult& result);

// "virtual 12.000 s, 841 frames, wall 0.402 s, 29.85x real time"
void print_stats(std::ostream& out, pc::Picoseconds virtual_time, uint64_t frames, double wall_seconds);

// A run with the recorder writing what the session's options ask for, as fast as the host
// allows: the run's result, its wall-clock time (the files' finishing included) and the frames
// the recorder took. Throws as run_headless does.
struct RecordedRun {
  pc::RunResult result;
  double wall_seconds = 0;
  uint64_t frames_taken = 0;
};
RecordedRun record_run(Session& session, const StopRequest* stop = nullptr);

// The headless front end: runs as fast as the host allows, writes what the options ask for.
// Returns the exit status; throws std::runtime_error / pc::MachineFault on errors (and then
// leaves no output file it had begun).
int run_headless(const Options& options, const StopRequest* stop = nullptr);
int run_headless(Session& session, const StopRequest* stop = nullptr);

}  // namespace host
