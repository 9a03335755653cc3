// The VGA's beam: line and frame timing from the registers, the line counter, vertical retrace
// and blanking, and input status register 1 (3DAh).
//
// Clocks: MISC bits 3-2 select the master clock, 00 = 25.175 MHz, 01 = 28.322 MHz (IBM's
// crystals; 10 and 11 are external SVGA clocks a VGA lacks: they run at 25.175 MHz here).
// SEQ 01h bit 3 halves it into the dot clock; a character is 8 or 9 dots (SEQ 01h bit 0).
//   line       = (HT + 5) characters           (CRTC 00h)
//   display    = characters 0 .. HDE             (CRTC 01h); display enable ends after HDE + 1
//   frame      = VT + 2 lines                    (CRTC 06h + overflow)
// So mode 13h: 25.175 MHz / 8 / 100 = 31.469 kHz, / 449 = 70.09 Hz; VT = 20Dh gives 527 lines
// and 59.71 Hz, VT = 214h 534 lines and 58.93 Hz. No rate is written anywhere but here.
//
// Line times are kept exact: line n after the last timing change starts at
// epoch + floor(n x line length), the length being a rational number of picoseconds, so
// nothing drifts however long a run is. A change of the horizontal timing (CRTC 00h, 01h,
// SEQ 01h, MISC clock bits) takes effect at the next line start, as the CRTC's counters only
// compare at character and line boundaries.
//
// Vertical events are evaluated at the start of a line, from the registers as they stand then:
//   retrace (vsync) starts at line VRS and ends at the next line whose bits 3-0 equal VRE
//   blanking starts at line SVB and ends at the next line whose bits 7-0 equal EVB (IBM's
//   reference describes an 8-bit compare; some clones compare 7 bits, which BIOS modes cannot
//   tell apart: 406-440 either way)
// Both can run across the end of a frame into the next one (the retimed 240-line modes blank
// from line 438 to line 40; blanking from line 359 with EVB = 06h lasts to line 517). CRTC 17h bit 7 = 0 (syncs disabled) keeps the retrace bit at 0.
//
// Input status 1, bits: 0 = display disabled (past HDE in the line, or past VDE in the frame);
// 3 = vertical retrace in progress. The others read 0.
#pragma once

#include <cstdint>

#include "pc/types.h"
#include "pc/vga/crtc.h"
#include "pc/vga/seq.h"

namespace pc::vga {

constexpr int64_t MASTER_CLOCK_25_HZ = 25'175'000;
constexpr int64_t MASTER_CLOCK_28_HZ = 28'322'000;
constexpr uint8_t MISC_COLOR_IO = 0x01;
constexpr uint8_t MISC_RAM_ENABLE = 0x02;
constexpr uint8_t STATUS_DISPLAY_DISABLED = 0x01;
constexpr uint8_t STATUS_RETRACE = 0x08;

struct LineTiming {
  int64_t master_hz = MASTER_CLOCK_25_HZ;
  int64_t line_clocks = 800;    // master clocks per line
  int64_t display_clocks = 640; // master clocks of display enable
  Picoseconds line_whole_ps = 0;  // floor of the line length
  int64_t line_remainder = 0;     // the rest, in 1/master_hz picoseconds
  Picoseconds display_ps = 0;

  static LineTiming derive(uint8_t misc, const Sequencer& seq, const Crtc& crtc);
  bool operator==(const LineTiming&) const = default;
};

struct BeamEvents {
  bool retrace_started = false;
  bool retrace_ended = false;
};

class Beam {
 public:
  // Starts a frame at line 0 at time `at`.
  void restart(Picoseconds at, const LineTiming& timing);
  // Goes on to the next line (new horizontal timing from its start on, if given); the counter
  // wraps to 0 after `total_lines` lines. Returns true when a new frame begins.
  bool next_line(int total_lines, const LineTiming* new_timing);
  // Vertical retrace and blanking at the start of the current line.
  BeamEvents begin_line(const Crtc& crtc);
  // Whether begin_line would change the retrace or blanking state at line `line` (from the
  // state as it is now).
  bool changes_at(int line, const Crtc& crtc) const {
    if (retrace_ ? (line & 0x0F) == crtc.retrace_end_bits() : line == crtc.retrace_start() && crtc.syncs_on())
      return true;
    return blank_ ? (line & 0xFF) == crtc.blank_end_bits() : line == crtc.blank_start();
  }
  // How many lines after the current one have started by time `t` (0 if none).
  int64_t lines_started_by(Picoseconds t) const;
  // Goes on `k` lines at once, within the frame (no wrap), with the same timing and without
  // evaluating the lines' starts: only for lines where begin_line would change nothing.
  void skip_lines(int64_t k);

  int line() const { return line_; }
  Picoseconds display_end() const { return start_ + timing_.display_ps; }
  Picoseconds line_end() const { return end_; }
  // Start of the line `k` lines after the current one, with the current timing.
  Picoseconds line_start_after(int64_t k) const { return time_of(lines_ + k); }
  const LineTiming& timing() const { return timing_; }

  bool in_retrace() const { return retrace_; }
  bool in_vertical_blank() const { return blank_; }

  // Input status 1 at time `now` within the current line.
  uint8_t status(Picoseconds now, int display_end_line) const {
    uint8_t s = retrace_ ? STATUS_RETRACE : 0;
    if (line_ > display_end_line || now >= display_end()) s |= STATUS_DISPLAY_DISABLED;
    return s;
  }

 private:
  Picoseconds time_of(int64_t n) const {
    return epoch_ + n * timing_.line_whole_ps + (n * timing_.line_remainder) / timing_.master_hz;
  }

  LineTiming timing_;
  Picoseconds epoch_ = 0;  // start of line 0 of the current timing
  int64_t lines_ = 0;      // lines since the epoch
  Picoseconds start_ = 0, end_ = 0;
  // (lines_ + 1) x line_remainder modulo master_hz: end_'s part of a picosecond carried on, so
  // that going on one line adds without a division.
  int64_t end_carry_ = 0;
  int line_ = 0;
  bool retrace_ = false, blank_ = false;
};

}  // namespace pc::vga
