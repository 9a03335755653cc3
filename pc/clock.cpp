#include "pc/clock.h"

namespace pc {

int Clock::add_source(EventTarget* target) {
  sources_.push_back({target, NEVER});
  return int(sources_.size()) - 1;
}

void Clock::schedule(int source, Picoseconds at) {
  at = at < now_ ? now_ : at;
  sources_[source].at = at;
  if (source == next_source_) {
    if (at > next_at_) recompute_next();  // it was the earliest; another may be now
    else next_at_ = at;
    return;
  }
  // The others are all later than the earliest, or equal and higher-numbered.
  if (at < next_at_ || (at == next_at_ && source < next_source_)) {
    next_at_ = at;
    next_source_ = source;
  }
}

void Clock::cancel(int source) {
  sources_[source].at = NEVER;
  if (source == next_source_) recompute_next();
}

void Clock::recompute_next() {
  // In locals: the stores into the members would otherwise, for the compiler, be able to move
  // the sources, which it would then read anew at every turn.
  Picoseconds earliest = NEVER;
  int earliest_source = -1;
  const Source* sources = sources_.data();
  const int count = int(sources_.size());
  for (int i = 0; i < count; ++i) {
    // Strictly less: on equal times the lower-numbered source wins.
    if (sources[i].at < earliest) {
      earliest = sources[i].at;
      earliest_source = i;
    }
  }
  next_at_ = earliest;
  next_source_ = earliest_source;
}

void Clock::fire_next() {
  if (next_source_ < 0) return;
  const int id = next_source_;
  const Picoseconds when = next_at_;
  if (when > now_) now_ = when;
  sources_[id].at = NEVER;
  recompute_next();
  sources_[id].target->on_event(id, when);
}

}  // namespace pc
