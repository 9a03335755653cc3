#include "pc/pit.h"

#include <cstdint>

namespace pc {

namespace {
__extension__ typedef __int128 Wide;  // edge times need more than 64 bits in the product
constexpr uint32_t FULL_COUNT = 0x10000;
uint32_t count_of(uint16_t written) { return written == 0 ? FULL_COUNT : written; }
}  // namespace

Pit::Pit(Clock& clock, IrqLine irq0) : clock_(clock), irq0_(std::move(irq0)) {
  source0_ = clock_.add_source(this);
  source2_ = clock_.add_source(this);
  ch_[2].mode = 0;
}

Picoseconds Pit::edge_time(int64_t k) {
  // round(k x 10^12 / PIT_CLOCK), split as k x q + round(k x r / PIT_CLOCK) with
  // 10^12 = q x PIT_CLOCK + r, so that the usual case needs no 128-bit division.
  constexpr int64_t Q = PS_PER_S / PIT_CLOCK;
  constexpr int64_t R = PS_PER_S % PIT_CLOCK;
  constexpr int64_t SAFE_EDGES = INT64_MAX / R;  // k x r fits in 64 bits below this
  if (k >= 0 && k < SAFE_EDGES) {
    const uint64_t n = uint64_t(k);  // unsigned: the division by the constant is a plain multiply
    return Picoseconds(n * Q + (n * R + PIT_CLOCK / 2) / PIT_CLOCK);
  }
  const Wide num = Wide(k) * PS_PER_S;
  return Picoseconds((num + PIT_CLOCK / 2) / PIT_CLOCK);
}

int64_t Pit::first_edge_after(Picoseconds t) {
  // Smallest k with edge_time(k) > t; start from the floor estimate floor(t x PIT_CLOCK / 10^12)
  // and correct. For t >= 0 the estimate is worked out per whole second and the rest, each
  // product within 64 bits, without a 128-bit division.
  const uint64_t u = uint64_t(t);
  int64_t k = t >= 0 ? int64_t(u / PS_PER_S * PIT_CLOCK + u % PS_PER_S * PIT_CLOCK / PS_PER_S)
                     : int64_t((Wide(t) * PIT_CLOCK) / PS_PER_S);
  if (edge_time(k) <= t) {
    // The usual case: the edges before k + 1 are known to lie at or before t.
    do ++k;
    while (edge_time(k) <= t);
    return k;
  }
  while (k > 0 && edge_time(k - 1) > t) --k;
  return k;
}

void Pit::set_out2(Picoseconds at, bool level) {
  if (out2_ == level) return;
  out2_ = level;
  if (out2_listener_) out2_listener_(at, level);
}

uint8_t Pit::port_in(uint16_t port) {
  const int n = port - CHANNEL0_PORT;
  if (n < 0 || n > 2) return 0xFF;
  Channel& c = ch_[n];
  const uint16_t value = c.latched ? c.latch : current_count(n);
  uint8_t byte;
  switch (c.access) {
    case LOW: byte = uint8_t(value); c.latched = false; break;
    case HIGH: byte = uint8_t(value >> 8); c.latched = false; break;
    default:
      byte = c.read_high_next ? uint8_t(value >> 8) : uint8_t(value);
      // The latch is released only after the high byte, so both bytes of a latched read belong to
      // the same count.
      if (c.read_high_next) c.latched = false;
      c.read_high_next = !c.read_high_next;
  }
  return byte;
}

uint16_t Pit::current_count(int n) const {
  const Channel& c = ch_[n];
  if (!c.running) return uint16_t(c.divisor);
  const int64_t now_edge = first_edge_after(clock_.now()) - 1;
  const int64_t elapsed = now_edge - c.load_edge;
  if (elapsed < 0) return uint16_t(c.divisor);
  // The count reloads each period: with divisor 70 and 75 edges elapsed it reads 70 - 5 = 65. A
  // full count of 65536 reads as 0.
  if (c.mode == 2 || c.mode == 3) return uint16_t(c.divisor - uint32_t(elapsed % c.divisor));
  return elapsed >= int64_t(c.divisor) ? 0 : uint16_t(c.divisor - uint32_t(elapsed));
}

void Pit::port_out(uint16_t port, uint8_t value) {
  if (port == CHANNEL1_PORT) return;  // refresh timer: not modelled
  if (port == CONTROL_PORT) {
    const int n = value >> 6;
    if (n == 3 || n == 1) return;
    Channel& c = ch_[n];
    const Access access = Access((value >> 4) & 3);
    if (access == LATCH) {
      c.latch = current_count(n);
      c.latched = true;
      c.read_high_next = false;
      return;
    }
    c.access = access;
    c.mode = (value >> 1) & 7;
    if (c.mode >= 6) c.mode -= 4;
    c.write_high_next = false;
    c.read_high_next = false;
    // With running clear, the next count for channel 0 loads at once instead of waiting as
    // pending_divisor for a period end.
    c.running = false;
    c.pending_divisor = 0;
    if (n == 0) {
      clock_.cancel(source0_);
    } else {
      clock_.cancel(source2_);
      set_out2(clock_.now(), c.mode != 0);  // mode 0: output low after the control word
    }
    return;
  }
  const int n = port - CHANNEL0_PORT;
  Channel& c = ch_[n];
  switch (c.access) {
    case LOW: write_count(n, value); break;
    case HIGH: write_count(n, uint16_t(value << 8)); break;
    default:
      if (!c.write_high_next) {
        c.partial = value;
        c.write_high_next = true;
        if (n == 2 && c.mode == 0) set_out2(clock_.now(), false);  // the first byte stops it
      } else {
        c.write_high_next = false;
        write_count(n, uint16_t(c.partial | (value << 8)));
      }
  }
}

void Pit::write_count(int n, uint16_t count) {
  Channel& c = ch_[n];
  const uint32_t d = count_of(count);
  const Picoseconds now = clock_.now();
  if (n == 0) {
    if (c.running && (c.mode == 2 || c.mode == 3)) {
      c.pending_divisor = d;  // takes effect at the end of the current period
      return;
    }
    c.divisor = d;
    c.running = true;
    c.load_edge = first_edge_after(now);
    periods_done0_ = 0;
    schedule_channel0();
    return;
  }
  // Channel 2.
  c.divisor = d;
  if (c.mode != 0) {
    set_out2(now, true);
    return;
  }
  set_out2(now, false);
  c.running = true;
  c.load_edge = first_edge_after(now);
  remaining2_ = int64_t(d);
  schedule_channel2();
}

void Pit::schedule_channel0() {
  const Channel& c = ch_[0];
  // Counting whole periods from the load edge keeps rounding from adding up: load edge 1 and
  // divisor 70 give edges 71, 141, 211.
  const int64_t edge = c.load_edge + (periods_done0_ + 1) * int64_t(c.divisor);
  clock_.schedule(source0_, edge_time(edge));
}

void Pit::schedule_channel2() {
  Channel& c = ch_[2];
  if (!c.running || !gate2_) {
    clock_.cancel(source2_);
    return;
  }
  clock_.schedule(source2_, edge_time(c.load_edge + remaining2_));
}

void Pit::set_gate2(bool high) {
  if (high == gate2_) return;
  Channel& c = ch_[2];
  const Picoseconds now = clock_.now();
  if (c.running && c.mode == 0) {
    if (!high) {
      // Counting stops: keep the edges still to count.
      const int64_t passed = first_edge_after(now) - 1 - c.load_edge;
      // With 60 edges left from load edge 5, a gate falling just after edge 25 leaves 40. If
      // passed is not positive the count has not begun, so all of it remains.
      remaining2_ = passed > 0 ? remaining2_ - passed : remaining2_;
      if (remaining2_ < 1) remaining2_ = 1;
    }
    c.load_edge = first_edge_after(now);
  }
  gate2_ = high;
  schedule_channel2();
}

void Pit::on_event(int source, Picoseconds when) {
  if (source == source0_) {
    Channel& c = ch_[0];
    if (c.mode == 2 || c.mode == 3) {
      ++periods_done0_;
      if (c.pending_divisor) {
        // Moves the load edge to the end of the period just finished, which needs the old divisor:
        // 1 + 3 x 70 = 211, so a new divisor of 100 next interrupts at edge 311.
        c.load_edge += periods_done0_ * int64_t(c.divisor);
        periods_done0_ = 0;
        c.divisor = c.pending_divisor;
        c.pending_divisor = 0;
      }
      schedule_channel0();
    } else {
      c.running = false;
    }
    // Called last because the callback may write this timer's ports. A control word written there
    // must cancel the event just scheduled, not be undone by a later schedule.
    irq0_();
    return;
  }
  // Channel 2 reached its terminal count.
  ch_[2].running = false;
  set_out2(when, true);
}

}  // namespace pc
