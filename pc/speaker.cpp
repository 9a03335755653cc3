/*
 * Turns timer output and port 61h changes into one level history: each input sets its own flag,
 * then update records the resulting cone level, and the area and mean queries read that history.
 */
#include "pc/speaker.h"

namespace pc {

void Speaker::timer_output(Picoseconds at, bool level) {
  timer_high_ = level;
  update(at);
}

void Speaker::port_b(Picoseconds at, uint8_t value) {
  data_on_ = (value & PORT_B_SPEAKER_DATA) != 0;
  update(at);
}

void Speaker::update(Picoseconds at) { history_.set(at, driven() ? DRIVEN_LEVEL : REST_LEVEL); }

double Speaker::level_area(Picoseconds from, Picoseconds to) { return history_.area(from, to); }

void Speaker::discard_before(Picoseconds t) { history_.discard_before(t); }

void Speaker::add_means(const Picoseconds* edges, std::size_t count, double* means) {
  history_.add_means(edges, count, means);
}

}  // namespace pc
