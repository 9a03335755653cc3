// Typed views over the workspace's `ChannelState` records: one channel's fields by name, each
// read and written in place in emulated memory at its fixed offset (music.h), so that the
// player and the mixer say `ch.volume = 0` where the layout says "byte 8 of the first half".
// The layout stays the contract (parts read the records by address); the views add no state.
#pragma once

#include <cstdint>
#include <type_traits>

#include "music/music.h"
#include "music/segment_view.h"

namespace music {

// A byte or word field at a fixed offset of a segment, read and written as T.
template <class T>
class SegmentField {
  static_assert(std::is_integral_v<T> && (sizeof(T) == 1 || sizeof(T) == 2), "a byte or a word");

 public:
  SegmentField(const SegmentView& segment, uint16_t offset) : segment_(segment), offset_(offset) {}
  SegmentField(const SegmentField&) = default;

  operator T() const {
    if constexpr (sizeof(T) == 1) return T(segment_.byte(offset_));
    else return T(segment_.word(offset_));
  }
  SegmentField& operator=(T value) {
    if constexpr (sizeof(T) == 1) segment_.set_byte(offset_, uint8_t(value));
    else segment_.set_word(offset_, uint16_t(value));
    return *this;
  }
  // Assigning a field copies its value, not the view.
  SegmentField& operator=(const SegmentField& other) { return *this = T(other); }

  uint16_t offset() const { return offset_; }

 private:
  SegmentView segment_;
  uint16_t offset_;
};

// Channel c's `ChannelState`: the first half at CHANNEL_STATE + 10h x c, the second at
// CHANNEL_STATE_SECOND + 10h x c, in the workspace `ws`.
class ChannelView {
 public:
  ChannelView(const SegmentView& ws, int channel)
      : ChannelView(ws, uint16_t(workspace::CHANNEL_STATE + workspace::CHANNEL_RECORD_BYTES * channel),
                    uint16_t(workspace::CHANNEL_STATE_SECOND + workspace::CHANNEL_RECORD_BYTES * channel)) {}

  // First half.
  SegmentField<int16_t> base_step;        // step index of the note
  SegmentField<uint16_t> sample_segment;  // paragraph of the sample's first playable byte
  SegmentField<uint16_t> sample_end;      // playable end in bytes
  SegmentField<uint16_t> loop_start;      // position taken at the end
  SegmentField<uint8_t> volume;           // 0-64
  SegmentField<int8_t> volume_slide;      // change per effect tick
  SegmentField<int16_t> porta_step;       // step index change per effect tick
  SegmentField<int16_t> porta_limit;      // where the slide stops
  SegmentField<uint16_t> tick_effect;     // twice the index into the tick effects
  // Second half. The arpeggio's x and y words are the vibrato's speed and depth.
  SegmentField<uint16_t> arpeggio_base;
  SegmentField<uint16_t> arpeggio_x;
  SegmentField<uint16_t> arpeggio_y;
  SegmentField<uint16_t> vibrato_speed;     // x 2
  SegmentField<uint16_t> vibrato_depth;     // x 128: the vibrato table's row offset
  SegmentField<uint16_t> vibrato_position;
  SegmentField<uint16_t> restart_mask;      // RESTART or KEEP_PLAYING
  SegmentField<uint16_t> current_step;      // step index handed to the mixer

  // The arpeggio's word at byte `phase` (0, 2 or 4) from its base: base, x or y.
  SegmentField<uint16_t> arpeggio_word(uint16_t phase) const {
    return SegmentField<uint16_t>(ws_, uint16_t(arpeggio_base.offset() + phase));
  }

 private:
  ChannelView(const SegmentView& ws, uint16_t first_half, uint16_t second_half)
      : base_step(ws, uint16_t(first_half + channel_state::BASE_STEP)),
        sample_segment(ws, uint16_t(first_half + channel_state::SAMPLE_SEGMENT)),
        sample_end(ws, uint16_t(first_half + channel_state::SAMPLE_END)),
        loop_start(ws, uint16_t(first_half + channel_state::LOOP_START)),
        volume(ws, uint16_t(first_half + channel_state::VOLUME)),
        volume_slide(ws, uint16_t(first_half + channel_state::VOLUME_SLIDE)),
        porta_step(ws, uint16_t(first_half + channel_state::PORTA_STEP)),
        porta_limit(ws, uint16_t(first_half + channel_state::PORTA_LIMIT)),
        tick_effect(ws, uint16_t(first_half + channel_state::TICK_EFFECT)),
        arpeggio_base(ws, uint16_t(second_half + channel_state::ARPEGGIO_BASE)),
        arpeggio_x(ws, uint16_t(second_half + channel_state::ARPEGGIO_X)),
        arpeggio_y(ws, uint16_t(second_half + channel_state::ARPEGGIO_Y)),
        vibrato_speed(ws, uint16_t(second_half + channel_state::VIBRATO_SPEED)),
        vibrato_depth(ws, uint16_t(second_half + channel_state::VIBRATO_DEPTH)),
        vibrato_position(ws, uint16_t(second_half + channel_state::VIBRATO_POSITION)),
        restart_mask(ws, uint16_t(second_half + channel_state::RESTART_MASK)),
        current_step(ws, uint16_t(second_half + channel_state::CURRENT_STEP)),
        ws_(ws) {}

  SegmentView ws_;
};

}  // namespace music
