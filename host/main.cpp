// demo: runs a program of the demonstration on the emulated PC, in a window or headless.
// See `demo --help` (host/options.cpp) for the command line.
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
}  // namespace

int main(int argc, char** argv) {
  try {
    const host::Options options = host::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
      std::cout << host::help_text();
      return 0;
    }
    return options.headless ? host::run_headless(options) : host::run_window(options);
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
