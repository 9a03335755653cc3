/*
 * Polls the retrace bit until it reaches the wanted level.
 */
#include "parts/common/retrace.h"

#include "parts/common/vga_ports.h"

namespace parts::common {

void wait_retrace_start(pc::Cpu& cpu) {
  cpu.poll_in8(INPUT_STATUS_PORT, STATUS_VERTICAL_RETRACE, STATUS_VERTICAL_RETRACE);
}

void wait_next_retrace(pc::Cpu& cpu) {
  // Without this, a pulse already in progress would satisfy the second wait.
  wait_retrace_end(cpu);
  wait_retrace_start(cpu);
}

void wait_retrace_end(pc::Cpu& cpu) { cpu.poll_in8(INPUT_STATUS_PORT, STATUS_VERTICAL_RETRACE, 0); }

}  // namespace parts::common
