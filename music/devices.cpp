#include "music/devices.h"

namespace music {

namespace {
constexpr uint16_t PARAMS_RATE = workspace::PARAMS + player_params::RATE;
constexpr uint16_t PARAMS_DEVICE_PARAMETER = workspace::PARAMS + player_params::DEVICE_PARAMETER;
constexpr uint16_t IVT_SEGMENT = 0x0000;
constexpr uint16_t STANDARD_COUNT = 0;  // 65536: the BIOS's 18.2 Hz
// ANDed with port B, this clears the speaker's bits and leaves the others as they were.
constexpr uint8_t PORT_B_KEEP = uint8_t(~system_ports::SPEAKER_GATE_AND_DATA);
constexpr int SUM_TO_BYTE_SHIFT = 2;  // sums 0-1020 to output bytes 0-255
constexpr uint16_t LOW_BYTE = 0x00FF;

// Adds within the low byte only, so a carry never reaches the high byte: 220h + 6 gives 226h, but
// 2F8h + 0Ah gives 202h.
uint16_t register_port(uint16_t base, uint16_t offset) {
  return uint16_t((base & ~LOW_BYTE) | ((base + offset) & LOW_BYTE));
}
}  // namespace

// Indexed by device number. A null entry marks a device without a driver; both tables must have
// their nulls in the same places.
const std::array<OutputDevices::InitRoutine, DEVICE_COUNT> OutputDevices::DEVICE_INIT_TABLE = {{
    &OutputDevices::speaker_init, &OutputDevices::dac_init, nullptr, nullptr, nullptr,
    &OutputDevices::blaster_init,
}};

const std::array<OutputDevices::ShutdownRoutine, DEVICE_COUNT> OutputDevices::DEVICE_SHUTDOWN_TABLE = {{
    &OutputDevices::speaker_shutdown, &OutputDevices::dac_shutdown, nullptr, nullptr, nullptr,
    &OutputDevices::blaster_shutdown,
}};

// An unknown device is refused before anything is bound or hooked. Binding comes first for a valid
// one, since the routines use the ports and the segment it sets.
bool OutputDevices::init(uint8_t device, uint16_t workspace_segment) {
  if (device >= DEVICE_COUNT || !DEVICE_INIT_TABLE[device]) return false;
  bind(workspace_segment);
  return (this->*DEVICE_INIT_TABLE[device])();
}

void OutputDevices::shutdown(uint8_t device, uint16_t workspace_segment) {
  if (device >= DEVICE_COUNT || !DEVICE_SHUTDOWN_TABLE[device]) return;
  bind(workspace_segment);
  (this->*DEVICE_SHUTDOWN_TABLE[device])();
}

void OutputDevices::bind(uint16_t workspace_segment) {
  workspace_ = workspace_segment;
  workspace_linear_ = pc::Memory::lin(workspace_segment, 0);
  counters_ = cpu_.mem().ram_range(workspace_linear_ + COUNTERS_FIRST, workspace_linear_ + COUNTERS_END);
  const uint16_t parameter = cpu_.mem().read16(workspace_segment, PARAMS_DEVICE_PARAMETER);
  dac_port_ = parameter;
  dsp_reset_port_ = register_port(parameter, dsp::RESET_OFFSET);
  dsp_write_port_ = register_port(parameter, dsp::WRITE_OFFSET);
}

// --- Timer and vector ----------------------------------------------------------------------------

void OutputDevices::hook_timer(pc::FarPtr handler) {
  pc::Memory& m = cpu_.mem();
  m.write16(workspace_, workspace::SAVED_TIMER_VECTOR, m.read16(IVT_SEGMENT, timer::VECTOR_OFFSET));
  m.write16(workspace_, workspace::SAVED_TIMER_VECTOR + 2, m.read16(IVT_SEGMENT, timer::VECTOR_SEGMENT));
  cpu_.cli();
  m.write16(IVT_SEGMENT, timer::VECTOR_OFFSET, handler.offset);
  m.write16(IVT_SEGMENT, timer::VECTOR_SEGMENT, handler.segment);
  const uint16_t divisor = uint16_t(pc::TIMER_CLOCK_HZ / m.read16(workspace_, PARAMS_RATE));
  cpu_.out8(timer::CONTROL_PORT, timer::CHANNEL0_RATE_GENERATOR);
  cpu_.out8(timer::CHANNEL0_PORT, uint8_t(divisor));
  cpu_.out8(timer::CHANNEL0_PORT, uint8_t(divisor >> 8));
}

void OutputDevices::restore_timer() {
  cpu_.out8(timer::CONTROL_PORT, timer::CHANNEL0_RATE_GENERATOR);
  // Expects interrupts to be off already, as the shutdown routines arrange.
  cpu_.out8(timer::CHANNEL0_PORT, uint8_t(STANDARD_COUNT));
  cpu_.out8(timer::CHANNEL0_PORT, uint8_t(STANDARD_COUNT >> 8));
}

// --- Inits ---------------------------------------------------------------------------------------

bool OutputDevices::speaker_init() {
  hook_timer(entries_.speaker);
  // Channel 2 as a one-shot whose count is rewritten at every sample: each write starts a
  // pulse of that many timer clocks.
  cpu_.out8(timer::CONTROL_PORT, timer::CHANNEL2_ONE_SHOT_WORD);
  cpu_.out8(timer::CHANNEL2_PORT, 0);
  cpu_.out8(timer::CHANNEL2_PORT, 0);
  cpu_.out8(timer::CONTROL_PORT, timer::CHANNEL2_ONE_SHOT_LOW);
  cpu_.out8(pc::SYSTEM_CONTROL_PORT, uint8_t(cpu_.in8(pc::SYSTEM_CONTROL_PORT) | system_ports::SPEAKER_GATE_AND_DATA));
  cpu_.sti();
  return true;
}

bool OutputDevices::dac_init() {
  hook_timer(entries_.dac);
  cpu_.sti();
  return true;
}

bool OutputDevices::blaster_init() {
  // Interrupts stay disabled through the reset and the wait, up to 65535 port reads.
  hook_timer(entries_.blaster);
  dsp_reset();
  if (!wait_dsp_ready(dsp::DSP_READY_POLLS)) {
    // Undoes the hook as well: the shutdown restores the timer and the vector and enables
    // interrupts again.
    blaster_shutdown();
    return false;
  }
  cpu_.out8(dsp_write_port_, dsp::SPEAKER_ON);
  cpu_.sti();
  return true;
}

void OutputDevices::dsp_reset() {
  cpu_.out8(dsp_reset_port_, dsp::RESET_ON);
  // The reset line has to stay high for a few microseconds before it is released.
  for (int i = 0; i < dsp::DSP_RESET_DELAY; ++i) cpu_.spin();
  cpu_.out8(dsp_reset_port_, dsp::RESET_OFF);
}

bool OutputDevices::wait_dsp_ready(int polls) {
  return cpu_.poll_in8(dsp_write_port_, dsp::BUSY_BIT, 0, uint64_t(polls)).has_value();
}

// --- Shutdowns -----------------------------------------------------------------------------------

void OutputDevices::dac_shutdown() {
  // Interrupts stay off until both rate and vector are back, so the old handler is never called at
  // the sample rate or through a half-written vector.
  cpu_.cli();
  restore_timer();
  pc::Memory& m = cpu_.mem();
  m.write16(IVT_SEGMENT, timer::VECTOR_OFFSET, m.read16(workspace_, workspace::SAVED_TIMER_VECTOR));
  m.write16(IVT_SEGMENT, timer::VECTOR_SEGMENT, m.read16(workspace_, workspace::SAVED_TIMER_VECTOR + 2));
  cpu_.sti();
}

void OutputDevices::speaker_shutdown() {
  cpu_.cli();
  restore_timer();
  pc::Memory& m = cpu_.mem();
  m.write16(IVT_SEGMENT, timer::VECTOR_OFFSET, m.read16(workspace_, workspace::SAVED_TIMER_VECTOR));
  m.write16(IVT_SEGMENT, timer::VECTOR_SEGMENT, m.read16(workspace_, workspace::SAVED_TIMER_VECTOR + 2));
  // Timer channel 2 is left in its one-shot mode.
  cpu_.out8(pc::SYSTEM_CONTROL_PORT, uint8_t(cpu_.in8(pc::SYSTEM_CONTROL_PORT) & PORT_B_KEEP));
  cpu_.sti();
}

void OutputDevices::blaster_shutdown() {
  // Reads the base port from the workspace's parameters, so it works whether or not the init
  // succeeded.
  cpu_.cli();
  restore_timer();
  // Brings the DSP back to its starting state, so that the command below is not taken as the data
  // byte of an earlier one.
  dsp_reset();
  wait_dsp_ready(dsp::DSP_READY_POLLS);  // goes on either way
  cpu_.out8(dsp_write_port_, dsp::SPEAKER_OFF);
  pc::Memory& m = cpu_.mem();
  m.write16(IVT_SEGMENT, timer::VECTOR_OFFSET, m.read16(workspace_, workspace::SAVED_TIMER_VECTOR));
  m.write16(IVT_SEGMENT, timer::VECTOR_SEGMENT, m.read16(workspace_, workspace::SAVED_TIMER_VECTOR + 2));
  cpu_.sti();
}

// --- Sample interrupts ---------------------------------------------------------------------------

void OutputDevices::speaker_interrupt() {
  advance_pacing_counter();
  const uint16_t sum = mixer_.mix_sample();
  // Each write restarts channel 2 as a one-shot of that many clocks: the pulse width follows
  // the mixed sum.
  cpu_.out8(timer::CHANNEL2_PORT, cpu_.mem().read8(workspace_, uint16_t(workspace::PULSE_TABLE + sum)));
  if (count_down()) {
    // Interrupts are enabled and the timer acknowledged before the slice, so later samples can
    // interrupt a long one.
    cpu_.sti();
    end_of_interrupt();
    player_.run_slice();
    return;
  }
  end_of_interrupt();
}

void OutputDevices::dac_interrupt() {
  advance_pacing_counter();
  if (count_down()) {
    // The slice replaces this sample and runs with interrupts disabled.
    end_of_interrupt();
    player_.run_slice();
    return;
  }
  const uint16_t sum = mixer_.mix_sample();
  // The largest sum, 1020, becomes 255, and the middle, 510, becomes 127.
  cpu_.out8(dac_port_, uint8_t(sum >> SUM_TO_BYTE_SHIFT));
  end_of_interrupt();
}

void OutputDevices::blaster_interrupt() {
  advance_pacing_counter();
  if (count_down()) {
    // The slice replaces this sample; it sends no DSP command.
    cpu_.sti();
    end_of_interrupt();
    player_.run_slice();
    return;
  }
  // The command goes out before the mixing, so the DSP has taken it by the time the data byte
  // is ready.
  cpu_.out8(dsp_write_port_, dsp::DIRECT_OUTPUT);
  const uint16_t sum = mixer_.mix_sample();
  // A timeout is counted, but the byte is still written, so the DSP gets the data its command
  // asked for.
  if (!wait_dsp_ready(dsp::DSP_SAMPLE_POLLS)) ++late_samples_;
  cpu_.out8(dsp_write_port_, uint8_t(sum >> SUM_TO_BYTE_SHIFT));
  end_of_interrupt();
}

}  // namespace music
