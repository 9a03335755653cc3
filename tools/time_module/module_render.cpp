// A plain model of the music system's player, rendering a four-channel module to 16-bit
// mono samples: one tick per 1/50 s, a row every `speed` ticks, the effects 0-4, A, C and F,
// samples placed on paragraphs as the music system places them (so that loops are heard as
// they will be), nearest-byte mixing of the channels at their volumes, without the output
// devices. A listening and measuring aid while writing a song, not part of the product.
#include "tools/time_module/module_render.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace song_compiler {
namespace {


constexpr double STEP_CLOCK_HZ = 3579364.0;
constexpr double TICKS_PER_SECOND = 50.0;
constexpr int CHANNELS = 4;
constexpr int ROWS = 64;
constexpr std::size_t PATTERN_DATA = 1084;
constexpr std::size_t PATTERN_BYTES = 1024;
constexpr std::size_t SAMPLE_HEADERS = 20;
constexpr std::size_t HEADER_BYTES = 30;
constexpr int SAMPLES = 31;
constexpr int PARAGRAPH = 16;
constexpr int MAX_VOLUME = 64;
constexpr int PERIOD_MIN = 113, PERIOD_MAX = 856;

const std::array<int, 36> PERIODS = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                     428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                     214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
const std::array<int, 32> VIBRATO_SINE = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                          224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                          212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

struct Sample {
  std::size_t start = 0;  // first played byte in the module (the paragraph after the data start)
  int end = 0;            // play end in bytes from start
  int loop = 0;           // loop start in bytes from start
  int volume = 0;
};

struct Channel {
  int sample = 0;
  int volume = 0, slide = 0;
  int base = 0, current = 0;  // periods
  int porta_step = 0, porta_limit = 0;
  char tick = 0;  // 0 none, 'a' arpeggio, 'v' vibrato, 's' volume slide, 'p' portamento
  int arp[3] = {0, 0, 0};
  int vib_depth = 0, vib_speed = 0, vib_pos = 0;
  bool restart = false;
  double position = 0;
};

int word_be(const std::vector<uint8_t>& m, std::size_t at) { return m[at] << 8 | m[at + 1]; }

int period_index(int period) {
  int best = 0;
  for (int i = 0; i < 36; ++i)
    if (std::abs(PERIODS[i] - period) < std::abs(PERIODS[best] - period)) best = i;
  return best;
}

}  // namespace

std::vector<int16_t> render_module(const std::vector<uint8_t>& m, const RenderOptions& options) {
  if (m.size() < PATTERN_DATA || std::memcmp(&m[1080], "M.K.", 4) != 0) throw std::runtime_error("not a 31-sample M.K. module");
  const int rate = options.rate_hz, from = options.from_position, count = options.positions;
  const int length = m[950];
  if (from >= length) throw std::runtime_error("the song has " + std::to_string(length) + " positions");
  int patterns = 0;
  for (int i = 0; i < 128; ++i) patterns = std::max(patterns, m[952 + static_cast<std::size_t>(i)] + 1);
  // Sample placement as the music system does it: each sample plays from the first
  // paragraph boundary above its data, at most length - 16 bytes.
  std::array<Sample, SAMPLES> samples{};
  std::size_t data = PATTERN_DATA + PATTERN_BYTES * static_cast<std::size_t>(patterns);
  for (int s = 0; s < SAMPLES; ++s) {
    const std::size_t h = SAMPLE_HEADERS + HEADER_BYTES * static_cast<std::size_t>(s);
    const int len = word_be(m, h + 22) * 2, rs = word_be(m, h + 26) * 2, rl = word_be(m, h + 28) * 2;
    Sample& smp = samples[static_cast<std::size_t>(s)];
    smp.start = (data / PARAGRAPH + 1) * PARAGRAPH;
    smp.volume = std::min<int>(m[h + 25], MAX_VOLUME);
    const int e = len - 16;
    if (rl == 2) {
      smp.end = smp.loop = e;
    } else if (rs + rl <= e) {
      smp.end = rs + rl;
      smp.loop = rs;
    } else {
      const int v = rs + rl - e;
      smp.end = e;
      smp.loop = rs >= v ? rs - v : rs;
    }
    smp.end = std::max(0, smp.end);
    data += static_cast<std::size_t>(len);
  }
  if (data > m.size() + 64) throw std::runtime_error("the module is shorter than its samples");
  auto byte_at = [&](std::size_t at) -> int { return at < m.size() ? static_cast<int8_t>(m[at]) : 0; };

  std::array<Channel, CHANNELS> ch{};
  int speed = 6, position = from, row = 0;
  // Starting later in the song: take the speed that the F effects before it leave.
  for (int pos = 0; pos < from; ++pos)
    for (int r = 0; r < ROWS; ++r)
      for (int c = 0; c < CHANNELS; ++c) {
        const std::size_t at = PATTERN_DATA + PATTERN_BYTES * m[952 + static_cast<std::size_t>(pos)] + 16u * r + 4u * c;
        if ((m[at + 2] & 0x0F) == 0xF) speed = m[at + 3] ? m[at + 3] : 1;
      }
  const int last = count < 0 ? length : std::min(length, from + count);
  std::vector<int16_t> out;
  const double samples_per_tick = rate / TICKS_PER_SECOND;
  double tick_clock = 0;
  while (position < last) {
    const std::size_t row_at = PATTERN_DATA + PATTERN_BYTES * m[952 + static_cast<std::size_t>(position)] + 16u * row;
    for (int c = 0; c < CHANNELS; ++c) {  // read tick
      Channel& k = ch[static_cast<std::size_t>(c)];
      const std::size_t at = row_at + 4u * c;
      const int smp = (m[at] & 0xF0) | m[at + 2] >> 4;
      const int period = (m[at] & 0x0F) << 8 | m[at + 1];
      const int fx = m[at + 2] & 0x0F, p = m[at + 3];
      if (fx == 3) {
        k.tick = 'p';
        if (p) {
          k.porta_step = p;
          if (period) {
            k.porta_limit = period;
            if (period < k.base) k.porta_step = -p;
          }
        }
        continue;
      }
      if (smp >= 1 && smp <= SAMPLES) {
        k.sample = smp;
        k.volume = samples[static_cast<std::size_t>(smp - 1)].volume;
        k.slide = 0;
      }
      if (period) {
        k.restart = true;
        k.base = k.current = period;
        k.porta_step = 0;
      }
      k.tick = 0;
      // Periods grow as pitch falls: a slide up lowers the period.
      switch (fx) {
        case 0:
          if (p) {
            const int n = period_index(k.base);
            k.tick = 'a';
            k.arp[0] = k.base;
            k.arp[1] = PERIODS[static_cast<std::size_t>(std::min(35, n + (p >> 4)))];
            k.arp[2] = PERIODS[static_cast<std::size_t>(std::min(35, n + (p & 15)))];
          }
          break;
        case 1: k.tick = 'p'; k.porta_step = -p; k.porta_limit = PERIOD_MIN; break;
        case 2: k.tick = 'p'; k.porta_step = p; k.porta_limit = PERIOD_MAX; break;
        case 4:
          k.tick = 'v';
          if (p) {
            k.vib_depth = p & 15;
            k.vib_speed = p >> 4;
          }
          break;
        case 0xA:
          k.current = k.base;
          k.tick = 's';
          k.slide = (p >> 4) ? (p >> 4) : -(p & 15);
          break;
        case 0xC: k.volume = std::min(p, MAX_VOLUME); break;
        case 0xF: speed = p ? p : 1; break;
        default: break;
      }
    }
    for (int t = 0; t < speed; ++t) {
      if (t > 0) {
        const int ticks_left = speed - t;
        for (Channel& k : ch) {
          if (k.tick == 'a') {
            k.current = k.arp[ticks_left % 3];
          } else if (k.tick == 'v') {
            const int j = k.vib_pos & 63;
            const int off = VIBRATO_SINE[static_cast<std::size_t>(j & 31)] * k.vib_depth / 64;
            k.current = std::clamp(k.base + (j < 32 ? off : -off), PERIOD_MIN, PERIOD_MAX);
            k.vib_pos = (k.vib_pos + k.vib_speed) & 63;
          } else if (k.tick == 'p' && k.porta_step) {
            k.base += k.porta_step;
            if ((k.porta_step < 0 && k.base <= k.porta_limit) || (k.porta_step > 0 && k.base >= k.porta_limit)) {
              k.base = k.porta_limit;
              k.porta_step = 0;
            }
            k.current = k.base;
          } else if (k.tick == 's' && k.slide) {
            k.volume = std::clamp(k.volume + k.slide, 0, MAX_VOLUME);
            if (k.volume == 0 || k.volume == MAX_VOLUME) k.slide = 0;
          }
        }
      }
      for (Channel& k : ch)
        if (k.restart) {
          k.position = 0;
          k.restart = false;
        }
      tick_clock += samples_per_tick;
      const int n = static_cast<int>(tick_clock);
      tick_clock -= n;
      for (int i = 0; i < n; ++i) {
        int sum = 0;
        for (int c = 0; c < CHANNELS; ++c) {
          Channel& k = ch[static_cast<std::size_t>(c)];
          if (!k.sample || !k.current) continue;
          const Sample& s = samples[static_cast<std::size_t>(k.sample - 1)];
          k.position += STEP_CLOCK_HZ / k.current / rate;
          if (k.position >= s.end) k.position = s.loop;
          if (options.audible[static_cast<std::size_t>(c)]) sum += byte_at(s.start + static_cast<std::size_t>(k.position)) * k.volume;
        }
        out.push_back(static_cast<int16_t>(std::clamp(sum, -32768, 32767)));
      }
    }
    if (++row == ROWS) {
      row = 0;
      ++position;
    }
  }
  return out;
}

}  // namespace song_compiler
