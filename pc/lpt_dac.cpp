/*
 * A port write updates the latch and records a level change at the current virtual time; the area,
 * mean and discard calls work from that record alone.
 */
#include "pc/lpt_dac.h"

namespace pc {

uint8_t LptDac::port_in(uint16_t) { return latch_; }

void LptDac::port_out(uint16_t, uint8_t value) {
  latch_ = value;
  history_.set(clock_.now(), level_of_unsigned_byte(value));
}

double LptDac::level_area(Picoseconds from, Picoseconds to) { return history_.area(from, to); }

void LptDac::discard_before(Picoseconds t) { history_.discard_before(t); }

void LptDac::add_means(const Picoseconds* edges, std::size_t count, double* means) {
  history_.add_means(edges, count, means);
}

}  // namespace pc
