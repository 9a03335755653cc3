// The VGA. (Placeholder interface: the VGA folder fills this in.)
#pragma once

#include <cstdint>

#include "pc/clock.h"
#include "pc/frame.h"
#include "pc/memory.h"
#include "pc/ports.h"

namespace pc {

// Time of one byte access to video memory over the bus.
constexpr Picoseconds VRAM_CYCLE = PS_PER_US / 10;

class Vga : public PortDevice, public MemoryWindow, public EventTarget {
 public:
  explicit Vga(Clock& clock);

  // Ports 3B0h-3DFh are claimed by the machine for the VGA.
  static constexpr uint16_t FIRST_PORT = 0x3B0;
  static constexpr uint16_t PORT_COUNT = 0x30;

  uint8_t port_in(uint16_t port) override;
  void port_out(uint16_t port, uint8_t value) override;
  uint8_t window_read(uint32_t linear) override;
  void window_write(uint32_t linear, uint8_t value) override;
  void on_event(int source, Picoseconds when) override;

  // BIOS INT 10h function 00h: mode 03h, 0Dh, 12h or 13h; bit 7 of `mode` keeps video memory.
  // Returns false for a mode it does not know (nothing changes).
  bool set_mode(uint8_t mode);
  void set_frame_sink(FrameSink* sink) { sink_ = sink; }

 private:
  Clock& clock_;
  FrameSink* sink_ = nullptr;
};

}  // namespace pc
