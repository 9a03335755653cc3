// The 8253/8254 programmable interval timer, channels 0 and 2, clocked at `PIT_CLOCK` Hz.
// Ports: 40h channel 0 data, 41h channel 1 (DRAM refresh: accepted, not modelled), 42h channel 2
// data, 43h control word.
//
// Control word (port 43h):
//   bits 7-6  channel (0-2; 3 = read-back, not supported: ignored)
//   bits 5-4  access: 00 latch the count, 01 low byte only, 10 high byte only, 11 low then high
//   bits 3-1  mode (0 one-shot on terminal count, 2 rate generator, 3 square wave; 6, 7 alias 2, 3)
//   bit  0    BCD counting (not supported: counts are binary)
//
// Timing. The input clock has edge k at round(k x 10^12 / PIT_CLOCK) ps since power-on, so no
// period drifts. A count written at time t is loaded on the first edge after t and then counts
// down one per edge; a count of 0 means 65536.
//   Channel 0 (IRQ0): in modes 2 and 3 the output rises, and IRQ0 is raised, every D edges after
//   the load; writing a new count while it runs takes effect when the current period ends, as
//   on the chip. Writing a control word stops the channel until its count is written. Mode 0
//   raises IRQ0 once, when the count reaches 0.
//   Channel 2 (the speaker): mode 0 only. The control word sets the output low; each count
//   write sets it low and restarts the count, and the output goes high N + 1 edges after the
//   write (the load edge, then N counts), and stays high. The gate (port 61h bit 0, wired by the
//   machine) suspends counting while low. Every output change goes to the output listener, in
//   time order. Other modes on channel 2 hold the output high (no program here uses them).
#pragma once

#include <cstdint>
#include <functional>

#include "pc/clock.h"
#include "pc/ports.h"
#include "pc/services.h"

namespace pc {

class Pit : public PortDevice, public EventTarget {
 public:
  static constexpr uint32_t PIT_CLOCK = TIMER_CLOCK_HZ;  // Hz, the constant the programs divide by
  static constexpr uint16_t CHANNEL0_PORT = 0x40;
  static constexpr uint16_t CHANNEL1_PORT = 0x41;
  static constexpr uint16_t CHANNEL2_PORT = 0x42;
  static constexpr uint16_t CONTROL_PORT = 0x43;

  using IrqLine = std::function<void()>;
  using OutputListener = std::function<void(Picoseconds at, bool level)>;

  Pit(Clock& clock, IrqLine irq0);

  void set_channel2_listener(OutputListener listener) { out2_listener_ = std::move(listener); }
  void set_gate2(bool high);
  bool out2() const { return out2_; }

  uint8_t port_in(uint16_t port) override;
  void port_out(uint16_t port, uint8_t value) override;
  void on_event(int source, Picoseconds when) override;

  // The time of input clock edge k, and the first edge strictly after time t.
  static Picoseconds edge_time(int64_t k);
  static int64_t first_edge_after(Picoseconds t);

  uint8_t channel0_mode() const { return ch_[0].mode; }
  uint32_t channel0_divisor() const { return ch_[0].divisor; }

 private:
  enum Access : uint8_t { LATCH = 0, LOW = 1, HIGH = 2, LOW_HIGH = 3 };
  struct Channel {
    uint8_t mode = 3;
    Access access = LOW_HIGH;
    bool write_high_next = false;  // low/high flip-flop for writes
    bool read_high_next = false;
    uint16_t partial = 0;          // low byte written, waiting for the high byte
    uint32_t divisor = 0x10000;    // 1..65536
    uint32_t pending_divisor = 0;  // a new count for the next period (0 = none)
    bool running = false;
    int64_t load_edge = 0;         // edge at which the current period started
    bool latched = false;
    uint16_t latch = 0;
  };

  void write_count(int n, uint16_t count);
  uint16_t current_count(int n) const;
  void schedule_channel0();
  void set_out2(Picoseconds at, bool level);
  void schedule_channel2();

  Clock& clock_;
  IrqLine irq0_;
  OutputListener out2_listener_;
  Channel ch_[3];
  int source0_, source2_;
  int64_t periods_done0_ = 0;  // periods completed since load_edge
  bool gate2_ = false;
  bool out2_ = true;
  int64_t remaining2_ = 0;  // channel 2: edges still to count while the gate was low
};

}  // namespace pc
