// The frame sink of every run: at each finished frame it brings the machine's sound up to the
// frame's time and hands frame and sound to the file outputs the options ask for (PNG frames,
// Y4M, WAV, contact sheet) and to a live view (the window), if there is one.
//
// Sound: `AudioSink::render_to(frame time)` then `take()` at every frame, so the WAV grows in
// step with the pictures; `finish` renders the rest up to the end of the run.
#pragma once

#include <chrono>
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

namespace pc {
class Machine;
}

namespace host {

// What the window does with each frame; called on the emulation thread.
class LiveView {
 public:
  virtual ~LiveView() = default;
  virtual void on_frame(const pc::Frame& frame, const std::vector<int16_t>& samples) = 0;
};

class Recorder : public pc::FrameSink {
 public:
  // Opens every output file (creating the frames folder if needed); throws std::runtime_error
  // with a one-line message when one cannot be created.
  Recorder(const Options& options, pc::Machine& machine, LiveView* live = nullptr);

  void on_frame(const pc::Frame& frame) override;

  // After the run: the last sound, the contact sheet, closing the files. Throws on write errors.
  void finish(pc::Picoseconds end_time);

  uint64_t frames() const { return frames_; }

  // The PNG file name of a frame: frame_NNNNNN.png (at least six digits).
  static std::string png_name(uint64_t frame_number);

 private:
  bool wants_png(uint64_t frame_number) const;
  void pass_console_text();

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
};

}  // namespace host
