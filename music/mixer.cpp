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
}

uint16_t Mixer::mix_sample() {
  uint16_t sum = 0;
  for (int c = 0; c < CHANNELS; ++c) {
    MixerChannel& ch = channels_[c];
    const uint32_t fraction_at = workspace_linear_ + workspace::POSITION_FRACTION + 2 * c;
    const uint32_t fraction = uint32_t(mem_.read8(fraction_at) | (mem_.read8(fraction_at + 1) << 8)) + ch.step_fraction;
    mem_.write8(fraction_at, uint8_t(fraction));
    mem_.write8(fraction_at + 1, uint8_t(fraction >> 8));
    // A carry out of the integer word is dropped, as on the 16-bit machine.
    ch.position = uint16_t(ch.position + ch.step_integer + (fraction >> FRACTION_CARRY_SHIFT));
    // The part of the step beyond the end is dropped; the fraction word is kept.
    if (ch.position >= ch.sample_end) ch.position = ch.loop_start;
    const uint8_t byte = mem_.read8(pc::Memory::lin(ch.sample_segment, ch.position));
    sum = uint16_t(sum + mem_.read8(workspace_linear_ + workspace::VOLUME_TABLE +
                                    ch.level * workspace::VOLUME_ROW_BYTES + byte));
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
  const uint16_t limit = uint16_t(std::min<uint32_t>(last - base, UINT16_MAX));
  ch.sample_end = std::min(ch.sample_end, limit);
  ch.loop_start = std::min(ch.loop_start, limit);
}

}  // namespace music
