// Pitch and level of what comes out: a looped single-cycle sine played at a known period is
// heard at the period's frequency on every device (lowered by (N - 1) / N on the DAC and the
// Sound Blaster, whose slice interrupts output no sample), and half the volume gives half the
// amplitude.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "music/music_test_support.h"

namespace music {
namespace {

using namespace testing;

constexpr int CYCLE_BYTES = 32;
// The sample holds 64 cycles and loops over 63: its 16-byte skip lands on a cycle boundary, and
// the overshoot the mixer drops at each loop end (less than one step in 2016 bytes) moves the
// pitch by less than 0.05%.
constexpr int CYCLES = 64;

ModuleBuilder sine_module(uint16_t period, uint8_t volume) {
  ModuleBuilder b;
  ModuleBuilder::Sample& s = b.samples[0];
  s.length_words = CYCLE_BYTES * CYCLES / 2;
  s.repeat_start_words = 0;
  s.repeat_length_words = CYCLE_BYTES * (CYCLES - 1) / 2;
  s.volume = volume;
  for (int i = 0; i < CYCLE_BYTES * CYCLES; ++i)
    s.data.push_back(uint8_t(int8_t(std::lround(100 * std::sin(2 * std::numbers::pi * i / CYCLE_BYTES)))));
  b.cell(0, 0, 0, period, 1, 0, 0);
  return b;
}

struct Tone {
  double frequency_hz;  // the strongest frequency near the one expected
  double amplitude;     // its magnitude
};

// Plays the tone for 2 s and finds its strongest frequency within 20% of `expected_hz`. (A
// frequency search rather than zero crossings: the DACs' sample-and-hold images and the
// speaker's pulse carrier would add crossings of their own.)
Tone play_tone(uint8_t device, uint16_t rate, uint16_t parameter, uint16_t period, uint8_t volume,
               double expected_hz) {
  pc::Machine machine;
  const std::vector<uint8_t> module = sine_module(period, volume).bytes();
  std::vector<int16_t> audio;
  run_host(machine, {{"MODULE", module, 0}, {"PARAMS", player_params_bytes(rate, 0, device, parameter, 1), 0}},
           [&](pc::ProgramContext& ctx, MusicSystem& music) {
             ctx.cpu.mem().write16(ctx.piece_segments[2], player_params::MODULE_SEGMENT, ctx.piece_segments[1]);
             ASSERT_FALSE(call_start(ctx.cpu, music, ctx.piece_segments[2]).carry);
             play_for(ctx.cpu, 500 * pc::PS_PER_MS);  // settle (the sink's high-pass too)
             machine.audio.render_to(ctx.cpu.now());
             machine.audio.take();
             play_for(ctx.cpu, 2 * pc::PS_PER_S);
             machine.audio.render_to(ctx.cpu.now());
             audio = machine.audio.take();
             call_stop(ctx.cpu, music);
           });
  // Coarse, then fine around the coarse peak.
  Tone best{0, 0};
  constexpr double COARSE_STEP_HZ = 1.0, FINE_STEP_HZ = 0.05;
  for (double f = expected_hz * 0.8; f < expected_hz * 1.2; f += COARSE_STEP_HZ) {
    const double m = magnitude_at(audio, f);
    if (m > best.amplitude) best = {f, m};
  }
  const double centre = best.frequency_hz;
  for (double f = centre - COARSE_STEP_HZ; f <= centre + COARSE_STEP_HZ; f += FINE_STEP_HZ) {
    const double m = magnitude_at(audio, f);
    if (m > best.amplitude) best = {f, m};
  }
  return best;
}

TEST(Tone, PitchOnEveryDeviceAndLevelByVolume) {
  struct Case {
    uint8_t device;
    uint16_t rate;
    uint16_t parameter;
  };
  constexpr uint16_t PERIOD = 428;
  const double nominal_hz = double(3579364 / PERIOD) / CYCLE_BYTES;  // 261.3 Hz
  for (const Case c : {Case{DEVICE_LPT_DAC, 18000, 0x378}, Case{DEVICE_SOUND_BLASTER, 11000, 0x220},
                       Case{DEVICE_SPEAKER, 17000, 67}, Case{DEVICE_LPT_DAC, 4000, 0x378}}) {
    SCOPED_TRACE(::testing::Message() << "device " << int(c.device) << " at " << c.rate << " Hz");
    // Interrupts come at 1193180 / D per second; the steps assume the nominal rate.
    const double divisor = std::floor(1193180.0 / c.rate);
    const double interrupt_hz = 1193180.0 / divisor;
    const double slice = std::floor(c.rate / 300.0);
    double expected = nominal_hz * interrupt_hz / c.rate;
    if (c.device != DEVICE_SPEAKER) expected *= (slice - 1) / slice;
    const Tone full = play_tone(c.device, c.rate, c.parameter, PERIOD, 64, expected);
    EXPECT_NEAR(full.frequency_hz, expected, expected * 0.002);
    const Tone half = play_tone(c.device, c.rate, c.parameter, PERIOD, 32, expected);
    EXPECT_NEAR(half.amplitude / full.amplitude, 0.5, 0.03);
  }
  // An octave up (period 214) doubles the frequency.
  const Tone low = play_tone(DEVICE_LPT_DAC, 18000, 0x378, 428, 64, 257);
  const Tone high = play_tone(DEVICE_LPT_DAC, 18000, 0x378, 214, 64, 514);
  EXPECT_NEAR(high.frequency_hz / low.frequency_hz, 2.0, 0.005);
  // Periods beyond the table sound as its lowest and highest notes, not as wrapped step indexes.
  struct Clamped {
    uint16_t period, heard_as;
  };
  for (const Clamped c : {Clamped{1712, 856}, Clamped{100, 113}}) {
    const double expected = 257.0 * 428 / c.heard_as;
    const Tone played = play_tone(DEVICE_LPT_DAC, 18000, 0x378, c.period, 64, expected);
    const Tone table_end = play_tone(DEVICE_LPT_DAC, 18000, 0x378, c.heard_as, 64, expected);
    EXPECT_NEAR(played.frequency_hz, table_end.frequency_hz, 0.1) << "period " << c.period;
    EXPECT_NEAR(played.frequency_hz, expected, expected * 0.01) << "period " << c.period;
  }
}

}  // namespace
}  // namespace music
