// The module reader's fuzz target: every input is a module file's bytes. A report that breaks
// the reader's promises (see `report_is_sound`) stops the run with the report on stderr.
#include <cstdio>
#include <cstdlib>

#include "fuzz/module_reader.h"

namespace {
// Enough for row 0's effects, a few ticks of the next rows and a pattern change at speed 1.
constexpr int PLAY_SLICES = 400;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::ModuleReadReport report = fuzz::read_module_file(data, size, PLAY_SLICES);
  if (!fuzz::report_is_sound(report)) {
    std::fprintf(stderr,
                 "module reader: %zu bytes, result %u, the rule says %s, %llu accesses outside the "
                 "block (first at %05Xh)\n",
                 size, unsigned(report.result), report.accepted_by_rule ? "accept" : "refuse",
                 static_cast<unsigned long long>(report.accesses_outside), unsigned(report.first_outside));
    std::abort();
  }
  return 0;
}
