#include "host/y4m_writer.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace host {

FrameTimeline::FrameTimeline(uint32_t rate_numerator, uint32_t rate_denominator)
    : period_ps_(double(pc::PS_PER_S) * rate_denominator / rate_numerator) {}

FrameTimeline::Placement FrameTimeline::place(pc::Picoseconds time) {
  // The frame belongs to the slot nearest its time. Half a period either way is the tolerance:
  // a frame at the stream's own rate keeps the same small offset from its slot forever, so it is
  // written exactly once; only a different rate walks the offset past half a period.
  Placement p;
  const double half = period_ps_ / 2;
  double offset = double(time) - double(slots_) * period_ps_;
  while (offset > half) {
    ++p.repeats_before;
    offset -= period_ps_;
  }
  slots_ += p.repeats_before;
  if (offset < -half) {
    p.write = false;  // a second frame inside one slot: the slot already shows the first
  } else {
    ++slots_;
  }
  return p;
}

Y4mWriter::Y4mWriter(const std::filesystem::path& file, int width, int height,
                     uint32_t rate_numerator, uint32_t rate_denominator)
    : path_(file), width_(width), height_(height), planes_(size_t(width) * size_t(height) * 3) {
  // Black in studio range: Y 16, Cb and Cr at their zero, 128.
  const size_t n = size_t(width) * size_t(height);
  std::fill(planes_.begin(), planes_.begin() + ptrdiff_t(n), uint8_t(16));
  std::fill(planes_.begin() + ptrdiff_t(n), planes_.end(), uint8_t(128));
  out_ = std::make_unique<files::OutputFile>(file);
  const std::string header = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) +
                             " F" + std::to_string(rate_numerator) + ":" +
                             std::to_string(rate_denominator) + " Ip A1:1 C444\n";
  if (std::fwrite(header.data(), 1, header.size(), out_->stream()) != header.size()) failed_ = true;
}

Y4mWriter::~Y4mWriter() = default;

void Y4mWriter::write(const Image& picture) {
  if (!out_) return;
  if (picture.width != width_ || picture.height != height_)
    throw std::invalid_argument("a " + std::to_string(picture.width) + "x" +
                                std::to_string(picture.height) + " picture in a " +
                                std::to_string(width_) + "x" + std::to_string(height_) + " stream");
  const size_t n = picture.rgb.size();
  uint8_t* y = planes_.data();
  uint8_t* cb = y + n;
  uint8_t* cr = cb + n;
  // Pictures come in runs of one colour (a dot scaled up is a block, most lines have few
  // colours), so the conversion of the last colour seen is kept.
  uint32_t last = n ? ~picture.rgb[0] : 0;
  uint8_t last_y = 0, last_cb = 0, last_cr = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint32_t rgb = picture.rgb[i];
    if (rgb != last) {
      last = rgb;
      const int r = int(rgb >> 16) & 0xFF;
      const int g = int(rgb >> 8) & 0xFF;
      const int b = int(rgb) & 0xFF;
      // BT.601 studio-range coefficients scaled by 256 (the common integer form).
      last_y = uint8_t(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
      last_cb = uint8_t(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
      last_cr = uint8_t(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
    }
    y[i] = last_y;
    cb[i] = last_cb;
    cr[i] = last_cr;
  }
  put_planes();
}

void Y4mWriter::repeat_last(uint64_t copies) {
  if (!out_) return;
  for (uint64_t c = 0; c < copies; ++c) put_planes();
}

void Y4mWriter::put_planes() {
  static constexpr char FRAME_TAG[] = "FRAME\n";
  std::FILE* f = out_->stream();
  if (std::fwrite(FRAME_TAG, 1, sizeof FRAME_TAG - 1, f) != sizeof FRAME_TAG - 1 ||
      std::fwrite(planes_.data(), 1, planes_.size(), f) != planes_.size())
    failed_ = true;
  ++frames_;
}

void Y4mWriter::close() {
  if (!out_) return;
  const std::unique_ptr<files::OutputFile> out = std::move(out_);
  if (failed_) throw std::runtime_error("cannot write " + path_.string());
  out->commit();
}

Y4mStream::Y4mStream(const std::filesystem::path& file)
    : writer_(file, PICTURE_WIDTH, PICTURE_HEIGHT, STREAM_RATE_NUMERATOR, STREAM_RATE_DENOMINATOR),
      timeline_(STREAM_RATE_NUMERATOR, STREAM_RATE_DENOMINATOR) {}

void Y4mStream::add(const pc::Frame& frame, const Image& picture) {
  const FrameTimeline::Placement p = timeline_.place(frame.time);
  writer_.repeat_last(p.repeats_before);
  if (p.write) writer_.write(picture);
}

}  // namespace host
