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
// is heard as a faint whine.
//
// What the listener hears is the cone's motion through the speaker's acoustic path: a small
// speaker (a 2 to 2 1/4 inch paper cone, the usual part) behind the front panel of a PC case.
// The figures are our choice, typical of such speakers' published responses; no one PC is
// measured, so they are uncertain by a few hundred hertz:
//   - the cone: its piston range ends at about CONE_CORNER_HZ; above it the cone breaks up
//     and its output falls at 12 dB per octave, with a mild break-up peak (CONE_Q);
//   - the case: the cone faces the inside of the front panel and sounds through its slots;
//     the air in the gap and the slots is a second, well-damped acoustic low-pass
//     (CASE_CORNER_HZ, CASE_Q, damped by the slots' resistance);
//   - the baffle: the case is open and small, so below about BAFFLE_CORNER_HZ the waves from
//     the cone's front and back cancel more and more: a gentle (first-order) high-pass.
// Together (the two low-passes make a maximally flat fourth-order one): flat from 400 Hz to
// 4 kHz within 1 dB, -3 dB at 200 Hz and at 5 kHz. The sink realises the sections with the
// bilinear transform, corners prewarped, which squeezes the response above them towards the
// output's 24 kHz limit: as heard, -18.5 dB at 8 kHz, -28 dB at 10 kHz and -62 dB at 17 kHz,
// where the pulse carrier of sampled sound lies at the top rates (the analog sections alone:
// -16, -24, -43 dB). That steeper fall is the model we keep: a small cone's output drops
// steeply once it breaks up, and it puts the carrier some 35 dB under the music, heard
// faintly, while the music's band is not muffled.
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

  static constexpr double CONE_CORNER_HZ = 5000;
  static constexpr double CONE_Q = 1.3066;  // with CASE_Q: the Q pair of a flat 4th order
  static constexpr double CASE_CORNER_HZ = 5000;
  static constexpr double CASE_Q = 0.5412;
  static constexpr double BAFFLE_CORNER_HZ = 200;

  // Timer channel 2's output changed at `at`.
  void timer_output(Picoseconds at, bool level);
  // Port 61h was written at `at` (bit 1: speaker data; the cone follows timer output AND bit 1).
  void port_b(Picoseconds at, uint8_t value);

  bool driven() const { return timer_high_ && data_on_; }

  LevelHistory& levels() override { return history_; }
  std::vector<FilterSection> acoustic_response() const override;

 private:
  void update(Picoseconds at);

  bool timer_high_ = true;
  bool data_on_ = false;
  LevelHistory history_{REST_LEVEL};
};

}  // namespace pc
