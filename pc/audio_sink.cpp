#include "pc/audio_sink.h"

#include <algorithm>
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
  if (sample_start(next_sample_ + 1) > now) return;
  // The first sample whose period has not ended: from the estimate floor(now x rate), which
  // is at most one off either way because of the rounding in sample_start.
  int64_t end_sample = now / PS_PER_S * SAMPLE_RATE_HZ + now % PS_PER_S * SAMPLE_RATE_HZ / PS_PER_S;
  while (sample_start(end_sample) > now) --end_sample;
  while (sample_start(end_sample + 1) <= now) ++end_sample;
  pending_.reserve(pending_.size() + std::size_t(end_sample - next_sample_));
  while (next_sample_ < end_sample) {
    render_batch(std::size_t(std::min<int64_t>(end_sample - next_sample_, MAX_BATCH_SAMPLES)));
  }
}

void AudioSink::render_batch(std::size_t count) {
  edges_.resize(count + 1);
  for (std::size_t i = 0; i <= count; ++i) edges_[i] = sample_start(next_sample_ + int64_t(i));
  means_.assign(count, 0.0);
  for (SoundDevice* d : devices_) {
    d->add_means(edges_.data(), count, means_.data());
    d->discard_before(edges_[count]);
  }
  // Below this the high-pass's decaying output is inaudible; cutting it to 0 keeps long
  // silences out of subnormal arithmetic.
  constexpr double NEGLIGIBLE = 1e-20;
  const std::size_t first = pending_.size();
  pending_.resize(first + count);
  int16_t* out = pending_.data() + first;
  double previous_input = previous_input_, previous_output = previous_output_;
  for (std::size_t i = 0; i < count; ++i) {
    const double mean = means_[i];
    double filtered = mean - previous_input + dc_pole_ * previous_output;
    if (std::abs(filtered) < NEGLIGIBLE) filtered = 0;
    previous_input = mean;
    previous_output = filtered;
    const double scaled = std::clamp(filtered * FULL_SCALE, double(INT16_MIN), double(INT16_MAX));
    // Round half away from zero with an inline conversion (std::round is a library call).
    out[i] = int16_t(scaled + (scaled >= 0 ? 0.5 : -0.5));
  }
  previous_input_ = previous_input;
  previous_output_ = previous_output;
  next_sample_ += int64_t(count);
}

std::vector<int16_t> AudioSink::take() {
  std::vector<int16_t> out;
  out.swap(pending_);
  return out;
}

}  // namespace pc
