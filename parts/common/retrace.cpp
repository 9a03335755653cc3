/*
 * Both waits spin on the status port until the retrace bit changes.
 */
#include "parts/common/retrace.h"

#include "parts/common/vga_ports.h"

namespace parts::common {

namespace {
bool in_retrace(pc::Cpu& cpu) { return cpu.in8(INPUT_STATUS_PORT) & STATUS_VERTICAL_RETRACE; }
}  // namespace

void wait_retrace_start(pc::Cpu& cpu) {
  while (in_retrace(cpu)) {
  }
  // The bit has been seen clear by now, so leaving this loop marks a fresh rise.
  while (!in_retrace(cpu)) {
  }
}

void wait_retrace_end(pc::Cpu& cpu) {
  while (in_retrace(cpu)) {
  }
}

}  // namespace parts::common
