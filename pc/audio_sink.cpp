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
  // The window's normalisation, the same value at every x: worked out once.
  static const double window_at_centre = bessel_i0(AudioSink::STEP_KAISER_BETA);
  const double r = x / half_width;
  const double window = bessel_i0(AudioSink::STEP_KAISER_BETA * std::sqrt(std::max(0.0, 1 - r * r))) / window_at_centre;
  const double arg = std::numbers::pi * cutoff * x;
  const double sinc = arg == 0 ? 1 : std::sin(arg) / arg;
  return cutoff * sinc * window;
}

// The band-limited step, as what it adds to each sample: row p (of STEP_PHASES), tap j is
// S(j + 1 - W - p / STEP_PHASES) - S(j - W - p / STEP_PHASES), where S is the low-pass's step
// response (0 before -W, 1 after +W; W = STEP_LATENCY_SAMPLES). A step at phase f of sample
// i's period adds size x tap j to sample i + j; the taps of a row add up to 1 (to float's
// precision, the last tap taking up the rounding of the others). Each row is followed by its
// slope towards the next phase, for the linear interpolation between them.
struct StepTable {
  std::vector<float> rows;  // STEP_PHASES x (STEP_TAPS values, STEP_TAPS slopes)
  const float* values(int phase) const { return rows.data() + std::size_t(phase) * 2 * STEP_TAPS; }
};

const StepTable& step_table() {
  static const StepTable table = [] {
    constexpr int W = AudioSink::STEP_LATENCY_SAMPLES, P = AudioSink::STEP_PHASES;
    constexpr int CELLS = 2 * W * P;  // S is needed on a grid of 1 / P samples
    constexpr int SIMPSON_STEPS = 2;  // per cell: the kernel is smooth at 1 / 512 sample
    std::vector<double> s(CELLS + 1, 0.0);
    const double h = 1.0 / (double(P) * SIMPSON_STEPS);
    double left = step_kernel(-W);
    for (int m = 0; m < CELLS; ++m) {
      const double x0 = -W + double(m) / P;
      const double right = step_kernel(x0 + SIMPSON_STEPS * h);
      double sum = left + right;
      for (int k = 1; k < SIMPSON_STEPS; ++k) sum += (k % 2 ? 4 : 2) * step_kernel(x0 + k * h);
      s[std::size_t(m) + 1] = s[std::size_t(m)] + sum * h / 3;
      left = right;
    }
    const double total = s[CELLS];
    for (double& v : s) v /= total;
    const auto at = [&](int m) { return s[std::size_t(std::clamp(m, 0, CELLS))]; };
    const auto row_of = [&](int p) {
      std::array<float, STEP_TAPS> row;
      double sum = 0;
      for (int j = 0; j + 1 < STEP_TAPS; ++j) {
        row[std::size_t(j)] = float(at((j + 1) * P - p) - at(j * P - p));
        sum += row[std::size_t(j)];
      }
      row[STEP_TAPS - 1] = float(1 - sum);
      return row;
    };
    StepTable t;
    t.rows.resize(std::size_t(P) * 2 * STEP_TAPS);
    for (int p = 0; p < P; ++p) {
      const std::array<float, STEP_TAPS> here = row_of(p), next = row_of(p + 1);
      float* row = t.rows.data() + std::size_t(p) * 2 * STEP_TAPS;
      for (std::size_t j = 0; j < STEP_TAPS; ++j) {
        row[j] = here[j];
        row[STEP_TAPS + j] = next[j] - here[j];
      }
    }
    return t;
  }();
  return table;
}

// Adds one band-limited step to the deltas: out[j] += step x value[j] + along x slope[j].
// Every tap is the same four roundings in float whichever way it is computed, so the wide
// variant, eight taps an instruction where the processor has AVX2, gives the same bits as the
// plain one (AVX2 brings no fused multiply-add, which would round once where these round
// twice).
void add_taps_plain(float* __restrict out, const float* __restrict values, const float* __restrict slopes,
                    float step, float along) {
  for (int j = 0; j < STEP_TAPS; ++j) out[j] += step * values[j] + along * slopes[j];
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) void add_taps_wide(float* __restrict out, const float* __restrict values,
                                                    const float* __restrict slopes, float step, float along) {
  for (int j = 0; j < STEP_TAPS; ++j) out[j] += step * values[j] + along * slopes[j];
}
bool wide_taps_available() { return __builtin_cpu_supports("avx2"); }
#else
void add_taps_wide(float* out, const float* values, const float* slopes, float step, float along) {
  add_taps_plain(out, values, slopes, step, along);
}
bool wide_taps_available() { return false; }
#endif

}  // namespace

void AudioSink::set_plain_taps(bool plain) { wide_taps_ = !plain && wide_taps_available(); }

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
  set_plain_taps(false);
  for (SoundDevice* d : devices) {
    Channel c{d, std::vector<float>(std::size_t(MAX_BATCH_SAMPLES) + STEP_TAPS, 0.0f), 0, {}};
    for (const FilterSection& s : d->acoustic_response()) c.path.push_back(realise(s));
    channels_.push_back(std::move(c));
  }
}

Picoseconds AudioSink::sample_start(int64_t k) {
  // Split k so that the product stays in 64 bits for any run length; unsigned for k >= 0, so
  // that the divisions by the constant rate are plain multiplications.
  if (k < 0) {
    const int64_t seconds = k / SAMPLE_RATE_HZ, rest = k % SAMPLE_RATE_HZ;
    return seconds * PS_PER_S + (rest * PS_PER_S + SAMPLE_RATE_HZ / 2) / SAMPLE_RATE_HZ;
  }
  const uint64_t n = uint64_t(k);
  const uint64_t seconds = n / SAMPLE_RATE_HZ, rest = n % SAMPLE_RATE_HZ;
  return Picoseconds(seconds * PS_PER_S + (rest * PS_PER_S + SAMPLE_RATE_HZ / 2) / SAMPLE_RATE_HZ);
}

AudioSink::SampleStarts::SampleStarts(int64_t first)
    : second_(first / SAMPLE_RATE_HZ),
      rest_(first % SAMPLE_RATE_HZ),
      quotient_((rest_ * PS_PER_S + SAMPLE_RATE_HZ / 2) / SAMPLE_RATE_HZ),
      remainder_((rest_ * PS_PER_S + SAMPLE_RATE_HZ / 2) % SAMPLE_RATE_HZ) {}

int64_t AudioSink::sample_holding(Picoseconds t) {
  // From the estimate floor(t x rate / 10^12), per whole second and the rest so that every
  // product stays in 64 bits; the rounding in sample_start puts it at most one off either way.
  int64_t k = t / PS_PER_S * SAMPLE_RATE_HZ + t % PS_PER_S * SAMPLE_RATE_HZ / PS_PER_S;
  while (sample_start(k) > t) --k;
  while (sample_start(k + 1) <= t) ++k;
  return k;
}

void AudioSink::render_to(Picoseconds now) {
  if (sample_start(next_sample_ + 1) > now) return;
  // The first sample whose period has not ended.
  const int64_t end_sample = sample_holding(now);
  pending_.reserve(pending_.size() + std::size_t(end_sample - next_sample_));
  while (next_sample_ < end_sample) {
    render_batch(std::size_t(std::min<int64_t>(end_sample - next_sample_, MAX_BATCH_SAMPLES)));
  }
}

void AudioSink::add_steps(Channel& channel, std::size_t count, Picoseconds batch_end) {
  const StepTable& table = step_table();
  float* deltas = channel.deltas.data();
  // The sample whose period holds the step, and its period [start, end). A change from before
  // this batch (a device that wrote into time already rendered) is taken at the batch's start.
  int64_t sample = next_sample_;
  SampleStarts starts(sample);
  Picoseconds start = starts.next(), end = starts.next();
  // `starts` holds the start of sample + 2 next.
  channel.device->levels().take_changes_before(batch_end, [&](Picoseconds at, double size) {
    if (at >= end) {
      // No period is longer than LONGEST_PERIOD, so sample + m starts at or before the change:
      // the periods up to it are passed over at once, the rest stepped through.
      constexpr Picoseconds LONGEST_PERIOD = PS_PER_S / SAMPLE_RATE_HZ + 1;
      const int64_t m = 1 + (at - end) / LONGEST_PERIOD;
      if (m >= 2) {
        starts.skip(m - 2);
        sample += m;
        start = starts.next();
        end = starts.next();
      }
      while (at >= end) {
        ++sample;
        start = end;
        end = starts.next();
      }
    }
    // The phase in table rows, taking every period as 10^12 / 48000 ps (the rounded periods
    // differ from it by less than 10^-7 of a row).
    constexpr double ROWS_PER_PS = double(STEP_PHASES) * SAMPLE_RATE_HZ / PS_PER_S;
    const double position = at <= start ? 0 : double(at - start) * ROWS_PER_PS;
    const int row = std::min(int(position), STEP_PHASES - 1);
    const float* values = table.values(row);
    const float step = float(size), along = float(size * (position - row));
    (wide_taps_ ? add_taps_wide : add_taps_plain)(deltas + (sample - next_sample_), values, values + STEP_TAPS, step,
                                                  along);
    channel.tail_end = sample + STEP_TAPS;
  });
}

bool AudioSink::Channel::silent() const {
  if (level != 0) return false;
  for (const Biquad& q : path)
    if (q.x1 != 0 || q.x2 != 0 || q.y1 != 0 || q.y2 != 0) return false;
  return true;
}

namespace {

// Runs `count` samples in place through N sections, sample by sample, so that the sections'
// recursions overlap in the processor; the states stay in registers for the run.
template <std::size_t N, class Section>
void run_sections(Section* path, double* x, std::size_t count) {
  std::array<Section, N> q;
  std::copy(path, path + N, q.begin());
  for (std::size_t i = 0; i < count; ++i) {
    double v = x[i];
    for (Section& s : q) {
      const double y = s.b[0] * v + s.b[1] * s.x1 + s.b[2] * s.x2 - s.a[0] * s.y1 - s.a[1] * s.y2;
      s.x2 = s.x1;
      s.x1 = v;
      s.y2 = s.y1;
      s.y1 = y;
      v = y;
    }
    x[i] = v;
  }
  std::copy(q.begin(), q.end(), path);
}

}  // namespace

void AudioSink::run_path(std::vector<Biquad>& path, double* x, std::size_t count) {
  std::size_t done = 0;
  // Three sections at a time (the speaker's path), then the rest one by one.
  for (; done + 3 <= path.size(); done += 3) run_sections<3>(path.data() + done, x, count);
  for (; done < path.size(); ++done) run_sections<1>(path.data() + done, x, count);
}

void AudioSink::Biquad::flush_negligible() {
  for (double* v : {&x1, &x2, &y1, &y2})
    if (std::abs(*v) < NEGLIGIBLE) *v = 0;
}

void AudioSink::render_batch(std::size_t count) {
  const Picoseconds batch_end = sample_start(next_sample_ + int64_t(count));
  mix_.resize(count);
  channel_.resize(count);
  // The mix starts at 0 and each sounding channel adds its samples in turn. The first one adds
  // to 0 without the mix being cleared first (0 + x is still worked out: it turns -0 into +0,
  // as the sum from a cleared mix does).
  bool mixed = false;
  const auto mix_in = [&](auto sample_of) {
    if (mixed) {
      for (std::size_t i = 0; i < count; ++i) mix_[i] += sample_of(i);
    } else {
      for (std::size_t i = 0; i < count; ++i) mix_[i] = 0.0 + sample_of(i);
    }
    mixed = true;
  };
  for (Channel& c : channels_) {
    add_steps(c, count, batch_end);
    if (c.tail_end <= next_sample_) {
      // No step reaches into this batch: the channel holds its level. Adding up zeros and
      // running its path would give that level, or exactly nothing when it rests.
      if (c.path.empty()) {
        if (c.level != 0) mix_in([&](std::size_t) { return c.level; });
        continue;
      }
      if (c.silent()) continue;
    }
    float* deltas = c.deltas.data();
    double level = c.level;
    // Each delta is cleared as it is taken; the tails of the steps, past the batch, move to
    // the front, and behind them the deltas are clear again.
    const auto next_level = [&](std::size_t i) {
      level += deltas[i];
      deltas[i] = 0.0f;
      return level;
    };
    if (c.path.empty()) {
      // A line output: its levels go into the mix as they are summed.
      mix_in(next_level);
    } else {
      for (std::size_t i = 0; i < count; ++i) channel_[i] = next_level(i);
    }
    c.level = level;
    std::copy(deltas + count, deltas + count + STEP_TAPS, deltas);
    std::fill(deltas + std::max<std::size_t>(count, STEP_TAPS), deltas + count + STEP_TAPS, 0.0f);
    if (c.path.empty()) continue;
    // The acoustic path, section by section, in runs that end on the flush grid.
    for (std::size_t from = 0; from < count;) {
      const int64_t k = next_sample_ + int64_t(from);
      const std::size_t to = std::min(count, from + std::size_t(FLUSH_EVERY_SAMPLES - k % FLUSH_EVERY_SAMPLES));
      if (k % FLUSH_EVERY_SAMPLES == 0)
        for (Biquad& q : c.path) q.flush_negligible();
      run_path(c.path, channel_.data() + from, to - from);
      from = to;
    }
    mix_in([&](std::size_t i) { return channel_[i]; });
  }
  if (!mixed) std::fill(mix_.begin(), mix_.end(), 0.0);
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
    // Clamped by min and max, not by branches (no value here is NaN, so it is std::clamp).
    const double scaled = std::min(std::max(filtered * FULL_SCALE, double(INT16_MIN)), double(INT16_MAX));
    // Round half away from zero with an inline conversion (std::round is a library call); the
    // half takes the value's sign (for -0 it is -0.5, which truncates to 0 as +0.5 does).
    out[i] = int16_t(scaled + std::copysign(0.5, scaled));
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
