#include "pc/audio_sink.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace pc {

namespace {

constexpr int STEP_TAPS = 2 * AudioSink::STEP_LATENCY_SAMPLES + 1;

// Below this a filter's decaying output is inaudible; cutting it to 0 keeps long silences out
// of subnormal arithmetic.
constexpr double NEGLIGIBLE = 1e-20;

// The modified Bessel function I0, by its power series (converges quickly for the window's
// arguments, below 12).
double bessel_i0(double x) {
  constexpr double RELATIVE_PRECISION = 1e-17;
  double term = 1, sum = 1;
  const double quarter_square = x * x / 4;
  for (int k = 1; term > sum * RELATIVE_PRECISION; ++k) {
    term *= quarter_square / (double(k) * double(k));
    sum += term;
  }
  return sum;
}

// The band-limiting low-pass's impulse response at x output samples from its centre, |x| <=
// STEP_LATENCY_SAMPLES: a sinc at the cutoff under a Kaiser window.
double step_kernel(double x) {
  constexpr double half_width = AudioSink::STEP_LATENCY_SAMPLES;
  constexpr double cutoff = 2 * AudioSink::STEP_CUTOFF_HZ / AudioSink::SAMPLE_RATE_HZ;  // of Nyquist
  const double r = x / half_width;
  const double window = bessel_i0(AudioSink::STEP_KAISER_BETA * std::sqrt(std::max(0.0, 1 - r * r))) /
                        bessel_i0(AudioSink::STEP_KAISER_BETA);
  const double arg = std::numbers::pi * cutoff * x;
  const double sinc = arg == 0 ? 1 : std::sin(arg) / arg;
  return cutoff * sinc * window;
}

// The band-limited step, as what it adds to each sample: row p (of STEP_PHASES + 1), tap j is
// S(j + 1 - W - p / STEP_PHASES) - S(j - W - p / STEP_PHASES), where S is the low-pass's step
// response (0 before -W, 1 after +W; W = STEP_LATENCY_SAMPLES). A step at phase f of sample
// i's period adds size x tap j to sample i + j; the taps of a row add up to 1.
const std::vector<double>& step_table() {
  static const std::vector<double> table = [] {
    constexpr int W = AudioSink::STEP_LATENCY_SAMPLES, P = AudioSink::STEP_PHASES;
    constexpr int CELLS = 2 * W * P;  // S is needed on a grid of 1 / P samples
    constexpr int SIMPSON_STEPS = 8;  // per cell, even
    std::vector<double> s(CELLS + 1, 0.0);
    const double h = 1.0 / (double(P) * SIMPSON_STEPS);
    for (int m = 0; m < CELLS; ++m) {
      const double x0 = -W + double(m) / P;
      double sum = step_kernel(x0) + step_kernel(x0 + SIMPSON_STEPS * h);
      for (int k = 1; k < SIMPSON_STEPS; ++k) sum += (k % 2 ? 4 : 2) * step_kernel(x0 + k * h);
      s[std::size_t(m) + 1] = s[std::size_t(m)] + sum * h / 3;
    }
    const double total = s[CELLS];
    for (double& v : s) v /= total;
    const auto at = [&](int m) { return s[std::size_t(std::clamp(m, 0, CELLS))]; };
    std::vector<double> rows(std::size_t(P + 1) * STEP_TAPS);
    for (int p = 0; p <= P; ++p)
      for (int j = 0; j < STEP_TAPS; ++j)
        rows[std::size_t(p) * STEP_TAPS + std::size_t(j)] = at((j + 1) * P - p) - at(j * P - p);
    return rows;
  }();
  return table;
}

}  // namespace

double AudioSink::Biquad::run(double x) {
  double y = b[0] * x + b[1] * x1 + b[2] * x2 - a[0] * y1 - a[1] * y2;
  if (std::abs(y) < NEGLIGIBLE) y = 0;
  x2 = x1;
  x1 = x;
  y2 = y1;
  y1 = y;
  return y;
}

AudioSink::Biquad AudioSink::realise(const FilterSection& section) {
  // The bilinear transform s -> (1 - z^-1) / (1 + z^-1) with the corner prewarped, so that it
  // lands where the analog section has it.
  const double k = std::tan(std::numbers::pi * section.corner_hz / SAMPLE_RATE_HZ);
  Biquad q{};
  switch (section.kind) {
    case FilterSection::Kind::LOW_PASS_2ND_ORDER: {
      const double norm = 1 / (1 + k / section.q + k * k);
      q.b = {k * k * norm, 2 * k * k * norm, k * k * norm};
      q.a = {2 * (k * k - 1) * norm, (1 - k / section.q + k * k) * norm};
      break;
    }
    case FilterSection::Kind::HIGH_PASS_1ST_ORDER:
      q.b = {1 / (1 + k), -1 / (1 + k), 0};
      q.a = {(k - 1) / (1 + k), 0};
      break;
  }
  return q;
}

AudioSink::AudioSink(std::vector<SoundDevice*> devices)
    // The pole of y[n] = x[n] - x[n-1] + p y[n-1] for a -3 dB corner at the cutoff.
    : dc_pole_(std::exp(-2.0 * std::numbers::pi * DC_BLOCK_CUTOFF_HZ / SAMPLE_RATE_HZ)) {
  step_table();  // built once, before the first render
  for (SoundDevice* d : devices) {
    Channel c{d, std::vector<double>(std::size_t(MAX_BATCH_SAMPLES) + STEP_TAPS, 0.0), 0, {}};
    for (const FilterSection& s : d->acoustic_response()) c.path.push_back(realise(s));
    channels_.push_back(std::move(c));
  }
}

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

void AudioSink::add_steps(Channel& channel, std::size_t count) {
  const std::vector<double>& table = step_table();
  double* deltas = channel.deltas.data();
  std::size_t sample = 0;  // the batch's sample whose period holds the step
  channel.device->levels().take_changes_before(edges_[count], [&](Picoseconds at, double size) {
    while (at >= edges_[sample + 1]) ++sample;
    // A change from before this batch (a device that wrote into time already rendered) is
    // taken at its start.
    const double phase =
        at <= edges_[sample] ? 0 : double(at - edges_[sample]) / double(edges_[sample + 1] - edges_[sample]);
    const double position = phase * STEP_PHASES;
    const int row = std::min(int(position), STEP_PHASES - 1);
    const double fraction = position - row;
    const double* r0 = table.data() + std::size_t(row) * STEP_TAPS;
    const double* r1 = r0 + STEP_TAPS;
    double* out = deltas + sample;
    for (int j = 0; j < STEP_TAPS; ++j) out[j] += size * (r0[j] + fraction * (r1[j] - r0[j]));
  });
}

void AudioSink::render_batch(std::size_t count) {
  edges_.resize(count + 1);
  for (std::size_t i = 0; i <= count; ++i) edges_[i] = sample_start(next_sample_ + int64_t(i));
  mix_.assign(count, 0.0);
  for (Channel& c : channels_) {
    add_steps(c, count);
    double* deltas = c.deltas.data();
    double level = c.level;
    if (c.path.empty()) {
      for (std::size_t i = 0; i < count; ++i) {
        level += deltas[i];
        mix_[i] += level;
      }
    } else {
      for (std::size_t i = 0; i < count; ++i) {
        level += deltas[i];
        double x = level;
        for (Biquad& q : c.path) x = q.run(x);
        mix_[i] += x;
      }
    }
    c.level = level;
    // The steps' tails reach past the batch: move them to the front.
    std::copy(deltas + count, deltas + count + STEP_TAPS, deltas);
    std::fill(deltas + STEP_TAPS, deltas + count + STEP_TAPS, 0.0);
  }
  const std::size_t first = pending_.size();
  pending_.resize(first + count);
  int16_t* out = pending_.data() + first;
  double previous_input = previous_input_, previous_output = previous_output_;
  for (std::size_t i = 0; i < count; ++i) {
    const double input = mix_[i];
    double filtered = input - previous_input + dc_pole_ * previous_output;
    if (std::abs(filtered) < NEGLIGIBLE) filtered = 0;
    previous_input = input;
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
