// The player: the music system's sequencer. It walks the converted pattern data row by row in
// song order, keeps the four `ChannelState`s in the workspace, runs the effect commands, turns
// `MusicWorkspace.master_volume` into a per-channel attenuation and moves
// `MusicWorkspace.row_pointer`, which parts read to follow the music.
//
// It has no thread of its own: `reset_player` runs inside `music_start`, and afterwards the
// sample interrupt calls `run_slice` once every slice length (floor(rate / 300) interrupts).
// Six slices make one tick (about 1/50 s): slices 0-3 read one channel's note (read tick) or run
// its tick effect (effect tick), slice 4 advances the row or counts the tick down and applies the
// master volume, slice 5 hands the channels to the mixer. A row is one read tick and
// `player_speed` - 1 effect ticks.
//
// Data beyond the module format's bounds is clamped here (the format leaves it open): a sample
// number above the module's sample count is ignored, volumes above 64 (from Cxx or a sample
// header) count as 64, a song length above 128 counts as 128, an arpeggio on a period that is not
// in `PERIOD_TABLE` uses the nearest one and an arpeggio note past index 36 the table's last
// note, `ARPEGGIO_PHASE` continues its rule (t mod 3) x 2 for speeds above 33, and the step
// handed to the mixer is clamped to 4-2976 (see `Mixer::update_mixer`).
#pragma once

#include <array>
#include <cstdint>

#include "music/channel_view.h"
#include "music/music.h"
#include "music/segment_view.h"

namespace music {

class Mixer;

class Player {
 public:
  static constexpr int SLICES_PER_TICK = 6;
  static constexpr uint16_t SLICE_CURSOR_STEP = 0x10;
  static constexpr uint16_t RESET_SPEED = 6;
  static constexpr uint16_t MAX_SONG_LENGTH = 128;

  Player(pc::Memory& memory, Mixer& mixer) : mem_(memory), mixer_(mixer) {}

  // Resets the player on the workspace (tables built, module converted) and reads row 0 at once:
  // slices 0 to 4 of a read tick run here, so the first slice the device runs is row 0's
  // handover. `slice_length` is what `end_slice` re-arms the countdown with.
  void reset_player(uint16_t workspace_segment, uint16_t slice_length);

  // One slice, chosen by `MusicWorkspace.slice_cursor` and `MusicWorkspace.ticks_left`; always
  // ends through `end_slice`.
  void run_slice();

  uint8_t channel_attenuation(int channel) const { return attenuation_[channel]; }
  const std::array<uint8_t, CHANNELS>& attenuation() const { return attenuation_; }
  uint16_t player_speed() const { return speed_; }
  uint16_t next_position() const { return next_position_; }
  uint16_t pattern_end() const { return pattern_end_; }
  uint16_t song_length() const { return song_length_; }

 private:
  using SliceWork = void (Player::*)(int channel);
  struct SliceEntry {
    SliceWork read_tick;    // MusicWorkspace.ticks_left = 0
    SliceWork effect_tick;  // MusicWorkspace.ticks_left > 0
  };
  using EffectSetup = void (Player::*)(int channel, uint8_t parameter, uint16_t note_step);
  using TickEffect = void (Player::*)(int channel);

  static const std::array<SliceEntry, SLICES_PER_TICK> SLICE_SCHEDULE;
  static const std::array<EffectSetup, 16> EFFECT_HANDLERS;
  static const std::array<TickEffect, 5> TICK_EFFECT_HANDLERS;
  static const std::array<uint8_t, 33> ARPEGGIO_PHASE;

  // Slice work.
  void read_note(int channel);
  void run_tick_effect(int channel);
  void advance_row(int);
  void count_tick(int);
  void hand_over(int);
  void apply_master_volume();
  void end_slice();

  // Effect setups (read tick).
  void setup_none(int, uint8_t, uint16_t) {}
  void setup_arpeggio(int channel, uint8_t parameter, uint16_t note_step);
  void setup_slide_up(int channel, uint8_t parameter, uint16_t note_step);
  void setup_slide_down(int channel, uint8_t parameter, uint16_t note_step);
  void setup_tone_portamento(int channel, uint8_t parameter, uint16_t note_step);
  void setup_vibrato(int channel, uint8_t parameter, uint16_t note_step);
  void setup_volume_slide(int channel, uint8_t parameter, uint16_t note_step);
  void setup_position_jump(int channel, uint8_t parameter, uint16_t note_step);
  void setup_set_volume(int channel, uint8_t parameter, uint16_t note_step);
  void setup_pattern_break(int channel, uint8_t parameter, uint16_t note_step);
  void setup_speed(int channel, uint8_t parameter, uint16_t note_step);

  // Tick effects (effect ticks).
  void tick_none(int) {}
  void tick_arpeggio(int channel);
  void tick_vibrato(int channel);
  void tick_volume_slide(int channel);
  void tick_portamento(int channel);

  uint16_t arpeggio_note(uint16_t base_index, int semitones) const;
  uint16_t period_index_of(int16_t step) const;

  ChannelView channel(int c) const { return ChannelView(ws_, c); }

  pc::Memory& mem_;
  Mixer& mixer_;
  SegmentView ws_{mem_, 0};
  SegmentView module_{mem_, 0};
  uint16_t slice_length_ = 1;
  uint16_t speed_ = RESET_SPEED;  // player_speed: ticks per row
  uint16_t next_position_ = 1;
  uint16_t pattern_end_ = 0;
  uint16_t song_length_ = 0;
  uint16_t sample_count_ = 0;
  std::array<uint8_t, CHANNELS> attenuation_{};  // channel_attenuation
};

}  // namespace music
