// Sound Blaster DSP, direct (programmed I/O) output only. No DMA, no IRQ, no FM chip, no mixer.
//
// Ports, at base + offset (the card claims base .. base + 0Fh; default base 220h). The card
// decodes the low four address bits for the offset, so the base is a multiple of 10h, as the
// card's jumpers allow (210h .. 260h, 280h).
//   offset  dir    register
//   06h     write  reset: bit 0 is the DSP's reset line (1 = held in reset)
//   0Ah     read   read data: the DSP's answer (AAh after a reset); reading takes it
//   0Ch     write  command or data byte
//   0Ch     read   write-buffer status: bit 7 = 1 while the DSP cannot take a byte
//   0Eh     read   read-buffer status: bit 7 = 1 while an answer waits at 0Ah
//   others         not modelled (FM synthesis, mixer, game port): read FFh, writes ignored
// Status reads give 7Fh in bits 0-6 (not driven by the card).
//
// Reset: write 1, hold it at least DSP_MIN_RESET_PULSE, write 0. On the falling edge the DSP
// restarts: speaker off, output at the midpoint 80h, any half-received command dropped; it
// is busy for DSP_RESET_TIME, then answers AAh at 0Ah. A shorter pulse is not taken (the
// DSP carries on as before). While the reset line is high or the restart runs, the DSP is busy
// and ignores bytes written to 0Ch.
//
// Writes to 0Ch: each byte makes the DSP busy for DSP_WRITE_BUSY while it takes the byte.
// A byte written while busy from a previous write is still taken (overruns are not modelled:
// uncertain what the real DSP does; programs here always wait).
// Commands:
//   10h      direct 8-bit output: the next byte written is the new output level (unsigned,
//            80h = silence), from the moment it is written
//   D1h      speaker on: the output level reaches the line out
//   D3h      speaker off: the output is muted (level 0)
//   others   accepted and ignored; their parameter bytes (one for 40h, 38h, E0h, E4h; two for
//            14h, 16h, 17h, 24h, 48h, 74h-77h, 80h) are taken and dropped so that they are not
//            read as commands. Nothing answers at 0Ah (so E1h, version, gets no reply).
//
// Power-on: as after a completed reset, ready at once, AAh waiting at 0Ah, speaker off.
// The busy and answer states are computed from the clock when ports are read; no events.
// Level: speaker on: (byte - 80h) / 80h; speaker off: 0.
#pragma once

#include <cstdint>

#include "pc/clock.h"
#include "pc/ports.h"
#include "pc/services.h"
#include "pc/sound_device.h"

namespace pc {

class Blaster : public PortDevice, public SoundDevice {
 public:
  static constexpr uint16_t PORT_COUNT = 0x10;
  static constexpr uint16_t DEFAULT_BASE = BLASTER_BASE_PORT;

  static constexpr uint16_t RESET_OFFSET = 0x06;
  static constexpr uint16_t READ_DATA_OFFSET = 0x0A;
  static constexpr uint16_t WRITE_OFFSET = 0x0C;  // command/data write, write-buffer status read
  static constexpr uint16_t READ_STATUS_OFFSET = 0x0E;
  static constexpr uint16_t OFFSET_MASK = 0x0F;

  static constexpr uint8_t STATUS_BIT = 0x80;
  static constexpr uint8_t UNDRIVEN_STATUS_BITS = 0x7F;
  static constexpr uint8_t RESET_ANSWER = 0xAA;
  static constexpr uint8_t REST_BYTE = UNSIGNED_BYTE_MIDPOINT;

  static constexpr uint8_t CMD_DIRECT_OUTPUT = 0x10;
  static constexpr uint8_t CMD_SPEAKER_ON = 0xD1;
  static constexpr uint8_t CMD_SPEAKER_OFF = 0xD3;

  // The DSP's reset needs a pulse of 3 us; it then takes about 100 us before it answers
  // (documented ranges for the DSP; the exact restart time varies by card and is our choice).
  static constexpr Picoseconds DSP_MIN_RESET_PULSE = 3 * PS_PER_US;
  static constexpr Picoseconds DSP_RESET_TIME = 100 * PS_PER_US;
  // Busy time after each byte written. Short enough that "10h, mix, wait, data" takes a few
  // microseconds of a 55 us sample period; long enough that a program that writes without
  // polling the status sees the bit set.
  static constexpr Picoseconds DSP_WRITE_BUSY = 2 * PS_PER_US;

  explicit Blaster(Clock& clock) : clock_(clock) {}

  uint8_t port_in(uint16_t port) override;
  // The two status bits change only when a busy or restart time runs out.
  Picoseconds port_stable_until(uint16_t port, uint8_t mask, Picoseconds now) override;
  void port_out(uint16_t port, uint8_t value) override;

  bool busy() const;
  bool speaker_on() const { return speaker_on_; }
  uint8_t output_byte() const { return output_; }

  LevelHistory& levels() override { return history_; }

 private:
  bool answering() const;  // the DSP runs and an answer waits at 0Ah
  void write_reset(uint8_t value);
  void restart();
  void write_byte(uint8_t value);
  void update_level();
  static int parameter_count(uint8_t command);

  Clock& clock_;
  bool reset_line_ = false;
  Picoseconds reset_raised_at_ = 0;
  Picoseconds running_from_ = 0;  // the DSP is restarting (busy, deaf) before this time
  Picoseconds busy_until_ = 0;    // taking the last byte written
  uint8_t read_data_ = RESET_ANSWER;
  bool answer_waiting_ = true;
  bool speaker_on_ = false;
  uint8_t output_ = REST_BYTE;
  uint8_t command_ = 0;           // the command whose parameter bytes are still coming
  int parameters_left_ = 0;
  LevelHistory history_{0.0};
};

}  // namespace pc
