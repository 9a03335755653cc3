#include "pc/blaster.h"

#include <gtest/gtest.h>

#include "pc/ports.h"

namespace pc {
namespace {

constexpr uint16_t BASE = BLASTER_BASE_PORT;
constexpr uint16_t RESET = BASE + Blaster::RESET_OFFSET;
constexpr uint16_t READ_DATA = BASE + Blaster::READ_DATA_OFFSET;
constexpr uint16_t WRITE = BASE + Blaster::WRITE_OFFSET;
constexpr uint16_t READ_STATUS = BASE + Blaster::READ_STATUS_OFFSET;

// A card on the bus, with port accesses that cost a bus cycle as on the machine.
struct Bus {
  Clock clock;
  PortMap ports;
  Blaster dsp{clock};
  explicit Bus(uint16_t base = BASE) { ports.map(base, Blaster::PORT_COUNT, &dsp); }
  uint8_t in(uint16_t port) {
    const uint8_t v = ports.in8(port);
    clock.set_now(clock.now() + IO_CYCLE);
    return v;
  }
  void out(uint16_t port, uint8_t value) {
    ports.out8(port, value);
    clock.set_now(clock.now() + IO_CYCLE);
  }
  void wait(Picoseconds d) { clock.set_now(clock.now() + d); }
  bool bit7(uint16_t port = WRITE) { return (in(port) & Blaster::STATUS_BIT) != 0; }
  // Reads the status until bit 7 is clear; the number of reads that saw it set.
  int polls_while_busy(uint16_t port = WRITE) {
    int n = 0;
    while (bit7(port)) ++n;
    return n;
  }
  void reset(Picoseconds pulse = 50 * PS_PER_US) {
    out(RESET, 1);
    wait(pulse);
    out(RESET, 0);
    polls_while_busy();
  }
  double level_now() {
    const Picoseconds t = clock.now();
    wait(PS_PER_US);
    return dsp.level_area(t, t + PS_PER_US) / double(PS_PER_US);
  }
};

TEST(Blaster, ResetHandshake) {
  Bus bus;
  bus.out(RESET, 1);
  EXPECT_TRUE(bus.bit7());  // held in reset
  bus.wait(50 * PS_PER_US);
  bus.out(RESET, 0);
  const Picoseconds released = bus.clock.now() - IO_CYCLE;
  EXPECT_FALSE(bus.bit7(READ_STATUS)) << "no answer while restarting";
  bus.polls_while_busy();
  const Picoseconds ready = bus.clock.now() - IO_CYCLE;  // the read that saw bit 7 clear
  EXPECT_GE(ready - released, Blaster::DSP_RESET_TIME);
  EXPECT_LT(ready - released, Blaster::DSP_RESET_TIME + 2 * IO_CYCLE);
  EXPECT_TRUE(bus.bit7(READ_STATUS)) << "answer waiting";
  EXPECT_EQ(bus.in(READ_DATA), Blaster::RESET_ANSWER);
  EXPECT_FALSE(bus.bit7(READ_STATUS)) << "answer taken";
  EXPECT_EQ(bus.in(READ_DATA), Blaster::RESET_ANSWER) << "the read latch keeps its byte";
}

TEST(Blaster, ReadyAtPowerOnWithAnswerWaiting) {
  Bus bus;
  EXPECT_FALSE(bus.bit7());
  EXPECT_TRUE(bus.bit7(READ_STATUS));
  EXPECT_EQ(bus.in(READ_DATA), 0xAA);
}

TEST(Blaster, BusyShortlyAfterEachWrite) {
  Bus bus;
  bus.out(WRITE, Blaster::CMD_SPEAKER_ON);
  // The read right after the write (one bus cycle later) sees busy; the DSP is ready well
  // within a sample period.
  const int polls = bus.polls_while_busy();
  EXPECT_GE(polls, 1);
  EXPECT_LE(polls, 3);
  bus.out(WRITE, Blaster::CMD_DIRECT_OUTPUT);
  EXPECT_TRUE(bus.bit7());
  bus.polls_while_busy();
  bus.out(WRITE, 0xC0);
  EXPECT_TRUE(bus.bit7());
}

TEST(Blaster, DirectOutputSetsLevelAndSpeakerCommandsMute) {
  Bus bus;
  bus.reset();
  EXPECT_DOUBLE_EQ(bus.level_now(), 0.0);
  // Speaker off after reset: direct output is not heard.
  bus.out(WRITE, Blaster::CMD_DIRECT_OUTPUT);
  bus.wait(5 * PS_PER_US);
  bus.out(WRITE, 0xC0);
  bus.wait(5 * PS_PER_US);
  EXPECT_DOUBLE_EQ(bus.level_now(), 0.0);
  EXPECT_EQ(bus.dsp.output_byte(), 0xC0);
  bus.out(WRITE, Blaster::CMD_SPEAKER_ON);
  bus.wait(5 * PS_PER_US);
  EXPECT_DOUBLE_EQ(bus.level_now(), 0.5);
  bus.out(WRITE, Blaster::CMD_DIRECT_OUTPUT);
  bus.wait(5 * PS_PER_US);
  const Picoseconds written = bus.clock.now();
  bus.out(WRITE, 0x00);
  EXPECT_DOUBLE_EQ(bus.dsp.level_area(written - 1000, written + 1000), 0.5 * 1000 - 1000)
      << "the level changes at the data write";
  bus.wait(5 * PS_PER_US);
  EXPECT_DOUBLE_EQ(bus.level_now(), -1.0);
  bus.out(WRITE, Blaster::CMD_SPEAKER_OFF);
  bus.wait(5 * PS_PER_US);
  EXPECT_DOUBLE_EQ(bus.level_now(), 0.0);
  bus.out(WRITE, Blaster::CMD_SPEAKER_ON);
  bus.wait(5 * PS_PER_US);
  EXPECT_DOUBLE_EQ(bus.level_now(), -1.0) << "speaker on again: the held byte";
}

TEST(Blaster, ResetSilencesAndForgetsHalfCommand) {
  Bus bus;
  bus.out(WRITE, Blaster::CMD_SPEAKER_ON);
  bus.out(WRITE, Blaster::CMD_DIRECT_OUTPUT);
  bus.out(WRITE, 0xFF);
  bus.out(WRITE, Blaster::CMD_DIRECT_OUTPUT);  // its data byte never comes
  EXPECT_GT(bus.level_now(), 0.9);
  bus.reset();
  EXPECT_DOUBLE_EQ(bus.level_now(), 0.0);
  EXPECT_FALSE(bus.dsp.speaker_on());
  bus.out(WRITE, Blaster::CMD_SPEAKER_ON);  // a command, not the pending 10h's data
  EXPECT_TRUE(bus.dsp.speaker_on());
  EXPECT_EQ(bus.dsp.output_byte(), Blaster::REST_BYTE);
}

TEST(Blaster, BytesWrittenWhileResettingAreIgnored) {
  Bus bus;
  bus.out(RESET, 1);
  bus.out(WRITE, Blaster::CMD_SPEAKER_ON);  // held in reset
  bus.wait(10 * PS_PER_US);
  bus.out(RESET, 0);
  bus.out(WRITE, Blaster::CMD_SPEAKER_ON);  // restarting
  EXPECT_FALSE(bus.dsp.speaker_on());
  bus.polls_while_busy();
  bus.out(WRITE, Blaster::CMD_SPEAKER_ON);
  EXPECT_TRUE(bus.dsp.speaker_on());
}

TEST(Blaster, TooShortResetPulseIsNotTaken) {
  Bus bus;
  bus.out(WRITE, Blaster::CMD_SPEAKER_ON);
  bus.out(RESET, 1);
  bus.out(RESET, 0);  // one bus cycle: below the DSP's minimum pulse
  EXPECT_FALSE(bus.bit7());
  EXPECT_TRUE(bus.dsp.speaker_on());
}

TEST(Blaster, ParameterBytesOfOtherCommandsAreNotCommands) {
  Bus bus;
  bus.reset();
  // Time constant D1h (a command byte's value) for 40h, then a 14h DMA transfer of length
  // D1D1h, then speaker on.
  for (uint8_t b : {0x40, 0xD1, 0x14, 0xD1, 0xD1}) bus.out(WRITE, b);
  EXPECT_FALSE(bus.dsp.speaker_on());
  bus.out(WRITE, Blaster::CMD_SPEAKER_ON);
  EXPECT_TRUE(bus.dsp.speaker_on());
  // A command without parameters (D0h, halt DMA) is taken and ignored.
  bus.out(WRITE, 0xD0);
  bus.out(WRITE, Blaster::CMD_SPEAKER_OFF);
  EXPECT_FALSE(bus.dsp.speaker_on());
}

TEST(Blaster, OtherPortsOfTheCardFloat) {
  Bus bus;
  for (uint16_t offset : {0x00, 0x04, 0x06, 0x08, 0x09, 0x0F}) {
    EXPECT_EQ(bus.in(BASE + offset), 0xFF) << offset;
  }
}

TEST(Blaster, WorksAtAnotherBase) {
  constexpr uint16_t OTHER = 0x240;
  Bus bus(OTHER);
  bus.out(OTHER + Blaster::RESET_OFFSET, 1);
  bus.wait(10 * PS_PER_US);
  bus.out(OTHER + Blaster::RESET_OFFSET, 0);
  EXPECT_GT(bus.polls_while_busy(OTHER + Blaster::WRITE_OFFSET), 50);
  EXPECT_EQ(bus.in(OTHER + Blaster::READ_DATA_OFFSET), 0xAA);
  EXPECT_EQ(bus.in(BASE + Blaster::WRITE_OFFSET), 0xFF) << "nothing at the default base";
}

TEST(Blaster, NoCardMeansBusyForEver) {
  PortMap empty;  // a machine without the card does not map it
  for (int i = 0; i < 65535; ++i) {
    ASSERT_TRUE(empty.in8(WRITE) & Blaster::STATUS_BIT) << "read " << i;
    if (i == 0) empty.out8(RESET, 1);
    if (i == 10) empty.out8(RESET, 0);
  }
}

}  // namespace
}  // namespace pc
