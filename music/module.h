// The four-channel tracker module: telling its two layouts apart, placing every sample on a
// paragraph, rewriting the sample headers and the pattern cells in place (`ConvertedNote`), and
// the checks a module read from a file must pass before any of that touches it.
//
// Stored layout (31 samples; multi-byte numbers big-endian): title (20 bytes), 31 sample headers
// of 30 bytes from offset 20, song length at 950, restart byte at 951, order list (128 pattern
// numbers) at 952, signature at 1080 (never read), patterns of 1024 bytes from 1084, then the
// samples' signed 8-bit data in sample order. The 15-sample layout has 15 headers, song length
// at 470, the byte 78h at 471, the order list at 472 and patterns from 600.
#pragma once

#include <cstdint>

#include "music/segment_view.h"

namespace music {

namespace module_layout {
constexpr uint16_t TITLE_BYTES = 20;
constexpr uint16_t FIRST_SAMPLE_HEADER = 20;
constexpr uint16_t SAMPLE_HEADER_BYTES = 30;
// Fields of a stored sample header.
constexpr uint16_t HEADER_LENGTH = 22;         // words, big-endian
constexpr uint16_t HEADER_FINETUNE = 24;       // never used
constexpr uint16_t HEADER_VOLUME = 25;         // 0-64
constexpr uint16_t HEADER_REPEAT_START = 26;   // words, big-endian
constexpr uint16_t HEADER_REPEAT_LENGTH = 28;  // words, big-endian; 1 = no loop
// The same header after the rewrite (little-endian bytes).
constexpr uint16_t HEADER_PLAY_END = 22;
constexpr uint16_t HEADER_REWRITTEN_VOLUME = 24;
constexpr uint16_t HEADER_LOOP_START = 26;
constexpr uint16_t HEADER_REPEAT_BYTES = 28;
// sample_headers entries point at the length field; the player reads these relative to it.
constexpr uint16_t ENTRY_PLAY_END = 0;
constexpr uint16_t ENTRY_VOLUME = 2;
constexpr uint16_t ENTRY_LOOP_START = 4;

constexpr uint16_t ORDER_LIST_ENTRIES = 128;
constexpr uint16_t SONG_LENGTH_BEFORE_ORDER_LIST = 2;  // the restart byte lies between them

constexpr uint16_t LAYOUT15_MARKER_OFFSET = 471;
constexpr uint8_t LAYOUT15_MARKER = 0x78;

constexpr uint16_t PATTERN_DATA_31 = 1084;
constexpr uint16_t ORDER_LIST_31 = 952;
constexpr uint16_t SAMPLES_31 = 31;
constexpr uint16_t PATTERN_DATA_15 = 600;
constexpr uint16_t ORDER_LIST_15 = 472;
constexpr uint16_t SAMPLES_15 = 15;

// A sample plays from the first paragraph boundary strictly above the start of its data and at
// most its length less this many bytes.
constexpr uint16_t PLAY_SKIP_BYTES = 16;
constexpr uint16_t NO_LOOP_REPEAT_BYTES = 2;

// Module offsets are 16-bit: every pattern the player reads must end within 64 KB.
constexpr uint32_t SEGMENT_BYTES = 0x10000;
}  // namespace module_layout

// What the layout test and the order list give.
struct ModuleLayout {
  uint16_t pattern_data_offset = 0;
  uint16_t order_list_offset = 0;
  uint16_t sample_count = 0;
  uint16_t pattern_count = 0;  // 1 + the highest pattern number in all 128 order entries
};

ModuleLayout detect_layout(SegmentView module);

// How many of the module's patterns end within the first 64 KB of its segment, where the
// conversion and the player reach with 16-bit offsets.
uint16_t patterns_within_segment(const ModuleLayout& layout);

// Bytes the module declares: its header, its patterns and its samples' stated lengths.
uint32_t declared_module_bytes(SegmentView module, const ModuleLayout& layout);

// Reads the module at `PlayerParams.module_segment` of the workspace's parameter copy, leaves the
// layout values, sample paragraphs and header offsets in the workspace and rewrites every sample
// header in place. A sample shorter than 16 bytes, whose play end would wrap below zero, becomes
// a one-shot of one byte (play end and loop start 0): it sounds as silence and reads nothing
// beyond its own paragraph.
void read_module_layout(SegmentView workspace);

// Rewrites the module's patterns in place into `ConvertedNote`s: the first
// `MusicWorkspace.pattern_count` patterns, or as many of them as end within 64 KB.
void convert_patterns(SegmentView workspace);

// Checks a module loaded from a file of `file_bytes` bytes before it is read or converted: the
// file must hold the whole header of its layout and every pattern its order list names, and
// those patterns must end within 64 KB. Samples may run past the file's end (the player clamps
// them, see `Mixer`). Returns MUSIC_OK or MUSIC_ERR_FILE.
uint16_t check_module_file(SegmentView module, uint32_t file_bytes);

}  // namespace music
