/*
 * Merges timer edges and port writes into one two-level history; each call stores its own input,
 * then re-evaluates both.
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

// `LevelHistory::set` adds nothing for a repeated level, so timer edges while the data bit is
// clear record no change.
void Speaker::update(Picoseconds at) { history_.set(at, driven() ? DRIVEN_LEVEL : REST_LEVEL); }

std::vector<FilterSection> Speaker::acoustic_response() const {
  using Kind = FilterSection::Kind;
  return {{Kind::LOW_PASS_2ND_ORDER, CONE_CORNER_HZ, CONE_Q},
          {Kind::LOW_PASS_2ND_ORDER, CASE_CORNER_HZ, CASE_Q},
          {Kind::HIGH_PASS_1ST_ORDER, BAFFLE_CORNER_HZ}};
}

}  // namespace pc
