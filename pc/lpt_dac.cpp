/*
 * Latches each byte written and records its level at the current time.
 */
#include "pc/lpt_dac.h"

namespace pc {

uint8_t LptDac::port_in(uint16_t) { return latch_; }

void LptDac::port_out(uint16_t, uint8_t value) {
  latch_ = value;
  history_.set(clock_.now(), level_of_unsigned_byte(value));
}

}  // namespace pc
