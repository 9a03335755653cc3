/*
 * Feeds timed scan codes to the emulated machine. Queued bytes stay sorted by time, and the clock
 * holds one event, for the earliest. When it fires, the byte moves to the data port, the next
 * event is set and IRQ 1 is raised, last, so its handler finds the byte ready.
 */
#include "pc/keyboard.h"

#include <algorithm>

namespace pc {

Keyboard::Keyboard(Clock& clock, IrqLine irq1) : clock_(clock), irq1_(std::move(irq1)) {
  source_ = clock_.add_source(this);
}

void Keyboard::queue_scan_code(Picoseconds at, uint8_t scan_code) {
  // A time already past becomes now, so the clock is never given an overdue event.
  at = std::max(at, clock_.now());
  // Stable insert: after every byte at the same time or earlier.
  auto it = std::upper_bound(queue_.begin(), queue_.end(), at,
                             [](Picoseconds t, const Input& in) { return t < in.at; });
  queue_.insert(it, Input{at, scan_code});
  schedule();
}

void Keyboard::queue_key_press(Picoseconds at, uint8_t make_code, Picoseconds hold) {
  queue_scan_code(at, make_code);
  queue_scan_code(at + hold, uint8_t(make_code | BREAK_BIT));
}

void Keyboard::schedule() {
  if (queue_.empty())
    clock_.cancel(source_);
  else
    clock_.schedule(source_, queue_.front().at);
}

void Keyboard::on_event(int, Picoseconds) {
  // The queue cannot be empty here, since schedule cancels the event when it is.
  data_ = queue_.front().code;
  queue_.pop_front();
  unread_ = true;
  schedule();
  irq1_();
}

uint8_t Keyboard::port_in(uint16_t port) {
  switch (port) {
    case DATA_PORT:
      unread_ = false;
      return data_;
    case CONTROL_PORT_B:
      return port_b_;
    default:
      return unread_ ? 0x01 : 0x00;
  }
}

void Keyboard::port_out(uint16_t port, uint8_t value) {
  if (port != CONTROL_PORT_B) return;
  port_b_ = value;
  if (port_b_listener_) port_b_listener_(value);
}

}  // namespace pc
