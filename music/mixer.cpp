#include "music/mixer.h"

#include <algorithm>

#include "music/channel_view.h"

namespace music {

using channel_state::KEEP_PLAYING;

namespace {
using pc::PARAGRAPH_BYTES;
constexpr uint32_t FRACTION_CARRY_SHIFT = 16;
}  // namespace

void Mixer::bind(uint16_t workspace_segment, uint32_t module_first, uint32_t module_end) {
  workspace_ = workspace_segment;
  workspace_linear_ = pc::Memory::lin(workspace_segment, 0);
  module_first_ = module_first;
  module_end_ = std::max(module_end, module_first + 1);
  for (MixerChannel& ch : channels_) {
    ch = MixerChannel{};
    ch.sample_segment = uint16_t(module_first / PARAGRAPH_BYTES);
  }
  bind_ram();
}

namespace {

// The mixer's two ways to its bytes, each taking linear addresses: through the memory's access
// path, or straight at RAM's host bytes when the workspace's whole segment and the module lie
// in RAM, where both reach the same bytes.
struct MemoryBytes {
  pc::Memory& mem;
  uint8_t read(uint32_t linear) const { return mem.read8(linear); }
  void write(uint32_t linear, uint8_t value) const { mem.write8(linear, value); }
  uint8_t sample(uint32_t linear) const { return mem.read8(linear); }
};
struct RamBytes {
  uint8_t* workspace;  // the workspace segment's byte 0
  uint32_t workspace_linear;
  const uint8_t* module;  // the paragraph that holds the module's first byte
  uint32_t module_linear;
  uint8_t read(uint32_t linear) const { return workspace[linear - workspace_linear]; }
  void write(uint32_t linear, uint8_t value) const { workspace[linear - workspace_linear] = value; }
  uint8_t sample(uint32_t linear) const { return module[linear - module_linear]; }
};

}  // namespace

void Mixer::bind_ram() {
  direct_workspace_ = mem_.ram_range(workspace_linear_, workspace_linear_ + WORKSPACE_SEGMENT_BYTES);
  direct_module_ = mem_.ram_range(module_paragraph_linear(), module_end_);
}

uint32_t Mixer::module_paragraph_linear() const { return module_first_ & ~uint32_t(PARAGRAPH_BYTES - 1); }

void Mixer::set_memory_path_only(bool memory_path_only) {
  memory_path_only_ = memory_path_only;
}

uint16_t Mixer::mix_sample() {
  if (direct_workspace_ && direct_module_ && !memory_path_only_)
    return mix_sample(RamBytes{direct_workspace_, workspace_linear_, direct_module_, module_paragraph_linear()});
  return mix_sample(MemoryBytes{mem_});
}

template <class Bytes>
uint16_t Mixer::mix_sample(const Bytes& bytes) {
  // The channel's values are taken into locals before the fraction's bytes are stored: a byte
  // store could, for the compiler, change any of them, and each would be read again after it.
  const uint32_t fractions = workspace_linear_ + workspace::POSITION_FRACTION;
  const uint32_t volumes = workspace_linear_ + workspace::VOLUME_TABLE;
  uint16_t sum = 0;
  for (int c = 0; c < CHANNELS; ++c) {
    MixerChannel& ch = channels_[std::size_t(c)];
    const uint16_t step_fraction = ch.step_fraction, step_integer = ch.step_integer;
    const uint16_t sample_end = ch.sample_end, loop_start = ch.loop_start;
    // The level is at most 64 after a handover, but a volume below its attenuation wraps
    // around: the row may lie anywhere in the workspace's segment.
    const uint32_t volume_row = volumes + uint32_t(ch.level) * workspace::VOLUME_ROW_BYTES;
    const uint32_t sample_base = uint32_t(ch.sample_segment) * PARAGRAPH_BYTES;
    const uint32_t fraction_at = fractions + 2 * uint32_t(c);
    const uint32_t fraction = uint32_t(bytes.read(fraction_at) | (bytes.read(fraction_at + 1) << 8)) + step_fraction;
    // A carry out of the integer word is dropped, as on the 16-bit machine.
    uint16_t position = uint16_t(ch.position + step_integer + (fraction >> FRACTION_CARRY_SHIFT));
    // The part of the step beyond the end is dropped; the fraction word is kept.
    if (position >= sample_end) position = loop_start;
    ch.position = position;
    bytes.write(fraction_at, uint8_t(fraction));
    bytes.write(fraction_at + 1, uint8_t(fraction >> 8));
    // Below the module's end: the handover keeps every channel's end and loop start inside it.
    const uint8_t byte = bytes.sample(sample_base + position);
    sum = uint16_t(sum + bytes.read(volume_row + byte));
  }
  return sum;
}

void Mixer::update_mixer(const std::array<uint8_t, CHANNELS>& attenuation) {
  const SegmentView ws(mem_, workspace_);
  // Item by item, each item for channels 0 to 3, in the handover's order: the reads and writes
  // of the workspace come in the sequence the music image's handover makes them (one loop per
  // channel would give the same values in another order), and every restart mask is applied
  // before any is set back to KEEP_PLAYING.
  for (int c = 0; c < CHANNELS; ++c) {
    // The step table covers step indices 4 to 2976; vibrato near the ends, notes outside
    // periods 113-856 and arpeggio notes beyond the table are clamped into it.
    const int16_t step = std::clamp(int16_t(ChannelView(ws, c).current_step), STEP_INDEX_MIN, STEP_INDEX_MAX);
    const uint16_t at = uint16_t(workspace::STEP_TABLE + uint16_t(step));
    channels_[c].step_fraction = ws.word(at);
    channels_[c].step_integer = ws.word(uint16_t(at + 2));
  }
  for (int c = 0; c < CHANNELS; ++c) channels_[c].sample_end = ChannelView(ws, c).sample_end;
  for (int c = 0; c < CHANNELS; ++c) channels_[c].loop_start = ChannelView(ws, c).loop_start;
  for (int c = 0; c < CHANNELS; ++c) {
    const uint8_t volume = ChannelView(ws, c).volume;
    channels_[c].level = uint8_t(std::min<int>(volume - attenuation[c], MAX_VOLUME));
  }
  for (int c = 0; c < CHANNELS; ++c) channels_[c].position &= ChannelView(ws, c).restart_mask;
  for (int c = 0; c < CHANNELS; ++c) channels_[c].sample_segment = ChannelView(ws, c).sample_segment;
  for (int c = 0; c < CHANNELS; ++c) ChannelView(ws, c).restart_mask = KEEP_PLAYING;
  for (MixerChannel& ch : channels_) keep_inside_module(ch);
}

void Mixer::keep_inside_module(MixerChannel& ch) const {
  const uint32_t base = uint32_t(ch.sample_segment) * PARAGRAPH_BYTES;
  // The loop start is fetched without an end test of its own, so it counts as well.
  const uint32_t highest = std::max(ch.sample_end, ch.loop_start);
  if (base >= module_first_ && base + highest < module_end_) return;
  const uint32_t last = module_end_ - 1;
  if (base < module_first_ || base > last) {
    // Nothing of the sample is inside: hold the module's last byte.
    ch.sample_segment = uint16_t(last / PARAGRAPH_BYTES);
    ch.sample_end = uint16_t(last % PARAGRAPH_BYTES);
    ch.loop_start = ch.sample_end;
    return;
  }
  // With the module at 30000h-303FFh and the sample at 30000h, an end of 8000h becomes 3FFh.
  const uint16_t limit = uint16_t(std::min<uint32_t>(last - base, UINT16_MAX));
  ch.sample_end = std::min(ch.sample_end, limit);
  ch.loop_start = std::min(ch.loop_start, limit);
}

}  // namespace music
