// A Y4M (YUV4MPEG2) video stream of the machine's frames, as ffmpeg and other tools read it.
//
// Format: the text header "YUV4MPEG2 W640 H480 F<num>:<den> Ip A1:1 C444", then per frame
// "FRAME\n" and the Y, Cb and Cr planes at full resolution (4:4:4, so single-pixel detail of
// the palette art keeps its colour), 8 bits, BT.601 limited range (Y 16-235, Cb/Cr 16-240), the
// range Y4M readers assume.
//
// A Y4M stream has one frame rate, the VGA does not: modes 03h, 0Dh and 13h refresh at 70.09 Hz,
// the 480-line modes at about 60 Hz. The stream runs at the 70.09 Hz of the standard 25.175 MHz
// timing (800 dots x 449 lines), and `FrameTimeline` places every frame at the stream slot of
// its virtual time: a frame of a slower mode is repeated where the stream would otherwise run
// ahead of it, so the video stays in step with the WAV of the same run (both start at virtual
// time 0; slots before the first frame are black). A frame rate above the stream's would drop
// frames; no VGA mode the programs use has one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "host/image.h"
#include "util/png_io/output_file.h"
#include "pc/types.h"

namespace host {

// 25.175 MHz / (800 x 449) = 70.086 Hz, as the rational the Y4M header takes.
constexpr uint32_t STREAM_RATE_NUMERATOR = 25175000;
constexpr uint32_t STREAM_RATE_DENOMINATOR = 800 * 449;

// Decides how often each arriving frame is written so that slot k of the stream shows the frame
// on screen at virtual time k / rate.
class FrameTimeline {
 public:
  FrameTimeline(uint32_t rate_numerator, uint32_t rate_denominator);

  struct Placement {
    uint64_t repeats_before = 0;  // how often to write the previous picture first
    bool write = true;            // whether this frame gets a slot of its own
  };
  // For a frame finished at `time`: the stream's position after it is `slots_written()`.
  Placement place(pc::Picoseconds time);
  uint64_t slots_written() const { return slots_; }

 private:
  double period_ps_;
  uint64_t slots_ = 0;
};

class Y4mWriter {
 public:
  // Throws std::runtime_error naming the file if it cannot be created.
  Y4mWriter(const std::filesystem::path& file, int width, int height, uint32_t rate_numerator,
            uint32_t rate_denominator);
  ~Y4mWriter();
  Y4mWriter(const Y4mWriter&) = delete;
  Y4mWriter& operator=(const Y4mWriter&) = delete;

  // Writes one frame of the stream's size.
  void write(const Image& picture);
  // Writes the last frame again `copies` times (black before the first).
  void repeat_last(uint64_t copies);
  // Closes the stream and puts the file in place; throws std::runtime_error on a write error
  // (and then leaves no file). Destroyed without `close` (a failed run), it leaves no file.
  void close();

  uint64_t frames_written() const { return frames_; }

 private:
  std::filesystem::path path_;
  std::unique_ptr<files::OutputFile> out_;
  int width_, height_;
  void put_planes();

  std::vector<uint8_t> planes_;  // Y, Cb, Cr of the last picture
  uint64_t frames_ = 0;
  bool failed_ = false;
};

// The stream's frames out of pc::Frame: the 640x480 picture, repeated by the timeline.
class Y4mStream {
 public:
  explicit Y4mStream(const std::filesystem::path& file);
  void add(const pc::Frame& frame, const Image& picture);
  void close() { writer_.close(); }
  uint64_t frames_written() const { return writer_.frames_written(); }

 private:
  Y4mWriter writer_;
  FrameTimeline timeline_;
};

}  // namespace host
