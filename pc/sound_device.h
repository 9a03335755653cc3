// What the audio sink needs of a sound device: its output level over virtual time, kept as the
// record of its level changes, and the acoustic path by which the listener hears it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pc/types.h"

namespace pc {

// The level of an unsigned 8-bit DAC value, as the 8-bit converters here take it: 80h is the
// rest level 0, 00h is -1, FFh is 127/128.
constexpr uint8_t UNSIGNED_BYTE_MIDPOINT = 0x80;
constexpr double level_of_unsigned_byte(uint8_t byte) {
  return (int(byte) - UNSIGNED_BYTE_MIDPOINT) / double(UNSIGNED_BYTE_MIDPOINT);
}

// A piecewise-constant level over virtual time, kept as the list of its changes (time, new
// level) in time order. A device appends a change when its output changes; the sink takes the
// changes it renders.
//
// Memory stays bounded even when nobody consumes the history (a run without an audio sink):
// beyond MAX_CHANGES the oldest change is folded into the level before the history, so only
// an area asked for more than MAX_CHANGES changes in the past would come out wrong: about 7 s
// of the busiest device (the speaker at 18 kHz, two changes per sample), 4 MiB. A front end
// renders the sink at least once per frame, far more often than that.
class LevelHistory {
 public:
  static constexpr std::size_t MAX_CHANGES = std::size_t(1) << 18;

  explicit LevelHistory(double initial_level = 0) : base_level_(initial_level) {}

  // The level becomes `level` at time `at`. Changes arrive in time order; one that names an
  // earlier time than the last recorded change is taken at the last change's time, so the
  // history stays ordered. A second change at the same time replaces the first.
  void set(Picoseconds at, double level) {
    if (head_ < changes_.size()) {
      Change& last = changes_.back();
      if (at <= last.at) {
        last.level = level;
        const double before = changes_.size() - head_ >= 2 ? changes_[changes_.size() - 2].level
                                                            : base_level_;
        if (before == level) changes_.pop_back();
        return;
      }
      if (last.level == level) return;
    } else if (base_level_ == level) {
      return;
    }
    if (changes_.size() - head_ >= MAX_CHANGES) {
      base_level_ = changes_[head_].level;
      ++head_;
      compact();  // elsewhere the front only grows where the changes are taken or discarded
    }
    changes_.push_back({at, level});
  }

  // The level after every recorded change.
  double level() const { return head_ < changes_.size() ? changes_.back().level : base_level_; }

  // The integral of the level over [from, to), in level x picoseconds; 0 when to <= from.
  double area(Picoseconds from, Picoseconds to) const {
    if (to <= from) return 0;
    std::size_t i = head_;
    const std::size_t n = changes_.size();
    double level = base_level_;
    while (i < n && changes_[i].at <= from) level = changes_[i++].level;
    double sum = 0;
    Picoseconds t = from;
    while (i < n && changes_[i].at < to) {
      sum += level * double(changes_[i].at - t);
      t = changes_[i].at;
      level = changes_[i++].level;
    }
    return sum + level * double(to - t);
  }

  // Hands every change before `t` to step(at, size), size being the new level minus the old,
  // in time order, and forgets it.
  template <class StepFn>
  void take_changes_before(Picoseconds t, StepFn&& step) {
    double level = base_level_;
    while (head_ < changes_.size() && changes_[head_].at < t) {
      const Change& c = changes_[head_++];
      step(c.at, c.level - level);
      level = c.level;
    }
    base_level_ = level;
    compact();
  }

  // Forgets the changes at or before `t`; the level at `t` is kept.
  void discard_before(Picoseconds t) {
    while (head_ < changes_.size() && changes_[head_].at <= t) base_level_ = changes_[head_++].level;
    compact();
  }

  std::size_t size() const { return changes_.size() - head_; }

 private:
  struct Change {
    Picoseconds at;
    double level;
  };
  // Drops the consumed front of the vector once it is the larger part, so appends and
  // discards cost amortised constant time and the vector's storage is reused, not reallocated.
  void compact() {
    constexpr std::size_t MIN_COMPACT = 256;
    if (head_ >= MIN_COMPACT && head_ * 2 >= changes_.size()) {
      changes_.erase(changes_.begin(), changes_.begin() + std::ptrdiff_t(head_));
      head_ = 0;
    }
  }

  double base_level_;
  std::vector<Change> changes_;
  std::size_t head_ = 0;
};

// One section of the acoustic path from a device's output to the listener, given as the
// analog filter it models; the sink realises it at its own sample rate.
struct FilterSection {
  enum class Kind {
    LOW_PASS_2ND_ORDER,   // corner_hz and q
    HIGH_PASS_1ST_ORDER,  // corner_hz (q unused)
  };
  Kind kind;
  double corner_hz;
  double q = 0;
};

class SoundDevice {
 public:
  virtual ~SoundDevice() = default;
  // The device's output level over virtual time, from -1 to +1 (0 is the device's rest level),
  // as the list of its changes. The sink reads the changes and forgets the ones it has rendered.
  virtual LevelHistory& levels() = 0;
  // How the output reaches the listener, in the order the sections act. Empty (the default):
  // a line output, heard as it is.
  virtual std::vector<FilterSection> acoustic_response() const { return {}; }

  // The integral of the output level over [from, to), in level x picoseconds (for tests and
  // measurements; the sink reads the changes themselves).
  double level_area(Picoseconds from, Picoseconds to) { return levels().area(from, to); }
  // Nobody will ask about times before `t` again: history before it may go.
  void discard_before(Picoseconds t) { levels().discard_before(t); }
};

}  // namespace pc
