// The whole PC: every chip and service, wired together. Nothing else knows how the parts
// connect; chips know nothing about each other.
//
// Port map:              IRQ lines:                Event order on equal times:
//   20h-21h  PIC           IRQ0  PIT channel 0      PIT ch 0, PIT ch 2, keyboard, VGA,
//   40h-43h  PIT           IRQ1  keyboard           sound devices, sound delivery, host stop
//   60h-64h  keyboard
//   378h     parallel-port DAC (configurable: 378h, 278h, 3BCh)
//   220h-22Fh Sound Blaster (configurable base; absent = floating bus, reads FFh)
//   3B0h-3DFh VGA
// Port 61h bit 0 gates timer channel 2; the speaker follows channel 2's output and bit 1.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pc/audio_sink.h"
#include "pc/bios.h"
#include "pc/blaster.h"
#include "pc/clock.h"
#include "pc/cpu.h"
#include "pc/dos.h"
#include "pc/keyboard.h"
#include "pc/lpt_dac.h"
#include "pc/memory.h"
#include "pc/pic.h"
#include "pc/pit.h"
#include "pc/ports.h"
#include "pc/speaker.h"
#include "pc/vga/vga.h"

namespace pc {

struct MachineConfig {
  std::filesystem::path drive_root = ".";  // the host folder DOS sees as its drive
  uint16_t lpt_dac_port = 0x378;
  bool blaster_present = true;
  uint16_t blaster_base = 0x220;
  // For tests only: every poll runs turn by turn and the VGA draws every frame, taken or not;
  // the output must be the same as without (the skips and the frames left undrawn are exact).
  bool every_turn = false;
};

// Where the machine's sound goes: the audio sink's samples, rendered every SOUND_PERIOD of
// virtual time on a schedule of the machine's own, never by frame delivery, so a run sounds
// the same whatever frames it takes.
class SoundSink {
 public:
  virtual ~SoundSink() = default;
  virtual void on_sound(const std::vector<int16_t>& samples) = 0;
};

struct RunResult {
  bool exited = false;       // the program ended (else the time limit stopped it)
  uint8_t exit_code = 0;
  Picoseconds end_time = 0;
};

class Machine : private EventTarget {
 public:
  static constexpr int IRQ_TIMER = 0;
  static constexpr int IRQ_KEYBOARD = 1;
  // How often the sound is rendered and handed to the sound sink: well within the devices'
  // bounded history (LevelHistory) and short enough for a live audio queue.
  static constexpr Picoseconds SOUND_PERIOD = 10 * PS_PER_MS;

  explicit Machine(MachineConfig config = {});
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Runs a program of the drive, as typed at the DOS prompt, until it exits or virtual time
  // reaches `stop_at`.
  RunResult run(const std::string& program, const std::string& command_tail = "",
                Picoseconds stop_at = Clock::NEVER);

  void set_frame_sink(FrameSink* sink);
  // From the next multiple of SOUND_PERIOD on (nullptr: no more deliveries). What is left at
  // the end of a run the caller renders itself (audio.render_to, audio.take).
  void set_sound_sink(SoundSink* sink);

  const MachineConfig config;
  Clock clock;
  Memory mem;
  PortMap ports;
  Cpu cpu;
  Pic pic;
  Pit pit;
  Keyboard keyboard;
  Vga vga;
  Speaker speaker;
  LptDac lpt_dac;
  Blaster blaster;
  AudioSink audio;
  Bios bios;
  Dos dos;

 private:
  void on_event(int source, Picoseconds when) override;
  int sound_source_;
  int stop_source_;
  SoundSink* sound_sink_ = nullptr;

  // With `every_turn`: takes every frame from the VGA, hands on only those the sink takes.
  struct EveryFrame : FrameSink {
    FrameSink* sink = nullptr;
    void on_frame(const Frame& frame) override {
      if (sink->takes_frame(frame.number)) sink->on_frame(frame);
    }
  };
  EveryFrame every_frame_;
};

}  // namespace pc
