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
  next_at_ = NEVER;
  next_source_ = -1;
  for (int i = 0; i < int(sources_.size()); ++i) {
    // Strictly less: on equal times the lower-numbered source wins.
    if (sources_[i].at < next_at_) {
      next_at_ = sources_[i].at;
      next_source_ = i;
    }
  }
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
