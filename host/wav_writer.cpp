/*
 * Streams samples to disk behind a provisional header, then seeks back at close to write the real
 * sizes over it. Write errors on the way only set a flag, which close turns into an exception once
 * the handle is released. A null handle means closed, and later calls to write or close then do
 * nothing.
 */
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
    : path_(file), rate_hz_(sample_rate_hz) {
  file_ = std::fopen(file.c_str(), "wb");
  if (!file_) throw std::runtime_error("cannot create " + file.string());
  write_header(0);
}

WavWriter::~WavWriter() {
  if (!file_) return;
  try {
    close();
  } catch (const std::exception&) {
    // A destructor cannot report; `close` is called explicitly on the normal path.
  }
}

void WavWriter::write_header(uint32_t data_bytes) {
  uint8_t h[HEADER_BYTES];
  const uint16_t block_align = CHANNELS * BITS_PER_SAMPLE / 8;
  std::copy_n("RIFF", 4, h);
  // The RIFF size leaves out its own 8-byte prefix: 44 - 8 = 36. For 100 samples it is 236, with
  // 200 in the data field.
  put32(h + 4, 36 + data_bytes);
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
  if (std::fwrite(h, 1, sizeof h, file_) != sizeof h) failed_ = true;
}

void WavWriter::write(const std::vector<int16_t>& samples) {
  if (!file_ || samples.empty()) return;
  std::vector<uint8_t> bytes;
  bytes.reserve(samples.size() * 2);
  for (int16_t s : samples) {
    // Counts samples from earlier calls plus those gathered in this one; the rest are dropped
    // without an error.
    if ((samples_ + bytes.size() / 2) * 2 >= MAX_DATA_BYTES) break;
    bytes.push_back(uint8_t(uint16_t(s)));
    bytes.push_back(uint8_t(uint16_t(s) >> 8));
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
  samples_ += bytes.size() / 2;
}

void WavWriter::close() {
  if (!file_) return;
  std::FILE* f = file_;
  if (std::fseek(f, 0, SEEK_SET) != 0) failed_ = true;
  if (!failed_) write_header(uint32_t(samples_ * 2));
  if (std::fclose(f) != 0) failed_ = true;
  // Cleared before the throw, so the destructor does not close the file again.
  file_ = nullptr;
  if (failed_) throw std::runtime_error("cannot write " + path_.string());
}

}  // namespace host
