// demo: runs a program of the demonstration on the emulated PC, in a window or headless.
// See `demo --help` (host/options.cpp) for the command line.
#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/session.h"
#include "host/window.h"

namespace {
// Messages are one line, whatever the text they carry.
std::string one_line(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  return text;
}

// Exit statuses of the front end itself; a program's own DOS exit code is passed through.
constexpr int STATUS_ERROR = 1;
constexpr int STATUS_USAGE = 2;
constexpr int STATUS_SIGNAL_BASE = 128;  // 128 + the signal, as shells report a signalled program

// The signal that asked the headless run to stop. A signal handler can reach only a static
// object, so this one process-wide value exists; the run reads it through a pointer.
volatile std::sig_atomic_t stop_signal = 0;

void request_stop(int signal) { stop_signal = signal; }

// Ctrl-C and SIGTERM end a headless run at the next frame or sound delivery (Recorder::stop_on),
// its outputs finished. A second one
// ends the process at once (SA_RESETHAND: the default action is back). In the window, SDL turns
// both into closing the window.
void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = request_stop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}
}  // namespace

int main(int argc, char** argv) {
  try {
    const host::Options options = host::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::cout << host::help_text();
      return 0;
    }
    if (!options.headless) return host::run_window(options);
    catch_stop_signals();
    const int status = host::run_headless(options, &stop_signal);
    return stop_signal ? STATUS_SIGNAL_BASE + stop_signal : status;
  } catch (const host::UsageError& e) {
    std::cerr << "demo: " << one_line(e.what()) << " (see demo --help)\n";
    return STATUS_USAGE;
  } catch (const std::exception& e) {
    std::cerr << "demo: " << one_line(e.what()) << "\n";
    return STATUS_ERROR;
  } catch (...) {
    std::cerr << "demo: the run ended on an unexpected internal error\n";
    return STATUS_ERROR;
  }
}
