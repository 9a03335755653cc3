// The frame and sound sink of every run: it hands frames and sound to the file outputs the
// options ask for (PNG frames, Y4M, WAV, contact sheet) and to a live view (the window), if
// there is one.
//
// Frames: it takes only those an output needs (takes_frame): every frame for the window and
// Y4M, the listed or every Nth for PNG files and the contact sheet, none for a WAV alone; the
// VGA draws no other.
// Sound: the machine renders it on its own schedule (Machine::set_sound_sink), whatever frames
// are taken, so the WAV is the same with or without pictures; `finish` renders the rest up to
// the end of the run.
#pragma once

#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/contact_sheet.h"
#include "host/options.h"
#include "host/wav_writer.h"
#include "host/y4m_writer.h"
#include "pc/frame.h"
#include "pc/machine.h"

namespace host {

// What the window does with each frame and each piece of sound; called on the emulation thread.
class LiveView {
 public:
  virtual ~LiveView() = default;
  virtual void on_frame(const pc::Frame& frame) = 0;
  virtual void on_sound(const std::vector<int16_t>& samples) = 0;
};

// A request from outside the run to end it (Ctrl-C, SIGTERM), set by a signal handler: non-zero
// stops the run at the next frame or sound delivery (at most 10 ms of virtual time later),
// where the outputs are finished as at --seconds.
using StopRequest = volatile std::sig_atomic_t;

class Recorder : public pc::FrameSink, public pc::SoundSink {
 public:
  // Opens every output file (creating the frames folder if needed); throws std::runtime_error
  // with a one-line message when one cannot be created.
  Recorder(const Options& options, pc::Machine& machine, LiveView* live = nullptr);

  // Makes this the machine's frame and sound sink, and takes that back.
  void attach();
  void detach();
  // Ends the run (pc::StopRun) at the first frame or sound delivered after `*stop` turns
  // non-zero; nullptr: never.
  void stop_on(const StopRequest* stop) { stop_ = stop; }

  bool takes_frame(uint64_t number) const override;
  void on_frame(const pc::Frame& frame) override;
  void on_sound(const std::vector<int16_t>& samples) override;

  // After the run: the last sound, the contact sheet, closing the files. Throws on write errors.
  void finish(pc::Picoseconds end_time);

  uint64_t frames_taken() const { return frames_; }

  // The PNG file name of a frame: frame_NNNNNN.png (at least six digits).
  static std::string png_name(uint64_t frame_number);

 private:
  bool wants_png(uint64_t frame_number) const;
  void pass_console_text();
  void stop_if_asked() const {
    if (stop_ && *stop_) throw pc::StopRun{};
  }

  pc::Machine& machine_;
  LiveView* live_;
  std::string frames_dir_;
  uint64_t every_ = 1;
  std::set<uint64_t> listed_;
  std::unique_ptr<WavWriter> wav_;
  std::unique_ptr<Y4mStream> y4m_;
  std::unique_ptr<ContactSheet> sheet_;
  std::string sheet_file_;
  uint64_t frames_ = 0;
  uint64_t pngs_ = 0;
  size_t console_shown_ = 0;
  const StopRequest* stop_ = nullptr;
};

}  // namespace host
