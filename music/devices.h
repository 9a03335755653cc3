// The three output devices and their sample interrupts: the PC speaker (pulse width through
// timer channel 2), an 8-bit DAC on a parallel port's data register, and a Sound Blaster's DSP in
// direct output mode. All output is programmed I/O from the timer interrupt (INT 8, IRQ 0), which
// each init takes over by writing the interrupt vector table at 0000:0020 directly and programs
// to fire once per output sample (timer channel 0, mode 2, divisor floor(1193180 / rate)); each
// shutdown gives the vector back and returns the timer to the standard 18.2 Hz.
//
// Per interrupt, every N = floor(rate / 300) interrupts a slice of player work runs:
//   speaker  mix, output, count down; at 0 the slice after the sample (interrupts enabled,
//            then end-of-interrupt)
//   DAC      count down; at 0 the slice instead of the sample (end-of-interrupt first,
//            interrupts stay disabled); else mix, output, end-of-interrupt
//   Blaster  count down; at 0 the slice instead of the sample (interrupts enabled, then
//            end-of-interrupt); else direct-output command, mix, wait for the DSP, data byte,
//            end-of-interrupt
// Every interrupt also advances `MusicWorkspace.pacing_counter` by one; the counter stops at
// 7FFFh, so a part that compares it signed after a long time without resetting it never sees
// it wrap negative and stall.
#pragma once

#include <array>
#include <cstdint>

#include "music/mixer.h"
#include "music/player.h"
#include "pc/cpu.h"
#include "pc/services.h"

namespace music {

namespace timer {
constexpr uint16_t CHANNEL0_PORT = 0x40;
constexpr uint16_t CHANNEL2_PORT = 0x42;
constexpr uint16_t CONTROL_PORT = 0x43;
constexpr uint8_t CHANNEL0_RATE_GENERATOR = 0x34;   // channel 0, low then high, mode 2, binary
constexpr uint8_t CHANNEL2_ONE_SHOT_WORD = 0xB0;    // channel 2, low then high, mode 0, binary
constexpr uint8_t CHANNEL2_ONE_SHOT_LOW = 0x90;     // channel 2, low byte only, mode 0, binary
constexpr uint16_t VECTOR_OFFSET = pc::TIMER_VECTOR * 4;  // 0000:0020
constexpr uint16_t VECTOR_SEGMENT = VECTOR_OFFSET + 2;   // 0000:0022
}  // namespace timer

namespace system_ports {
constexpr uint8_t SPEAKER_GATE_AND_DATA = 0x03;  // bit 0 timer 2 gate, bit 1 speaker data
}  // namespace system_ports

namespace dsp {
constexpr uint16_t RESET_OFFSET = 0x06;
constexpr uint16_t WRITE_OFFSET = 0x0C;  // command and data written, write-buffer status read
constexpr uint8_t BUSY_BIT = 0x80;
constexpr uint8_t RESET_ON = 0x01;
constexpr uint8_t RESET_OFF = 0x00;
constexpr uint8_t DIRECT_OUTPUT = 0x10;
constexpr uint8_t SPEAKER_ON = 0xD1;
constexpr uint8_t SPEAKER_OFF = 0xD3;
// Busy-loop turns between the two writes to the reset port (the DSP needs about 3 us).
constexpr int DSP_RESET_DELAY = 50;
// The most status reads the init and the shutdown make while waiting for the DSP.
constexpr int DSP_READY_POLLS = 65535;
// The most status reads before one data byte in the sample interrupt. A DSP takes a byte in a
// few microseconds; after this many reads (64 us, more than a sample period at the usual
// rates) the byte is written anyway rather than stalling the machine inside the interrupt.
// It is not dropped: the DSP already has the direct-output command and waits for its data
// byte, and without it the next command would be taken as data.
constexpr int DSP_SAMPLE_POLLS = 64;
// The register offsets are added to the low byte of the base port only.
constexpr uint16_t MAX_BASE_LOW_BYTE = 0xF3;
}  // namespace dsp

constexpr uint16_t PACING_COUNTER_MAX = 0x7FFF;

class OutputDevices {
 public:
  OutputDevices(pc::Cpu& cpu, Mixer& mixer, Player& player) : cpu_(cpu), mixer_(mixer), player_(player) {}

  // The addresses, inside the music image, at which the three sample interrupts are registered.
  struct InterruptEntries {
    pc::FarPtr speaker, dac, blaster;
  };
  void set_interrupt_entries(InterruptEntries entries) { entries_ = entries; }

  // `DEVICE_INIT_TABLE`: false for a device that fails to start (a Sound Blaster whose DSP
  // never becomes ready, after undoing its changes) or has no driver (no hardware touched).
  bool init(uint8_t device, uint16_t workspace_segment);
  // `DEVICE_SHUTDOWN_TABLE`: nothing for a device without a driver.
  void shutdown(uint8_t device, uint16_t workspace_segment);

  void speaker_interrupt();
  void dac_interrupt();
  void blaster_interrupt();

  // Sound Blaster data bytes written while the DSP still reported busy (see DSP_SAMPLE_POLLS).
  uint64_t late_samples() const { return late_samples_; }

 private:
  using InitRoutine = bool (OutputDevices::*)();
  using ShutdownRoutine = void (OutputDevices::*)();
  static const std::array<InitRoutine, DEVICE_COUNT> DEVICE_INIT_TABLE;
  static const std::array<ShutdownRoutine, DEVICE_COUNT> DEVICE_SHUTDOWN_TABLE;

  bool speaker_init();
  bool dac_init();
  bool blaster_init();
  void speaker_shutdown();
  void dac_shutdown();
  void blaster_shutdown();

  void bind(uint16_t workspace_segment);
  void hook_timer(pc::FarPtr handler);
  void restore_timer();
  void dsp_reset();
  bool wait_dsp_ready(int polls);
  // Lowers the slice countdown; true when it reached 0 and a slice is due.
  bool count_down() {
    const uint16_t left = uint16_t(workspace_word(workspace::SLICE_COUNTDOWN) - 1);
    set_workspace_word(workspace::SLICE_COUNTDOWN, left);
    return left == 0;
  }
  void advance_pacing_counter() {
    const uint16_t count = workspace_word(workspace::PACING_COUNTER);
    if (count < PACING_COUNTER_MAX) set_workspace_word(workspace::PACING_COUNTER, uint16_t(count + 1));
  }
  // A word of the workspace that the sample interrupt counts in: through RAM's host bytes when
  // the workspace lies in RAM (the same bytes, see Memory::ram_range), else by its linear
  // address. The offsets lie far below the segment's end, so no word wraps inside the segment:
  // either way it is the access at workspace_:offset.
  uint16_t workspace_word(uint16_t offset) {
    if (counters_) return uint16_t(counters_[offset - COUNTERS_FIRST] | (counters_[offset - COUNTERS_FIRST + 1] << 8));
    pc::Memory& m = cpu_.mem();
    const uint32_t at = workspace_linear_ + offset;
    return uint16_t(m.read8(at) | (m.read8(at + 1) << 8));
  }
  void set_workspace_word(uint16_t offset, uint16_t value) {
    if (counters_) {
      counters_[offset - COUNTERS_FIRST] = uint8_t(value);
      counters_[offset - COUNTERS_FIRST + 1] = uint8_t(value >> 8);
      return;
    }
    pc::Memory& m = cpu_.mem();
    const uint32_t at = workspace_linear_ + offset;
    m.write8(at, uint8_t(value));
    m.write8(at + 1, uint8_t(value >> 8));
  }
  // The words the sample interrupt counts in, from SLICE_COUNTDOWN to PACING_COUNTER.
  static constexpr uint16_t COUNTERS_FIRST = workspace::SLICE_COUNTDOWN;
  static constexpr uint16_t COUNTERS_END = workspace::PACING_COUNTER + 2;
  static_assert(COUNTERS_FIRST < COUNTERS_END);
  void end_of_interrupt() { cpu_.out8(pc::PIC_COMMAND_PORT, pc::END_OF_INTERRUPT); }

  pc::Cpu& cpu_;
  Mixer& mixer_;
  Player& player_;
  InterruptEntries entries_{};
  // Bound when the device starts and fixed while it plays: the workspace, the DAC port and the
  // DSP's ports, so the sample interrupt reads no parameter block.
  uint16_t workspace_ = 0;
  uint32_t workspace_linear_ = 0;
  uint8_t* counters_ = nullptr;  // the counter words' bytes in RAM, or nullptr
  uint16_t dac_port_ = 0;
  uint16_t dsp_write_port_ = 0;
  uint16_t dsp_reset_port_ = 0;
  uint64_t late_samples_ = 0;
};

}  // namespace music
