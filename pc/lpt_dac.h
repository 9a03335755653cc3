// An 8-bit DAC on a parallel port's data register (the resistor-ladder kind a printer port
// drives directly).
//
// Port: one, the printer port's data register (the machine maps it at 378h, 278h or 3BCh).
//   write  the byte is latched and drives the DAC at once
//   read   the byte last written (the data register reads back its latch)
// Level: (byte - 80h) / 80h, so 80h is the rest level 0, 00h is -1 and FFh is 127/128.
// Power-on value: 80h. Real printer ports come up with whatever the BIOS left; we start the
// latch at the DAC's midpoint so an unused DAC is silent and a first write of 80h makes no
// click.
#pragma once

#include <cstdint>

#include "pc/clock.h"
#include "pc/ports.h"
#include "pc/sound_device.h"

namespace pc {

class LptDac : public PortDevice, public SoundDevice {
 public:
  static constexpr uint8_t REST_BYTE = UNSIGNED_BYTE_MIDPOINT;

  explicit LptDac(Clock& clock) : clock_(clock) {}

  uint8_t port_in(uint16_t port) override;
  void port_out(uint16_t port, uint8_t value) override;

  uint8_t value() const { return latch_; }

  LevelHistory& levels() override { return history_; }

 private:
  Clock& clock_;
  uint8_t latch_ = REST_BYTE;
  LevelHistory history_{0.0};
};

}  // namespace pc
