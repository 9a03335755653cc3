// Cpu::poll_in8 and Cpu::spin_until_event against the loops they stand for: the same value
// returned, the same end time, the interrupts taken at the same virtual times, with and
// without the machine's option to run every turn.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "pc/cpu.h"
#include "pc/pic.h"
#include "pc/pit.h"

namespace pc {
namespace {

constexpr uint16_t FLAG_PORT = 0x300;
constexpr uint8_t READY = 0x01;
constexpr uint8_t OTHER_BITS = 0xF0;  // read with the flag, never looked at
constexpr uint8_t INT_TIMER = 0x08;
constexpr uint16_t COUNTER_SEGMENT = 0x0050;

// A port whose bit 0 comes on at a set time; `promises` says whether it tells so.
struct Flag : PortDevice {
  const Clock& clock;
  Picoseconds ready_at;
  bool promises;
  Flag(const Clock& c, Picoseconds at, bool p) : clock(c), ready_at(at), promises(p) {}
  uint8_t port_in(uint16_t) override { return uint8_t(OTHER_BITS | (clock.now() >= ready_at ? READY : 0)); }
  void port_out(uint16_t, uint8_t) override {}
  Picoseconds port_stable_until(uint16_t, uint8_t, Picoseconds now) override {
    if (!promises) return now;
    return now < ready_at ? ready_at : PortMap::NEVER_CHANGES;
  }
};

struct Case {
  const char* name;
  double ready_us;
  uint64_t max_polls;  // 0: no limit
  uint16_t timer_divisor;  // 0: no timer
  bool interrupts;
  bool promises;
};

struct Outcome {
  std::optional<uint8_t> value;
  Picoseconds end = 0;
  std::vector<Picoseconds> ticks;
  bool operator==(const Outcome&) const = default;
};

struct Bench {
  Clock clock;
  Memory mem;
  PortMap ports;
  Cpu cpu{clock, mem, ports};
  Pic pic;
  Pit pit{clock, [this] { pic.raise(0); }};
  std::vector<Picoseconds> ticks;

  explicit Bench(const Case& c, bool every_turn) {
    cpu.attach_interrupt_controller(&pic);
    cpu.set_every_turn(every_turn);
    ports.map(0x20, 2, &pic);
    ports.map(0x40, 4, &pit);
    cpu.register_routine(FarPtr{0x0000, 0x1000}, "tick", [this](Regs&) {
      ticks.push_back(clock.now());
      mem.write16(COUNTER_SEGMENT, 0, uint16_t(mem.read16(COUNTER_SEGMENT, 0) + 1));
      cpu.out8(0x20, Pic::NONSPECIFIC_EOI);
    });
    cpu.set_vector(INT_TIMER, FarPtr{0x0000, 0x1000});
    if (c.timer_divisor) {
      cpu.out8(0x43, 0x34);
      cpu.out8(0x40, uint8_t(c.timer_divisor));
      cpu.out8(0x40, uint8_t(c.timer_divisor >> 8));
    }
    if (!c.interrupts) cpu.cli();
  }
};

const Case CASES[] = {
    {"no events, ready between polls", 100.5, 0, 0, true, true},
    {"no events, ready on a poll", 100.0, 0, 0, true, true},
    {"limit runs out first", 100.0, 50, 0, true, true},
    {"ready on the last allowed poll", 99.0, 100, 0, true, true},
    {"ready just after the last allowed poll", 100.0, 100, 0, true, true},
    {"timer interrupts meanwhile", 1000.3, 0, 59, true, true},
    {"timer requests held by cli", 1000.3, 0, 59, false, true},
    {"a bounded wait through interrupts", 5000.0, 3000, 47, true, true},
    {"a device that promises nothing", 700.0, 0, 59, true, false},
};

Outcome poll(const Case& c, bool every_turn) {
  Bench b(c, every_turn);
  Flag flag(b.clock, b.clock.now() + Picoseconds(c.ready_us * double(PS_PER_US)), c.promises);
  b.ports.map(FLAG_PORT, 1, &flag);
  Outcome o;
  o.value = b.cpu.poll_in8(FLAG_PORT, READY, READY, c.max_polls);
  o.end = b.clock.now();
  b.cpu.sti();  // what cli held back comes now, at the same time both ways
  o.ticks = b.ticks;
  return o;
}

TEST(Polls, PollIn8SkipsExactlyAsTheTurnByTurnLoopRuns) {
  for (const Case& c : CASES) {
    SCOPED_TRACE(c.name);
    const Outcome fast = poll(c, false);
    const Outcome every = poll(c, true);
    EXPECT_EQ(fast, every);
    if (c.max_polls == 0) {
      EXPECT_EQ(fast.value, uint8_t(OTHER_BITS | READY));
    }
  }
  // The loop's own arithmetic, for one case: the first read at or after 100.5 us is at 101 us
  // after the start, and its bus cycle ends a microsecond later.
  const Outcome o = poll(CASES[0], false);
  EXPECT_EQ(o.end, 102 * PS_PER_US);
}

TEST(Polls, SpinUntilEventEndsWithTheTurnThatReachesTheEvent) {
  for (uint16_t divisor : {uint16_t(59), uint16_t(1193), uint16_t(7)}) {
    SCOPED_TRACE(divisor);
    std::vector<Outcome> outcomes;
    for (bool every_turn : {false, true}) {
      const Case c{"spin", 0, 0, divisor, true, true};
      Bench b(c, every_turn);
      // The loop waits for the timer handler to have counted five ticks.
      while (b.mem.read16(COUNTER_SEGMENT, 0) < 5) b.cpu.spin_until_event();
      outcomes.push_back({std::nullopt, b.clock.now(), b.ticks});
    }
    EXPECT_EQ(outcomes[0], outcomes[1]);
    EXPECT_EQ(outcomes[0].ticks.size(), 5u);
  }
}

}  // namespace
}  // namespace pc
