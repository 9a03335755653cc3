#include "pc/audio_sink.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace pc {

AudioSink::AudioSink(std::vector<SoundDevice*> devices)
    : devices_(std::move(devices)),
      // The pole of y[n] = x[n] - x[n-1] + p y[n-1] for a -3 dB corner at the cutoff.
      dc_pole_(std::exp(-2.0 * std::numbers::pi * DC_BLOCK_CUTOFF_HZ / SAMPLE_RATE_HZ)) {}

Picoseconds AudioSink::sample_start(int64_t k) {
  // Split k so that the product stays in 64 bits for any run length.
  const int64_t seconds = k / SAMPLE_RATE_HZ;
  const int64_t rest = k % SAMPLE_RATE_HZ;
  return seconds * PS_PER_S + (rest * PS_PER_S + SAMPLE_RATE_HZ / 2) / SAMPLE_RATE_HZ;
}

void AudioSink::render_to(Picoseconds now) {
  Picoseconds start = sample_start(next_sample_);
  for (;;) {
    const Picoseconds end = sample_start(next_sample_ + 1);
    if (end > now) break;
    double area = 0;
    for (SoundDevice* d : devices_) {
      d->discard_before(start);
      area += d->level_area(start, end);
    }
    const double mean = area / double(end - start);
    const double filtered = mean - previous_input_ + dc_pole_ * previous_output_;
    previous_input_ = mean;
    previous_output_ = filtered;
    const double scaled = std::round(filtered * FULL_SCALE);
    pending_.push_back(int16_t(scaled > INT16_MAX ? INT16_MAX : scaled < INT16_MIN ? INT16_MIN : scaled));
    ++next_sample_;
    start = end;
  }
  for (SoundDevice* d : devices_) d->discard_before(start);
}

std::vector<int16_t> AudioSink::take() {
  std::vector<int16_t> out;
  out.swap(pending_);
  return out;
}

}  // namespace pc
