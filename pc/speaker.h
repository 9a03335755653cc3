// The PC speaker: a cone driven by timer channel 2's output, gated by port 61h.
//
// On the PC the speaker's driver takes the AND of timer channel 2's output (OUT2) and bit 1 of
// port 61h ("speaker data"); bit 0 of the same port is the timer's gate, which the machine
// hands to the timer, not to the speaker. The driver either pushes current through the coil
// or not, so the cone has two positions:
//   rest     no current (OUT2 low, or bit 1 clear)   level 0
//   driven   current    (OUT2 high and bit 1 set)   level +1
// Rest is level 0, so an unused speaker is silent whatever the timer does. Music on the speaker
// is pulse-width modulation: the mean level over a timer period is the sound, the pulse rate
// is heard as a whine.
//
// Power-on state: OUT2 high (the timer's own power-on output, see pc/pit.h), bit 1 clear.
// The machine calls `timer_output` on every OUT2 change and `port_b` on every write of port
// 61h, both in time order.
#pragma once

#include <cstdint>

#include "pc/sound_device.h"

namespace pc {

class Speaker : public SoundDevice {
 public:
  static constexpr uint8_t PORT_B_SPEAKER_DATA = 0x02;  // port 61h bit 1
  static constexpr double REST_LEVEL = 0.0;
  static constexpr double DRIVEN_LEVEL = 1.0;

  // Timer channel 2's output changed at `at`.
  void timer_output(Picoseconds at, bool level);
  // Port 61h was written at `at` (bit 1: speaker data; the cone follows timer output AND bit 1).
  void port_b(Picoseconds at, uint8_t value);

  bool driven() const { return timer_high_ && data_on_; }

  double level_area(Picoseconds from, Picoseconds to) override;
  void discard_before(Picoseconds t) override;
  void add_means(const Picoseconds* edges, std::size_t count, double* means) override;

 private:
  void update(Picoseconds at);

  bool timer_high_ = true;
  bool data_on_ = false;
  LevelHistory history_{REST_LEVEL};
};

}  // namespace pc
