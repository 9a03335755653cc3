// The song source of a part's module: instruments, channel tracks, patterns built from
// tracks, and the order list. The text format is described in parts/time/data/song/README.md
// (every part's song folder uses it); this header holds the parsed form and the compiler
// that turns it into the rows of a four-channel tracker module.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace song_compiler {

// Error in the song source; the message names the file and line (or the pattern/channel).
class SongError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

constexpr int CHANNELS = 4;
constexpr int ROWS_PER_PATTERN = 64;
constexpr int SAMPLE_SLOTS = 31;
constexpr int MAX_SONG_LENGTH = 128;
// Every pattern must end within the first 64 KB of the module, where the music system's
// 16-bit module offsets reach: 1084 + 62 x 1024 <= 65536 (31-sample layout).
constexpr int MAX_PATTERNS = 62;
// The music system counts a sample's bytes and its paragraph carry in 16 bits.
constexpr int MAX_SAMPLE_BYTES = 65520;
constexpr int CUE_EFFECT = 6;
constexpr int EFFECT_POSITION_JUMP = 0xB;
constexpr int EFFECT_PATTERN_BREAK = 0xD;

// Notes are semitones from C-1 (period 856). The period table of the music system has 36
// notes (C-1 to B-3); the module keeps to C-1..A-3 (periods 856..127), so that every
// stored period is one of the standard three octaves with a margin at the top.
constexpr int NOTE_COUNT = 36;
constexpr int NOTE_HIGHEST_USED = 33;  // A-3, period 127
extern const std::array<uint16_t, NOTE_COUNT> NOTE_PERIODS;

// "C-2", "C#2" -> semitone index; -1 when the text is not a note name.
int parse_note_name(const std::string& text);
std::string note_name(int note);

// One stored cell of a pattern (before the music system converts it).
struct Cell {
  uint16_t period = 0;  // 0: no note
  uint8_t sample = 0;   // 0: no sample number
  uint8_t effect = 0;   // effect number 0-15
  uint8_t param = 0;
  bool has_effect() const { return effect != 0 || param != 0; }
};

struct PatternData {
  std::array<std::array<Cell, CHANNELS>, ROWS_PER_PATTERN> rows{};
};

struct Instrument {
  std::string name;
  int slot = 0;                       // sample number 1..31
  std::string kind;                   // generator kind (kick, pad, ...)
  int volume = 64;                    // 0..64
  int note = -1;                      // default note for bare instrument tokens, -1 none
  std::map<std::string, double> params;  // kind parameters, checked by the generator
  int stored_bytes = 0;               // bytes=N: the sample padded with silence to N bytes, 0 as made
  std::string where;                  // file:line of the definition, for messages
};

// One row of a track as written.
struct TrackRow {
  int note = -1;          // semitone, -1 no note
  bool fixed_note = false;  // a bare instrument token: its default note, never transposed
  std::string instrument;  // empty: the track's default instrument (when there is a note)
  int effect = 0;
  int param = 0;
  bool has_effect = false;
  int line = 0;
};

struct Track {
  std::string name;
  std::string instrument;  // default instrument for notes
  std::vector<TrackRow> rows;
  std::string where;
};

struct TrackRef {
  std::string track;
  int transpose = 0;
};

struct Overlay {  // a cue or an fx line: one effect put on one cell
  int channel = 0;  // 0..3
  int row = 0;
  int effect = 0;
  int param = 0;
  int line = 0;
};

struct PatternSource {
  int number = -1;
  std::array<std::vector<TrackRef>, CHANNELS> channels;
  std::vector<Overlay> overlays;
  std::string where;
};

struct Song {
  std::string title;
  int module_bytes = 0;  // 'size N': the module must come out at exactly N bytes; 0 any size
  std::string size_where;
  std::vector<Instrument> instruments;
  std::map<std::string, Track> tracks;
  std::map<int, PatternSource> patterns;
  std::vector<int> order;
};

// Parses one source text into `song` (several files may be parsed into one song; names
// are resolved at compile time). Throws SongError with "file:line: message".
void parse_song_text(const std::string& text, const std::string& file_name, Song& song);

// The song turned into module rows: every pattern 0 .. highest used, with tracks laid out,
// transposed, and cues and fx put on their cells. Throws SongError on any inconsistency.
struct CompiledSong {
  std::string title;
  std::vector<PatternData> patterns;
  std::vector<int> order;
};

// What a song may hold beyond the common format. Only the TIME module carries scene cues
// (effect 6 from 'cue' lines); every other song refuses them, so effect 6 appears nowhere.
struct SongRules {
  bool scene_cues = false;
};

CompiledSong compile_song(const Song& song, const SongRules& rules = {});

const Instrument* find_instrument(const Song& song, const std::string& name);

}  // namespace song_compiler
