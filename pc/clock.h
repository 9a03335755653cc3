// Virtual time and the event queue.
//
// One clock for the whole machine. Each device that has something to do at a future time
// (a timer's terminal count, a key arriving, the end of a run) owns an event source and
// schedules its next event there. Sources are numbered in the order they are added; events at
// equal times fire in that order, so every run is identical, bit for bit.
//
// The clock only keeps time and fires events; `Cpu` decides when time passes and delivers the
// interrupts that events raise.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "pc/types.h"

namespace pc {

class EventTarget {
 public:
  virtual ~EventTarget() = default;
  // Called with the clock already at `when`, the time the event was scheduled for.
  virtual void on_event(int source, Picoseconds when) = 0;
};

class Clock {
 public:
  static constexpr Picoseconds NEVER = std::numeric_limits<Picoseconds>::max();

  // Adds an event source; the returned id orders ties (lower fires first).
  int add_source(EventTarget* target);

  void schedule(int source, Picoseconds at);
  void cancel(int source);
  Picoseconds scheduled(int source) const { return sources_[source].at; }

  Picoseconds now() const { return now_; }
  Picoseconds next_event() const { return next_at_; }

  // Moves time forward to `t` (never backwards) without firing anything; the caller has fired
  // every event due before `t`.
  void set_now(Picoseconds t) {
    if (t > now_) now_ = t;
  }

  // Fires the earliest scheduled event: time becomes its time, the source is unscheduled
  // (its target usually schedules the next one), and the target is called.
  void fire_next();

 private:
  struct Source {
    EventTarget* target;
    Picoseconds at;
  };
  // Event a (time, source) comes before event b: the earlier time, on equal times the
  // lower-numbered source.
  static bool before(Picoseconds at_a, int source_a, Picoseconds at_b, int source_b) {
    return at_a < at_b || (at_a == at_b && source_a < source_b);
  }
  void recompute_next();

  std::vector<Source> sources_;
  Picoseconds now_ = 0;
  Picoseconds next_at_ = NEVER;
  int next_source_ = -1;
  // The earliest event of the sources other than the next one, while it is known (a source
  // that fires after another usually finds its successor here, without a search). Unknown:
  // second_source_ = UNKNOWN.
  static constexpr int UNKNOWN = -2;
  Picoseconds second_at_ = NEVER;
  int second_source_ = -1;
};

}  // namespace pc
