#include "tools/song_compiler/synth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace song_compiler {

namespace {

constexpr double STEP_CLOCK_HZ = 3579364.0;
constexpr double PI = 3.14159265358979323846;
constexpr double TWO_PI = 2.0 * PI;
constexpr int DEFAULT_NOTE = 12;  // C-2, 8363 bytes per second
constexpr double PEAK = 126.0;    // leaves one step of headroom below the 8-bit limit
constexpr int SEMITONES_PER_OCTAVE = 12;

// Shape constants of the drums (times in ms at the sample's own rate).
constexpr double KICK_CLICK_DECAY_MS = 1.5;
constexpr double SNARE_PITCH_DROP = 0.5;  // the tone starts this much above tone_hz
constexpr double SNARE_PITCH_DROP_MS = 8.0;
constexpr double SNARE_HIGH_PASS = 0.7;   // one-pole coefficients: lower keeps less bass
constexpr double HAT_HIGH_PASS = 0.6;
constexpr double CLAP_HIGH_PASS = 0.55;
constexpr double CYMBAL_HIGH_PASS = 0.75;
constexpr double HAT_ATTACK_MS = 0.7;
constexpr double CYMBAL_ATTACK_MS = 2.0;
constexpr double CLAP_BURST_DECAY_MS = 2.5;
constexpr double TOM_NOISE_DECAY_MS = 10.0;
// Fade-outs at the end of one-shot samples, so that they stop without a click.
constexpr double DRUM_FADE_MS = 20.0;
constexpr double SHORT_FADE_MS = 15.0;
constexpr double CYMBAL_FADE_MS = 120.0;
constexpr double CHORD_FADE_MS = 40.0;
constexpr double PLUCK_FADE_MS = 30.0;
constexpr double BELL_FADE_MS = 60.0;
// Pitched instruments.
constexpr double PITCHED_ATTACK_MS = 1.0;  // against a click at the start of plucks and bells
constexpr double STAB_ATTACK_MS = 1.5;
constexpr double BASS_ATTACK_MS = 2.0;
// The bass holds its envelopes after this many of its time constants and then loops.
constexpr double BASS_SETTLE_TIME_CONSTANTS = 4.0;

// Deterministic noise: xorshift32, seeded per instrument from its slot.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  double next() {  // -1 .. 1
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_;
};

// The parameters of one instrument, with the defaults of its kind; every given key must be
// one the kind knows.
class Params {
 public:
  Params(const Instrument& ins, std::map<std::string, double> defaults) : ins_(ins), values_(std::move(defaults)) {
    for (const auto& [key, value] : ins.params) {
      if (!values_.count(key)) {
        std::string known;
        for (const auto& [k, v] : values_) known += " " + k;
        throw SongError(ins.where + ": instrument '" + ins.name + "' (kind " + ins.kind + ") has no parameter '" + key +
                        "'; it knows:" + known);
      }
      values_[key] = value;
    }
  }
  double operator[](const std::string& key) const { return values_.at(key); }
  double positive(const std::string& key) const {
    const double v = values_.at(key);
    if (!(v > 0)) throw SongError(ins_.where + ": parameter '" + key + "' of '" + ins_.name + "' must be above 0");
    return v;
  }
  int whole(const std::string& key, int lo, int hi) const {
    const double v = values_.at(key);
    if (v != std::floor(v) || v < lo || v > hi)
      throw SongError(ins_.where + ": parameter '" + key + "' of '" + ins_.name + "' must be a whole number " +
                      std::to_string(lo) + " to " + std::to_string(hi));
    return static_cast<int>(v);
  }

 private:
  const Instrument& ins_;
  std::map<std::string, double> values_;
};

double rate_of(const Instrument& ins) { return note_rate_hz(ins.note >= 0 ? ins.note : DEFAULT_NOTE); }

int samples_for_ms(double ms, double rate_hz) { return std::max(1, static_cast<int>(std::lround(ms * rate_hz / 1000.0))); }

// Scales to the 8-bit range (peak PEAK) and stores.
std::vector<int8_t> quantise(const std::vector<double>& signal) {
  double peak = 0;
  for (double v : signal) peak = std::max(peak, std::fabs(v));
  const double scale = peak > 0 ? PEAK / peak : 0;
  std::vector<int8_t> out(signal.size());
  for (std::size_t i = 0; i < signal.size(); ++i)
    out[i] = static_cast<int8_t>(std::clamp(std::lround(signal[i] * scale), -128L, 127L));
  return out;
}

// A sample that plays once: the signal fades to zero over its last fade_ms and silence
// follows, padded to an even length.
SampleData one_shot(std::vector<double> signal, double rate_hz, double fade_ms) {
  const int fade = std::min<int>(static_cast<int>(signal.size()), samples_for_ms(fade_ms, rate_hz));
  for (int i = 0; i < fade; ++i) signal[signal.size() - 1 - static_cast<std::size_t>(i)] *= static_cast<double>(i) / fade;
  SampleData s;
  s.bytes = quantise(signal);
  s.bytes.insert(s.bytes.end(), ONE_SHOT_SILENCE_BYTES, 0);
  if (s.bytes.size() % 2) s.bytes.push_back(0);
  return s;
}

// A sample whose signal(n) repeats with period `loop` from `loop_start` on: stored up to
// loop_start + loop + LOOP_TAIL_BYTES.
SampleData looped(const std::function<double(int)>& signal, int loop_start, int loop) {
  std::vector<double> v(static_cast<std::size_t>(loop_start + loop + LOOP_TAIL_BYTES));
  for (std::size_t n = 0; n < v.size(); ++n) v[n] = signal(static_cast<int>(n));
  SampleData s;
  s.bytes = quantise(v);
  s.loop_start = loop_start;
  s.loop_length = loop;
  return s;
}

int round_up(int value, int multiple) { return (value + multiple - 1) / multiple * multiple; }

// One-pole high-pass by differencing: brightens noise for hats and snares.
std::vector<double> high_pass(const std::vector<double>& x, double keep) {
  std::vector<double> y(x.size());
  double prev_x = 0, prev_y = 0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    prev_y = keep * (prev_y + x[i] - prev_x);
    prev_x = x[i];
    y[i] = prev_y;
  }
  return y;
}

// Square waves at inharmonic ratios: the metallic part of hats and cymbals.
double metal(double t, double base_hz) {
  static constexpr double RATIOS[] = {1.0, 1.4836, 1.8009, 2.5470, 2.6340, 3.8984};
  double v = 0;
  for (double r : RATIOS) v += std::sin(TWO_PI * base_hz * r * t) >= 0 ? 1.0 : -1.0;
  return v / static_cast<double>(std::size(RATIOS));
}

SampleData make_kick(const Instrument& ins) {
  const Params p(ins, {{"length_ms", 300}, {"start_hz", 170}, {"end_hz", 48}, {"sweep_ms", 28},
                       {"decay_ms", 150}, {"click", 0.4}, {"drive", 1.8}});
  const double rate = rate_of(ins);
  const int n = samples_for_ms(p.positive("length_ms"), rate);
  Noise noise(static_cast<uint32_t>(ins.slot) * 7919u);
  std::vector<double> v(static_cast<std::size_t>(n));
  double phase = 0;
  const double drive = p.positive("drive");
  for (int i = 0; i < n; ++i) {
    const double t = i / rate;
    const double f = p["end_hz"] + (p["start_hz"] - p["end_hz"]) * std::exp(-t * 1000.0 / p.positive("sweep_ms"));
    phase += TWO_PI * f / rate;
    const double body = std::tanh(drive * std::sin(phase)) / std::tanh(drive) * std::exp(-t * 1000.0 / p.positive("decay_ms"));
    const double click = p["click"] * noise.next() * std::exp(-t * 1000.0 / KICK_CLICK_DECAY_MS);
    v[static_cast<std::size_t>(i)] = body + click;
  }
  return one_shot(v, rate, DRUM_FADE_MS);
}

SampleData make_snare(const Instrument& ins) {
  const Params p(ins, {{"length_ms", 220}, {"tone_hz", 190}, {"tone_decay_ms", 40}, {"noise_decay_ms", 100},
                       {"tone", 0.6}, {"noise", 0.9}, {"bright", 0.6}});
  const double rate = rate_of(ins);
  const int n = samples_for_ms(p.positive("length_ms"), rate);
  Noise noise(static_cast<uint32_t>(ins.slot) * 104729u);
  std::vector<double> raw(static_cast<std::size_t>(n));
  for (double& x : raw) x = noise.next();
  const std::vector<double> hp = high_pass(raw, SNARE_HIGH_PASS);
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = i / rate;
    const double f = p["tone_hz"] * (1.0 + SNARE_PITCH_DROP * std::exp(-t * 1000.0 / SNARE_PITCH_DROP_MS));
    const double tone = std::sin(TWO_PI * f * t) * std::exp(-t * 1000.0 / p.positive("tone_decay_ms"));
    const std::size_t k = static_cast<std::size_t>(i);
    const double nz = (p["bright"] * hp[k] + (1.0 - p["bright"]) * raw[k]) * std::exp(-t * 1000.0 / p.positive("noise_decay_ms"));
    v[k] = p["tone"] * tone + p["noise"] * nz;
  }
  return one_shot(v, rate, SHORT_FADE_MS);
}

// White noise from `seed` with the ring of metal(t, "metal_hz") mixed in at "metal": the raw
// sound of hats and cymbals before their high-pass.
std::vector<double> metallic_noise(int n, double rate, uint32_t seed, const Params& p) {
  Noise noise(seed);
  std::vector<double> raw(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) raw[static_cast<std::size_t>(i)] = noise.next() + p["metal"] * metal(i / rate, p["metal_hz"]);
  return raw;
}

SampleData make_hat(const Instrument& ins) {
  const Params p(ins, {{"length_ms", 60}, {"decay_ms", 18}, {"metal", 0.35}, {"metal_hz", 410}});
  const double rate = rate_of(ins);
  const int n = samples_for_ms(p.positive("length_ms"), rate);
  const std::vector<double> raw = metallic_noise(n, rate, static_cast<uint32_t>(ins.slot) * 15485863u, p);
  const std::vector<double> hp = high_pass(high_pass(raw, HAT_HIGH_PASS), HAT_HIGH_PASS);
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = i / rate;
    const double attack = std::min(1.0, t * 1000.0 / HAT_ATTACK_MS);
    v[static_cast<std::size_t>(i)] = hp[static_cast<std::size_t>(i)] * attack * std::exp(-t * 1000.0 / p.positive("decay_ms"));
  }
  return one_shot(v, rate, std::min(DRUM_FADE_MS, p["length_ms"] / 3));
}

SampleData make_clap(const Instrument& ins) {
  const Params p(ins, {{"length_ms", 220}, {"decay_ms", 55}, {"bursts", 4}, {"spacing_ms", 9}});
  const double rate = rate_of(ins);
  const int n = samples_for_ms(p.positive("length_ms"), rate);
  const int bursts = p.whole("bursts", 1, 8);
  Noise noise(static_cast<uint32_t>(ins.slot) * 32452843u);
  std::vector<double> raw(static_cast<std::size_t>(n));
  for (double& x : raw) x = noise.next();
  const std::vector<double> band = high_pass(raw, CLAP_HIGH_PASS);
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t_ms = i * 1000.0 / rate;
    double env = 0;
    for (int b = 0; b < bursts - 1; ++b) {
      const double dt = t_ms - b * p["spacing_ms"];
      if (dt >= 0) env = std::max(env, std::exp(-dt / CLAP_BURST_DECAY_MS));
    }
    const double dt = t_ms - (bursts - 1) * p["spacing_ms"];
    if (dt >= 0) env = std::max(env, std::exp(-dt / p.positive("decay_ms")));
    v[static_cast<std::size_t>(i)] = band[static_cast<std::size_t>(i)] * env;
  }
  return one_shot(v, rate, SHORT_FADE_MS);
}

SampleData make_cymbal(const Instrument& ins) {
  const Params p(ins, {{"length_ms", 1100}, {"decay_ms", 380}, {"metal", 0.5}, {"metal_hz", 340}});
  const double rate = rate_of(ins);
  const int n = samples_for_ms(p.positive("length_ms"), rate);
  const std::vector<double> raw = metallic_noise(n, rate, static_cast<uint32_t>(ins.slot) * 49979687u, p);
  const std::vector<double> hp = high_pass(raw, CYMBAL_HIGH_PASS);
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t = i / rate;
    const double attack = std::min(1.0, t * 1000.0 / CYMBAL_ATTACK_MS);
    v[static_cast<std::size_t>(i)] = hp[static_cast<std::size_t>(i)] * attack * std::exp(-t * 1000.0 / p.positive("decay_ms"));
  }
  return one_shot(v, rate, CYMBAL_FADE_MS);
}

SampleData make_tom(const Instrument& ins) {
  const Params p(ins, {{"length_ms", 300}, {"hz", 140}, {"start_ratio", 1.5}, {"sweep_ms", 35}, {"decay_ms", 120},
                       {"noise", 0.15}});
  const double rate = rate_of(ins);
  const int n = samples_for_ms(p.positive("length_ms"), rate);
  Noise noise(static_cast<uint32_t>(ins.slot) * 86028121u);
  std::vector<double> v(static_cast<std::size_t>(n));
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = i / rate;
    const double f = p["hz"] * (1.0 + (p["start_ratio"] - 1.0) * std::exp(-t * 1000.0 / p.positive("sweep_ms")));
    phase += TWO_PI * f / rate;
    const double env = std::exp(-t * 1000.0 / p.positive("decay_ms"));
    v[static_cast<std::size_t>(i)] = (std::sin(phase) + p["noise"] * noise.next() * std::exp(-t * 1000.0 / TOM_NOISE_DECAY_MS)) * env;
  }
  return one_shot(v, rate, DRUM_FADE_MS);
}

// Amplitude of harmonic k of a wave that blends a sawtooth (square = 0) into a square
// (square = 1).
double wave_harmonic(int k, double square) {
  const double saw = 1.0 / k;
  const double sq = (k % 2) ? 1.0 / k : 0.0;
  return (1.0 - square) * saw + square * sq;
}

// Second-order low-pass response at harmonic k for a cutoff at harmonic c, with an optional
// resonant bump at the cutoff.
double low_pass(double k, double c, double resonance) {
  const double r = k / c;
  return 1.0 / std::sqrt(1.0 + r * r * r * r) + resonance * std::exp(-(k - c) * (k - c) / 2.0);
}

SampleData make_bass(const Instrument& ins) {
  const Params p(ins, {{"cycle", 128}, {"square", 0.0}, {"harmonics", 40}, {"cutoff_start", 20}, {"cutoff_end", 5},
                       {"filter_ms", 110}, {"decay_ms", 220}, {"sustain", 0.55}, {"resonance", 0.0}, {"loop_cycles", 2},
                       {"fundamental", 1.0}});
  const int cycle = p.whole("cycle", 16, 512);
  if (cycle % 2) throw SongError(ins.where + ": cycle must be even");
  const int harmonics = std::min(p.whole("harmonics", 1, 256), cycle / 2 - 1);
  const double rate = rate_of(ins);
  const double filter_ms = p.positive("filter_ms"), decay_ms = p.positive("decay_ms");
  // After about four time constants the envelopes are held: the tone is then one fixed
  // cycle and loops.
  const int loop_start = round_up(samples_for_ms(BASS_SETTLE_TIME_CONSTANTS * std::max(filter_ms, decay_ms), rate), cycle);
  const int loop = cycle * p.whole("loop_cycles", 1, 64);
  return looped(
      [&](int n) {
        const double t_ms = std::min(n, loop_start) * 1000.0 / rate;
        const double c = p["cutoff_end"] + (p["cutoff_start"] - p["cutoff_end"]) * std::exp(-t_ms / filter_ms);
        const double env = (p["sustain"] + (1.0 - p["sustain"]) * std::exp(-t_ms / decay_ms)) * std::min(1.0, t_ms / BASS_ATTACK_MS);
        double v = 0;
        // `fundamental` scales the first harmonic alone: below 1 the note keeps its pitch (the
        // ear fills in the missing fundamental) while its energy moves up out of the low bass,
        // where small speakers lose it and where it would cover the kick.
        for (int k = 1; k <= harmonics; ++k)
          v += (k == 1 ? p["fundamental"] : 1.0) * wave_harmonic(k, p["square"]) * low_pass(k, c, p["resonance"]) *
               std::sin(TWO_PI * k * n / cycle);
        return v * env;
      },
      loop_start, loop);
}

// Chord tones in semitones above the root, from the instrument's third/fifth/seventh/octave
// parameters (0 leaves a tone out).
std::vector<int> chord_tones(const Params& p) {
  std::vector<int> tones = {0};
  for (const char* key : {"third", "fifth", "seventh"}) {
    const int s = p.whole(key, 0, 11);
    if (s) tones.push_back(s);
  }
  if (p.whole("octave", 0, 1)) tones.push_back(SEMITONES_PER_OCTAVE);
  return tones;
}

struct Partial {
  double cycles_per_loop;  // frequency in whole cycles of the loop (keeps the loop periodic)
  double amplitude;
  double phase;
  int harmonic;
};

// The partials of a chord of sawtooth-like voices, each detuned in whole cycles per loop so
// that the sum repeats exactly after `loop` samples.
std::vector<Partial> chord_partials(const Params& p, const Instrument& ins, int cycle, int loop) {
  const int root_cycles = loop / cycle;
  const int harmonics = p.whole("harmonics", 1, 64);
  const int voices = p.whole("voices", 1, 5);
  const double detune = p["detune"];
  Noise noise(static_cast<uint32_t>(ins.slot) * 2654435761u);
  std::vector<Partial> partials;
  for (int tone : chord_tones(p)) {
    const double base = std::round(root_cycles * std::pow(2.0, static_cast<double>(tone) / SEMITONES_PER_OCTAVE));
    for (int voice = 0; voice < voices; ++voice) {
      const double offset = voices == 1 ? 0.0 : std::round(detune * (2.0 * voice / (voices - 1) - 1.0));
      for (int h = 1; h <= harmonics; ++h) {
        const double f = (base + offset) * h;
        if (f >= loop / 2.0 - 1) break;  // stay below the sample's own Nyquist limit
        partials.push_back({f, 1.0 / std::pow(h, p["rolloff"]), PI * (noise.next() + 1.0), h});
      }
    }
  }
  return partials;
}

SampleData make_pad(const Instrument& ins) {
  const Params p(ins, {{"cycle", 32}, {"loop_cycles", 128}, {"third", 3}, {"fifth", 7}, {"seventh", 0}, {"octave", 1},
                       {"harmonics", 8}, {"rolloff", 1.3}, {"voices", 3}, {"detune", 1}, {"attack_ms", 120}});
  const int cycle = p.whole("cycle", 8, 256);
  const int loop = cycle * p.whole("loop_cycles", 1, 512);
  const std::vector<Partial> partials = chord_partials(p, ins, cycle, loop);
  const double rate = rate_of(ins);
  const int attack = samples_for_ms(p.positive("attack_ms"), rate);
  const int loop_start = round_up(attack, 2);
  return looped(
      [&](int n) {
        double v = 0;
        for (const Partial& q : partials) v += q.amplitude * std::sin(TWO_PI * q.cycles_per_loop * n / loop + q.phase);
        const double a = std::min(1.0, static_cast<double>(n) / attack);
        return v * a * a;
      },
      loop_start, loop);
}

SampleData make_stab(const Instrument& ins) {
  const Params p(ins, {{"cycle", 32}, {"loop_cycles", 128}, {"third", 3}, {"fifth", 7}, {"seventh", 0}, {"octave", 1},
                       {"harmonics", 10}, {"rolloff", 1.0}, {"voices", 2}, {"detune", 1}, {"decay_ms", 160},
                       {"filter_ms", 90}, {"length_ms", 420}});
  const int cycle = p.whole("cycle", 8, 256);
  const int loop = cycle * p.whole("loop_cycles", 1, 512);
  const std::vector<Partial> partials = chord_partials(p, ins, cycle, loop);
  const double rate = rate_of(ins);
  const int n = samples_for_ms(p.positive("length_ms"), rate);
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t_ms = i * 1000.0 / rate;
    double s = 0;
    for (const Partial& q : partials)
      s += q.amplitude * std::exp(-t_ms * (q.harmonic - 1) / p.positive("filter_ms")) *
           std::sin(TWO_PI * q.cycles_per_loop * i / loop + q.phase);
    v[static_cast<std::size_t>(i)] = s * std::exp(-t_ms / p.positive("decay_ms")) * std::min(1.0, t_ms / STAB_ATTACK_MS);
  }
  return one_shot(v, rate, CHORD_FADE_MS);
}

// Pulse-wave lead whose width moves slowly (pulse-width modulation) once per loop.
SampleData make_lead(const Instrument& ins) {
  const Params p(ins, {{"cycle", 32}, {"loop_cycles", 64}, {"width", 0.25}, {"pwm", 0.1}, {"harmonics", 12},
                       {"saw", 0.0}, {"rolloff", 0.0}});
  const int cycle = p.whole("cycle", 8, 256);
  const int loop = cycle * p.whole("loop_cycles", 1, 512);
  const int harmonics = std::min(p.whole("harmonics", 1, 128), cycle / 2 - 1);
  return looped(
      [&](int n) {
        const double w = p["width"] + p["pwm"] * std::sin(TWO_PI * n / loop);
        double v = 0;
        for (int k = 1; k <= harmonics; ++k) {
          const double pulse = std::sin(PI * k * w) / k;
          const double a = (1.0 - p["saw"]) * pulse + p["saw"] * 0.5 / k;
          v += a / std::pow(k, p["rolloff"]) * std::sin(TWO_PI * k * n / cycle);
        }
        return v;
      },
      0, loop);
}

// Plucked tone that plays once: a filtered pulse that closes and fades.
SampleData make_pluck(const Instrument& ins) {
  const Params p(ins, {{"cycle", 32}, {"width", 0.5}, {"harmonics", 14}, {"decay_ms", 200}, {"filter_ms", 70},
                       {"length_ms", 360}});
  const int cycle = p.whole("cycle", 8, 256);
  const int harmonics = std::min(p.whole("harmonics", 1, 128), cycle / 2 - 1);
  const double rate = rate_of(ins);
  const int n = samples_for_ms(p.positive("length_ms"), rate);
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t_ms = i * 1000.0 / rate;
    double s = 0;
    for (int k = 1; k <= harmonics; ++k)
      s += std::sin(PI * k * p["width"]) / k * std::exp(-t_ms * (k - 1) / p.positive("filter_ms")) *
           std::sin(TWO_PI * k * i / cycle);
    v[static_cast<std::size_t>(i)] = s * std::exp(-t_ms / p.positive("decay_ms")) * std::min(1.0, t_ms / PITCHED_ATTACK_MS);
  }
  return one_shot(v, rate, PLUCK_FADE_MS);
}

// Bell: inharmonic partials, the higher ones fading sooner.
SampleData make_bell(const Instrument& ins) {
  const Params p(ins, {{"cycle", 32}, {"decay_ms", 700}, {"length_ms", 900}, {"shimmer", 1.0}});
  static constexpr double RATIOS[] = {1.0, 2.0, 2.76, 4.07, 5.40};
  static constexpr double AMPLITUDES[] = {1.0, 0.45, 0.55, 0.22, 0.18};
  static constexpr double DECAY_SHARE[] = {1.0, 0.7, 0.45, 0.3, 0.2};
  const int cycle = p.whole("cycle", 8, 256);
  const double rate = rate_of(ins);
  const int n = samples_for_ms(p.positive("length_ms"), rate);
  std::vector<double> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const double t_ms = i * 1000.0 / rate;
    double s = 0;
    for (std::size_t j = 0; j < std::size(RATIOS); ++j) {
      if (RATIOS[j] / cycle >= 0.5) continue;
      const double amp = (j == 0 ? 1.0 : p["shimmer"]) * AMPLITUDES[j];
      s += amp * std::exp(-t_ms / (p.positive("decay_ms") * DECAY_SHARE[j])) * std::sin(TWO_PI * RATIOS[j] * i / cycle);
    }
    v[static_cast<std::size_t>(i)] = s * std::min(1.0, t_ms / PITCHED_ATTACK_MS);
  }
  return one_shot(v, rate, BELL_FADE_MS);
}

// Looped noise, smoothed by a one-pole low-pass run round the loop twice so that the loop's
// end joins its start.
SampleData make_noise(const Instrument& ins) {
  const Params p(ins, {{"loop", 4096}, {"smooth", 0.3}});
  const int loop = p.whole("loop", 256, 32768);
  if (loop % 2) throw SongError(ins.where + ": loop must be even");
  Noise noise(static_cast<uint32_t>(ins.slot) * 373587883u);
  std::vector<double> raw(static_cast<std::size_t>(loop));
  for (double& x : raw) x = noise.next();
  std::vector<double> smooth(raw.size());
  double y = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = 0; i < raw.size(); ++i) smooth[i] = y = p["smooth"] * y + (1.0 - p["smooth"]) * raw[i];
  return looped([&](int n) { return smooth[static_cast<std::size_t>(n % loop)]; }, 0, loop);
}

}  // namespace

double note_rate_hz(int note) { return STEP_CLOCK_HZ / NOTE_PERIODS[static_cast<std::size_t>(note)]; }

SampleData synthesise(const Instrument& ins) {
  static const std::map<std::string, SampleData (*)(const Instrument&)> KINDS = {
      {"kick", make_kick},   {"snare", make_snare}, {"hat", make_hat},     {"clap", make_clap},
      {"cymbal", make_cymbal}, {"tom", make_tom},   {"bass", make_bass},   {"pad", make_pad},
      {"stab", make_stab},   {"lead", make_lead},   {"pluck", make_pluck}, {"bell", make_bell},
      {"noise", make_noise}};
  auto it = KINDS.find(ins.kind);
  if (it == KINDS.end()) {
    std::string known;
    for (const auto& [k, f] : KINDS) known += " " + k;
    throw SongError(ins.where + ": unknown instrument kind '" + ins.kind + "'; known kinds:" + known);
  }
  SampleData s = it->second(ins);
  // Every sample starts with silent bytes: a one-shot sample whose data starts on a
  // paragraph boundary ends up holding the byte just after its own data (the next sample's
  // first byte) once it has played out, and that byte must be silence.
  s.bytes.insert(s.bytes.begin(), LEAD_IN_BYTES, 0);
  if (s.loop_length) s.loop_start += LEAD_IN_BYTES;
  // A sample of the module holds at most 65520 bytes (its length in words is 16-bit and the
  // music system counts its play end in 16 bits).
  constexpr std::size_t MAX_SAMPLE_BYTES = 65520;
  if (s.bytes.size() > MAX_SAMPLE_BYTES)
    throw SongError(ins.where + ": instrument '" + ins.name + "' makes " + std::to_string(s.bytes.size()) +
                    " bytes, more than a module sample holds (65520)");
  return s;
}

}  // namespace song_compiler
