/*
 * Turns song source text into the stored cells of a four-channel module in two passes.
 * parse_song_text reads one text line by line and adds instruments, tracks, patterns and order
 * entries to a Song, checking syntax, ranges and duplicates as it goes. Names used inside tracks
 * and patterns stay plain strings until compile_song looks them up, so a definition may follow its
 * use or come from another text parsed into the same Song. compile_song therefore has to run after
 * the last text is parsed. Both passes report the first error as a SongError and stop there.
 */
#include "tools/song_compiler/song.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace song_compiler {

// The standard three-octave period table (C-1 to B-3), highest period first.
const std::array<uint16_t, NOTE_COUNT> NOTE_PERIODS = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
    428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
    214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

namespace {

// Two characters per semitone, so semitone i starts at offset 2 * i; parse_note_name and note_name
// both index it this way.
constexpr const char* NOTE_LETTERS = "C-C#D-D#E-F-F#G-G#A-A#B-";
constexpr int SEMITONES_PER_OCTAVE = 12;
constexpr int LOWEST_OCTAVE = 1;

[[noreturn]] void fail(const std::string& where, const std::string& message) {
  throw SongError(where + ": " + message);
}

// Splits at runs of whitespace, which include a trailing carriage return, so texts with CRLF line
// ends give the same words. A blank line gives an empty vector.
std::vector<std::string> split_words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// True only when the whole text is one decimal int, with an optional sign. std::stoi stops quietly
// at the first foreign character, so the end position is compared with the length: "12x" stops at
// 2 of 3 and is refused. A number too large for int throws inside stoi and also returns false.
// After a false return, value may already hold the leading digits.
bool parse_int(const std::string& text, int& value) {
  if (text.empty()) return false;
  std::size_t pos = 0;
  try {
    value = std::stoi(text, &pos, 10);
  } catch (const std::exception&) {
    return false;
  }
  return pos == text.size();
}

int parse_int_or_fail(const std::string& text, const std::string& where, const std::string& what) {
  int v = 0;
  if (!parse_int(text, v)) fail(where, what + " must be a whole number, got '" + text + "'");
  return v;
}

// Gives 0 to 15 for either letter case and -1 for anything else. The cast to unsigned char is
// needed because toupper is undefined for negative char values.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "A04" -> effect A, parameter 04h.
void parse_effect(const std::string& text, const std::string& where, int& effect, int& param) {
  // The exact length is checked first because the three characters are then read by index.
  if (text.size() != 3) fail(where, "effect '" + text + "' must be three hex digits (effect, parameter)");
  const int e = hex_digit(text[0]), hi = hex_digit(text[1]), lo = hex_digit(text[2]);
  if (e < 0 || hi < 0 || lo < 0) fail(where, "effect '" + text + "' is not hexadecimal");
  // Both outputs are written only after all three digits pass. "F03" gives effect 15 and parameter
  // 0 * 16 + 3 = 3.
  effect = e;
  param = hi * 16 + lo;
}

// The effects a track may not carry: the part reads cues from effect 6 (written with cue
// lines only), and the song must play straight through, without breaks or jumps.
void check_track_effect(int effect, const std::string& where) {
  if (effect == CUE_EFFECT) fail(where, "effect 6 is the scene cue: write it with a 'cue' line in the pattern");
  if (effect == EFFECT_POSITION_JUMP || effect == EFFECT_PATTERN_BREAK)
    fail(where, "effects B and D (jump, break) are not allowed: the song plays straight through");
}

// Letter, '-' or '#', digit: meant as a note even when it is not one.
bool looks_like_note(const std::string& text) {
  // The octave digit is not limited here, so "C-9" or "H-2" passes. append_token uses that to
  // report a bad note instead of taking the text for an instrument name.
  return text.size() == 3 && std::isalpha(static_cast<unsigned char>(text[0])) && (text[1] == '-' || text[1] == '#') &&
         std::isdigit(static_cast<unsigned char>(text[2]));
}

// Appends the rows of one token. In a track with step S every token stands for S rows (the
// written cell, then S - 1 empty rows); '/N' makes it N steps long, '~N' holds its effect
// over N steps, '*N' repeats it N times.
void append_token(Track& track, const std::string& token, int step, const std::string& where, int line) {
  // The token is cut from the right: first the count suffix, then the effect after ':', then the
  // instrument after '@'. With step 2, "C-2/3" gives the note and five empty rows, "C-2*3" gives
  // note, empty, note, empty, note, empty, and "C-2:A04~3" gives six rows that all carry A04.
  std::string base = token;
  char repeat_kind = 0;
  int repeat = 1;
  const std::size_t rep_pos = base.find_first_of("/~*");
  if (rep_pos != std::string::npos) {
    repeat_kind = base[rep_pos];
    // Everything after the first suffix sign must be the count, so a second suffix as in "C-2/2*3"
    // fails here as a bad number.
    repeat = parse_int_or_fail(base.substr(rep_pos + 1), where, "the count after '" + std::string(1, repeat_kind) + "'");
    // With count and step both at most 64, one token adds at most 4096 rows before parse_song_text
    // checks the track's length.
    if (repeat < 1 || repeat > ROWS_PER_PATTERN) fail(where, "count in '" + token + "' must be 1 to 64");
    base = base.substr(0, rep_pos);
  }
  TrackRow row;
  row.line = line;
  const std::size_t colon = base.find(':');
  // Without a colon the position is npos, and substr then takes the whole base.
  std::string head = base.substr(0, colon);
  if (colon != std::string::npos) {
    parse_effect(base.substr(colon + 1), where, row.effect, row.param);
    check_track_effect(row.effect, where);
    // Effect 0 with parameter 0 is the same as no effect in a stored cell, so ":000" counts as
    // none and cannot be held with '~'.
    row.has_effect = row.effect != 0 || row.param != 0;
  }
  // A row may carry an effect alone, written ".:A04" or ":A04". A token with neither head nor
  // colon, such as "/4", is an error.
  if (head == "." || head.empty()) {
    if (head.empty() && colon == std::string::npos) fail(where, "empty token '" + token + "'");
  } else {
    const std::size_t at = head.find('@');
    const std::string note_text = head.substr(0, at);
    // The note reading is tried first, then the note-like shape, and only then a bare instrument
    // name, so a mistyped note gets its own message.
    const int note = parse_note_name(note_text);
    if (note >= 0) {
      row.note = note;
      if (at != std::string::npos) {
        row.instrument = head.substr(at + 1);
        if (row.instrument.empty()) fail(where, "missing instrument name after '@' in '" + token + "'");
      }
    } else if (looks_like_note(note_text)) {
      fail(where, "'" + note_text + "' is not a note of the three octaves C-1 to B-3");
    } else if (at == std::string::npos &&
               (std::isalpha(static_cast<unsigned char>(head[0])) || head[0] == '_')) {
      // The name is only stored; compile_song finds the instrument and its default note.
      row.instrument = head;  // bare instrument: its default note
      row.fixed_note = true;
    } else {
      fail(where, "'" + token + "' is neither a note (like C-2 or F#1), an instrument name nor '.'");
    }
  }
  // The filler row has no note and no effect, so it leaves its cell at zero. It still carries the
  // source line for messages.
  TrackRow rest;
  rest.line = line;
  if (repeat_kind == '*') {
    for (int i = 0; i < repeat; ++i) {
      track.rows.push_back(row);
      for (int j = 1; j < step; ++j) track.rows.push_back(rest);
    }
    return;
  }
  track.rows.push_back(row);
  if (repeat_kind == '~') {
    if (!row.has_effect) fail(where, "'~' holds an effect over rows, but '" + token + "' has none");
    // The held rows repeat the effect but not the note, so the sample is not started again.
    rest.effect = row.effect;
    rest.param = row.param;
    rest.has_effect = true;
  }
  // Counts from 1 because the written row is already in place. Without a suffix repeat is 1, and
  // the token fills exactly one step.
  for (int i = 1; i < repeat * step; ++i) track.rows.push_back(rest);
}

// The allowed characters leave out the signs that tokens and track references are split at ('/',
// '~', '*', ':', '@', '+', '-'), so a valid name cannot be cut apart by append_token or
// parse_track_ref.
bool valid_name(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.')) return false;
  return !looks_like_note(name);
}

// "name=value" pairs after the instrument's name.
void parse_instrument(const std::vector<std::string>& words, const std::string& where, Song& song) {
  // The instrument is built in a local and joins the song only after the last check, so a failed
  // line adds nothing to the list.
  if (words.size() < 2 || !valid_name(words[1])) fail(where, "instrument needs a name (letters, digits, _ and .)");
  Instrument ins;
  ins.name = words[1];
  ins.where = where;
  for (const Instrument& other : song.instruments)
    if (other.name == ins.name) fail(where, "instrument '" + ins.name + "' is defined twice (first at " + other.where + ")");
  for (std::size_t i = 2; i < words.size(); ++i) {
    const std::size_t eq = words[i].find('=');
    // The split is at the first '=', and a key must stand before it. An empty value gets through
    // here and is judged by the key it belongs to.
    if (eq == std::string::npos || eq == 0) fail(where, "expected key=value, got '" + words[i] + "'");
    const std::string key = words[i].substr(0, eq), value = words[i].substr(eq + 1);
    if (key == "slot") {
      ins.slot = parse_int_or_fail(value, where, "slot");
    } else if (key == "kind") {
      ins.kind = value;
    } else if (key == "volume") {
      ins.volume = parse_int_or_fail(value, where, "volume");
    } else if (key == "bytes") {
      ins.stored_bytes = parse_int_or_fail(value, where, "bytes");
      // Zero is refused because stored_bytes == 0 already means that the sample keeps its own
      // length.
      if (ins.stored_bytes < 2 || ins.stored_bytes % 2 || ins.stored_bytes > MAX_SAMPLE_BYTES)
        fail(where, "bytes must be an even number 2 to " + std::to_string(MAX_SAMPLE_BYTES));
    } else if (key == "note") {
      ins.note = parse_note_name(value);
      if (ins.note < 0) fail(where, "note '" + value + "' is not a note name");
    } else {
      // Any other key becomes a numeric parameter of the kind. Whether the kind knows that key is
      // not checked here.
      std::size_t pos = 0;
      double v = 0;
      try {
        v = std::stod(value, &pos);
      } catch (const std::exception&) {
        pos = 0;
      }
      // A failed conversion sets pos to 0, and "1.5x" stops at 3 of 4, so both end in the same
      // message.
      if (pos == 0 || pos != value.size()) fail(where, "value of '" + key + "' must be a number, got '" + value + "'");
      if (ins.params.count(key)) fail(where, "parameter '" + key + "' given twice");
      ins.params[key] = v;
    }
  }
  // The checks wait until all pairs are read because the keys may come in any order. A missing
  // slot is still 0 and fails this range check.
  if (ins.slot < 1 || ins.slot > SAMPLE_SLOTS) fail(where, "instrument '" + ins.name + "' needs slot=1..31");
  if (ins.kind.empty()) fail(where, "instrument '" + ins.name + "' needs kind=...");
  if (ins.volume < 0 || ins.volume > 64) fail(where, "volume must be 0 to 64");
  for (const Instrument& other : song.instruments)
    if (other.slot == ins.slot) fail(where, "slot " + std::to_string(ins.slot) + " is already taken by '" + other.name + "'");
  song.instruments.push_back(ins);
}

int parse_channel(const std::string& text, const std::string& where) {
  const int ch = parse_int_or_fail(text, where, "channel");
  if (ch < 1 || ch > CHANNELS) fail(where, "channel must be 1 to 4");
  // Channels are written 1 to 4 and stored 0 to 3, so "3" becomes index 2. Rows, read by
  // parse_row, are written from 0 and need no shift.
  return ch - 1;
}

int parse_row(const std::string& text, const std::string& where) {
  const int row = parse_int_or_fail(text, where, "row");
  if (row < 0 || row >= ROWS_PER_PATTERN) fail(where, "row must be 0 to 63");
  return row;
}

// "bass+12" gives track "bass" and transpose 12, "bass-3" gives -3, and "bass" gives 0. Text that
// does not split this way, such as "bass+x", is kept whole as the name. No track can have such a
// name, so compile_song reports it as unknown.
TrackRef parse_track_ref(const std::string& text, const std::string& where) {
  TrackRef ref;
  // A transposition is a trailing +N or -N (names hold neither sign).
  std::size_t sign = text.find_last_of("+-");
  if (sign != std::string::npos && sign > 0 && sign + 1 < text.size()) {
    int t = 0;
    if (parse_int(text.substr(sign + 1), t)) {
      ref.track = text.substr(0, sign);
      ref.transpose = text[sign] == '-' ? -t : t;
      return ref;
    }
  }
  ref.track = text;
  return ref;
}

}  // namespace

// Returns the semitone index into NOTE_PERIODS: "C#2" is pair 1 in octave 2, so (2 - 1) * 12 + 1 =
// 13, period 404. Letters must be upper case, and pairs outside the table, such as "E#", give -1.
int parse_note_name(const std::string& text) {
  if (text.size() != 3) return -1;
  const char octave_char = text[2];
  if (octave_char < '0' || octave_char > '9') return -1;
  const std::string name = text.substr(0, 2);
  const std::string letters = NOTE_LETTERS;
  for (int i = 0; i < SEMITONES_PER_OCTAVE; ++i) {
    // Comparing only at even offsets keeps a pair that straddles two names, such as "-D", from
    // matching.
    if (letters.compare(static_cast<std::size_t>(i) * 2, 2, name) == 0) {
      const int note = (octave_char - '0' - LOWEST_OCTAVE) * SEMITONES_PER_OCTAVE + i;
      // "C-0" comes out as -12 and "C-4" as 36; both lie outside the table and give -1.
      return note >= 0 && note < NOTE_COUNT ? note : -1;
    }
  }
  return -1;
}

// The inverse of parse_note_name: 13 gives "C#" and octave 1 + 13 / 12 = 2. The octave is written
// as a single digit, which holds for every index of the period table.
std::string note_name(int note) {
  if (note < 0) return "---";
  const std::string letters = NOTE_LETTERS;
  std::string s = letters.substr(static_cast<std::size_t>(note % SEMITONES_PER_OCTAVE) * 2, 2);
  s += static_cast<char>('0' + LOWEST_OCTAVE + note / SEMITONES_PER_OCTAVE);
  return s;
}

// The pointer refers into song.instruments, so it must not be kept across a later push to that
// vector.
const Instrument* find_instrument(const Song& song, const std::string& name) {
  for (const Instrument& ins : song.instruments)
    if (ins.name == name) return &ins;
  return nullptr;
}

// Works as a small state machine: while track or pattern is set, each line belongs to that block
// until 'end'; otherwise it is a top-level line. At most one of the two is set, so blocks do not
// nest. Both point into std::map entries, which stay in place when others are inserted.
void parse_song_text(const std::string& text, const std::string& file_name, Song& song) {
  std::istringstream in(text);
  std::string raw;
  int line_no = 0;
  Track* track = nullptr;
  PatternSource* pattern = nullptr;
  std::string block_where;
  int track_step = 1;
  while (std::getline(in, raw)) {
    ++line_no;
    const std::string where = file_name + ":" + std::to_string(line_no);
    // A comment starts with '#' at the start of a word (sharps like C#2 hold one inside);
    // the title is the one line whose quoted text may hold any '#'.
    std::string line = raw;
    if (raw.rfind("title", 0) != 0) {
      for (std::size_t i = 0; i < raw.size(); ++i)
        if (raw[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(raw[i - 1])))) {
          line = raw.substr(0, i);
          break;
        }
    }
    const std::vector<std::string> words = split_words(line);
    // Blank and comment-only lines are dropped before the block state is looked at, so they may
    // stand anywhere, and they still count in line_no.
    if (words.empty()) continue;
    const std::string& key = words[0];
    if (track) {
      // Only an 'end' that leads the line closes the track. Every other word here is a token, even
      // one that is a keyword at top level.
      if (key == "end") {
        if (track->rows.empty()) fail(where, "track '" + track->name + "' has no rows");
        track = nullptr;
        continue;
      }
      for (const std::string& w : words)
        if (w != "|") append_token(*track, w, track_step, where, line_no);
      // Checked after each line, so the message names the line that went past 64 rows.
      if (track->rows.size() > ROWS_PER_PATTERN) fail(where, "track '" + track->name + "' is longer than 64 rows");
      continue;
    }
    if (pattern) {
      if (key == "end") {
        pattern = nullptr;
        continue;
      }
      if (key == "ch") {
        if (words.size() < 3) fail(where, "expected: ch CHANNEL TRACK [TRACK ...] (or '-' for silence)");
        const int ch = parse_channel(words[1], where);
        if (!pattern->channels[ch].empty()) fail(where, "channel " + words[1] + " is given twice");
        if (words.size() == 3 && words[2] == "-") {
          // Silence is stored as an entry named "-" rather than left empty, so a second 'ch' line
          // for the same channel is still caught as a duplicate. compile_song skips this entry.
          pattern->channels[ch].push_back(TrackRef{"-", 0});
          continue;
        }
        for (std::size_t i = 2; i < words.size(); ++i) pattern->channels[ch].push_back(parse_track_ref(words[i], where));
      } else if (key == "cue") {
        if (words.size() != 4) fail(where, "expected: cue CHANNEL ROW SLOT");
        Overlay o;
        o.channel = parse_channel(words[1], where);
        o.row = parse_row(words[2], where);
        // The effect number is set directly because check_track_effect refuses effect 6; an fx
        // line goes through that check and so cannot write a cue.
        o.effect = CUE_EFFECT;
        o.param = parse_int_or_fail(words[3], where, "slot");
        if (o.param < 0 || o.param > 255) fail(where, "cue slot must be 0 to 255");
        o.line = line_no;
        pattern->overlays.push_back(o);
      } else if (key == "fx") {
        if (words.size() != 4) fail(where, "expected: fx CHANNEL ROW EFFECT (like F03)");
        Overlay o;
        o.channel = parse_channel(words[1], where);
        o.row = parse_row(words[2], where);
        parse_effect(words[3], where, o.effect, o.param);
        check_track_effect(o.effect, where);
        o.line = line_no;
        pattern->overlays.push_back(o);
      } else {
        fail(where, "unknown line in pattern: '" + key + "' (expected ch, cue, fx or end)");
      }
      continue;
    }
    if (key == "title") {
      // The title is taken from the raw line because splitting into words would lose its spacing.
      // It runs from the first quote to the last, so quotes inside it are kept; a == b means there
      // was only one.
      const std::size_t a = raw.find('"'), b = raw.rfind('"');
      if (a == std::string::npos || b == a) fail(where, "title needs a quoted text");
      song.title = raw.substr(a + 1, b - a - 1);
      if (song.title.size() > 20) fail(where, "title is longer than 20 characters");
    } else if (key == "instrument") {
      parse_instrument(words, where, song);
    } else if (key == "track") {
      if (words.size() < 2 || !valid_name(words[1])) fail(where, "track needs a name (letters, digits, _ and .; a trailing +N or -N in a pattern transposes it)");
      if (song.tracks.count(words[1])) fail(where, "track '" + words[1] + "' is defined twice (first at " + song.tracks[words[1]].where + ")");
      Track t;
      t.name = words[1];
      t.where = where;
      // The step belongs to one track, so it is reset here; otherwise a track without step= would
      // take over the step of the track before it.
      track_step = 1;
      for (std::size_t i = 2; i < words.size(); ++i) {
        if (words[i].rfind("inst=", 0) == 0) {
          // The instrument name is not looked up yet, since it may be defined further down or in
          // another text.
          t.instrument = words[i].substr(5);
        } else if (words[i].rfind("step=", 0) == 0) {
          track_step = parse_int_or_fail(words[i].substr(5), where, "step");
          if (track_step < 1 || track_step > ROWS_PER_PATTERN) fail(where, "step must be 1 to 64");
        } else {
          fail(where, "unknown track option '" + words[i] + "' (expected inst=NAME or step=N)");
        }
      }
      // The track is copied into the map first, and the pointer is taken to that copy, so the rows
      // of the following lines land in the song.
      track = &(song.tracks[t.name] = t);
      block_where = where;
    } else if (key == "pattern") {
      if (words.size() != 2) fail(where, "expected: pattern NUMBER");
      const int n = parse_int_or_fail(words[1], where, "pattern number");
      if (n < 0 || n >= MAX_PATTERNS) fail(where, "pattern number must be 0 to 61");
      if (song.patterns.count(n)) fail(where, "pattern " + words[1] + " is defined twice (first at " + song.patterns[n].where + ")");
      PatternSource p;
      p.number = n;
      p.where = where;
      pattern = &(song.patterns[n] = p);
      block_where = where;
    } else if (key == "size") {
      if (words.size() != 2) fail(where, "expected: size BYTES (the module's exact length)");
      // Zero stands for "not given", which works because a size of 0 is refused below.
      if (song.module_bytes) fail(where, "size is given twice (first at " + song.size_where + ")");
      song.module_bytes = parse_int_or_fail(words[1], where, "size");
      if (song.module_bytes <= 0) fail(where, "size must be above 0");
      song.size_where = where;
    } else if (key == "order") {
      for (std::size_t i = 1; i < words.size(); ++i) {
        const int n = parse_int_or_fail(words[i], where, "order entry");
        if (n < 0 || n >= MAX_PATTERNS) fail(where, "order entry must be a pattern 0 to 61");
        // Entries are appended, so a long order list may be spread over several lines or texts, in
        // the order they are parsed.
        song.order.push_back(n);
      }
    } else {
      fail(where, "unknown line '" + key + "' (expected title, size, instrument, track, pattern or order)");
    }
  }
  // A block must close in the text that opened it. The message gives the line where the block
  // began, since the end of the text would not help to find it.
  if (track) fail(block_where, "track '" + track->name + "' has no 'end'");
  if (pattern) fail(block_where, "pattern has no 'end'");
}

// Reads the song without changing it, which keeps the row and track pointers gathered below valid.
// Each pattern is first filled from its tracks, then the cues and fx are put on top.
CompiledSong compile_song(const Song& song, const SongRules& rules) {
  CompiledSong out;
  out.title = song.title;
  if (song.order.empty()) throw SongError("the song has no order list");
  if (song.order.size() > MAX_SONG_LENGTH) throw SongError("the order list is longer than 128 positions");
  out.order = song.order;
  // max_element needs a non-empty list, which the check above ensures. An order of 0 1 3 1 gives a
  // count of 4, so pattern 2 must exist although it is never played.
  const int count = 1 + *std::max_element(song.order.begin(), song.order.end());
  for (int n = 0; n < count; ++n)
    if (!song.patterns.count(n))
      throw SongError("pattern " + std::to_string(n) + " is missing (every pattern up to the highest in the order list is stored; define unused ones empty)");
  for (const auto& [n, p] : song.patterns)
    if (n >= count) throw SongError(p.where + ": pattern " + std::to_string(n) + " is above the highest pattern in the order list");
  // Together the two loops above leave exactly the pattern numbers 0 to count - 1, so each map key
  // is a valid index here. The new cells start as all zeros, which means empty.
  out.patterns.resize(static_cast<std::size_t>(count));

  for (const auto& [n, src] : song.patterns) {
    PatternData& pat = out.patterns[static_cast<std::size_t>(n)];
    for (int ch = 0; ch < CHANNELS; ++ch) {
      const std::vector<TrackRef>& refs = src.channels[ch];
      // A silent or unmentioned channel keeps its zero cells.
      if (refs.empty() || (refs.size() == 1 && refs[0].track == "-")) continue;
      const std::string here = src.where + ": pattern " + std::to_string(n) + " channel " + std::to_string(ch + 1);
      // Lay the referenced tracks end to end, repeated until the pattern's 64 rows are full.
      std::vector<std::pair<const TrackRow*, const TrackRef*>> rows;
      std::vector<const Track*> tracks;
      for (const TrackRef& ref : refs) {
        auto it = song.tracks.find(ref.track);
        if (it == song.tracks.end()) throw SongError(here + ": unknown track '" + ref.track + "'");
        // Each row keeps the reference it came through, because the same track may appear twice
        // with different transpositions.
        for (const TrackRow& r : it->second.rows) rows.emplace_back(&r, &ref);
        tracks.push_back(&it->second);
      }
      const std::size_t length = rows.size();
      // Two tracks of 16 rows give 32 and play twice; 16 and 32 give 48 and are refused. The
      // remainder needs a length above 0, which parse_song_text provides by refusing tracks
      // without rows.
      if (length > ROWS_PER_PATTERN || ROWS_PER_PATTERN % length != 0)
        throw SongError(here + ": the tracks give " + std::to_string(length) + " rows, which does not divide 64");
      std::size_t track_index = 0, in_track = 0;
      // Notes which track each laid-out row came from, for its default instrument and for
      // messages. With tracks of 16 and 48 rows, rows 0 to 15 belong to index 0 and rows 16 to 63
      // to index 1.
      std::vector<std::size_t> owner(length);
      for (std::size_t i = 0; i < length; ++i) {
        while (in_track >= tracks[track_index]->rows.size()) {
          ++track_index;
          in_track = 0;
        }
        owner[i] = track_index;
        ++in_track;
      }
      for (int row = 0; row < ROWS_PER_PATTERN; ++row) {
        // Wraps around to repeat the tracks: with a length of 16, pattern row 40 reads laid-out
        // row 8.
        const std::size_t i = static_cast<std::size_t>(row) % length;
        const TrackRow& tr = *rows[i].first;
        const TrackRef& ref = *rows[i].second;
        const Track& track = *tracks[owner[i]];
        // Swaps the line number of the track's definition for the line of this row. Cutting at the
        // last colon keeps any colon inside the file name.
        const std::string at = track.where.substr(0, track.where.rfind(':')) + ":" + std::to_string(tr.line) +
                               " (track " + track.name + ", " + here.substr(here.find("pattern")) + ", row " + std::to_string(row) + ")";
        Cell& cell = pat.rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(ch)];
        if (tr.note >= 0) {
          // An instrument written on the note with '@' wins over the track's inst= default.
          const std::string ins_name = tr.instrument.empty() ? track.instrument : tr.instrument;
          if (ins_name.empty()) throw SongError(at + ": a note without an instrument (give the track inst=NAME or write NOTE@NAME)");
          const Instrument* ins = find_instrument(song, ins_name);
          if (!ins) throw SongError(at + ": unknown instrument '" + ins_name + "'");
          // The range is checked after transposing. C-2 (12) with +12 becomes 24, period 214; a
          // written B-3 (35) compiles only if it is moved down by at least 2, to A-3 (33).
          const int note = tr.note + ref.transpose;
          if (note < 0 || note > NOTE_HIGHEST_USED)
            throw SongError(at + ": note " + note_name(tr.note) + " transposed by " + std::to_string(ref.transpose) +
                            " leaves the range C-1..A-3");
          cell.period = NOTE_PERIODS[static_cast<std::size_t>(note)];
          cell.sample = static_cast<uint8_t>(ins->slot);
        } else if (tr.fixed_note) {
          const Instrument* ins = find_instrument(song, tr.instrument);
          if (!ins) throw SongError(at + ": unknown instrument '" + tr.instrument + "'");
          if (ins->note < 0) throw SongError(at + ": instrument '" + ins->name + "' has no default note=, write a note");
          cell.period = NOTE_PERIODS[static_cast<std::size_t>(ins->note)];
          cell.sample = static_cast<uint8_t>(ins->slot);
        }
        // Effects are stored whether or not the row has a note, so a row can change a sound that
        // is already playing.
        if (tr.has_effect) {
          cell.effect = static_cast<uint8_t>(tr.effect);
          cell.param = static_cast<uint8_t>(tr.param);
        }
      }
    }
    // This runs after all channels are laid out, so a clash is also found with an effect that came
    // from a repeated track.
    for (const Overlay& o : src.overlays) {
      Cell& cell = pat.rows[static_cast<std::size_t>(o.row)][static_cast<std::size_t>(o.channel)];
      const std::string at = src.where.substr(0, src.where.rfind(':')) + ":" + std::to_string(o.line) + ": pattern " +
                             std::to_string(n) + " channel " + std::to_string(o.channel + 1) + " row " + std::to_string(o.row);
      if (o.effect == CUE_EFFECT && !rules.scene_cues)
        throw SongError(at + ": this song carries no scene cues (effect 6 is for the TIME module only)");
      // The test also catches an earlier cue or fx line on the same cell, since that one has
      // already been written into it.
      if (cell.has_effect())
        throw SongError(at + ": the cell already carries effect " + std::string(1, "0123456789ABCDEF"[cell.effect]) +
                        " from its track; move the track's effect or the cue/fx");
      // Only effect and parameter are written, so a cue or fx may share its cell with a note.
      cell.effect = static_cast<uint8_t>(o.effect);
      cell.param = static_cast<uint8_t>(o.param);
    }
  }
  return out;
}

}  // namespace song_compiler
