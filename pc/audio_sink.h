// The machine's audio output: 48 kHz 16-bit mono from the sound devices' levels.
//
// Output sample k belongs to the virtual time [t(k), t(k + 1)) with t(k) = round(k x 10^12 /
// 48000) picoseconds, so the sample clock never drifts from virtual time. Its value is:
//   1. each device's level, a step function of virtual time, band-limited to the output's
//      24 kHz Nyquist limit: every level change adds a band-limited step (a step through a
//      low-pass, precomputed at STEP_PHASES sub-sample positions) at its exact time. What
//      lies above 24 kHz in the device's output, such as the harmonics of the speaker's pulse
//      carrier, is removed instead of folding back into the audible band; what lies below,
//      such as the images a sample-and-hold DAC makes, is the device's own sound and stays.
//      The low-pass is flat to 18 kHz, -1.6 dB at 20 kHz, -64 dB at 24 kHz, and below -110 dB
//      from 26 kHz up. It is symmetric, so it changes no waveform's shape below 18 kHz and
//      delays every device alike: sample k shows the level at the end of its period,
//      STEP_LATENCY_SAMPLES periods (half the low-pass's length, 0.5 ms) ago. The devices'
//      changes are sparse (at most two per device sample, 40 000 a second), so a table
//      lookup per change is exact to its picosecond and costs far less than integrating at
//      a high rate and decimating;
//   2. through the device's acoustic path (SoundDevice::acoustic_response, realised at 48 kHz
//      by the bilinear transform with prewarped corners; the PC speaker's cone and case);
//   3. summed over the devices (an idle device sits at its rest level 0 and adds nothing);
//   4. a first-order DC-blocking high-pass at DC_BLOCK_CUTOFF_HZ, as the AC coupling of a
//      sound card's or amplifier's input, so a device that holds a steady level, whatever it
//      is, is silent, and the speaker's 0..1 swing is centred;
//   5. scaled by FULL_SCALE (level +-1 -> +-26000) and clamped to 16 bits. The headroom is for
//      a full-swing square wave: each of its steps overshoots by 9% of its size through the
//      low-pass (Gibbs), on top of the high-pass's tilt, which takes a square of 1 kHz from
//      -1 to +1 up to 1.2, 31200.
// `render_to` produces the samples whose period has ended; `take` hands them over. A level
// change only touches the samples from the one whose period holds it on, so the samples are
// the same, bit for bit, however the rendering is split into calls. A front end should render
// at least once per frame: the devices keep a bounded history (see LevelHistory).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/sound_device.h"

namespace pc {

class AudioSink {
 public:
  static constexpr int SAMPLE_RATE_HZ = 48000;
  static constexpr double FULL_SCALE = 26000.0;
  static constexpr double DC_BLOCK_CUTOFF_HZ = 15.0;
  // The band-limiting low-pass: a Kaiser-windowed sinc of 2 x STEP_LATENCY_SAMPLES output
  // samples. Its cutoff and window are set so that the pass band reaches 18 kHz and the stop
  // band starts at 24 kHz (figures above).
  static constexpr int STEP_LATENCY_SAMPLES = 24;
  static constexpr double STEP_CUTOFF_HZ = 21000;
  static constexpr double STEP_KAISER_BETA = 11;
  // Sub-sample positions of the tabulated step, interpolated linearly between neighbours: the
  // interpolation's error stays below the low-pass's own stop band (about -110 dB).
  static constexpr int STEP_PHASES = 256;
  // Samples worked out per pass over the devices: bounds the sink's scratch memory however
  // long the front end waits between renders.
  static constexpr int64_t MAX_BATCH_SAMPLES = 4096;

  explicit AudioSink(std::vector<SoundDevice*> devices);

  // Produces every output sample whose period ends at or before `now`.
  void render_to(Picoseconds now);
  // Hands over the samples produced since the last call.
  std::vector<int16_t> take();

  // Adds every step's taps one at a time, also where the processor could add eight at once
  // (for tests: both ways give the same samples).
  void set_plain_taps(bool plain);

  // Samples produced so far (taken or not), and the time up to which they cover.
  int64_t samples_rendered() const { return next_sample_; }
  Picoseconds rendered_until() const { return sample_start(next_sample_); }

  // The start of output sample k.
  static Picoseconds sample_start(int64_t k);
  // The sample whose period holds time t >= 0: sample_start(k) <= t < sample_start(k + 1).
  static int64_t sample_holding(Picoseconds t);
  // The starts of consecutive samples from sample `first` on, as sample_start gives them, one
  // at a time without its divisions: within a second, the numerator rest x 10^12 + rate / 2
  // grows by 10^12 a sample, its quotient by 10^12 / rate and its remainder by 10^12 % rate.
  class SampleStarts {
   public:
    explicit SampleStarts(int64_t first);
    // The start of the next sample (of sample `first` at the first call).
    Picoseconds next() {
      const Picoseconds start = second_ * PS_PER_S + quotient_;
      if (++rest_ == SAMPLE_RATE_HZ) {
        ++second_;
        rest_ = 0;
        quotient_ = SAMPLE_RATE_HZ / 2 / SAMPLE_RATE_HZ;
        remainder_ = SAMPLE_RATE_HZ / 2 % SAMPLE_RATE_HZ;
        return start;
      }
      quotient_ += STEP;
      remainder_ += CARRY;
      if (remainder_ >= SAMPLE_RATE_HZ) {
        remainder_ -= SAMPLE_RATE_HZ;
        ++quotient_;
      }
      return start;
    }

    // Passes over the starts of the next n >= 0 samples.
    void skip(int64_t n) {
      if (rest_ + n >= SAMPLE_RATE_HZ) {
        *this = SampleStarts(second_ * SAMPLE_RATE_HZ + rest_ + n);
        return;
      }
      rest_ += n;
      quotient_ += n * STEP;
      remainder_ += n * CARRY;
      const int64_t carry = remainder_ / SAMPLE_RATE_HZ;
      quotient_ += carry;
      remainder_ -= carry * SAMPLE_RATE_HZ;
    }

   private:
    static constexpr int64_t STEP = PS_PER_S / SAMPLE_RATE_HZ, CARRY = PS_PER_S % SAMPLE_RATE_HZ;
    int64_t second_, rest_, quotient_, remainder_;
  };

 private:
  // A second-order section y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2 with its state.
  struct Biquad {
    std::array<double, 3> b;
    std::array<double, 2> a;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    // Cuts a state that has decayed below hearing to 0, so that silence does not run on in
    // subnormal arithmetic.
    void flush_negligible();
  };
  // The filters' states are flushed at every multiple of this sample number: a fixed grid, so
  // the samples do not depend on how the rendering is split into calls.
  static constexpr int64_t FLUSH_EVERY_SAMPLES = 1024;
  static Biquad realise(const FilterSection& section);
  // Filters `count` samples in place through every section of `path`.
  static void run_path(std::vector<Biquad>& path, double* x, std::size_t count);

  struct Channel {
    SoundDevice* device;
    // The steps' effect on the samples from next_sample_ on, as differences from sample to
    // sample; `level` adds them up. Float is precise enough here: its rounding adds noise near
    // -130 dB and a drift of the level far below the DC blocker's reach.
    std::vector<float> deltas;
    double level = 0;
    std::vector<Biquad> path;
    // The sample after the last one the steps so far reach: from there on `deltas` is zero.
    int64_t tail_end = 0;
    // At rest: level 0 and the path's states all 0, so the channel gives exactly nothing.
    bool silent() const;
  };

  void render_batch(std::size_t count);
  // Adds the steps of the channel's changes before `batch_end` (the end of the batch's last
  // sample) to its deltas.
  void add_steps(Channel& channel, std::size_t count, Picoseconds batch_end);

  std::vector<Channel> channels_;
  std::vector<int16_t> pending_;
  std::vector<double> mix_;
  std::vector<double> channel_;  // one channel's samples on their way to the mix
  int64_t next_sample_ = 0;
  bool wide_taps_ = false;
  double dc_pole_;
  double previous_input_ = 0;
  double previous_output_ = 0;
};

}  // namespace pc
