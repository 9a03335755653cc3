// The I/O port space (64 Ki byte ports) and the interface of a device behind ports.
// A port no device claims reads FFh (the floating ISA bus) and ignores writes, which is how a
// program sees an absent card.
#pragma once

#include <array>
#include <cstdint>

#include "pc/types.h"

namespace pc {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual uint8_t port_in(uint16_t port) = 0;
  virtual void port_out(uint16_t port, uint8_t value) = 0;
  // Asked right after a read of `port` at time `now`: the time up to which (exclusive) every
  // read of it would return the same bits under `mask` and have the same effect, as long as no
  // port or video memory is written and no event fires meanwhile. It lets a poll loop skip
  // ahead (Cpu::poll_in8). The default promises nothing beyond the present.
  virtual Picoseconds port_stable_until(uint16_t /*port*/, uint8_t /*mask*/, Picoseconds now) { return now; }
};

class PortMap {
 public:
  static constexpr uint8_t FLOATING_BUS = 0xFF;
  static constexpr Picoseconds NEVER_CHANGES = INT64_MAX;

  PortMap() { devices_.fill(nullptr); }
  // Claims ports first .. first + count - 1 for `device` (a later claim replaces an earlier).
  void map(uint16_t first, uint16_t count, PortDevice* device) {
    for (uint32_t p = first; p < uint32_t(first) + count && p < 0x10000; ++p) devices_[p] = device;
  }
  PortDevice* device_at(uint16_t port) const { return devices_[port]; }

  // The floating bus never changes.
  Picoseconds stable_until(uint16_t port, uint8_t mask, Picoseconds now) {
    PortDevice* d = devices_[port];
    return d ? d->port_stable_until(port, mask, now) : NEVER_CHANGES;
  }

  uint8_t in8(uint16_t port) {
    PortDevice* d = devices_[port];
    return d ? d->port_in(port) : FLOATING_BUS;
  }
  void out8(uint16_t port, uint8_t value) {
    if (PortDevice* d = devices_[port]) d->port_out(port, value);
  }

 private:
  std::array<PortDevice*, 0x10000> devices_;
};

}  // namespace pc
