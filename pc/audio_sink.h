// The machine's audio output: 48 kHz 16-bit mono from the sound devices' levels.
//
// Output sample k covers the virtual time [t(k), t(k + 1)) with t(k) = round(k x 10^12 / 48000)
// picoseconds, so the sample clock never drifts from virtual time. Its value is:
//   1. the box filter: each device's mean level over the sample period, summed over the
//      devices (an idle device sits at its rest level 0 and adds nothing). This is what the
//      device produced, averaged: pulse-width sound on the speaker comes out as its mean level,
//      with the pulse rate's whine where it falls below the output rate's Nyquist limit.
//   2. a first-order DC-blocking high-pass at DC_BLOCK_CUTOFF_HZ, as the AC coupling of a
//      sound card's or amplifier's input, so a device that holds a steady level, whatever it
//      is, is silent, and the speaker's 0..1 swing is centred;
//   3. scaled by FULL_SCALE (level +-1 -> +-28000, leaving headroom for a full-swing square
//      wave's overshoot through the high-pass) and clamped to 16 bits.
// `render_to` produces the samples whose period has ended; `take` hands them over. Each device
// answers a whole batch of sample periods in one pass over its level changes (add_means), and
// the sink then lets it discard what lies before the next sample. A front end should render
// at least once per frame: the devices keep a bounded history (see LevelHistory).
#pragma once

#include <cstdint>
#include <vector>

#include "pc/sound_device.h"

namespace pc {

class AudioSink {
 public:
  static constexpr int SAMPLE_RATE_HZ = 48000;
  static constexpr double FULL_SCALE = 28000.0;
  static constexpr double DC_BLOCK_CUTOFF_HZ = 15.0;
  // Samples worked out per pass over the devices: bounds the sink's scratch memory however
  // long the front end waits between renders.
  static constexpr int64_t MAX_BATCH_SAMPLES = 4096;

  explicit AudioSink(std::vector<SoundDevice*> devices);

  // Produces every output sample whose period ends at or before `now`.
  void render_to(Picoseconds now);
  // Hands over the samples produced since the last call.
  std::vector<int16_t> take();

  // Samples produced so far (taken or not), and the time up to which they cover.
  int64_t samples_rendered() const { return next_sample_; }
  Picoseconds rendered_until() const { return sample_start(next_sample_); }

  // The start of output sample k.
  static Picoseconds sample_start(int64_t k);

 private:
  void render_batch(std::size_t count);

  std::vector<SoundDevice*> devices_;
  std::vector<int16_t> pending_;
  std::vector<Picoseconds> edges_;  // reused from call to call: no allocation once warm
  std::vector<double> means_;
  int64_t next_sample_ = 0;
  double dc_pole_;
  double previous_input_ = 0;
  double previous_output_ = 0;
};

}  // namespace pc
