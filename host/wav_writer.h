// A WAV file written as a stream: 16-bit PCM, mono, at the machine's output rate (48 kHz).
//
// The RIFF header holds the data size, which is known only at the end: the header is written
// at open with sizes 0 and fixed up by `close` (or the destructor), so a run that is cut short
// still leaves a file whose header matches what was written up to the last flush.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace host {

class WavWriter {
 public:
  static constexpr int HEADER_BYTES = 44;
  static constexpr int BITS_PER_SAMPLE = 16;
  static constexpr int CHANNELS = 1;

  // Throws std::runtime_error naming the file if it cannot be created.
  WavWriter(const std::filesystem::path& file, int sample_rate_hz);
  ~WavWriter();
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;

  void write(const std::vector<int16_t>& samples);
  // Fixes up the header and closes the file; throws std::runtime_error on a write error.
  void close();

  uint64_t samples_written() const { return samples_; }

 private:
  void write_header(uint32_t data_bytes);

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  int rate_hz_;
  uint64_t samples_ = 0;
  bool failed_ = false;
};

}  // namespace host
