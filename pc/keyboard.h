// The keyboard controller as a PC/XT-style program sees it, and system control port B.
// Ports:
//   60h  read: the last scan code the keyboard sent (set 1: make code, break = make | 80h). It
//        keeps that byte until the next one arrives; reading does not clear it.
//   61h  read/write: bit 0 timer 2 gate, bit 1 speaker data (both wired by the machine to the
//        timer and the speaker), bit 7 keyboard acknowledge (pulsed high then low by the BIOS
//        handler; kept, no effect here). Reset value 00h.
//   64h  read: status, bit 0 set while a byte waits unread since its IRQ (informational).
// IRQ1 is raised once per byte, at the byte's time. Input is a queue of (virtual time, scan
// code) fed by a script or a front end; bytes at equal times keep their queue order.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

#include "pc/clock.h"
#include "pc/ports.h"

namespace pc {

class Keyboard : public PortDevice, public EventTarget {
 public:
  static constexpr uint16_t DATA_PORT = 0x60;
  static constexpr uint16_t CONTROL_PORT_B = 0x61;
  static constexpr uint16_t STATUS_PORT = 0x64;
  static constexpr uint8_t BREAK_BIT = 0x80;

  using IrqLine = std::function<void()>;
  using PortBListener = std::function<void(uint8_t value)>;

  Keyboard(Clock& clock, IrqLine irq1);

  void set_port_b_listener(PortBListener listener) { port_b_listener_ = std::move(listener); }

  // A byte arriving at time `at` (not before now). Bytes keep the order they were queued in.
  void queue_scan_code(Picoseconds at, uint8_t scan_code);
  // Make then break code, `hold` apart.
  void queue_key_press(Picoseconds at, uint8_t make_code, Picoseconds hold);

  uint8_t port_in(uint16_t port) override;
  void port_out(uint16_t port, uint8_t value) override;
  void on_event(int source, Picoseconds when) override;

  uint8_t port_b() const { return port_b_; }

 private:
  struct Input {
    Picoseconds at;
    uint8_t code;
  };
  void schedule();

  Clock& clock_;
  IrqLine irq1_;
  PortBListener port_b_listener_;
  std::deque<Input> queue_;
  int source_;
  uint8_t data_ = 0;
  uint8_t port_b_ = 0;
  bool unread_ = false;
};

}  // namespace pc
