// demo: runs a program of the demonstration on the emulated PC, in a window or headless.
// See `demo --help` (host/options.cpp) for the command line.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "host/options.h"
#include "host/session.h"
#include "host/window.h"
#include "pc/types.h"

namespace {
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
    std::cerr << "demo: " << e.what() << "\n";
    return STATUS_USAGE;
  } catch (const pc::MachineFault& e) {
    std::cerr << "demo: machine fault: " << e.what() << "\n";
    return STATUS_ERROR;
  } catch (const std::exception& e) {
    std::cerr << "demo: " << e.what() << "\n";
    return STATUS_ERROR;
  }
}
