/*
 * Builds the PC from its parts and runs programs on it. The constructor connects interrupt lines,
 * I/O ports and listeners, then powers on the BIOS and DOS. The shared clock later drives two
 * event sources of the machine itself: one ends a run at its time limit, the other hands rendered
 * sound to the sink once per period.
 */
#include "pc/machine.h"

#include <stdexcept>

namespace pc {

namespace {
constexpr uint16_t PIC_FIRST_PORT = 0x20;
constexpr uint16_t PIC_PORTS = 2;
constexpr uint16_t PIT_FIRST_PORT = 0x40;
constexpr uint16_t PIT_PORTS = 4;
constexpr uint16_t KEYBOARD_FIRST_PORT = 0x60;
constexpr uint16_t KEYBOARD_PORTS = 5;
constexpr uint8_t PORT_B_TIMER2_GATE = 0x01;
}  // namespace

namespace {
// The configurations a real PC could have: a parallel port at one of its three standard
// addresses, a Sound Blaster on a 16-port boundary (the card decodes its registers from the
// low four address bits).
MachineConfig checked(MachineConfig c) {
  if (c.lpt_dac_port != 0x378 && c.lpt_dac_port != 0x278 && c.lpt_dac_port != 0x3BC)
    throw std::invalid_argument("the parallel-port DAC must be at 378h, 278h or 3BCh");
  // The mask keeps the low four bits: 220h gives 0 and passes, 225h gives 5 and is refused. The
  // base of an absent card is not checked.
  if (c.blaster_present && (c.blaster_base & (Blaster::PORT_COUNT - 1)))
    throw std::invalid_argument("the Sound Blaster base port must be a multiple of 10h");
  return c;
}
}  // namespace

Machine::Machine(MachineConfig cfg)
    : config(checked(std::move(cfg))),
      cpu(clock, mem, ports),
      pit(clock, [this] { pic.raise(IRQ_TIMER); }),
      keyboard(clock, [this] { pic.raise(IRQ_KEYBOARD); }),
      vga(clock),
      lpt_dac(clock),
      blaster(clock),
      audio({&speaker, &lpt_dac, &blaster}),
      bios(cpu, vga),
      dos(cpu, config.drive_root) {
  sound_source_ = clock.add_source(this);
  stop_source_ = clock.add_source(this);

  cpu.attach_interrupt_controller(&pic);
  cpu.set_every_turn(config.every_turn);
  mem.attach_video(&vga, &cpu, VRAM_CYCLE);

  ports.map(PIC_FIRST_PORT, PIC_PORTS, &pic);
  ports.map(PIT_FIRST_PORT, PIT_PORTS, &pit);
  ports.map(KEYBOARD_FIRST_PORT, KEYBOARD_PORTS, &keyboard);
  ports.map(Vga::FIRST_PORT, Vga::PORT_COUNT, &vga);
  ports.map(config.lpt_dac_port, 1, &lpt_dac);
  if (config.blaster_present) ports.map(config.blaster_base, Blaster::PORT_COUNT, &blaster);

  pit.set_channel2_listener([this](Picoseconds at, bool level) { speaker.timer_output(at, level); });
  // One write to port B reaches two devices: bit 0 gates timer channel 2, and the speaker gets the
  // whole byte with its time.
  keyboard.set_port_b_listener([this](uint8_t value) {
    pit.set_gate2(value & PORT_B_TIMER2_GATE);
    speaker.port_b(clock.now(), value);
  });

  bios.power_on();
  dos.power_on();
}

RunResult Machine::run(const std::string& program, const std::string& command_tail, Picoseconds stop_at) {
  if (stop_at != Clock::NEVER) clock.schedule(stop_source_, stop_at);
  RunResult result;
  try {
    result.exit_code = dos.exec_from_host(program, command_tail);
    result.exited = true;
  } catch (const StopRun&) {
    result.exited = false;
  }
  // Needed after a normal exit too: a stop still pending would end a later run.
  clock.cancel(stop_source_);
  result.end_time = clock.now();
  return result;
}

void Machine::set_frame_sink(FrameSink* sink) {
  every_frame_.sink = sink;
  vga.set_frame_sink(config.every_turn && sink ? &every_frame_ : sink);
}

void Machine::set_sound_sink(SoundSink* sink) {
  sound_sink_ = sink;
  // The first delivery falls on a multiple of the period strictly after now: at 2.5 periods it is
  // 3, at exactly 3 it is 4.
  if (sink)
    clock.schedule(sound_source_, (clock.now() / SOUND_PERIOD + 1) * SOUND_PERIOD);
  else
    clock.cancel(sound_source_);
}

void Machine::on_event(int source, Picoseconds when) {
  // Unwinds through the running program and DOS to the catch in `run`.
  if (source == stop_source_) throw StopRun{};
  audio.render_to(when);
  sound_sink_->on_sound(audio.take());
  // Counted from `when`, so deliveries stay on multiples of the period.
  clock.schedule(sound_source_, when + SOUND_PERIOD);
}

}  // namespace pc
