#include "music/tables.h"

#include "music/music.h"

namespace music {

namespace {
constexpr uint32_t PULSE_SCALE = 32768;    // Q = 32768 / R
constexpr uint32_t PULSE_SUM_UNIT = 32;    // entry i = floor(32 i / Q) + 1
constexpr uint32_t SIGN_FLIP = 0x80;       // column c holds the signed byte c XOR 80h + 128
constexpr uint32_t FRACTION_ONE = 0x10000; // the row accumulator's 16-bit fraction
constexpr uint32_t LEVEL_DIVISOR = 64;     // level v scales by v / 64
constexpr int CENTRE = 128;
constexpr uint16_t PARAMS_RANGE = workspace::PARAMS + player_params::DEVICE_PARAMETER;
constexpr uint16_t PARAMS_OPTIONS = workspace::PARAMS + player_params::OPTIONS;
constexpr uint16_t PARAMS_RATE = workspace::PARAMS + player_params::RATE;
constexpr uint16_t FIRST_NOTE_PERIOD = 0;
constexpr uint32_t VIBRATO_SCALE = 64;     // depth d scales the sine by d / 64
}  // namespace

void build_volume_tables(SegmentView ws) {
  const uint16_t range = ws.word(PARAMS_RANGE);
  const uint16_t q = uint16_t(PULSE_SCALE / range);
  for (uint32_t i = 0; i < workspace::PULSE_TABLE_ENTRIES; ++i)
    ws.set_byte(uint16_t(workspace::PULSE_TABLE + i), uint8_t(PULSE_SUM_UNIT * i / q + 1));

  const bool centred = ws.word(PARAMS_OPTIONS) & player_params::CENTERED_VOLUME;
  for (uint32_t v = 0; v < uint32_t(VOLUME_LEVELS); ++v) {
    const uint16_t row = uint16_t(workspace::VOLUME_TABLE + v * workspace::VOLUME_ROW_BYTES);
    // The accumulator starts at 0 in column 80h (the most negative sample byte) and adds v / 64
    // exactly per column, wrapping from column FFh to 00h and ending at 7Fh.
    const uint32_t increment = v * FRACTION_ONE / LEVEL_DIVISOR;
    uint32_t accumulator = 0;
    for (uint32_t k = 0; k < workspace::VOLUME_ROW_BYTES; ++k) {
      const uint32_t column = (k + SIGN_FLIP) % workspace::VOLUME_ROW_BYTES;
      int value = int(accumulator / FRACTION_ONE);
      if (centred) value = value - 2 * int(v) + CENTRE;
      ws.set_byte(uint16_t(row + column), uint8_t(value));
      accumulator += increment;
    }
  }
}

uint16_t build_step_table(SegmentView ws) {
  const uint32_t rate_hz = ws.word(PARAMS_RATE);
  for (uint32_t p = MIN_PERIOD; p <= MAX_PERIOD; ++p) {
    ws.set_word(workspace::STEP_BUILD_SCRATCH, uint16_t(p));
    const uint32_t q = STEP_CLOCK / p;
    const uint16_t integer = uint16_t(q / rate_hz);
    const uint16_t fraction = uint16_t((q % rate_hz) * FRACTION_ONE / rate_hz);
    const uint16_t at = uint16_t(workspace::STEP_TABLE + step_index_of(uint16_t(p)));
    ws.set_word(at, fraction);
    ws.set_word(uint16_t(at + 2), integer);
  }
  return uint16_t(rate_hz / SLICE_RATE);
}

void build_note_table(SegmentView ws) {
  for (uint16_t p = FIRST_NOTE_PERIOD; p < MAX_PERIOD; ++p)
    ws.set_byte(uint16_t(workspace::NOTE_TABLE + p), 0);
  for (int i = 1; i <= PERIOD_TABLE_NOTES; ++i)
    ws.set_byte(uint16_t(workspace::NOTE_TABLE + PERIOD_TABLE[i]), uint8_t(2 * i));
}

void build_vibrato_table(SegmentView ws) {
  constexpr int HALF = VIBRATO_WAVE_ENTRIES / 2;
  for (int d = 0; d < VIBRATO_DEPTHS; ++d) {
    const uint16_t row = uint16_t(workspace::VIBRATO_TABLE + d * workspace::VIBRATO_ROW_BYTES);
    for (int j = 0; j < HALF; ++j) {
      const uint16_t entry = uint16_t(STEP_UNITS_PER_PERIOD * (VIBRATO_SINE[j] * uint32_t(d) / VIBRATO_SCALE));
      ws.set_word(uint16_t(row + 2 * j), entry);
      ws.set_word(uint16_t(row + 2 * (j + HALF)), uint16_t(-entry));
    }
  }
}

}  // namespace music
