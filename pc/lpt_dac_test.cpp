/*
 * Checks the DAC's level through the area under it, level times picoseconds, moving the clock by
 * hand between writes.
 */
#include "pc/lpt_dac.h"

#include <gtest/gtest.h>

#include "pc/services.h"

namespace pc {
namespace {

constexpr uint16_t LPT1_DATA = LPT1_DATA_PORT;

TEST(LptDac, LevelIsTheLastByteWritten) {
  struct Case {
    uint8_t byte;
    double level;
  };
  const Case cases[] = {{0x80, 0.0}, {0x00, -1.0}, {0xFF, 127.0 / 128}, {0x40, -0.5}, {0xC0, 0.5}};
  for (const Case& c : cases) {
    Clock clock;
    LptDac dac(clock);
    // Writing at 1000 rather than 0 leaves a stretch before it in which the level must still be at
    // rest.
    clock.set_now(1000);
    dac.port_out(LPT1_DATA, c.byte);
    EXPECT_EQ(dac.port_in(LPT1_DATA), c.byte);
    EXPECT_DOUBLE_EQ(dac.level_area(1000, 3000), c.level * 2000) << int(c.byte);
    EXPECT_DOUBLE_EQ(dac.level_area(0, 1000), 0.0);
  }
}

TEST(LptDac, PowerOnRestsAtMidpointAndReadsIt) {
  Clock clock;
  LptDac dac(clock);
  EXPECT_EQ(dac.port_in(LPT1_DATA), LptDac::REST_BYTE);
  EXPECT_DOUBLE_EQ(dac.level_area(0, PS_PER_S), 0.0);
}

TEST(LptDac, ChangesTakeEffectAtTheirWriteTime) {
  Clock clock;
  LptDac dac(clock);
  clock.set_now(100);
  dac.port_out(LPT1_DATA, 0x00);  // -1 from 100
  clock.set_now(400);
  dac.port_out(LPT1_DATA, 0xC0);  // +0.5 from 400
  clock.set_now(400);
  dac.port_out(LPT1_DATA, 0x40);  // replaced at the same instant: -0.5 from 400
  clock.set_now(1000);
  EXPECT_DOUBLE_EQ(dac.level_area(0, 1000), -300.0 - 300.0);
  // The window cuts both spans: 150 ps at -1, then 50 ps at -0.5. The 0xC0 written at 400 lasted
  // no time and adds nothing.
  EXPECT_DOUBLE_EQ(dac.level_area(250, 450), -150.0 - 25.0);
  EXPECT_EQ(dac.value(), 0x40);
}

}  // namespace
}  // namespace pc
