// Tests of the audio path: level histories, the sink's sample clock, box filter and DC blocker,
// and tones played through each device, measured in the rendered samples.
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

void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * std::numbers::pi / double(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1;
      for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
        const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

struct Spectrum {
  double peak_hz = 0;         // the strongest tone in the band, interpolated
  double tone_amplitude = 0;  // its amplitude in sample units
  double harmonics_rms = 0;   // its harmonics in the band (distortion)
  double noise_rms = 0;       // everything else in the band
  double whine_rms = 0;       // everything above WHINE_FROM_HZ
  double tone_rms() const { return tone_amplitude / std::sqrt(2); }
  double snr_db() const { return 20 * std::log10(tone_rms() / noise_rms); }
  double distortion_db() const { return 20 * std::log10(harmonics_rms / tone_rms()); }
};

constexpr double LOW_LIMIT_HZ = 50;  // below: what is left of the DC blocker's settling
constexpr double WHINE_FROM_HZ = 15000;
constexpr std::size_t FFT_SIZE = 32768;
constexpr int TONE_BINS = 4;  // a Hann-windowed tone spreads over the peak bin +- a few

// A Hann-windowed spectrum of FFT_SIZE samples from `first`, over the band LOW_LIMIT_HZ ..
// `band_hz`. Powers are scaled so that a sine of amplitude A sums to A^2 / 2 over its bins, and
// noise to its mean square.
Spectrum analyse(const std::vector<int16_t>& samples, std::size_t first, double band_hz) {
  EXPECT_GE(samples.size(), first + FFT_SIZE);
  std::vector<std::complex<double>> a(FFT_SIZE);
  for (std::size_t i = 0; i < FFT_SIZE; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / FFT_SIZE);
    a[i] = w * samples[first + i];
  }
  fft(a);
  // Sum over n of w^2 is 3N/8; one-sided bins carry twice the two-sided power.
  const double scale = 2.0 / (double(FFT_SIZE) * (3.0 * FFT_SIZE / 8));
  const double bin_hz = double(AudioSink::SAMPLE_RATE_HZ) / FFT_SIZE;
  std::vector<double> power(FFT_SIZE / 2);
  for (std::size_t k = 1; k < FFT_SIZE / 2; ++k) power[k] = std::norm(a[k]) * scale;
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
  s.tone_amplitude = std::sqrt(2 * tone);
  s.harmonics_rms = std::sqrt(harmonics);
  s.noise_rms = std::sqrt(noise);
  s.whine_rms = std::sqrt(whine);
  return s;
}

int16_t peak_magnitude(const std::vector<int16_t>& samples) {
  int m = 0;
  for (int16_t s : samples) m = std::max(m, std::abs(int(s)));
  return int16_t(m);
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

// A device that answers the sink one period at a time (SoundDevice's default add_means).
class FixedDevice : public SoundDevice {
 public:
  LevelHistory history;
  double level_area(Picoseconds from, Picoseconds to) override { return history.area(from, to); }
  void discard_before(Picoseconds t) override { history.discard_before(t); }
};

// The same, answering in one pass over the changes, as the machine's devices do.
class SweepDevice : public FixedDevice {
 public:
  void add_means(const Picoseconds* edges, std::size_t count, double* means) override {
    history.add_means(edges, count, means);
  }
};

TEST(AudioSink, SampleClockFollowsVirtualTimeExactly) {
  EXPECT_EQ(AudioSink::sample_start(0), 0);
  EXPECT_EQ(AudioSink::sample_start(1), 20833333);
  EXPECT_EQ(AudioSink::sample_start(48000), PS_PER_S);
  EXPECT_EQ(AudioSink::sample_start(48000 * int64_t(3600) + 1), 3600 * PS_PER_S + 20833333);
  FixedDevice d;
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
  // The DAC jumps to full scale and stays: a step through the high-pass, then nothing.
  clock.set_now(PS_PER_S / 2);
  dac.port_out(0x378, 0xFF);
  sink.render_to(PS_PER_S);
  const std::vector<int16_t> step = sink.take();
  EXPECT_NEAR(step[1], AudioSink::FULL_SCALE * 127 / 128, 100);
  EXPECT_LT(std::abs(step.back()), 50);
}

TEST(AudioSink, BoxFilterAveragesWithinASampleAndSumsDevices) {
  FixedDevice a, b;
  AudioSink sink({&a, &b});
  const Picoseconds s0 = AudioSink::sample_start(0), s1 = AudioSink::sample_start(1);
  a.history.set(s0 + (s1 - s0) / 4, 1.0);  // 3/4 of sample 0 at 1
  b.history.set(s0, -0.25);                 // all of it at -1/4
  sink.render_to(s1);
  const std::vector<int16_t> out = sink.take();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NEAR(out[0], (0.75 - 0.25) * AudioSink::FULL_SCALE, 1);
}

TEST(AudioSink, RenderingInPiecesOrAtOnceGivesTheSameSamples) {
  FixedDevice by_period;
  SweepDevice by_sweep;
  for (int i = 0; i < 3000; ++i) {
    const Picoseconds t = Picoseconds(i) * 333'333'337;  // about 3 kHz, unrelated to 48 kHz
    const double level = std::sin(i * 0.37) * 0.8;
    by_period.history.set(t, level);
    by_sweep.history.set(t, level);
  }
  const Picoseconds end = 2999 * Picoseconds(333'333'337);
  AudioSink whole({&by_sweep}), pieces({&by_period});
  whole.render_to(end);
  std::vector<int16_t> joined;
  // Steps shorter and longer than a sample period, ending anywhere inside one.
  int step = 0;
  for (Picoseconds t = 0; t < end; t += (++step % 3 == 0) ? 7'777'777 : 123'456'789) {
    pieces.render_to(t);
    for (int16_t s : pieces.take()) joined.push_back(s);
  }
  pieces.render_to(end);
  for (int16_t s : pieces.take()) joined.push_back(s);
  const std::vector<int16_t> at_once = whole.take();
  EXPECT_EQ(joined.size(), std::size_t(end / (PS_PER_S / AudioSink::SAMPLE_RATE_HZ)));
  EXPECT_EQ(joined, at_once);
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

// ------------------------------------------------------------------------------------------
// Tones from a timer-interrupt program on the machine

enum class Output { SPEAKER, DAC, BLASTER };

struct ToneSetup {
  Output output;
  const char* wav_name;
  uint16_t rate_hz;
};

constexpr uint16_t LPT_PORT = 0x378;
constexpr uint16_t SB_BASE = 0x220;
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
  // over the timer period on the speaker (its cone moves between 0 and 1).
  const double divisor = double(Pit::PIT_CLOCK / setup.rate_hz);
  const bool speaker = setup.output == Output::SPEAKER;
  const double level = speaker ? SPEAKER_SWING_COUNT / divisor : DAC_AMPLITUDE / 128;
  EXPECT_NEAR(s.tone_amplitude, level * AudioSink::FULL_SCALE, level * AudioSink::FULL_SCALE * 0.02);
  // 8-bit samples at 3/4 of full scale give about 47 dB. The speaker is a pulse whose width
  // is set once per period and whose falling edge is fixed: such modulation has a second
  // harmonic of about (pi f / f_pulse) x depth / 2 of the tone (-30 dB here), and its pulse
  // rate's third harmonic (54.2 kHz) folds through the 48 kHz box filter to 6.2 kHz.
  EXPECT_GT(s.snr_db(), speaker ? 25 : 42) << "noise rms " << s.noise_rms;
  EXPECT_LT(s.distortion_db(), speaker ? -27 : -50) << "harmonics rms " << s.harmonics_rms;
  EXPECT_LT(peak_magnitude(out), 32767);
  std::printf("%-20s %.2f Hz, amplitude %5.0f, below %5.0f Hz: SNR %.1f dB, distortion %.1f dB;"
              " whine rms %.0f\n",
              setup.wav_name, s.peak_hz, s.tone_amplitude, band_hz, s.snr_db(), s.distortion_db(),
              s.whine_rms);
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
