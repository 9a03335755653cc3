// A WAV file written as a stream: 16-bit PCM, mono, at the machine's output rate (48 kHz).
//
// The RIFF header holds the data size, which is known only at the end: the header is written
// at open with sizes 0 and fixed up by `close`, which then puts the file in place under its
// name (see files::OutputFile); a writer destroyed without `close` (a failed run) leaves no
// file. A destination that cannot seek (a pipe) gets the streaming header instead: both sizes
// FFFFFFFFh, "as long as the stream", which WAV readers take as "read to the end".
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "util/png_io/output_file.h"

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
  // Fixes up the header, closes the file and puts it in place; throws std::runtime_error on a
  // write error (and then leaves no file).
  void close();

  uint64_t samples_written() const { return samples_; }

 private:
  void write_header(std::FILE* file, uint32_t data_bytes);

  std::filesystem::path path_;
  std::unique_ptr<files::OutputFile> out_;
  int rate_hz_;
  uint64_t samples_ = 0;
  bool failed_ = false;
  std::vector<uint8_t> bytes_;  // the samples in little-endian order, on a big-endian host
};

}  // namespace host
