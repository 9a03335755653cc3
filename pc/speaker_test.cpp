#include "pc/speaker.h"

#include <gtest/gtest.h>

#include "pc/clock.h"
#include "pc/pit.h"

namespace pc {
namespace {

constexpr uint8_t GATE_AND_DATA = 0x03;
constexpr uint8_t GATE_ONLY = 0x01;

TEST(Speaker, ConeFollowsTimerOutputAndDataBit) {
  struct Case {
    bool timer_high;
    uint8_t port_b;
    double level;
  };
  const Case cases[] = {
      {true, 0x00, 0.0}, {true, 0x02, 1.0}, {false, 0x02, 0.0}, {false, 0x00, 0.0},
      {true, 0x01, 0.0},  // bit 0 is the timer's gate, not the speaker's
      {true, 0xFE, 1.0},  // other bits do not matter
  };
  for (const Case& c : cases) {
    Speaker s;
    s.timer_output(100, c.timer_high);
    s.port_b(200, c.port_b);
    EXPECT_DOUBLE_EQ(s.level_area(200, 1200), c.level * 1000)
        << "timer " << c.timer_high << " port 61h " << int(c.port_b);
    EXPECT_DOUBLE_EQ(s.level_area(0, 200), 0.0);  // silent before
  }
}

TEST(Speaker, PowerOnIsSilentAndOutputIsHighUntilTold) {
  Speaker s;
  EXPECT_DOUBLE_EQ(s.level_area(0, 1000), 0.0);
  s.port_b(1000, GATE_AND_DATA);  // the timer's power-on output is high: the cone moves
  EXPECT_DOUBLE_EQ(s.level_area(1000, 2000), 1000.0);
}

TEST(Speaker, PulseAreaIsExactAcrossQueries) {
  Speaker s;
  s.port_b(0, GATE_AND_DATA);
  s.timer_output(1000, false);
  s.timer_output(1250, true);
  s.timer_output(3000, false);
  // [0,1000) high, [1000,1250) low, [1250,3000) high, then low.
  EXPECT_DOUBLE_EQ(s.level_area(0, 4000), 1000 + 1750);
  EXPECT_DOUBLE_EQ(s.level_area(900, 1300), 100 + 50);
  s.discard_before(1100);
  EXPECT_DOUBLE_EQ(s.level_area(1100, 1300), 50);
  EXPECT_DOUBLE_EQ(s.level_area(2000, 5000), 1000);
}

// Timer channel 0 interrupts every `divisor` clocks; each interrupt restarts channel 2 as a
// one-shot of `count` clocks, as the speaker's sample interrupt does. Returns the cone's mean
// level over whole timer periods.
double one_shot_mean_level(uint16_t divisor, uint8_t count) {
  Clock clock;
  Speaker speaker;
  Pit* pit_ptr = nullptr;
  Pit pit(clock, [&] { pit_ptr->port_out(Pit::CHANNEL2_PORT, count); });
  pit_ptr = &pit;
  pit.set_channel2_listener([&](Picoseconds at, bool level) { speaker.timer_output(at, level); });

  pit.port_out(Pit::CONTROL_PORT, 0x90);  // channel 2, low byte only, mode 0
  pit.set_gate2(true);
  speaker.port_b(clock.now(), GATE_AND_DATA);
  pit.port_out(Pit::CONTROL_PORT, 0x34);  // channel 0, low then high, mode 2
  pit.port_out(Pit::CHANNEL0_PORT, uint8_t(divisor));
  pit.port_out(Pit::CHANNEL0_PORT, uint8_t(divisor >> 8));

  // Channel 0 loads on edge 1 and interrupts at edges 1 + n * divisor.
  constexpr int64_t SETTLE_PERIODS = 4, MEASURED_PERIODS = 1000;
  const Picoseconds from = Pit::edge_time(1 + SETTLE_PERIODS * divisor);
  const Picoseconds to = Pit::edge_time(1 + (SETTLE_PERIODS + MEASURED_PERIODS) * divisor);
  while (clock.next_event() <= to) clock.fire_next();
  return speaker.level_area(from, to) / double(to - from);
}

TEST(Speaker, OneShotPulseWidthGivesMeanLevel) {
  // The interrupt and the count write fall on a timer clock edge; the one-shot loads on the
  // next edge and counts N more, so the output is low for N + 1 of the D clocks of a period.
  constexpr uint16_t DIVISOR = 70;
  for (uint8_t count : {uint8_t(10), uint8_t(60)}) {
    EXPECT_NEAR(one_shot_mean_level(DIVISOR, count), 1.0 - (count + 1) / double(DIVISOR), 1e-6)
        << "count " << int(count);
  }
}

TEST(Speaker, DataBitOffSilencesRunningTimer) {
  Clock clock;
  Speaker speaker;
  Pit pit(clock, [] {});
  pit.set_channel2_listener([&](Picoseconds at, bool level) { speaker.timer_output(at, level); });
  pit.port_out(Pit::CONTROL_PORT, 0x90);
  pit.set_gate2(true);
  speaker.port_b(0, GATE_ONLY);
  pit.port_out(Pit::CHANNEL2_PORT, 5);
  while (clock.next_event() != Clock::NEVER) clock.fire_next();
  EXPECT_TRUE(pit.out2());
  EXPECT_DOUBLE_EQ(speaker.level_area(0, PS_PER_MS), 0.0);
}

}  // namespace
}  // namespace pc
