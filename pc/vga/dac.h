// The VGA's DAC: 256 colours of three 6-bit components, and the PEL mask.
//
// | Port | Access | Behaviour                                                           | Reset |
// |------|--------|---------------------------------------------------------------------|-------|
// | 3C6h | R/W    | PEL mask, ANDed with every 8-bit index before the lookup            | FFh   |
// | 3C7h | W      | read index := value, write index := value + 1; component step 0;     | 00h   |
// |      |        | state := read                                                       |       |
// | 3C7h | R      | state: 3 after a 3C7h write, 0 after a 3C8h write                   | 0     |
// | 3C8h | R/W    | write index := value, read index := value - 1; step 0; state := write| 00h   |
// | 3C9h | W      | red, green, blue in turn (bits 5-0); after blue the colour is stored | -     |
// |      |        | and the write index moves on (FFh wraps to 00h)                     |       |
// | 3C9h | R      | red, green, blue of the read-index colour; after blue it moves on   | -     |
//
// Separate read and write indexes that update each other on an index write: the behaviour of
// the DAC that most programs were tested with (real DACs differ; some share one index). A
// colour changes only when its blue component is written, so a picture never shows a colour
// with only some of its components new.
#pragma once

#include <array>
#include <cstdint>

namespace pc::vga {

struct Dac {
  static constexpr int COLORS = 256;
  static constexpr uint8_t COMPONENT_MASK = 0x3F;
  static constexpr uint8_t STATE_WRITE = 0x00;
  static constexpr uint8_t STATE_READ = 0x03;

  std::array<std::array<uint8_t, 3>, COLORS> color{};
  uint8_t pel_mask = 0xFF;
  uint8_t read_index = 0, write_index = 0;
  uint8_t read_step = 0, write_step = 0;
  uint8_t state = STATE_WRITE;
  std::array<uint8_t, 3> pending{};

  void set_read_index(uint8_t v) {
    read_index = v;
    write_index = uint8_t(v + 1);
    read_step = write_step = 0;
    state = STATE_READ;
  }
  void set_write_index(uint8_t v) {
    write_index = v;
    read_index = uint8_t(v - 1);
    read_step = write_step = 0;
    state = STATE_WRITE;
  }
  // Returns true when a colour changed.
  bool write_data(uint8_t v) {
    pending[write_step] = v & COMPONENT_MASK;
    if (++write_step < 3) return false;
    write_step = 0;
    const bool changed = color[write_index] != pending;
    color[write_index] = pending;
    ++write_index;
    return changed;
  }
  uint8_t read_data() {
    const uint8_t v = color[read_index][read_step];
    if (++read_step == 3) {
      read_step = 0;
      ++read_index;
    }
    return v;
  }

  // 0x00RRGGBB with each 6-bit component widened to 8 bits (low bits copied from the top).
  static uint32_t rgb(const std::array<uint8_t, 3>& c) {
    auto widen = [](uint8_t v) { return uint32_t((v << 2) | (v >> 4)); };
    return widen(c[0]) << 16 | widen(c[1]) << 8 | widen(c[2]);
  }
};

}  // namespace pc::vga
