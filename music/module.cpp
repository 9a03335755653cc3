#include "music/module.h"

#include <algorithm>
#include <utility>

#include "music/music.h"

namespace music {

using namespace module_layout;

namespace {
constexpr uint16_t PARAMS_MODULE_SEGMENT = workspace::PARAMS + player_params::MODULE_SEGMENT;
using pc::PARAGRAPH_BYTES;
constexpr uint16_t PATTERN_PARAGRAPHS = PATTERN_BYTES / PARAGRAPH_BYTES;  // 64
constexpr uint16_t CELLS_PER_PATTERN = PATTERN_BYTES / converted_note::BYTES;
constexpr uint8_t LOW_NIBBLE = 0x0F;
constexpr uint8_t HIGH_NIBBLE = 0xF0;
constexpr int SAMPLE_HIGH_NIBBLE_SHIFT = 12;

uint16_t header_at(uint16_t n) { return uint16_t(FIRST_SAMPLE_HEADER + SAMPLE_HEADER_BYTES * (n - 1)); }

// The layout the marker byte names, its pattern count not yet known (it reads only byte 471).
ModuleLayout layout_by_marker(SegmentView module) {
  if (module.byte(LAYOUT15_MARKER_OFFSET) == LAYOUT15_MARKER) return {PATTERN_DATA_15, ORDER_LIST_15, SAMPLES_15, 0};
  return {PATTERN_DATA_31, ORDER_LIST_31, SAMPLES_31, 0};
}
}  // namespace

ModuleLayout detect_layout(SegmentView module) {
  ModuleLayout layout = layout_by_marker(module);
  // Every order entry counts, positions beyond the song length included.
  uint16_t highest = 0;
  for (uint16_t i = 0; i < ORDER_LIST_ENTRIES; ++i) {
    const uint8_t pattern = module.byte(uint16_t(layout.order_list_offset + i));
    if (pattern > highest) highest = pattern;
  }
  layout.pattern_count = uint16_t(highest + 1);
  return layout;
}

uint16_t patterns_within_segment(const ModuleLayout& layout) {
  // Rounding down drops a pattern that would cross 64 KB: from offset 1084, 64452 / 1024 gives 62
  // whole patterns.
  const uint32_t fit = (SEGMENT_BYTES - layout.pattern_data_offset) / PATTERN_BYTES;
  return layout.pattern_count < fit ? layout.pattern_count : uint16_t(fit);
}

// Call this before read_module_layout, which overwrites the length words summed here with play
// ends. Lengths are doubled in 16 bits as they are there, so 8000h words count as 0 bytes.
uint32_t declared_module_bytes(SegmentView module, const ModuleLayout& layout) {
  uint32_t bytes = layout.pattern_data_offset + uint32_t(PATTERN_BYTES) * layout.pattern_count;
  for (uint16_t n = 1; n <= layout.sample_count; ++n)
    bytes += uint16_t(module.word_be(uint16_t(header_at(n) + HEADER_LENGTH)) * 2);
  return bytes;
}

void read_module_layout(SegmentView ws) {
  const uint16_t module_segment = ws.word(PARAMS_MODULE_SEGMENT);
  SegmentView module(ws.memory(), module_segment);
  const ModuleLayout layout = detect_layout(module);
  ws.set_word(workspace::PATTERN_DATA_OFFSET, layout.pattern_data_offset);
  ws.set_word(workspace::ORDER_LIST_OFFSET, layout.order_list_offset);
  ws.set_word(workspace::SAMPLE_COUNT, layout.sample_count);
  ws.set_word(workspace::PATTERN_COUNT, layout.pattern_count);

  // The first paragraph boundary strictly above the start of the sample data; `carry` is how
  // far into its paragraph the next sample's data starts.
  uint16_t paragraph = uint16_t(module_segment + PATTERN_PARAGRAPHS * layout.pattern_count +
                                layout.pattern_data_offset / PARAGRAPH_BYTES + 1);
  // For offset 1084 the data starts 12 bytes into its paragraph, so the first sample plays from 4
  // bytes later. When the carry is 0, a full 16 bytes are skipped.
  uint16_t carry = layout.pattern_data_offset % PARAGRAPH_BYTES;

  for (uint16_t n = 1; n <= layout.sample_count; ++n) {
    const uint16_t h = header_at(n);
    ws.set_word(uint16_t(workspace::SAMPLE_SEGMENTS + 2 * (n - 1)), paragraph);
    ws.set_word(uint16_t(workspace::SAMPLE_HEADERS + 2 * (n - 1)), uint16_t(h + HEADER_LENGTH));
    ws.set_word(workspace::BUILD_SCRATCH, n);

    // Both bytes are read before either is written, because the rewrite swaps them: the volume
    // lands where the finetune was.
    const uint8_t finetune = module.byte(uint16_t(h + HEADER_FINETUNE));
    const uint8_t volume = module.byte(uint16_t(h + HEADER_VOLUME));
    module.set_byte(uint16_t(h + HEADER_REWRITTEN_VOLUME), volume);
    module.set_byte(uint16_t(h + HEADER_REWRITTEN_VOLUME + 1), finetune);

    // All three stored words must be read before the writes below, which reuse the same header
    // offsets.
    const uint16_t length = uint16_t(module.word_be(uint16_t(h + HEADER_LENGTH)) * 2);
    const uint16_t repeat_start = uint16_t(module.word_be(uint16_t(h + HEADER_REPEAT_START)) * 2);
    const uint16_t repeat_length = uint16_t(module.word_be(uint16_t(h + HEADER_REPEAT_LENGTH)) * 2);

    const uint16_t end = uint16_t(length - PLAY_SKIP_BYTES);
    uint16_t play_end = end;
    // With loop start equal to play end the mixer returns to the same byte at each step, so a
    // sample without a loop holds there.
    uint16_t loop_start = end;
    if (repeat_length != NO_LOOP_REPEAT_BYTES) {
      const uint16_t loop_end = uint16_t(repeat_start + repeat_length);
      if (loop_end <= end) {
        play_end = loop_end;
        loop_start = repeat_start;
      } else {
        // With length 1000 the end is 984. A loop from 600 for 400 bytes overshoots by 16 and
        // moves to 584-984, keeping its length. One from 10 for 990 bytes cannot move back 16, so
        // it starts at 10 and shrinks to 974.
        const uint16_t overshoot = uint16_t(loop_end - end);
        play_end = end;
        // The loop moves back whole if it can, else it is shortened.
        loop_start = repeat_start >= overshoot ? uint16_t(repeat_start - overshoot) : repeat_start;
      }
    }
    // This comes after the loop branch to override it, since that branch compared against the
    // wrapped end: length 8 gives FFF8h, which almost any loop would fit under.
    if (length < PLAY_SKIP_BYTES) {
      // Its play end would wrap to about 65520: play one byte of its own paragraph instead.
      play_end = 0;
      loop_start = 0;
    }
    module.set_word(uint16_t(h + HEADER_PLAY_END), play_end);
    module.set_word(uint16_t(h + HEADER_LOOP_START), loop_start);
    module.set_word(uint16_t(h + HEADER_REPEAT_BYTES), repeat_length);

    // Carry 12 and length 1000 give 1012, so the paragraph moves on by 63 and the next carry is 4.
    // The paragraph thus stays strictly above the start of the next sample's data.
    const uint16_t advance = uint16_t(carry + length);
    paragraph = uint16_t(paragraph + advance / PARAGRAPH_BYTES);
    carry = advance % PARAGRAPH_BYTES;
  }
}

void convert_patterns(SegmentView ws) {
  SegmentView module(ws.memory(), ws.word(PARAMS_MODULE_SEGMENT));
  ModuleLayout layout;
  layout.pattern_data_offset = ws.word(workspace::PATTERN_DATA_OFFSET);
  layout.pattern_count = ws.word(workspace::PATTERN_COUNT);
  const uint32_t cells = uint32_t(patterns_within_segment(layout)) * CELLS_PER_PATTERN;
  uint16_t at = layout.pattern_data_offset;
  for (uint32_t i = 0; i < cells; ++i, at = uint16_t(at + converted_note::BYTES)) {
    const uint8_t b0 = module.byte(at);
    const uint8_t b1 = module.byte(uint16_t(at + 1));
    const uint8_t b2 = module.byte(uint16_t(at + 2));
    const uint16_t period = uint16_t(((b0 & LOW_NIBBLE) << 8) | b1);
    // Periods outside the period table's range (a module from another tracker) would leave the
    // 12 bits of the step index; they are held to its lowest and highest notes instead.
    const uint16_t step = period != 0 ? step_index_of(std::clamp(period, MIN_PERIOD, MAX_PERIOD)) : 0;
    const uint16_t step_word = uint16_t((step & converted_note::STEP_MASK) |
                                        ((b0 & HIGH_NIBBLE) >> 4) << SAMPLE_HIGH_NIBBLE_SHIFT);
    module.set_word(at, step_word);
    module.set_byte(uint16_t(at + 2), uint8_t((b2 << 4) | (b2 >> 4)));
  }
}

uint16_t check_module_file(SegmentView module, uint32_t file_bytes) {
  // Both layouts need 600 bytes before their marker can be read, and the whole header of their
  // layout before its 128 order entries are: a shorter file's order list would be read past
  // the end of the block it was loaded into.
  if (file_bytes < PATTERN_DATA_15) return MUSIC_ERR_FILE;
  if (file_bytes < layout_by_marker(module).pattern_data_offset) return MUSIC_ERR_FILE;
  const ModuleLayout layout = detect_layout(module);
  const uint32_t patterns_end = layout.pattern_data_offset + uint32_t(PATTERN_BYTES) * layout.pattern_count;
  if (patterns_end > file_bytes || patterns_end > SEGMENT_BYTES) return MUSIC_ERR_FILE;
  return MUSIC_OK;
}

}  // namespace music
