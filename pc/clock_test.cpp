// The event queue: events fire in time order, equal times in source order, whatever the mix of
// schedules, reschedules and cancels that led there.
#include "pc/clock.h"

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

namespace pc {
namespace {

// Records every event it gets and, like a timer, may reschedule itself from inside it.
struct Recorder : EventTarget {
  Clock* clock = nullptr;
  std::vector<std::pair<int, Picoseconds>>* fired = nullptr;
  std::mt19937* random = nullptr;
  void on_event(int source, Picoseconds when) override {
    fired->push_back({source, when});
    if ((*random)() % 2) clock->schedule(source, when + Picoseconds((*random)() % 4));
  }
};

// The queue as a plain list: the earliest time, on equal times the lowest source.
int earliest(const std::vector<Picoseconds>& at) {
  int best = -1;
  for (int i = 0; i < int(at.size()); ++i)
    if (at[i] != Clock::NEVER && (best < 0 || at[i] < at[std::size_t(best)])) best = i;
  return best;
}

TEST(Clock, FiresInTimeThenSourceOrderThroughAnyMixOfChanges) {
  constexpr int SOURCES = 7;
  std::mt19937 random(11);
  Clock clock;
  std::vector<std::pair<int, Picoseconds>> fired;
  std::vector<Recorder> targets(SOURCES);
  for (Recorder& r : targets) {
    r.clock = &clock;
    r.fired = &fired;
    r.random = &random;
    clock.add_source(&r);
  }
  std::vector<Picoseconds> model(SOURCES, Clock::NEVER);
  for (int turn = 0; turn < 200000; ++turn) {
    const int source = int(random() % SOURCES);
    // Few distinct times, so that ties are common.
    const Picoseconds at = clock.now() + Picoseconds(random() % 6);
    switch (random() % 4) {
      case 0:
      case 1:
        clock.schedule(source, at);
        model[std::size_t(source)] = at;
        break;
      case 2:
        clock.cancel(source);
        model[std::size_t(source)] = Clock::NEVER;
        break;
      default: {
        const int expected = earliest(model);
        fired.clear();
        clock.fire_next();
        if (expected < 0) {
          ASSERT_TRUE(fired.empty()) << turn;
          break;
        }
        ASSERT_EQ(fired.size(), 1u) << turn;
        ASSERT_EQ(fired[0].first, expected) << turn;
        ASSERT_EQ(fired[0].second, model[std::size_t(expected)]) << turn;
        ASSERT_EQ(clock.now(), model[std::size_t(expected)]) << turn;
        model[std::size_t(expected)] = clock.scheduled(expected);  // rescheduled inside, or NEVER
      }
    }
    const int next = earliest(model);
    ASSERT_EQ(clock.next_event(), next < 0 ? Clock::NEVER : model[std::size_t(next)]) << turn;
  }
}

}  // namespace
}  // namespace pc
