// The music system's public layout: the loader link that every part reads, the entry table and
// parameter block of the resident music system, the output device numbers, the result codes of
// `music_start`, the memory map of the `MusicWorkspace`, the `ChannelState` records and the
// `ConvertedNote` pattern cell.
//
// Everything here is a byte layout in emulated memory: other programs (the parts, the loader)
// and the music system meet only through these addresses, never through C++ objects.
// Multi-byte fields are little-endian unless a comment says otherwise.
#pragma once

#include <cstdint>

namespace music {

// --- Loader link -------------------------------------------------------------------------------
// Sixteen bytes in the BIOS inter-application communication area, written by the loader; the
// parts only read them, but for `LoaderLink.command`.
namespace loader_link {
constexpr uint16_t SEGMENT = 0x0040;
constexpr uint16_t SERVICE = 0x00F0;         // far pointer: the loader's service routine
constexpr uint16_t COMMAND = 0x00F4;         // byte: written by a part before the service call
constexpr uint16_t MUSIC_TABLE = 0x00F6;     // far pointer: the `MusicEntryTable`
constexpr uint16_t DEVICE_OFFSET = 0x00FC;   // word: output device number x 12
constexpr uint16_t QUALITY_OFFSET = 0x00FE;  // word: quality level x 2
constexpr uint16_t BYTES = 16;
// A part's `RateTable` is six rows (device 0-5) of six words (quality 0-5).
constexpr uint16_t DEVICE_ROW_BYTES = 12;
constexpr uint16_t QUALITY_COLUMN_BYTES = 2;
constexpr int RATE_TABLE_ROWS = 6;
constexpr int RATE_TABLE_COLUMNS = 6;
}  // namespace loader_link

// --- MusicEntryTable ---------------------------------------------------------------------------
// Three far pointers, provided by the loader that keeps the music system resident.
namespace entry_table {
constexpr uint16_t START = 0;   // `music_start`
constexpr uint16_t STOP = 4;    // `music_stop`
constexpr uint16_t PARAMS = 8;  // the loader's `PlayerParams`
constexpr uint16_t BYTES = 12;
}  // namespace entry_table

// --- PlayerParams ------------------------------------------------------------------------------
// The 274-byte parameter block that `music_start` copies into the workspace.
namespace player_params {
constexpr uint16_t RATE = 0x00;              // word, Hz: one timer interrupt per output sample
constexpr uint16_t MODULE_SEGMENT = 0x02;    // word: paragraph of the module in memory (offset 0)
constexpr uint16_t DEVICE = 0x04;            // byte: `OutputDevice` number
constexpr uint16_t DEVICE_PARAMETER = 0x05;  // word: DAC port, Sound Blaster base or pulse range
constexpr uint16_t RESERVED_WORD = 0x07;     // word: never read
constexpr uint16_t OPTIONS = 0x09;           // word: bit 0 `CENTERED_VOLUME`
constexpr uint16_t RESERVED_BYTES = 0x0B;    // 8 bytes: never read
constexpr uint16_t MODULE_FILE_NAME = 0x13;  // 255-byte ASCIIZ path; first byte 0 = no file
constexpr uint16_t MODULE_FILE_NAME_BYTES = 255;
constexpr uint16_t BYTES = 0x112;

constexpr uint16_t CENTERED_VOLUME = 0x0001;  // options bit 0: silence at 128 at every level

// The ranges the tables need (they divide by both): a rate that gives a slice of at least one
// interrupt, a device parameter the pulse table can divide 32768 by.
constexpr uint16_t MIN_RATE_HZ = 300;
constexpr uint16_t MIN_DEVICE_PARAMETER = 1;
constexpr uint16_t MAX_DEVICE_PARAMETER = 0x8000;
// The speaker's pulse range: above 254 the loudest sums wrap to a count of 0.
constexpr uint16_t MAX_SPEAKER_PULSE_RANGE = 254;
}  // namespace player_params

// --- OutputDevice ------------------------------------------------------------------------------
constexpr uint8_t DEVICE_SPEAKER = 0;
constexpr uint8_t DEVICE_LPT_DAC = 1;
constexpr uint8_t DEVICE_SOUND_BLASTER = 5;
constexpr int DEVICE_COUNT = 6;  // numbers 0 to 5; 2, 3 and 4 have no driver

// --- Result codes of `music_start` (AX; carry set exactly when not 0) ---------------------------
constexpr uint16_t MUSIC_OK = 0;
constexpr uint16_t MUSIC_ERR_MEMORY = 1;  // no memory for the workspace; module file missing or
                                          // too large, or no memory for it
constexpr uint16_t MUSIC_ERR_FILE = 2;    // module file cannot be opened or read (or is no module)
constexpr uint16_t MUSIC_ERR_DEVICE = 4;  // the output device failed to start

// Text of a result code, for a caller that reports it (the loader).
const char* result_text(uint16_t code);

// --- MusicWorkspace ----------------------------------------------------------------------------
// The music system's data segment, one per start that allocates it. Parts address 4100h-4102h,
// 5450h, 544Dh, 6002h, 675Ah and 6772h directly; every offset is fixed.
namespace workspace {
constexpr uint16_t VOLUME_TABLE = 0x0000;        // 65 levels x 256 sample values
constexpr uint16_t VOLUME_ROW_BYTES = 256;
constexpr uint16_t PARAMS = 0x4100;              // copy of the caller's `PlayerParams`
constexpr uint16_t VIBRATO_TABLE = 0x4212;       // 16 depths x 64 signed words
constexpr uint16_t VIBRATO_ROW_BYTES = 128;
constexpr uint16_t SAMPLE_SEGMENTS = 0x5214;     // play paragraph of samples 1-31
constexpr uint16_t SAMPLE_HEADERS = 0x5256;      // module offset of samples 1-31's length field
constexpr uint16_t ORDER_OFFSETS = 0x5296;       // module offset of the pattern at positions 0-127
constexpr uint16_t SAVED_TIMER_VECTOR = 0x5396;  // INT 8 vector found at start: offset, segment
constexpr uint16_t STEP_BUILD_SCRATCH = 0x5432;  // the period counter while the step table is built
constexpr uint16_t PATTERN_DATA_OFFSET = 0x5434;
constexpr uint16_t ORDER_LIST_OFFSET = 0x5436;
constexpr uint16_t SAMPLE_COUNT = 0x543A;
constexpr uint16_t PATTERN_COUNT = 0x543C;
constexpr uint16_t BUILD_SCRATCH = 0x543E;       // scratch while tables and headers are built
constexpr uint16_t BREAK_PENDING = 0x5440;       // byte, bit 0: effect B or D read in this tick
constexpr uint16_t SLICE_COUNTDOWN = 0x5441;     // interrupts left until the next slice
constexpr uint16_t POSITION_FRACTION = 0x5443;   // four words: the mixer positions' fractions
constexpr uint16_t PACING_COUNTER = 0x544D;      // grows with the output; read and zeroed by a part
constexpr uint16_t VOLUME_BUILD_SCRATCH = 0x544F;
constexpr uint16_t ROW_POINTER = 0x5450;         // module offset of the next `PatternRow`
constexpr uint16_t STEP_TABLE = 0x5452;          // at + step index: 16.16 step (fraction, integer)
constexpr uint16_t NOTE_TABLE = 0x6002;          // one byte per period 0-856
constexpr uint16_t PULSE_TABLE = 0x635A;         // 1024 bytes: mixed sum to speaker timer count
constexpr uint16_t MASTER_VOLUME = 0x675A;       // byte: FFh full; 675Bh stays free
constexpr uint16_t SLICE_CURSOR = 0x6766;        // the next slice x 16
constexpr uint16_t TICKS_LEFT = 0x6768;          // effect ticks of the row not yet counted down
constexpr uint16_t CHANNEL_STATE = 0x676A;       // first halves of the four `ChannelState`s
constexpr uint16_t CHANNEL_STATE_SECOND = 0x67AA;  // their second halves
constexpr uint16_t CHANNEL_RECORD_BYTES = 0x10;
constexpr uint16_t BYTES = 0x67EA;
constexpr uint16_t PARAGRAPHS = BYTES / 16 + 1;  // 067Fh, what `music_start` allocates

constexpr uint16_t PULSE_TABLE_ENTRIES = 1024;
constexpr uint8_t FULL_MASTER_VOLUME = 0xFF;
}  // namespace workspace

// --- ChannelState ------------------------------------------------------------------------------
// Per channel c, the first half at CHANNEL_STATE + 10h x c, the second at
// CHANNEL_STATE_SECOND + 10h x c.
namespace channel_state {
// First half.
constexpr uint16_t BASE_STEP = 0x0;       // signed word: step index of the note
constexpr uint16_t SAMPLE_SEGMENT = 0x2;  // word: paragraph of the sample's first playable byte
constexpr uint16_t SAMPLE_END = 0x4;      // word: playable end in bytes
constexpr uint16_t LOOP_START = 0x6;      // word: position taken at the end
constexpr uint16_t VOLUME = 0x8;          // byte: 0-64 (read by TIME's VU bars at 6772h + 10h x c)
constexpr uint16_t VOLUME_SLIDE = 0x9;    // signed byte: change per effect tick
constexpr uint16_t PORTA_STEP = 0xA;      // signed word: step index change per effect tick
constexpr uint16_t PORTA_LIMIT = 0xC;     // signed word: where the slide stops
constexpr uint16_t TICK_EFFECT = 0xE;     // word: twice the index into `TICK_EFFECT_HANDLERS`
// Second half.
constexpr uint16_t ARPEGGIO_BASE = 0x0;
constexpr uint16_t ARPEGGIO_X = 0x2;       // also the vibrato speed x 2
constexpr uint16_t VIBRATO_SPEED = 0x2;
constexpr uint16_t ARPEGGIO_Y = 0x4;       // also the vibrato depth x 128
constexpr uint16_t VIBRATO_DEPTH = 0x4;
constexpr uint16_t VIBRATO_POSITION = 0x6;
constexpr uint16_t RESTART_MASK = 0x8;     // 0: restart at the next handover; FFFFh: keep playing
constexpr uint16_t CURRENT_STEP = 0xA;     // step index handed to the mixer

constexpr uint16_t TICK_NONE = 0;
constexpr uint16_t TICK_ARPEGGIO = 2;
constexpr uint16_t TICK_VIBRATO = 4;
constexpr uint16_t TICK_VOLUME_SLIDE = 6;
constexpr uint16_t TICK_PORTAMENTO = 8;

constexpr uint16_t RESTART = 0x0000;
constexpr uint16_t KEEP_PLAYING = 0xFFFF;
}  // namespace channel_state

constexpr int CHANNELS = 4;
constexpr uint8_t MAX_VOLUME = 64;

// --- Step index: the pitch unit (4 x (period - 112)) -------------------------------------------
constexpr uint16_t PERIOD_BIAS = 112;
constexpr uint16_t STEP_UNITS_PER_PERIOD = 4;
constexpr uint16_t MIN_PERIOD = 113;
constexpr uint16_t MAX_PERIOD = 856;
constexpr int16_t STEP_INDEX_MIN = 4;     // period 113
constexpr int16_t STEP_INDEX_MAX = 2976;  // 0BA0h, period 856
constexpr uint16_t step_index_of(uint16_t period) {
  return uint16_t(STEP_UNITS_PER_PERIOD * (period - PERIOD_BIAS));
}

// --- ConvertedNote -----------------------------------------------------------------------------
// A pattern cell after `convert_patterns`: step word (bits 0-11 the step index, bits 12-15 the
// sample number's high nibble), effect byte (effect << 4 | sample number's low nibble),
// parameter.
namespace converted_note {
constexpr uint16_t STEP_WORD = 0;
constexpr uint16_t EFFECT_BYTE = 2;
constexpr uint16_t PARAMETER = 3;
constexpr uint16_t BYTES = 4;
constexpr uint16_t STEP_MASK = 0x0FFF;
}  // namespace converted_note
constexpr uint16_t PATTERN_ROW_BYTES = 16;
constexpr uint16_t PATTERN_ROWS = 64;
constexpr uint16_t PATTERN_BYTES = 1024;

}  // namespace music
