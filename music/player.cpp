#include "music/player.h"

#include <algorithm>
#include <cstdlib>

#include "music/mixer.h"
#include "music/module.h"
#include "music/tables.h"

namespace music {

using namespace channel_state;

namespace {
constexpr uint16_t PARAMS_MODULE_SEGMENT = workspace::PARAMS + player_params::MODULE_SEGMENT;
// FFF0h. `end_slice` adds 10h after every slice, so storing this value makes the cursor wrap to
// exactly 0 for the next tick.
constexpr uint16_t CURSOR_BELOW_ZERO = uint16_t(0 - Player::SLICE_CURSOR_STEP);
constexpr uint8_t BREAK_BIT = 0x01;
constexpr uint16_t RESET_SAMPLE_END = 0x8000;
constexpr uint16_t PATTERN_SPAN = PATTERN_BYTES;  // pattern_end = first row + 400h
constexpr uint8_t SAMPLE_LOW_NIBBLE = 0x0F;
constexpr int EFFECT_SHIFT = 4;
constexpr int SAMPLE_HIGH_SHIFT = 12;
constexpr int NIBBLE = 16;
constexpr uint8_t LOW_NIBBLE = 0x0F;
constexpr int HIGH_NIBBLE_SHIFT = 4;
// The vibrato position is a byte offset into one table row of 64 words, so it wraps at 128 bytes.
constexpr uint16_t VIBRATO_POSITION_MASK = 0x7F;
constexpr uint8_t NO_MASTER_ATTENUATION = 0xFF;
constexpr int ARPEGGIO_WORDS = 3;
constexpr int ARPEGGIO_WORD_BYTES = 2;
constexpr uint8_t TONE_PORTAMENTO = 3;
}  // namespace

// Slices 0-3 work on channel s / 10h; slice 4 on the row; slice 5 hands over to the mixer.
const std::array<Player::SliceEntry, Player::SLICES_PER_TICK> Player::SLICE_SCHEDULE = {{
    {&Player::read_note, &Player::run_tick_effect},
    {&Player::read_note, &Player::run_tick_effect},
    {&Player::read_note, &Player::run_tick_effect},
    {&Player::read_note, &Player::run_tick_effect},
    {&Player::advance_row, &Player::count_tick},
    {&Player::hand_over, &Player::hand_over},
}};

// The index is the top nibble of the effect byte, 0 to 15, so every value has an entry and the
// call needs no range check.
const std::array<Player::EffectSetup, 16> Player::EFFECT_HANDLERS = {{
    &Player::setup_arpeggio,         // 0xy (000 is no effect)
    &Player::setup_slide_up,         // 1xx
    &Player::setup_slide_down,       // 2xx
    &Player::setup_none,             // 3xx never reaches the table: `read_note` takes it first
    &Player::setup_vibrato,          // 4xy
    &Player::setup_none,             // 5
    &Player::setup_none,             // 6 (TIME's scene cue)
    &Player::setup_none,             // 7
    &Player::setup_none,             // 8
    &Player::setup_none,             // 9
    &Player::setup_volume_slide,     // Axy
    &Player::setup_position_jump,    // Bxx
    &Player::setup_set_volume,       // Cxx
    &Player::setup_pattern_break,    // Dxx
    &Player::setup_none,             // E
    &Player::setup_speed,            // Fxx
}};

// Indexed by `ChannelState.tick_effect` / 2.
const std::array<Player::TickEffect, 5> Player::TICK_EFFECT_HANDLERS = {{
    &Player::tick_none,
    &Player::tick_arpeggio,
    &Player::tick_vibrato,
    &Player::tick_volume_slide,
    &Player::tick_portamento,
}};

// Entry t = (t mod 3) x 2: the byte offset of the arpeggio word for `ticks_left` t.
const std::array<uint8_t, 33> Player::ARPEGGIO_PHASE = {{
    0, 2, 4, 0, 2, 4, 0, 2, 4, 0, 2, 4, 0, 2, 4, 0, 2,
    4, 0, 2, 4, 0, 2, 4, 0, 2, 4, 0, 2, 4, 0, 2, 4,
}};

void Player::reset_player(uint16_t workspace_segment, uint16_t slice_length) {
  ws_ = SegmentView(mem_, workspace_segment);
  module_ = SegmentView(mem_, ws_.word(PARAMS_MODULE_SEGMENT));
  slice_length_ = slice_length;
  sample_count_ = ws_.word(workspace::SAMPLE_COUNT);

  const uint16_t order_list = ws_.word(workspace::ORDER_LIST_OFFSET);
  const uint16_t pattern_data = ws_.word(workspace::PATTERN_DATA_OFFSET);
  song_length_ = module_.byte(uint16_t(order_list - module_layout::SONG_LENGTH_BEFORE_ORDER_LIST));
  if (song_length_ > MAX_SONG_LENGTH) song_length_ = MAX_SONG_LENGTH;
  // Position 0 is computed even when the song length is 0.
  const uint16_t positions = song_length_ > 0 ? song_length_ : 1;
  for (uint16_t i = 0; i < positions; ++i) {
    const uint16_t pattern = module_.byte(uint16_t(order_list + i));
    ws_.set_word(uint16_t(workspace::ORDER_OFFSETS + 2 * i), uint16_t(pattern * PATTERN_BYTES + pattern_data));
  }

  ws_.set_byte(workspace::MASTER_VOLUME, workspace::FULL_MASTER_VOLUME);
  speed_ = RESET_SPEED;
  ws_.set_word(workspace::SLICE_CURSOR, 0);
  ws_.set_word(workspace::TICKS_LEFT, 0);

  const uint16_t first_row = ws_.word(workspace::ORDER_OFFSETS);
  ws_.set_word(workspace::ROW_POINTER, first_row);
  pattern_end_ = uint16_t(first_row + PATTERN_SPAN);
  ws_.set_byte(workspace::BREAK_PENDING, 0);
  next_position_ = 1;

  for (int c = 0; c < CHANNELS; ++c) {
    ChannelView ch = channel(c);
    ch.vibrato_position = 0;
    // The depth word is also the arpeggio's upper note and the workspace is not cleared: a
    // vibrato 400 before any other on this channel continues at depth 0, not at what the
    // memory held.
    ch.vibrato_depth = 0;
    ch.volume = 0;
    ch.volume_slide = 0;
    ch.sample_end = RESET_SAMPLE_END;
    ch.restart_mask = RESTART;
    ch.loop_start = 0;
  }
  attenuation_.fill(0);

  // Row 0 at once: slices 0 to 4 of a read tick; `end_slice` returns here.
  for (int slice = 0; slice <= 4; ++slice) run_slice();
}

void Player::run_slice() {
  const uint16_t cursor = ws_.word(workspace::SLICE_CURSOR);
  const int slice = cursor / SLICE_CURSOR_STEP;
  // A cursor beyond the last slice is treated as slice 5, whose handover rewinds it, so a stray
  // value cannot index past the table.
  const SliceEntry& entry = SLICE_SCHEDULE[slice < SLICES_PER_TICK ? slice : SLICES_PER_TICK - 1];
  // Read before the work runs. Slice 4 changes the count, so slice 5 may see a different kind of
  // tick than slices 0-3 did; that is harmless because both of its entries are `hand_over`.
  const bool read_tick = ws_.word(workspace::TICKS_LEFT) == 0;
  const SliceWork work = read_tick ? entry.read_tick : entry.effect_tick;
  (this->*work)(slice);
  end_slice();
}

void Player::end_slice() {
  // The cursor is read again here rather than passed in, because `hand_over` may just have
  // replaced it.
  ws_.set_word(workspace::SLICE_CURSOR, uint16_t(ws_.word(workspace::SLICE_CURSOR) + SLICE_CURSOR_STEP));
  ws_.set_word(workspace::SLICE_COUNTDOWN, slice_length_);
}

// Attenuations were computed one slice earlier, in slice 4, so the mixer gets volumes and
// attenuations of the same tick.
void Player::hand_over(int) {
  mixer_.update_mixer(attenuation_);
  ws_.set_word(workspace::SLICE_CURSOR, CURSOR_BELOW_ZERO);
}

void Player::read_note(int c) {
  const uint16_t cell = uint16_t(ws_.word(workspace::ROW_POINTER) + converted_note::BYTES * c);
  const uint16_t step_word = module_.word(uint16_t(cell + converted_note::STEP_WORD));
  const uint8_t effect_byte = module_.byte(uint16_t(cell + converted_note::EFFECT_BYTE));
  const uint8_t parameter = module_.byte(uint16_t(cell + converted_note::PARAMETER));
  const uint8_t effect = effect_byte >> EFFECT_SHIFT;
  const uint16_t note = step_word & converted_note::STEP_MASK;

  // A 3xx cell's sample number and note do nothing else: the note is only the slide's target.
  if (effect == TONE_PORTAMENTO) {
    setup_tone_portamento(c, parameter, note);
    return;
  }

  ChannelView ch = channel(c);
  const uint16_t sample = uint16_t((step_word >> SAMPLE_HIGH_SHIFT) * NIBBLE + (effect_byte & SAMPLE_LOW_NIBBLE));
  if (sample != 0 && sample <= sample_count_) {
    // The sample is not restarted: the mixer plays it on from the channel's position.
    ch.sample_segment = ws_.word(uint16_t(workspace::SAMPLE_SEGMENTS + 2 * (sample - 1)));
    const uint16_t header = ws_.word(uint16_t(workspace::SAMPLE_HEADERS + 2 * (sample - 1)));
    uint8_t volume = module_.byte(uint16_t(header + module_layout::ENTRY_VOLUME));
    if (volume > MAX_VOLUME) volume = MAX_VOLUME;
    ch.volume = volume;
    ch.sample_end = module_.word(uint16_t(header + module_layout::ENTRY_PLAY_END));
    ch.loop_start = module_.word(uint16_t(header + module_layout::ENTRY_LOOP_START));
    ch.volume_slide = 0;
  }

  if (note != 0) {
    ch.restart_mask = RESTART;
    ch.base_step = int16_t(note);
    ch.current_step = note;
    ch.porta_step = 0;
  }

  ch.tick_effect = TICK_NONE;
  (this->*EFFECT_HANDLERS[effect])(c, parameter, note);
}

void Player::run_tick_effect(int c) {
  const uint16_t tick_effect = channel(c).tick_effect;
  const uint16_t index = tick_effect / 2;
  // Only the setups write the word; anything else would be a fault of this code.
  if (index < TICK_EFFECT_HANDLERS.size()) (this->*TICK_EFFECT_HANDLERS[index])(c);
}

// Runs after all four channels have been read, so a speed, jump or break from any of them already
// counts for this row.
void Player::advance_row(int) {
  const uint16_t candidate = uint16_t(ws_.word(workspace::ROW_POINTER) + PATTERN_ROW_BYTES);
  // `speed_` is at least 1, so this cannot wrap. Speed 6 leaves 5 effect ticks; speed 1 leaves 0,
  // which makes the next tick a read tick again.
  ws_.set_word(workspace::TICKS_LEFT, uint16_t(speed_ - 1));
  const bool break_pending = ws_.byte(workspace::BREAK_PENDING) & BREAK_BIT;
  // `pattern_end_` is exclusive. For a pattern at 1084 it is 2108: after row 63 at 2092 the
  // candidate is 2108, so the pattern is over.
  if (candidate < pattern_end_ && !break_pending) {
    ws_.set_word(workspace::ROW_POINTER, candidate);
  } else {
    // The pattern's 64 rows are over, or effect B or D was read in this tick.
    ws_.set_byte(workspace::BREAK_PENDING, 0);
    uint16_t position = next_position_;
    next_position_ = uint16_t(position + 1);
    // Catches both the natural end of the song and a jump beyond it. With length 3, position 3
    // becomes 0 and 1 follows; with length 0 this branch is taken each time and position 0
    // repeats.
    if (position >= song_length_) {
      position = 0;
      next_position_ = 1;
    }
    const uint16_t row = ws_.word(uint16_t(workspace::ORDER_OFFSETS + 2 * position));
    ws_.set_word(workspace::ROW_POINTER, row);
    pattern_end_ = uint16_t(row + PATTERN_SPAN);
  }
  // Comes after the channels' volumes are final for this tick, as does the call in `count_tick`.
  apply_master_volume();
}

void Player::count_tick(int) {
  // Scheduled only while the count is above 0, so it cannot wrap; reaching 0 turns the next tick
  // into a read tick.
  ws_.set_word(workspace::TICKS_LEFT, uint16_t(ws_.word(workspace::TICKS_LEFT) - 1));
  apply_master_volume();
}

void Player::apply_master_volume() {
  const uint8_t master = ws_.byte(workspace::MASTER_VOLUME);
  for (int c = 0; c < CHANNELS; ++c) {
    const uint8_t volume = channel(c).volume;
    const uint16_t product = uint16_t(volume * (NO_MASTER_ATTENUATION - master));
    attenuation_[c] = uint8_t(product >> 8);
  }
}

// --- Effect setups -------------------------------------------------------------------------------

uint16_t Player::period_index_of(int16_t step) const {
  // The base period's index in PERIOD_TABLE through the note table; a period the table does not
  // hold (a slide moved it) takes the nearest period of the table.
  const int period = step / int(STEP_UNITS_PER_PERIOD) + int(PERIOD_BIAS);
  if (period >= 0 && period <= int(MAX_PERIOD)) {
    // The note table holds twice the index, and 0 marks a period without a note.
    const uint8_t twice_index = ws_.byte(uint16_t(workspace::NOTE_TABLE + period));
    if (twice_index != 0) return twice_index / 2;
  }
  // The strict comparison keeps the lower index when two periods are equally near. Period 430 ends
  // at index 13, which is 428.
  int best = 1;
  for (int i = 2; i <= PERIOD_TABLE_NOTES; ++i)
    if (std::abs(int(PERIOD_TABLE[i]) - period) < std::abs(int(PERIOD_TABLE[best]) - period)) best = i;
  return uint16_t(best);
}

// Semitones are neighbouring table entries: from index 13 (period 428), x = 4 leads to index 17,
// period 339.
uint16_t Player::arpeggio_note(uint16_t base_index, int semitones) const {
  int index = base_index + semitones;
  if (index > PERIOD_TABLE_NOTES) index = PERIOD_TABLE_NOTES;  // past the table: its last note
  return step_index_of(PERIOD_TABLE[index]);
}

void Player::setup_arpeggio(int c, uint8_t parameter, uint16_t) {
  if (parameter == 0) return;
  ChannelView ch = channel(c);
  ch.tick_effect = TICK_ARPEGGIO;
  const int16_t base = ch.base_step;
  ch.arpeggio_base = uint16_t(base);
  const uint16_t n = period_index_of(base);
  ch.arpeggio_x = arpeggio_note(n, parameter >> HIGH_NIBBLE_SHIFT);
  ch.arpeggio_y = arpeggio_note(n, parameter & LOW_NIBBLE);
}

void Player::setup_slide_up(int c, uint8_t parameter, uint16_t) {
  ChannelView ch = channel(c);
  ch.tick_effect = TICK_PORTAMENTO;
  ch.porta_step = int16_t(-int(STEP_UNITS_PER_PERIOD) * parameter);
  ch.porta_limit = STEP_INDEX_MIN;
}

void Player::setup_slide_down(int c, uint8_t parameter, uint16_t) {
  ChannelView ch = channel(c);
  ch.tick_effect = TICK_PORTAMENTO;
  ch.porta_step = int16_t(STEP_UNITS_PER_PERIOD * parameter);
  ch.porta_limit = STEP_INDEX_MAX;
}

void Player::setup_tone_portamento(int c, uint8_t parameter, uint16_t note_step) {
  ChannelView ch = channel(c);
  ch.tick_effect = TICK_PORTAMENTO;
  // 300 keeps the last slide's step and limit: any slide of effects 1, 2, 3 goes on.
  if (parameter == 0) return;
  const int16_t speed = int16_t(STEP_UNITS_PER_PERIOD * parameter);
  ch.porta_step = speed;
  if (note_step != 0) {
    ch.porta_limit = int16_t(note_step);
    if (int16_t(note_step) < ch.base_step) ch.porta_step = int16_t(-speed);
  }
}

void Player::setup_vibrato(int c, uint8_t parameter, uint16_t) {
  ChannelView ch = channel(c);
  ch.tick_effect = TICK_VIBRATO;
  // 400 continues the previous vibrato; the position is never reset here.
  if (parameter == 0) return;
  ch.vibrato_depth = uint16_t((parameter & LOW_NIBBLE) * workspace::VIBRATO_ROW_BYTES);
  ch.vibrato_speed = uint16_t((parameter >> HIGH_NIBBLE_SHIFT) * 2);
}

void Player::setup_volume_slide(int c, uint8_t parameter, uint16_t) {
  ChannelView ch = channel(c);
  ch.current_step = uint16_t(ch.base_step);
  ch.tick_effect = TICK_VOLUME_SLIDE;
  const uint8_t up = parameter >> HIGH_NIBBLE_SHIFT;
  const uint8_t down = parameter & LOW_NIBBLE;
  ch.volume_slide = up != 0 ? int8_t(up) : int8_t(-down);
}

void Player::setup_position_jump(int, uint8_t parameter, uint16_t) {
  // Stored unchecked, since `advance_row` handles positions beyond the song. Channels are read in
  // order, so the last jump in a row wins; a break in the same row leaves this target alone.
  next_position_ = parameter;
  ws_.set_byte(workspace::BREAK_PENDING, uint8_t(ws_.byte(workspace::BREAK_PENDING) | BREAK_BIT));
}

void Player::setup_set_volume(int c, uint8_t parameter, uint16_t) {
  ChannelView ch = channel(c);
  ch.volume = parameter > MAX_VOLUME ? MAX_VOLUME : parameter;
}

void Player::setup_pattern_break(int, uint8_t, uint16_t) {
  // The parameter is ignored: the next pattern always starts at its row 0.
  ws_.set_byte(workspace::BREAK_PENDING, uint8_t(ws_.byte(workspace::BREAK_PENDING) | BREAK_BIT));
}

void Player::setup_speed(int, uint8_t parameter, uint16_t) {
  // Takes effect at this tick's `advance_row`: the row that holds it lasts the new speed.
  speed_ = parameter != 0 ? parameter : 1;
}

// --- Tick effects --------------------------------------------------------------------------------

void Player::tick_arpeggio(int c) {
  const uint16_t ticks_left = ws_.word(workspace::TICKS_LEFT);
  const uint16_t phase = ticks_left < ARPEGGIO_PHASE.size()
                             ? ARPEGGIO_PHASE[ticks_left]
                             : uint16_t((ticks_left % ARPEGGIO_WORDS) * ARPEGGIO_WORD_BYTES);
  ChannelView ch = channel(c);
  ch.current_step = ch.arpeggio_word(phase);
}

void Player::tick_vibrato(int c) {
  ChannelView ch = channel(c);
  // After an arpeggio the shared depth word holds a step index (up to 2976), not a row offset:
  // the row is taken whole and at most the last one, so the read stays inside the table.
  const uint16_t row = std::min<uint16_t>(uint16_t(ch.vibrato_depth) / workspace::VIBRATO_ROW_BYTES, VIBRATO_DEPTHS - 1);
  const uint16_t position = uint16_t(ch.vibrato_position) & VIBRATO_POSITION_MASK & ~uint16_t(1);
  const int16_t offset =
      ws_.signed_word(uint16_t(workspace::VIBRATO_TABLE + row * workspace::VIBRATO_ROW_BYTES + position));
  ch.current_step = uint16_t(int16_t(ch.base_step) + offset);
  ch.vibrato_position = uint16_t((position + ch.vibrato_speed) & VIBRATO_POSITION_MASK);
}

void Player::tick_volume_slide(int c) {
  ChannelView ch = channel(c);
  const int8_t slide = ch.volume_slide;
  if (slide == 0) return;
  const int8_t volume = int8_t(uint8_t(ch.volume + slide));
  if (slide < 0 && volume <= 0) {
    ch.volume = 0;
    ch.volume_slide = 0;
  } else if (slide > 0 && volume >= int8_t(MAX_VOLUME)) {
    ch.volume = MAX_VOLUME;
    ch.volume_slide = 0;
  } else {
    ch.volume = uint8_t(volume);
  }
}

void Player::tick_portamento(int c) {
  ChannelView ch = channel(c);
  const int16_t step = ch.porta_step;
  int16_t base = ch.base_step;
  if (step != 0) {
    base = int16_t(base + step);
    const int16_t limit = ch.porta_limit;
    if ((step < 0 && base <= limit) || (step > 0 && base >= limit)) {
      base = limit;
      ch.porta_step = 0;
    }
    ch.base_step = base;
  }
  ch.current_step = uint16_t(base);
}

}  // namespace music
