#include "pc/vga/timing.h"

#include <algorithm>

namespace pc::vga {

namespace {
constexpr uint8_t MISC_CLOCK_SHIFT = 2;
constexpr uint8_t MISC_CLOCK_28 = 1;
}  // namespace

LineTiming LineTiming::derive(uint8_t misc, const Sequencer& seq, const Crtc& crtc) {
  LineTiming t;
  t.master_hz = ((misc >> MISC_CLOCK_SHIFT) & 3) == MISC_CLOCK_28 ? MASTER_CLOCK_28_HZ : MASTER_CLOCK_25_HZ;
  const int64_t char_clocks = int64_t(seq.char_dots()) * (seq.dot_clock_halved() ? 2 : 1);
  const int64_t total_chars = crtc.horizontal_total_chars();
  t.line_clocks = total_chars * char_clocks;
  t.display_clocks = std::min<int64_t>(crtc.display_chars(), total_chars) * char_clocks;
  const int64_t numerator = t.line_clocks * PS_PER_S;  // < 2^63: at most 2304 clocks x 10^12
  t.line_whole_ps = numerator / t.master_hz;
  t.line_remainder = numerator % t.master_hz;
  t.display_ps = t.display_clocks * PS_PER_S / t.master_hz;
  return t;
}

void Beam::restart(Picoseconds at, const LineTiming& timing) {
  timing_ = timing;
  epoch_ = at;
  lines_ = 0;
  line_ = 0;
  start_ = at;
  end_ = time_of(1);
  end_carry_ = timing_.line_remainder;
  retrace_ = blank_ = false;
}

bool Beam::next_line(int total_lines, const LineTiming* new_timing) {
  start_ = end_;
  if (new_timing && !(*new_timing == timing_)) {
    timing_ = *new_timing;
    epoch_ = end_;
    lines_ = 0;
    end_ = time_of(1);
    end_carry_ = timing_.line_remainder;
  } else {
    // time_of(lines_ + 1) by steps: the remainder's carry grows by less than a picosecond per
    // line (line_remainder < master_hz).
    ++lines_;
    end_ += timing_.line_whole_ps;
    end_carry_ += timing_.line_remainder;
    if (end_carry_ >= timing_.master_hz) {
      end_carry_ -= timing_.master_hz;
      ++end_;
    }
  }
  ++line_;
  if (line_ >= total_lines) {
    line_ = 0;
    return true;
  }
  return false;
}

int64_t Beam::lines_started_by(Picoseconds t) const {
  if (t < end_) return 0;
  // time_of(n) lies within n picoseconds above epoch + n x line_whole_ps, far less than a line.
  int64_t n = (t - epoch_) / timing_.line_whole_ps;
  while (n > lines_ && time_of(n) > t) --n;
  return n - lines_;
}

void Beam::skip_lines(int64_t k) {
  lines_ += k;
  line_ += int(k);
  start_ = time_of(lines_);
  end_ = time_of(lines_ + 1);
  end_carry_ = ((lines_ + 1) * timing_.line_remainder) % timing_.master_hz;
}

BeamEvents Beam::begin_line(const Crtc& crtc) {
  BeamEvents e;
  // The end conditions compare only the low bits of the line counter, so a pulse may run past
  // the end of the frame. The end is tested before the start, so the line where a pulse begins
  // never ends it: a width of 0 means 16 lines of retrace, 256 of blanking.
  if (retrace_ && (line_ & 0x0F) == crtc.retrace_end_bits()) {
    retrace_ = false;
    e.retrace_ended = true;
  }
  if (!retrace_ && line_ == crtc.retrace_start() && crtc.syncs_on()) {
    retrace_ = true;
    e.retrace_started = true;
  }
  if (blank_ && (line_ & 0xFF) == crtc.blank_end_bits()) blank_ = false;
  if (!blank_ && line_ == crtc.blank_start()) blank_ = true;
  return e;
}

}  // namespace pc::vga
