// Tests of the audio path: level histories, the sink's sample clock, band-limited steps and DC
// blocker, the speaker's acoustic path, and tones played through each device, measured in the
// rendered samples.
#include "pc/audio_sink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "pc/machine.h"
#include "pc/fft_test_support.h"

namespace pc {
namespace {

// ------------------------------------------------------------------------------------------
// Measuring helpers

// Writes 48 kHz 16-bit mono samples as a WAV file, for a look with sox. The folder is
// $SOUND_TEST_WAV_DIR if set, else the test temporary folder.
std::filesystem::path write_wav(const std::string& name, const std::vector<int16_t>& samples) {
  const char* dir = std::getenv("SOUND_TEST_WAV_DIR");
  const std::filesystem::path path = std::filesystem::path(dir ? dir : testing::TempDir()) / name;
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) f.put(char(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { f.put(char(v)); f.put(char(v >> 8)); };
  constexpr uint16_t BYTES_PER_SAMPLE = 2;
  const uint32_t data_bytes = uint32_t(samples.size() * BYTES_PER_SAMPLE);
  f.write("RIFF", 4);
  u32(36 + data_bytes);
  f.write("WAVEfmt ", 8);
  u32(16);  // format chunk size
  u16(1);   // PCM
  u16(1);   // mono
  u32(AudioSink::SAMPLE_RATE_HZ);
  u32(AudioSink::SAMPLE_RATE_HZ * BYTES_PER_SAMPLE);
  u16(BYTES_PER_SAMPLE);
  u16(16);  // bits per sample
  f.write("data", 4);
  u32(data_bytes);
  for (int16_t s : samples) u16(uint16_t(s));
  return path;
}

using test_support::fft;

struct Spectrum {
  double peak_hz = 0;         // the strongest tone in the band, interpolated
  double tone_amplitude = 0;  // its amplitude in sample units
  double harmonics_rms = 0;   // its harmonics in the band (distortion)
  double noise_rms = 0;       // everything else in the band
  double whine_rms = 0;       // everything above WHINE_FROM_HZ
  double spurious_rms = 0;    // the strongest line in the band that is not the tone's or a harmonic's
  double tone_rms() const { return tone_amplitude / std::sqrt(2); }
  double spurious_db() const { return 20 * std::log10(spurious_rms / tone_rms()); }
  double snr_db() const { return 20 * std::log10(tone_rms() / noise_rms); }
  double distortion_db() const { return 20 * std::log10(harmonics_rms / tone_rms()); }
};

constexpr double LOW_LIMIT_HZ = 50;  // below: what is left of the DC blocker's settling
constexpr double WHINE_FROM_HZ = 15000;
constexpr std::size_t FFT_SIZE = 32768;
constexpr int TONE_BINS = 4;  // a Hann-windowed tone spreads over the peak bin +- a few

constexpr double BIN_HZ = double(AudioSink::SAMPLE_RATE_HZ) / FFT_SIZE;

// The Hann-windowed power spectrum of FFT_SIZE samples from `first`, one-sided, FFT_SIZE / 2
// bins of BIN_HZ. Powers are scaled so that a sine of amplitude A sums to A^2 / 2 over its
// bins, and noise to its mean square.
std::vector<double> power_spectrum(const std::vector<int16_t>& samples, std::size_t first) {
  EXPECT_GE(samples.size(), first + FFT_SIZE);
  std::vector<std::complex<double>> a(FFT_SIZE);
  for (std::size_t i = 0; i < FFT_SIZE && first + i < samples.size(); ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / FFT_SIZE);
    a[i] = w * samples[first + i];
  }
  fft(a);
  // Sum over n of w^2 is 3N/8; one-sided bins carry twice the two-sided power.
  const double scale = 2.0 / (double(FFT_SIZE) * (3.0 * FFT_SIZE / 8));
  std::vector<double> power(FFT_SIZE / 2);
  for (std::size_t k = 1; k < FFT_SIZE / 2; ++k) power[k] = std::norm(a[k]) * scale;
  return power;
}

// The power of the line at `hz`: its bins, the peak +- TONE_BINS.
double line_power(const std::vector<double>& power, double hz) {
  const std::size_t centre = std::size_t(std::lround(hz / BIN_HZ));
  double sum = 0;
  for (std::size_t k = centre - TONE_BINS; k <= centre + TONE_BINS; ++k) sum += power[k];
  return sum;
}

// The spectrum over the band LOW_LIMIT_HZ .. `band_hz` of FFT_SIZE samples from `first`.
Spectrum analyse(const std::vector<int16_t>& samples, std::size_t first, double band_hz) {
  const std::vector<double> power = power_spectrum(samples, first);
  const double bin_hz = BIN_HZ;
  const auto bin_of = [&](double hz) { return std::size_t(hz / bin_hz); };
  const std::size_t low = bin_of(LOW_LIMIT_HZ), band = bin_of(band_hz);
  std::size_t peak = low;
  for (std::size_t k = low; k < band; ++k)
    if (power[k] > power[peak]) peak = k;
  Spectrum s;
  // Gaussian interpolation of the peak on log power (close to exact for a Hann window).
  const double l = std::log(power[peak - 1]), c = std::log(power[peak]), r = std::log(power[peak + 1]);
  s.peak_hz = (double(peak) + 0.5 * (l - r) / (l - 2 * c + r)) * bin_hz;
  double tone = 0, harmonics = 0, noise = 0, whine = 0;
  for (std::size_t k = low; k < FFT_SIZE / 2; ++k) {
    const double multiple = double(k) * bin_hz / s.peak_hz;
    const double nearest = std::round(multiple);
    const bool near_multiple = std::abs(multiple - nearest) * s.peak_hz <= TONE_BINS * bin_hz;
    if (k < band) {
      if (near_multiple && nearest == 1) tone += power[k];
      else if (near_multiple) harmonics += power[k];
      else noise += power[k];
    } else if (double(k) * bin_hz >= WHINE_FROM_HZ) {
      whine += power[k];
    }
  }
  // A line: the power of 2 x TONE_BINS + 1 bins around a centre, one that is clear of the
  // tone, its harmonics and their windows' skirts.
  double spurious = 0;
  for (std::size_t k = low + TONE_BINS; k + TONE_BINS < band; ++k) {
    const double multiple = double(k) * bin_hz / s.peak_hz;
    if (std::abs(multiple - std::round(multiple)) * s.peak_hz <= 3 * TONE_BINS * bin_hz) continue;
    spurious = std::max(spurious, line_power(power, double(k) * bin_hz));
  }
  s.spurious_rms = std::sqrt(spurious);
  s.tone_amplitude = std::sqrt(2 * tone);
  s.harmonics_rms = std::sqrt(harmonics);
  s.noise_rms = std::sqrt(noise);
  s.whine_rms = std::sqrt(whine);
  return s;
}

int peak_magnitude(const std::vector<int16_t>& samples) {
  int m = 0;
  for (int16_t s : samples) m = std::max(m, std::abs(int(s)));
  return m;
}

// ------------------------------------------------------------------------------------------
// Level history

TEST(LevelHistory, AreaOfAPiecewiseConstantLevel) {
  LevelHistory h(0.5);
  h.set(100, 1.0);
  h.set(200, -1.0);
  h.set(200, -0.5);  // same instant: replaces
  h.set(400, -0.5);  // no change: nothing recorded
  h.set(500, 0.0);
  EXPECT_EQ(h.size(), 3u);
  struct Case {
    Picoseconds from, to;
    double area;
  };
  const Case cases[] = {
      {0, 100, 50},     {0, 50, 25},      {100, 200, 100}, {150, 250, 50 - 25},
      {0, 1000, 50 + 100 - 150}, {500, 900, 0}, {300, 300, 0}, {300, 200, 0},
      {450, 550, -25},  {-100, 0, 50},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(h.area(c.from, c.to), c.area) << c.from << ".." << c.to;
  h.discard_before(250);
  EXPECT_EQ(h.size(), 1u);
  EXPECT_DOUBLE_EQ(h.area(250, 550), -0.5 * 250);
  EXPECT_DOUBLE_EQ(h.level(), 0.0);
}

TEST(LevelHistory, ReplacedChangeThatRestoresTheLevelDisappears) {
  LevelHistory h(0.0);
  h.set(100, 1.0);
  h.set(100, 0.0);
  EXPECT_EQ(h.size(), 0u);
  h.set(50, 1.0);  // earlier than nothing recorded: taken as it comes
  h.set(20, -1.0);  // earlier than the last change: taken at the last change's time
  EXPECT_EQ(h.size(), 1u);
  EXPECT_DOUBLE_EQ(h.area(0, 100), -50.0);
}

TEST(LevelHistory, MemoryStaysBounded) {
  LevelHistory consumed, unconsumed;
  constexpr int64_t CHANGES = 3 * int64_t(LevelHistory::MAX_CHANGES) / 2;
  for (int64_t i = 0; i < CHANGES; ++i) {
    consumed.set(i * 10, double(i & 1));
    unconsumed.set(i * 10, double(i & 1));
    if (i % 100 == 0) consumed.discard_before(i * 10);
  }
  EXPECT_LE(consumed.size(), 101u);
  EXPECT_EQ(unconsumed.size(), LevelHistory::MAX_CHANGES);
  // The recent past is still exact.
  const Picoseconds last = (CHANGES - 1) * 10;
  EXPECT_DOUBLE_EQ(unconsumed.area(last - 1000, last), 500.0);
}

// ------------------------------------------------------------------------------------------
// The sink

// A step through a sharp low-pass overshoots by about 9% of its size (Gibbs); the window of
// the sink's low-pass leaves it at that.
constexpr double GIBBS_OVERSHOOT = 0.09;

// The magnitude response at `hz` of the analog sections an acoustic path describes.
double analog_gain(const std::vector<FilterSection>& path, double hz) {
  double gain = 1;
  for (const FilterSection& f : path) {
    const double r = hz / f.corner_hz;
    switch (f.kind) {
      case FilterSection::Kind::LOW_PASS_2ND_ORDER:
        gain /= std::sqrt((1 - r * r) * (1 - r * r) + (r / f.q) * (r / f.q));
        break;
      case FilterSection::Kind::HIGH_PASS_1ST_ORDER:
        gain *= r / std::sqrt(1 + r * r);
        break;
    }
  }
  return gain;
}

// A device whose level the test sets directly: a line output, or with an acoustic path.
class TestDevice : public SoundDevice {
 public:
  explicit TestDevice(std::vector<FilterSection> path = {}) : path_(std::move(path)) {}
  LevelHistory history;
  LevelHistory& levels() override { return history; }
  std::vector<FilterSection> acoustic_response() const override { return path_; }

 private:
  std::vector<FilterSection> path_;
};

TEST(AudioSink, SampleClockFollowsVirtualTimeExactly) {
  EXPECT_EQ(AudioSink::sample_start(0), 0);
  EXPECT_EQ(AudioSink::sample_start(1), 20833333);
  EXPECT_EQ(AudioSink::sample_start(48000), PS_PER_S);
  EXPECT_EQ(AudioSink::sample_start(48000 * int64_t(3600) + 1), 3600 * PS_PER_S + 20833333);
  // The sample that holds a time, at the ends of the periods of a run across a second's
  // boundary an hour in, and of the first periods.
  // Passed over in runs of every length, across seconds, they are the same as well.
  {
    AudioSink::SampleStarts starts(47000);
    int64_t k = 47000;
    for (int64_t n = 0; n < 300; ++n) {
      starts.skip(n);
      k += n;
      ASSERT_EQ(starts.next(), AudioSink::sample_start(k)) << k;
      ++k;
    }
  }
  // Stepped through one by one, the starts are the same.
  for (int64_t first : {int64_t(0), 48000 * int64_t(3600) - 1000}) {
    AudioSink::SampleStarts starts(first);
    for (int64_t k = first; k < first + 3000; ++k) {
      ASSERT_EQ(starts.next(), AudioSink::sample_start(k)) << k;
      ASSERT_EQ(AudioSink::sample_holding(AudioSink::sample_start(k)), k);
      ASSERT_EQ(AudioSink::sample_holding(AudioSink::sample_start(k + 1) - 1), k);
    }
  }
  TestDevice d;
  AudioSink sink({&d});
  sink.render_to(PS_PER_S - 1);
  EXPECT_EQ(sink.samples_rendered(), 47999);
  sink.render_to(PS_PER_S);
  EXPECT_EQ(sink.samples_rendered(), 48000);
  EXPECT_EQ(sink.take().size(), 48000u);
  EXPECT_TRUE(sink.take().empty());
  EXPECT_EQ(sink.rendered_until(), PS_PER_S);
}

TEST(AudioSink, IdleDevicesAreSilentAndASteadyLevelFades) {
  Clock clock;
  Speaker speaker;
  LptDac dac(clock);
  Blaster dsp(clock);
  AudioSink sink({&speaker, &dac, &dsp});
  sink.render_to(PS_PER_S / 2);
  EXPECT_EQ(peak_magnitude(sink.take()), 0);
  // The DAC jumps to full scale and stays: a step through the high-pass, then nothing. The
  // step arrives after the band-limiting delay, at its full size (the high-pass has hardly
  // begun to pull it back; the low-pass's ringing adds at most a few per cent).
  clock.set_now(PS_PER_S / 2);
  dac.port_out(0x378, 0xFF);
  sink.render_to(PS_PER_S);
  const std::vector<int16_t> step = sink.take();
  constexpr int RISE = 2 * AudioSink::STEP_LATENCY_SAMPLES;
  const double full = AudioSink::FULL_SCALE * 127 / 128;
  const int16_t peak = *std::max_element(step.begin(), step.begin() + RISE);
  EXPECT_GT(peak, full);
  EXPECT_LT(peak, full * (1 + GIBBS_OVERSHOOT));
  EXPECT_NEAR(step[RISE], full, full * 0.1);
  EXPECT_LT(std::abs(step.back()), 50);
}

// Where a unit step at `at` comes out, in samples: the centre of mass of the band-limited
// step's rise, after undoing the DC blocker (x[n] = x[n-1] + y[n] - p y[n-1]).
double step_centre(Picoseconds at) {
  TestDevice d;
  AudioSink sink({&d});
  d.history.set(at, 1.0);
  sink.render_to(AudioSink::sample_start(4 * AudioSink::STEP_LATENCY_SAMPLES));
  const std::vector<int16_t> out = sink.take();
  const double pole = std::exp(-2 * std::numbers::pi * AudioSink::DC_BLOCK_CUTOFF_HZ / AudioSink::SAMPLE_RATE_HZ);
  double previous = 0, moment = 0, mass = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double rise = out[i] - pole * previous;
    previous = out[i];
    moment += double(i) * rise;
    mass += rise;
  }
  return moment / mass;
}

TEST(AudioSink, ALevelChangeKeepsItsTimeWithinTheSample) {
  // Steps a quarter, a half and 0.9 of a sample apart come out as far apart, all late by the
  // same delay: the band-limited step is placed at the change's exact time, not at a sample.
  const Picoseconds period = AudioSink::sample_start(1);
  const Picoseconds origin = AudioSink::sample_start(10);
  const double reference = step_centre(origin);
  // Sample k shows the level at the end of its period, STEP_LATENCY_SAMPLES periods ago; the
  // rise's centre of mass lies half a sample before that.
  EXPECT_NEAR(reference - 10, AudioSink::STEP_LATENCY_SAMPLES - 0.5, 0.01);
  for (const double fraction : {0.01, 0.25, 0.5, 0.9, 1.0, 3.3}) {
    const Picoseconds at = origin + Picoseconds(std::llround(fraction * double(period)));
    EXPECT_NEAR(step_centre(at) - reference, fraction, 0.002) << fraction;
  }
}

TEST(AudioSink, DevicesSum) {
  // Two devices play at once; the output is the sum of what each gives alone (to the rounding
  // of each to 16 bits).
  const auto fill = [](TestDevice& d, int seed) {
    for (int i = 0; i < 2000; ++i)
      d.history.set(Picoseconds(i) * 9'876'543 + seed * 1'234'567, std::sin(i * 0.1 * seed) * 0.4);
  };
  const Picoseconds end = 2000 * Picoseconds(9'876'543);
  TestDevice a1, b1, a2, b2({{FilterSection::Kind::LOW_PASS_2ND_ORDER, 3000, 0.7}});
  TestDevice b3({{FilterSection::Kind::LOW_PASS_2ND_ORDER, 3000, 0.7}});
  fill(a1, 1), fill(a2, 1), fill(b2, 2), fill(b3, 2);
  AudioSink both({&a2, &b2}), only_a({&a1}), only_b({&b3});
  both.render_to(end), only_a.render_to(end), only_b.render_to(end);
  const std::vector<int16_t> sum = both.take(), a = only_a.take(), b = only_b.take();
  ASSERT_EQ(sum.size(), a.size());
  ASSERT_EQ(sum.size(), b.size());
  int worst = 0;
  for (std::size_t i = 0; i < sum.size(); ++i) worst = std::max(worst, std::abs(sum[i] - a[i] - b[i]));
  EXPECT_LE(worst, 1);
  EXPECT_GT(peak_magnitude(a), 5000);
  EXPECT_GT(peak_magnitude(b), 5000);
}

TEST(AudioSink, RenderingInPiecesOrAtOnceGivesTheSameSamples) {
  // Two copies of the same devices (a line output and the speaker with its acoustic path):
  // one is rendered once at the end; the other is rendered in many calls of every size while
  // its devices play, each change arriving only once virtual time has reached it, as on the
  // machine. The samples are the same, bit for bit.
  struct Setup {
    TestDevice line;
    Speaker speaker;
    AudioSink sink{{&line, &speaker}};
    // Plays each device's changes that lie before `until`.
    int next_line = 0, next_speaker = 0;
    void play_before(Picoseconds until) {
      constexpr int CHANGES = 3000;
      constexpr Picoseconds SPACING = 333'333'337;  // about 3 kHz, unrelated to 48 kHz
      constexpr Picoseconds SPEAKER_OFFSET = 100'000'007;
      for (; next_line < CHANGES && Picoseconds(next_line) * SPACING < until; ++next_line)
        line.history.set(Picoseconds(next_line) * SPACING, std::sin(next_line * 0.37) * 0.4);
      for (; next_speaker < CHANGES && Picoseconds(next_speaker) * SPACING + SPEAKER_OFFSET < until; ++next_speaker)
        speaker.timer_output(Picoseconds(next_speaker) * SPACING + SPEAKER_OFFSET, next_speaker % 3 != 0);
    }
  };
  Setup whole, pieces;
  whole.speaker.port_b(0, Speaker::PORT_B_SPEAKER_DATA);
  pieces.speaker.port_b(0, Speaker::PORT_B_SPEAKER_DATA);
  const Picoseconds end = 2999 * Picoseconds(333'333'337);
  whole.play_before(end);
  whole.sink.render_to(end);
  std::vector<int16_t> joined;
  // Steps shorter and longer than a sample period and than a batch, ending anywhere inside one.
  int step = 0;
  const Picoseconds long_step = (AudioSink::MAX_BATCH_SAMPLES + 77) * AudioSink::sample_start(1);
  for (Picoseconds t = 0; t < end; t += (++step % 3 == 0) ? 7'777'777 : (step % 7 == 0 ? long_step : 123'456'789)) {
    pieces.play_before(t);
    pieces.sink.render_to(t);
    for (int16_t s : pieces.sink.take()) joined.push_back(s);
  }
  pieces.play_before(end);
  pieces.sink.render_to(end);
  for (int16_t s : pieces.sink.take()) joined.push_back(s);
  const std::vector<int16_t> at_once = whole.sink.take();
  EXPECT_EQ(joined.size(), std::size_t(end / (PS_PER_S / AudioSink::SAMPLE_RATE_HZ)));
  EXPECT_EQ(joined, at_once);
  EXPECT_GT(peak_magnitude(at_once), 10000);
}

TEST(AudioSink, StepsAddedEightAtATimeGiveTheSameSamples) {
  // Steps of every size at every phase of the sample period, into a line output and the
  // speaker's path, rendered with the taps added one by one and (where the processor can) eight
  // at a time: the same samples, bit for bit.
  struct Setup {
    TestDevice line;
    Speaker speaker;
    AudioSink sink{{&line, &speaker}};
  } plain, wide;
  plain.sink.set_plain_taps(true);
  for (Setup* s : {&plain, &wide}) {
    s->speaker.port_b(0, Speaker::PORT_B_SPEAKER_DATA);
    constexpr int CHANGES = 20000;
    constexpr Picoseconds SPACING = 7'654'321;  // unrelated to the sample period
    for (int i = 0; i < CHANGES; ++i) {
      const Picoseconds at = Picoseconds(i) * SPACING;
      s->line.history.set(at, std::sin(i * 0.731) * 0.9);
      s->speaker.timer_output(at + SPACING / 3, i % 5 < 2);
    }
    s->sink.render_to(CHANGES * SPACING + PS_PER_MS);
  }
  const std::vector<int16_t> one_by_one = plain.sink.take();
  EXPECT_EQ(wide.sink.take(), one_by_one);
  EXPECT_GT(peak_magnitude(one_by_one), 10000);
}

TEST(AudioSink, DacSquareWaveAtOneKilohertzIsALoudCleanTone) {
  Clock clock;
  LptDac dac(clock);
  AudioSink sink({&dac});
  constexpr Picoseconds HALF_PERIOD = PS_PER_MS / 2;
  constexpr int HALVES = 2 * 1000;  // one second
  for (int i = 0; i < HALVES; ++i) {
    clock.set_now(i * HALF_PERIOD);
    dac.port_out(0x378, (i & 1) ? 0x00 : 0xFF);
    sink.render_to(clock.now());
  }
  sink.render_to(HALVES * HALF_PERIOD);
  const std::vector<int16_t> out = sink.take();
  write_wav("dac_square_1khz.wav", out);
  const Spectrum s = analyse(out, AudioSink::SAMPLE_RATE_HZ / 10, 10000);
  EXPECT_NEAR(s.peak_hz, 1000.0, 0.5);
  // Levels FFh and 00h: a square of amplitude (127/128 + 1) / 2 whose fundamental is 4/pi of it.
  const double expected = 4 / std::numbers::pi * (1 + 127.0 / 128) / 2 * AudioSink::FULL_SCALE;
  EXPECT_NEAR(s.tone_amplitude, expected, expected * 0.01);
  const int16_t peak = peak_magnitude(out);
  EXPECT_GT(peak, 27000);
  EXPECT_LT(peak, 32767) << "clipped";
}

TEST(AudioSink, FrequencyResponseOfALineOutputAndOfTheSpeaker) {
  // Sines through a line output: flat through the band-limiting low-pass's pass band, then
  // its documented edge. Through the speaker's acoustic path: up to 5 kHz the analog
  // sections' response (and the DC blocker's); above, the documented figures as rendered,
  // falling faster than the analog sections.
  struct Case {
    bool speaker;
    double hz;
    double expected_db;  // NAN: the analog sections' response
    double tolerance_db;
  };
  const Case cases[] = {
      {false, 1000, NAN, 0.01},  {false, 10000, NAN, 0.01},  {false, 18000, NAN, 0.05},
      {false, 20000, -1.6, 0.2}, {false, 22000, -15.3, 1.0},
      {true, 100, NAN, 0.1},     {true, 440, NAN, 0.05},     {true, 1000, NAN, 0.05},
      {true, 4000, NAN, 0.1},    {true, 5000, NAN, 0.1},     {true, 8000, -18.5, 0.5},
      {true, 10000, -28.3, 0.5}, {true, 17045, -62.4, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.speaker ? "speaker " : "line output ") << c.hz << " Hz");
    const std::vector<FilterSection> path = c.speaker ? Speaker().acoustic_response() : std::vector<FilterSection>{};
    TestDevice d(path);
    AudioSink sink({&d});
    // The sine as a staircase of 192 kHz; its hold's droop, sin(x) / x at x = pi f / 192 kHz
    // (0.13 dB at 18 kHz), is part of what is expected.
    constexpr int HOLD_HZ = 4 * AudioSink::SAMPLE_RATE_HZ;
    constexpr double AMPLITUDE = 0.5;
    constexpr int SETTLE = AudioSink::SAMPLE_RATE_HZ / 10, MEASURED = AudioSink::SAMPLE_RATE_HZ / 2;
    const Picoseconds end = AudioSink::sample_start(SETTLE + MEASURED);
    for (int64_t i = 0; i * PS_PER_S / HOLD_HZ < end; ++i)
      d.history.set(i * PS_PER_S / HOLD_HZ, AMPLITUDE * std::sin(2 * std::numbers::pi * c.hz * double(i) / HOLD_HZ));
    sink.render_to(end);
    const std::vector<int16_t> out = sink.take();
    std::complex<double> sum = 0;
    double weights = 0;
    for (int n = 0; n < MEASURED; ++n) {
      const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / MEASURED);
      sum += w * double(out[std::size_t(SETTLE + n)]) *
             std::polar(1.0, -2 * std::numbers::pi * c.hz * double(SETTLE + n) / AudioSink::SAMPLE_RATE_HZ);
      weights += w;
    }
    const double measured_db = 20 * std::log10(2 * std::abs(sum) / weights / (AMPLITUDE * AudioSink::FULL_SCALE));
    const std::vector<FilterSection> dc_blocker = {{FilterSection::Kind::HIGH_PASS_1ST_ORDER, AudioSink::DC_BLOCK_CUTOFF_HZ}};
    const double hold = std::numbers::pi * c.hz / HOLD_HZ;
    const double droop_db = 20 * std::log10(std::sin(hold) / hold);
    const double expected_db = droop_db + (std::isnan(c.expected_db)
                                               ? 20 * std::log10(analog_gain(path, c.hz) * analog_gain(dc_blocker, c.hz))
                                               : c.expected_db);
    EXPECT_NEAR(measured_db, expected_db, c.tolerance_db);
  }
}

TEST(AudioSink, PulseCarrierHarmonicsDoNotFold) {
  // A pulse train at the speaker's top rate, 1193180 / 70 = 17045 Hz, low for a width that
  // follows a 1 kHz sine, as the music system drives the speaker. Its harmonics (34, 51, 68
  // kHz, ...) lie above the output's 24 kHz limit; sampled by a box filter they would fold to
  // 13.9, 3.1, 20.2 kHz and more. Only the pulse train's own lines may come out: the tone and
  // its harmonics n x 1 kHz, and the carrier's sidebands m x 17045 +- n x 1000 Hz below 24 kHz.
  // Heard through the speaker, whatever else there is stays 60 dB under the tone and the
  // carrier 30 dB under it; from a line output (no acoustic path), what is not the pulse
  // train's stays 90 dB under the carrier: the sink's own low-pass does it.
  constexpr int64_t DIVISOR = 70;
  constexpr double TONE_HZ = 1000, MEAN_WIDTH = 0.5, WIDTH_SWING = 0.4;
  const double carrier_hz = double(Pit::PIT_CLOCK) / DIVISOR;
  struct Case {
    const char* name;
    bool speaker;
    double bound_db;  // for the strongest other line, against the tone (speaker) or carrier
  };
  for (const Case& c : {Case{"speaker", true, -60}, Case{"line output", false, -90}}) {
    SCOPED_TRACE(c.name);
    Speaker speaker;
    TestDevice line;
    AudioSink sink({c.speaker ? static_cast<SoundDevice*>(&speaker) : &line});
    speaker.port_b(0, Speaker::PORT_B_SPEAKER_DATA);
    const Picoseconds end = AudioSink::sample_start(AudioSink::SAMPLE_RATE_HZ / 5 + FFT_SIZE + 1);
    for (int64_t k = 0; Pit::edge_time(k * DIVISOR) < end; ++k) {
      const Picoseconds start = Pit::edge_time(k * DIVISOR), period = Pit::edge_time((k + 1) * DIVISOR) - start;
      const double seconds = double(start) / PS_PER_S;
      const double width = MEAN_WIDTH - WIDTH_SWING * std::sin(2 * std::numbers::pi * TONE_HZ * seconds);
      const Picoseconds rise = start + Picoseconds(std::llround(width * double(period)));
      if (c.speaker) {
        speaker.timer_output(start, false);
        speaker.timer_output(rise, true);
      } else {
        line.history.set(start, 0.0);
        line.history.set(rise, 1.0);
      }
    }
    sink.render_to(end);
    const std::vector<int16_t> out = sink.take();
    write_wav(std::string("pulse_train_") + (c.speaker ? "speaker" : "line") + ".wav", out);
    const std::vector<double> power = power_spectrum(out, AudioSink::SAMPLE_RATE_HZ / 5);
    // Bins near the pulse train's own lines, and the Hann window's skirts about them.
    constexpr int SKIRT_BINS = 40;
    constexpr int MAX_CARRIER_HARMONIC = 2, MAX_SIDEBAND = 40;
    std::vector<bool> own(power.size(), false);
    for (int m = 0; m <= MAX_CARRIER_HARMONIC; ++m) {
      for (int n = -MAX_SIDEBAND; n <= MAX_SIDEBAND; ++n) {
        const double hz = m * carrier_hz + n * TONE_HZ;
        if (hz < 0 || hz >= AudioSink::SAMPLE_RATE_HZ / 2) continue;
        const int centre = int(std::lround(hz / BIN_HZ));
        for (int k = std::max(0, centre - SKIRT_BINS); k <= centre + SKIRT_BINS && k < int(own.size()); ++k)
          own[std::size_t(k)] = true;
      }
    }
    double strongest = 0, strongest_hz = 0;
    for (std::size_t k = std::size_t(LOW_LIMIT_HZ / BIN_HZ) + TONE_BINS; k + TONE_BINS < power.size(); ++k) {
      if (own[k]) continue;
      const double p = line_power(power, double(k) * BIN_HZ);
      if (p > strongest) strongest = p, strongest_hz = double(k) * BIN_HZ;
    }
    const double tone = line_power(power, TONE_HZ), carrier = line_power(power, carrier_hz);
    const double reference = c.speaker ? tone : carrier;
    const double other_db = 10 * std::log10(strongest / reference);
    EXPECT_LT(other_db, c.bound_db) << "at " << strongest_hz << " Hz";
    if (c.speaker) {
      EXPECT_LT(10 * std::log10(carrier / tone), -30);
    }
    std::printf("pulse train, %s: tone %.1f dBFS, carrier %.1f dBFS, strongest other line %.1f dB at %.0f Hz\n",
                c.name, 10 * std::log10(tone / (32768.0 * 32768 / 2)), 10 * std::log10(carrier / (32768.0 * 32768 / 2)),
                other_db, strongest_hz);
  }
}

// ------------------------------------------------------------------------------------------
// Tones from a timer-interrupt program on the machine


enum class Output { SPEAKER, DAC, BLASTER };

struct ToneSetup {
  Output output;
  const char* wav_name;
  uint16_t rate_hz;
};

constexpr uint16_t LPT_PORT = LPT1_DATA_PORT;
constexpr uint16_t SB_BASE = BLASTER_BASE_PORT;
constexpr double TONE_HZ = 440;
constexpr double DAC_AMPLITUDE = 96;  // steps of the 8-bit DAC around 80h
constexpr uint8_t SPEAKER_MID_COUNT = 33, SPEAKER_SWING_COUNT = 28;  // one-shots of 5..61 clocks
constexpr Picoseconds TONE_RUN = PS_PER_S;
constexpr int DSP_BUSY_POLL_LIMIT = 1000;
constexpr Picoseconds RENDER_EVERY = PS_PER_MS;

// A program that plays a sine, one sample per timer interrupt, as the music system's drivers
// do: it takes over INT 8, programs timer channel 0 for the sample rate, sets up the device,
// spins while the handler writes the samples, and gives everything back at the end. The
// machine's audio is rendered as it goes, the way a front end does.
class ToneProgram : public Program {
 public:
  // `dropped_samples` counts the samples given up because the DSP stayed busy.
  ToneProgram(Machine& machine, ToneSetup setup, int& dropped_samples)
      : m_(machine), setup_(setup), dropped_(dropped_samples) {}
  std::vector<ImagePiece> image() const override { return {ImagePiece{"code", {}, 16}}; }

  void main(ProgramContext& c) override {
    Cpu& cpu = c.cpu;
    constexpr uint8_t INT_TIMER = 0x08;
    const FarPtr handler{0, c.piece_segments[0]};
    const uint16_t divisor = uint16_t(Pit::PIT_CLOCK / setup_.rate_hz);
    phase_step_ = 2 * std::numbers::pi * TONE_HZ * divisor / Pit::PIT_CLOCK;
    cpu.register_routine(handler, "tone sample interrupt", [&](Regs&) { sample(cpu); });

    const FarPtr saved = cpu.vector(INT_TIMER);
    cpu.cli();
    cpu.set_vector(INT_TIMER, handler);
    cpu.out8(Pit::CONTROL_PORT, 0x34);  // channel 0, low then high, mode 2
    cpu.out8(Pit::CHANNEL0_PORT, uint8_t(divisor));
    cpu.out8(Pit::CHANNEL0_PORT, uint8_t(divisor >> 8));
    if (!device_init(cpu)) throw std::runtime_error("the DSP did not answer");
    cpu.sti();

    const Picoseconds end = cpu.now() + TONE_RUN;
    Picoseconds rendered = cpu.now();
    while (cpu.now() < end) {
      cpu.halt();
      if (cpu.now() - rendered >= RENDER_EVERY) {
        rendered = cpu.now();
        m_.audio.render_to(rendered);
      }
    }

    cpu.cli();
    cpu.out8(Pit::CONTROL_PORT, 0x34);
    cpu.out8(Pit::CHANNEL0_PORT, 0);
    cpu.out8(Pit::CHANNEL0_PORT, 0);
    if (setup_.output == Output::SPEAKER) cpu.out8(Keyboard::CONTROL_PORT_B, cpu.in8(Keyboard::CONTROL_PORT_B) & 0xFC);
    if (setup_.output == Output::BLASTER) cpu.out8(SB_BASE + Blaster::WRITE_OFFSET, Blaster::CMD_SPEAKER_OFF);
    cpu.set_vector(INT_TIMER, saved);
    cpu.sti();
  }


 private:
  bool device_init(Cpu& cpu) {
    switch (setup_.output) {
      case Output::SPEAKER:
        cpu.out8(Pit::CONTROL_PORT, 0xB0);  // channel 2, low then high, mode 0
        cpu.out8(Pit::CHANNEL2_PORT, 0);
        cpu.out8(Pit::CHANNEL2_PORT, 0);
        cpu.out8(Pit::CONTROL_PORT, 0x90);  // channel 2, low byte only, mode 0
        cpu.out8(Keyboard::CONTROL_PORT_B, cpu.in8(Keyboard::CONTROL_PORT_B) | 0x03);
        return true;
      case Output::DAC:
        return true;
      case Output::BLASTER: {
        constexpr int RESET_SPINS = 50, READY_POLLS = 65535;
        cpu.out8(SB_BASE + Blaster::RESET_OFFSET, 1);
        for (int i = 0; i < RESET_SPINS; ++i) cpu.spin();
        cpu.out8(SB_BASE + Blaster::RESET_OFFSET, 0);
        for (int i = 0; i < READY_POLLS; ++i) {
          if (!(cpu.in8(SB_BASE + Blaster::WRITE_OFFSET) & Blaster::STATUS_BIT)) {
            cpu.out8(SB_BASE + Blaster::WRITE_OFFSET, Blaster::CMD_SPEAKER_ON);
            return true;
          }
        }
        return false;
      }
    }
    return false;
  }

  void sample(Cpu& cpu) {
    const double v = std::sin(phase_);
    phase_ = std::fmod(phase_ + phase_step_, 2 * std::numbers::pi);
    const uint8_t byte = uint8_t(std::lround(128 + DAC_AMPLITUDE * v));
    switch (setup_.output) {
      case Output::SPEAKER:
        cpu.out8(Pit::CHANNEL2_PORT, uint8_t(SPEAKER_MID_COUNT - std::lround(SPEAKER_SWING_COUNT * v)));
        break;
      case Output::DAC:
        cpu.out8(LPT_PORT, byte);
        break;
      case Output::BLASTER: {
        const uint16_t port = SB_BASE + Blaster::WRITE_OFFSET;
        cpu.out8(port, Blaster::CMD_DIRECT_OUTPUT);
        int polls = 0;
        while ((cpu.in8(port) & Blaster::STATUS_BIT) && polls < DSP_BUSY_POLL_LIMIT) ++polls;
        if (polls == DSP_BUSY_POLL_LIMIT) ++dropped_;
        else cpu.out8(port, byte);
        break;
      }
    }
    cpu.out8(Pic::COMMAND_PORT, Pic::NONSPECIFIC_EOI);
  }

  Machine& m_;
  ToneSetup setup_;
  int& dropped_;
  double phase_ = 0;
  double phase_step_ = 0;
};

std::vector<int16_t> play_tone(const ToneSetup& setup) {
  Machine m;
  int dropped = 0;
  m.dos.install_program("TONE.EXE", [&] { return std::make_unique<ToneProgram>(m, setup, dropped); });
  const RunResult r = m.run("TONE.EXE");
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(dropped, 0);
  m.audio.render_to(m.clock.now());
  return m.audio.take();
}

class ToneThroughDevice : public testing::TestWithParam<ToneSetup> {};

TEST_P(ToneThroughDevice, IsCleanBelowTenKilohertz) {
  const ToneSetup& setup = GetParam();
  const std::vector<int16_t> out = play_tone(setup);
  write_wav(setup.wav_name, out);
  // The band: up to 10 kHz, or below the device's own sample rate's Nyquist limit, above
  // which a sample-and-hold output has its images.
  constexpr double BAND_HZ = 10000, NYQUIST_MARGIN = 0.9;
  const double band_hz = std::min(BAND_HZ, NYQUIST_MARGIN * setup.rate_hz / 2);
  const Spectrum s = analyse(out, AudioSink::SAMPLE_RATE_HZ / 5, band_hz);
  EXPECT_NEAR(s.peak_hz, TONE_HZ, 0.5);
  // The sine's mean level swings by DAC_AMPLITUDE / 128 on the DACs, and by the pulse swing
  // over the timer period on the speaker (its cone moves between 0 and 1), which is heard
  // through the speaker's acoustic path.
  const double divisor = double(Pit::PIT_CLOCK / setup.rate_hz);
  const bool speaker = setup.output == Output::SPEAKER;
  const double level = speaker ? SPEAKER_SWING_COUNT / divisor * analog_gain(Speaker().acoustic_response(), TONE_HZ)
                               : DAC_AMPLITUDE / 128;
  EXPECT_NEAR(s.tone_amplitude, level * AudioSink::FULL_SCALE, level * AudioSink::FULL_SCALE * 0.02);
  // 8-bit samples at 3/4 of full scale give about 47 dB; the mixing of the sine to bytes and
  // the sample-and-hold leave 44.
  //
  // The speaker's pulse width is a whole number of timer clocks. The sine swings A =
  // SPEAKER_SWING_COUNT clocks either way, so rounding to clocks is noise of 1/12 clock^2
  // against a signal of A^2 / 2: an SNR of 10 log10(6 A^2) = 36.7 dB over the pulse rate's
  // band (0 .. rate / 2), a little more in our narrower band. That is the bound the pulse
  // range allows (the music system's full range of R = 67 clocks would give 6.02 log2(R) +
  // 1.76 = 38.3 dB, about 6 bits); nothing else may add noise or lines: the pulse carrier's
  // harmonics must not fold into the band. The pulse is modulated once per period with a
  // fixed falling edge, which gives a second harmonic of about (pi f / f_pulse) x depth / 2
  // of the tone (-30 dB here): distortion, the device's own. The rounding's error is not
  // random for a steady tone: its strongest line, at 3.8 kHz, is 51 dB below the tone in the
  // pulse widths themselves.
  const double pulse_band_hz = Pit::PIT_CLOCK / divisor / 2;
  const double speaker_snr_bound_db =
      10 * std::log10(6.0 * SPEAKER_SWING_COUNT * SPEAKER_SWING_COUNT * pulse_band_hz / (band_hz - LOW_LIMIT_HZ));
  constexpr double SNR_MARGIN_DB = 3, DAC_SNR_DB = 44, SPURIOUS_LINE_DB = -50, FAINT_CARRIER_DB = -30;
  EXPECT_GT(s.snr_db(), speaker ? speaker_snr_bound_db - SNR_MARGIN_DB : DAC_SNR_DB) << "noise rms " << s.noise_rms;
  EXPECT_LT(s.spurious_db(), SPURIOUS_LINE_DB);
  EXPECT_LT(s.distortion_db(), speaker ? -27 : -50) << "harmonics rms " << s.harmonics_rms;
  // The speaker's pulse carrier (18 kHz) is heard faintly.
  if (speaker) {
    EXPECT_LT(20 * std::log10(s.whine_rms / s.tone_rms()), FAINT_CARRIER_DB);
  }
  EXPECT_LT(peak_magnitude(out), 32767);
  std::printf("%-20s %.2f Hz, amplitude %5.0f, below %5.0f Hz: SNR %.1f dB%s, distortion %.1f dB,"
              " strongest spurious line %.1f dB; whine rms %.0f\n",
              setup.wav_name, s.peak_hz, s.tone_amplitude, band_hz, s.snr_db(),
              speaker ? (" (bound " + std::to_string(speaker_snr_bound_db).substr(0, 4) + ")").c_str() : "",
              s.distortion_db(), s.spurious_db(), s.whine_rms);
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ToneThroughDevice,
    testing::Values(ToneSetup{Output::SPEAKER, "tone_speaker.wav", 18000},
                    ToneSetup{Output::DAC, "tone_dac.wav", 18000},
                    ToneSetup{Output::BLASTER, "tone_blaster.wav", 18000},
                    ToneSetup{Output::BLASTER, "tone_blaster_8k.wav", 8000}),
    [](const testing::TestParamInfo<ToneSetup>& info) {
      std::string n = info.param.wav_name;
      return n.substr(0, n.find('.'));
    });

TEST(AudioSink, MachineWithoutCardReadsBusyForEver) {
  Machine m(MachineConfig{.blaster_present = false});
  m.cpu.out8(SB_BASE + Blaster::RESET_OFFSET, 1);
  m.cpu.run_until(m.clock.now() + 10 * PS_PER_US);
  m.cpu.out8(SB_BASE + Blaster::RESET_OFFSET, 0);
  for (int i = 0; i < 65535; ++i) ASSERT_TRUE(m.cpu.in8(SB_BASE + Blaster::WRITE_OFFSET) & Blaster::STATUS_BIT);
}

}  // namespace
}  // namespace pc
