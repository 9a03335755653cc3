#include "pc/blaster.h"

#include <algorithm>

namespace pc {

namespace {
// Commands other than direct output whose parameter bytes the DSP takes (Sound Blaster 1.x /
// 2.0 command set): the time constant, MIDI output, identification and test bytes, and the
// 16-bit lengths of DMA, ADPCM and silence transfers.
constexpr uint8_t ONE_PARAMETER[] = {0x38, 0x40, 0xE0, 0xE4};
constexpr uint8_t TWO_PARAMETERS[] = {0x14, 0x16, 0x17, 0x24, 0x48, 0x74, 0x75, 0x76, 0x77, 0x80};
}  // namespace

int Blaster::parameter_count(uint8_t command) {
  if (command == CMD_DIRECT_OUTPUT) return 1;
  for (uint8_t c : ONE_PARAMETER)
    if (c == command) return 1;
  for (uint8_t c : TWO_PARAMETERS)
    if (c == command) return 2;
  return 0;
}

bool Blaster::busy() const {
  const Picoseconds now = clock_.now();
  return reset_line_ || now < running_from_ || now < busy_until_;
}

bool Blaster::answering() const {
  return answer_waiting_ && !reset_line_ && clock_.now() >= running_from_;
}

uint8_t Blaster::port_in(uint16_t port) {
  switch (port & OFFSET_MASK) {
    case READ_DATA_OFFSET:
      // The read latch keeps its last byte; reading an answer takes it.
      if (answering()) answer_waiting_ = false;
      return read_data_;
    case WRITE_OFFSET:
      return uint8_t((busy() ? STATUS_BIT : 0) | UNDRIVEN_STATUS_BITS);
    case READ_STATUS_OFFSET:
      return uint8_t((answering() ? STATUS_BIT : 0) | UNDRIVEN_STATUS_BITS);
    default:
      return PortMap::FLOATING_BUS;
  }
}

Picoseconds Blaster::port_stable_until(uint16_t port, uint8_t, Picoseconds now) {
  switch (port & OFFSET_MASK) {
    case WRITE_OFFSET:
      if (reset_line_) return PortMap::NEVER_CHANGES;  // busy until a write lowers the line
      if (now < running_from_ || now < busy_until_) return std::max(running_from_, busy_until_);
      return PortMap::NEVER_CHANGES;
    case READ_STATUS_OFFSET:
      if (answer_waiting_ && !reset_line_ && now < running_from_) return running_from_;
      return PortMap::NEVER_CHANGES;
    default:
      return now;  // a data read takes the answer; the other ports are not polled
  }
}

void Blaster::port_out(uint16_t port, uint8_t value) {
  switch (port & OFFSET_MASK) {
    case RESET_OFFSET: write_reset(value); break;
    case WRITE_OFFSET: write_byte(value); break;
    default: break;
  }
}

void Blaster::write_reset(uint8_t value) {
  const bool line = (value & 1) != 0;
  // Only a change of the line counts, so writing 1 again does not restart the pulse: its length
  // runs from the first 1.
  if (line == reset_line_) return;
  reset_line_ = line;
  const Picoseconds now = clock_.now();
  if (line) {
    reset_raised_at_ = now;
  } else if (now - reset_raised_at_ >= DSP_MIN_RESET_PULSE) {
    restart();
  }
}

void Blaster::restart() {
  const Picoseconds now = clock_.now();
  running_from_ = now + DSP_RESET_TIME;
  // Drops the busy time of an earlier write; from here running_from_ alone keeps the DSP busy.
  busy_until_ = now;
  read_data_ = RESET_ANSWER;
  answer_waiting_ = true;
  speaker_on_ = false;
  output_ = REST_BYTE;
  command_ = 0;
  parameters_left_ = 0;
  update_level();
}

void Blaster::write_byte(uint8_t value) {
  const Picoseconds now = clock_.now();
  if (reset_line_ || now < running_from_) return;  // the DSP is not listening
  busy_until_ = now + DSP_WRITE_BUSY;
  // Outstanding parameters come before command decoding: after 40h, the byte D1h only lowers the
  // count from 1 to 0 and the speaker stays off.
  if (parameters_left_ > 0) {
    --parameters_left_;
    if (command_ == CMD_DIRECT_OUTPUT) {
      output_ = value;
      update_level();
    }
    return;
  }
  command_ = value;
  parameters_left_ = parameter_count(value);
  if (value == CMD_SPEAKER_ON || value == CMD_SPEAKER_OFF) {
    speaker_on_ = value == CMD_SPEAKER_ON;
    update_level();
  }
}

void Blaster::update_level() {
  // Muting enters 0 but leaves output_ as it is, so speaker on brings the held byte back: C0h
  // gives (192 - 128) / 128 = 0.5.
  history_.set(clock_.now(), speaker_on_ ? level_of_unsigned_byte(output_) : 0.0);
}

}  // namespace pc
