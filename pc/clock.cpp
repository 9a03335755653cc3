#include "pc/clock.h"

namespace pc {

int Clock::add_source(EventTarget* target) {
  sources_.push_back({target, NEVER});
  return int(sources_.size()) - 1;
}

void Clock::schedule(int source, Picoseconds at) {
  at = at < now_ ? now_ : at;
  const Picoseconds was = sources_[source].at;
  sources_[source].at = at;
  if (source == next_source_) {
    if (at <= next_at_) {
      next_at_ = at;  // still the earliest; the second is unchanged
      return;
    }
    if (second_source_ != UNKNOWN && !before(second_at_, second_source_, at, source)) {
      next_at_ = at;  // later, but still before every other source
      return;
    }
    recompute_next();  // it was the earliest; another may be now
    return;
  }
  if (before(at, source, next_at_, next_source_)) {
    // The new earliest: the one it displaces comes before every other source.
    second_at_ = next_at_;
    second_source_ = next_source_;
    next_at_ = at;
    next_source_ = source;
    return;
  }
  // Neither before nor now the earliest: the second may change.
  if (second_source_ == UNKNOWN) return;
  if (before(at, source, second_at_, second_source_)) {
    second_at_ = at;
    second_source_ = source;
  } else if (source == second_source_ && at != was) {
    second_source_ = UNKNOWN;  // it moved later: another source may be second now
  }
}

void Clock::cancel(int source) {
  schedule(source, NEVER);
}

void Clock::recompute_next() {
  // In locals: the stores into the members would otherwise, for the compiler, be able to move
  // the sources, which it would then read anew at every turn. On equal times the
  // lower-numbered source comes first (strictly less, in source order).
  Picoseconds first_at = NEVER, second_at = NEVER;
  int first_source = -1, second_source = -1;
  const Source* sources = sources_.data();
  const int count = int(sources_.size());
  for (int i = 0; i < count; ++i) {
    const Picoseconds at = sources[i].at;
    if (at < first_at) {
      second_at = first_at;
      second_source = first_source;
      first_at = at;
      first_source = i;
    } else if (at < second_at) {
      second_at = at;
      second_source = i;
    }
  }
  next_at_ = first_at;
  next_source_ = first_source;
  second_at_ = second_at;
  second_source_ = second_source;
}

void Clock::fire_next() {
  if (next_source_ < 0) return;
  const int id = next_source_;
  const Picoseconds when = next_at_;
  if (when > now_) now_ = when;
  sources_[id].at = NEVER;
  if (second_source_ != UNKNOWN) {
    // The second becomes the earliest; what comes after it is not known.
    next_at_ = second_at_;
    next_source_ = second_source_;
    second_source_ = UNKNOWN;
    if (next_at_ == NEVER) next_source_ = -1;
  } else {
    recompute_next();
  }
  sources_[id].target->on_event(id, when);
}

}  // namespace pc
