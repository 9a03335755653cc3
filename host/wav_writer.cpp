#include "host/wav_writer.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace host {

namespace {
constexpr uint16_t FORMAT_PCM = 1;
constexpr uint32_t FMT_CHUNK_BYTES = 16;
// The RIFF size fields are 32 bits: data past 4 GiB (over 12 hours at 48 kHz) is not written.
constexpr uint64_t MAX_DATA_BYTES = std::numeric_limits<uint32_t>::max() - WavWriter::HEADER_BYTES;
// The sizes of a header written before the length is known, on a stream that cannot go back.
constexpr uint32_t STREAMING_SIZE = 0xFFFFFFFF;
constexpr uint32_t RIFF_SIZE_BEYOND_DATA = 36;  // "WAVE", the fmt chunk and the data chunk's header

void put16(uint8_t* p, uint16_t v) {
  // Shifting out the low byte first gives the little-endian order WAV requires, whatever the
  // host's own order.
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
}  // namespace

WavWriter::WavWriter(const std::filesystem::path& file, int sample_rate_hz)
    : path_(file), out_(std::make_unique<files::OutputFile>(file)), rate_hz_(sample_rate_hz) {
  write_header(out_->stream(), out_->seekable() ? 0 : STREAMING_SIZE);
}

// Without `close` the output file is dropped: a run that failed leaves no WAV.
WavWriter::~WavWriter() = default;

void WavWriter::write_header(std::FILE* file, uint32_t data_bytes) {
  uint8_t h[HEADER_BYTES];
  const uint16_t block_align = CHANNELS * BITS_PER_SAMPLE / 8;
  std::copy_n("RIFF", 4, h);
  put32(h + 4, data_bytes == STREAMING_SIZE ? STREAMING_SIZE : RIFF_SIZE_BEYOND_DATA + data_bytes);
  std::copy_n("WAVE", 4, h + 8);
  std::copy_n("fmt ", 4, h + 12);
  put32(h + 16, FMT_CHUNK_BYTES);
  put16(h + 20, FORMAT_PCM);
  put16(h + 22, CHANNELS);
  put32(h + 24, uint32_t(rate_hz_));
  put32(h + 28, uint32_t(rate_hz_) * block_align);
  put16(h + 32, block_align);
  put16(h + 34, BITS_PER_SAMPLE);
  std::copy_n("data", 4, h + 36);
  put32(h + 40, data_bytes);
  if (std::fwrite(h, 1, sizeof h, file) != sizeof h) failed_ = true;
}

void WavWriter::write(const std::vector<int16_t>& samples) {
  if (!out_ || samples.empty()) return;
  // As many samples as the data chunk still takes, little-endian.
  const uint64_t room = samples_ * 2 >= MAX_DATA_BYTES ? 0 : (MAX_DATA_BYTES - samples_ * 2 + 1) / 2;
  const std::size_t count = std::size_t(std::min<uint64_t>(samples.size(), room));
  std::vector<uint8_t> bytes(count * 2);
  for (std::size_t i = 0; i < count; ++i) {
    bytes[2 * i] = uint8_t(uint16_t(samples[i]));
    bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), out_->stream()) != bytes.size()) failed_ = true;
  samples_ += bytes.size() / 2;
}

void WavWriter::close() {
  if (!out_) return;
  const std::unique_ptr<files::OutputFile> out = std::move(out_);
  if (out->seekable()) {
    if (std::fseek(out->stream(), 0, SEEK_SET) != 0) {
      failed_ = true;
    } else if (!failed_) {
      write_header(out->stream(), uint32_t(samples_ * 2));
    }
  }
  if (failed_) throw std::runtime_error("cannot write " + path_.string());
  out->commit();
}

}  // namespace host
