/*
 * Carries a run from parsed options to a process exit status. Both constructors settle the plan
 * first, build the machine on its drive root, install programs and queue the scripted keys, so a
 * session is ready for `run` once constructed. `run_headless` goes through `record_run`, which
 * wraps `Session::run` between attaching and finishing a recorder, then prints statistics if
 * asked. Errors travel as exceptions through all of these layers.
 */
#include "host/session.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <ostream>

#include "host/recorder.h"
#include "music/music.h"

namespace host {

namespace {
pc::MachineConfig config_for(const RunPlan& plan) {
  pc::MachineConfig config;
  config.drive_root = plan.drive_root;
  return config;
}
}  // namespace

// `machine_` is built from `plan_`, which works because the class declares `plan_` first; members
// are initialised in declaration order, not in the order of this list.
Session::Session(const Options& options)
    : options_(options),
      plan_(plan_run(options)),
      machine_(std::make_unique<pc::Machine>(config_for(plan_))) {
  install_programs(machine_->dos);
  queue_keys();
}

// `plan_run` is not called here, so `plan_.module_file` stays empty and `run` hands back a
// non-zero exit code instead of throwing.
Session::Session(const Options& options, const std::filesystem::path& drive_root,
                 const std::function<void(pc::Dos&)>& install, std::string program, std::string command_tail)
    : options_(options), program_(std::move(program)) {
  plan_.drive_root = drive_root;
  plan_.command_tail = std::move(command_tail);
  machine_ = std::make_unique<pc::Machine>(config_for(plan_));
  install(machine_->dos);
  queue_keys();
}

void Session::queue_keys() {
  for (const KeyEvent& key : options_.keys) machine_->keyboard.queue_scan_code(key.at, key.scan_code);
}

pc::RunResult Session::run() {
  // Without a run time in the options the limit is NEVER, and the run lasts until the program
  // exits or something stops it.
  const pc::RunResult result = machine_->run(program_, plan_.command_tail, options_.run_time.value_or(pc::Clock::NEVER));
  // The loader ends with the music system's result code when it cannot play the module.
  if (!plan_.module_file.empty() && result.exited && result.exit_code != 0)
    throw std::runtime_error("cannot play " + options_.module_file + ": " + music::result_text(result.exit_code));
  return result;
}

int exit_status(const pc::RunResult& result) { return result.exited ? result.exit_code : 0; }

void print_stats(std::ostream& out, pc::Picoseconds virtual_time, uint64_t frames, double wall_seconds) {
  const double virtual_seconds = double(virtual_time) / double(pc::PS_PER_S);
  char line[160];
  // A wall time of zero would make the speed a division by zero, so that line leaves the speed
  // out.
  if (wall_seconds > 0)
    std::snprintf(line, sizeof line, "virtual %.3f s, %llu frames, wall %.3f s, %.2fx real time\n",
                  virtual_seconds, static_cast<unsigned long long>(frames), wall_seconds,
                  virtual_seconds / wall_seconds);
  else
    std::snprintf(line, sizeof line, "virtual %.3f s, %llu frames, wall %.3f s\n", virtual_seconds,
                  static_cast<unsigned long long>(frames), wall_seconds);
  out << line;
}

int run_headless(const Options& options, const StopRequest* stop) {
  Session session(options);
  return run_headless(session, stop);
}

RecordedRun record_run(Session& session, const StopRequest* stop) {
  Recorder recorder(session.options(), session.machine());
  recorder.stop_on(stop);
  recorder.attach();
  const auto wall_start = std::chrono::steady_clock::now();
  RecordedRun run;
  // If this throws, `finish` below is not reached, so a failed run does not complete its files.
  run.result = session.run();
  recorder.detach();
  recorder.finish(run.result.end_time);
  run.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
  run.frames_taken = recorder.frames_taken();
  return run;
}

int run_headless(Session& session, const StopRequest* stop) {
  const RecordedRun run = record_run(session, stop);
  if (session.options().stats)
    print_stats(std::cout, run.result.end_time, session.machine().vga.frames_finished(), run.wall_seconds);
  return exit_status(run.result);
}

}  // namespace host
