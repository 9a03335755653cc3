#include "host/recorder.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include "host/png_io.h"
#include "util/png_io/output_file.h"
#include "pc/machine.h"

namespace host {

Recorder::Recorder(const Options& options, pc::Machine& machine, LiveView* live)
    : machine_(machine), live_(live), frames_dir_(options.frames_dir), listed_(options.frame_numbers) {
  if (options.every) every_ = *options.every;
  if (!frames_dir_.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(frames_dir_, ec);
    if (!std::filesystem::is_directory(frames_dir_, ec))
      throw std::runtime_error("cannot create the frames folder " + frames_dir_);
  }
  if (!options.wav_file.empty())
    wav_ = std::make_unique<WavWriter>(options.wav_file, pc::AudioSink::SAMPLE_RATE_HZ);
  if (!options.y4m_file.empty()) y4m_ = std::make_unique<Y4mStream>(options.y4m_file);
  if (!options.contact_sheet_file.empty()) {
    // Fail now rather than after a long run if the sheet's file cannot be made: a file made
    // beside it and dropped at once leaves the destination untouched.
    files::OutputFile probe(options.contact_sheet_file);
    sheet_file_ = options.contact_sheet_file;
    sheet_ = std::make_unique<ContactSheet>(options.every, options.frame_numbers);
  }
}

std::string Recorder::png_name(uint64_t frame_number) {
  char name[40];
  // Pads to six digits without cutting longer numbers: 5 gives frame_000005.png. The longest
  // 64-bit number has 20 digits, so 31 bytes suffice.
  std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(frame_number));
  return name;
}

// A list takes precedence over the interval. With every_ at 10, frame 40 is written and 35 is not.
bool Recorder::wants_png(uint64_t frame_number) const {
  if (frames_dir_.empty()) return false;
  if (!listed_.empty()) return listed_.count(frame_number) != 0;
  return frame_number % every_ == 0;
}

void Recorder::pass_console_text() {
  // What programs print through DOS and the BIOS teletype, for a run without a screen to read.
  const std::string& text = machine_.bios.console_text();
  if (text.size() > console_shown_) {
    // Prints just the new tail: with 10 characters shown and 15 present, the last 5.
    std::cout << text.substr(console_shown_) << std::flush;
    console_shown_ = text.size();
  }
}

void Recorder::attach() {
  // With no output that takes frames (a WAV alone), the VGA has no sink to draw for at all.
  const bool any_frames = live_ || y4m_ || !frames_dir_.empty() || sheet_;
  machine_.set_frame_sink(any_frames ? this : nullptr);
  machine_.set_sound_sink(this);
}

void Recorder::detach() {
  machine_.set_frame_sink(nullptr);
  machine_.set_sound_sink(nullptr);
}

bool Recorder::takes_frame(uint64_t number) const {
  return live_ || y4m_ || wants_png(number) || (sheet_ && sheet_->wants(number));
}

void Recorder::on_sound(const std::vector<int16_t>& samples) {
  if (wav_) wav_->write(samples);
  pass_console_text();
  if (live_) live_->on_sound(samples);
  stop_if_asked();
}

void Recorder::on_frame(const pc::Frame& frame) {
  if (!takes_frame(frame.number)) return;  // a VGA may deliver more than it was asked for
  ++frames_;
  const bool png = wants_png(frame.number);
  if (png || y4m_) {
    const Image picture = to_picture(frame);
    if (png) {
      write_png(std::filesystem::path(frames_dir_) / png_name(frame.number), picture);
      ++pngs_;
    }
    if (y4m_) y4m_->add(frame, picture);
  }
  if (sheet_) sheet_->add(frame);
  if (live_) live_->on_frame(frame);
  stop_if_asked();
}

void Recorder::finish(pc::Picoseconds end_time) {
  machine_.audio.render_to(end_time);
  const std::vector<int16_t> samples = machine_.audio.take();
  if (wav_) {
    wav_->write(samples);
    wav_->close();
  }
  if (y4m_) y4m_->close();
  if (sheet_) {
    if (sheet_->count() == 0) std::cerr << "demo: no frames for the contact sheet " << sheet_file_ << "\n";
    if (const uint64_t every = sheet_->spacing_widened())
      std::cerr << "demo: the contact sheet took every " << every << "th frame to stay within "
                << ContactSheet::MAX_THUMBNAILS << " thumbnails\n";
    sheet_->write(sheet_file_);
  }
  pass_console_text();
  if (!listed_.empty() && !frames_dir_.empty()) {
    const uint64_t missing = listed_.size() - pngs_;
    if (missing > 0)
      std::cerr << "demo: " << missing << " of the listed frames were not reached\n";
  }
}

}  // namespace host
