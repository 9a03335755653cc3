/*
 * Gathers song sources into one Song and serialises it as a single byte vector in a fixed order:
 * title, sample headers, order list, signature, pattern cells, sample data. The loaders feed
 * parse_song_text, which adds each file to the same Song; build_module then compiles the patterns,
 * synthesises the instruments into slots and checks both before the first byte is written. Faults
 * found here leave as SongError, so a caller never receives a partial module.
 */
#include "tools/song_compiler/module.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "tools/song_compiler/synth.h"

namespace song_compiler {

namespace {

constexpr std::size_t TITLE_BYTES = 20;
constexpr std::size_t SAMPLE_NAME_BYTES = 22;
constexpr std::size_t ORDER_ENTRIES = 128;
constexpr std::size_t CELL_BYTES = 4;
constexpr uint8_t RESTART_BYTE = 127;  // the value trackers write when no restart is meant
constexpr const char* SIGNATURE = "M.K.";
constexpr uint16_t NO_LOOP_WORDS = 1;  // repeat length of one word: the sample plays once

// High byte first whatever the host's byte order: 428 (1ACh) goes out as 01h, ACh.
void put_word_be(std::vector<uint8_t>& out, uint16_t w) {
  out.push_back(static_cast<uint8_t>(w >> 8));
  out.push_back(static_cast<uint8_t>(w & 0xFF));
}

// Writes exactly size bytes: shorter text is filled with zeros, longer text is cut with no
// terminator, so the fields after it keep their offsets.
void put_text(std::vector<uint8_t>& out, const std::string& text, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) out.push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

}  // namespace

Song load_song_files(const std::vector<std::string>& paths) {
  Song song;
  for (const std::string& path : paths) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SongError(path + ": cannot read the file");
    std::ostringstream text;
    text << in.rdbuf();
    parse_song_text(text.str(), path, song);
  }
  return song;
}

Song load_song_folder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_directory(folder, error)) throw SongError(folder + ": not a folder");
  std::vector<std::string> paths;
  // If the folder cannot be opened, the iterator starts at its end and the loop body never runs.
  // The error test therefore comes before the empty test, which would otherwise report the wrong
  // cause.
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    if (entry.is_regular_file() && entry.path().extension() == ".song") paths.push_back(entry.path().string());
  if (error) throw SongError(folder + ": cannot list the folder: " + error.message());
  if (paths.empty()) throw SongError(folder + ": holds no .song files");
  // Directory order is unspecified, so sorting makes the parse order repeatable. The comparison is
  // by character: "10.song" comes before "2.song".
  std::sort(paths.begin(), paths.end());
  return load_song_files(paths);
}

std::vector<uint8_t> build_module(const Song& song, const SongRules& rules) {
  const CompiledSong compiled = compile_song(song, rules);
  std::vector<SampleData> samples(SAMPLE_SLOTS);
  // Points into song.instruments, which outlives this call; null marks a slot that no instrument
  // defines.
  std::vector<const Instrument*> by_slot(SAMPLE_SLOTS, nullptr);
  for (const Instrument& ins : song.instruments) {
    SampleData s = synthesise(ins);
    if (s.bytes.size() > static_cast<std::size_t>(MAX_SAMPLE_BYTES))
      throw SongError(ins.where + ": the sample of '" + ins.name + "' is " + std::to_string(s.bytes.size()) +
                      " bytes, above the " + std::to_string(MAX_SAMPLE_BYTES) + " the music system can count");
    if (ins.stored_bytes) {
      // Padding with silence after the sound (and after any loop, which the player never
      // leaves) keeps the sound as it is and fixes the stored length.
      if (s.bytes.size() > static_cast<std::size_t>(ins.stored_bytes))
        throw SongError(ins.where + ": the sample of '" + ins.name + "' is " + std::to_string(s.bytes.size()) +
                        " bytes, longer than its bytes=" + std::to_string(ins.stored_bytes));
      s.bytes.resize(static_cast<std::size_t>(ins.stored_bytes), 0);
    }
    // Slots count from 1 in the song and from 0 here, so ins.slot must lie between 1 and
    // SAMPLE_SLOTS.
    samples[static_cast<std::size_t>(ins.slot - 1)] = std::move(s);
    by_slot[static_cast<std::size_t>(ins.slot - 1)] = &ins;
  }
  // Sample 0 in a cell means none, and is tested first so that the index never drops below zero.
  for (const PatternData& p : compiled.patterns)
    for (const auto& row : p.rows)
      for (const Cell& c : row)
        if (c.sample && !by_slot[c.sample - 1u])
          throw SongError("a pattern plays sample " + std::to_string(c.sample) + ", which no instrument defines");

  std::vector<uint8_t> out;
  put_text(out, compiled.title, TITLE_BYTES);
  for (int slot = 0; slot < SAMPLE_SLOTS; ++slot) {
    const Instrument* ins = by_slot[static_cast<std::size_t>(slot)];
    const SampleData& s = samples[static_cast<std::size_t>(slot)];
    put_text(out, ins ? ins->name : std::string(), SAMPLE_NAME_BYTES);
    // Lengths and loop points are stored in 16-bit words, not bytes: 1000 bytes are written as
    // 500.
    put_word_be(out, static_cast<uint16_t>(s.bytes.size() / 2));
    out.push_back(0);  // finetune
    out.push_back(static_cast<uint8_t>(ins ? ins->volume : 0));
    put_word_be(out, static_cast<uint16_t>(s.loop_start / 2));
    put_word_be(out, s.loop_length ? static_cast<uint16_t>(s.loop_length / 2) : NO_LOOP_WORDS);
  }
  out.push_back(static_cast<uint8_t>(compiled.order.size()));
  out.push_back(RESTART_BYTE);
  // Unused entries are 0, so they never raise the highest pattern number found by a reader that
  // scans all 128.
  for (std::size_t i = 0; i < ORDER_ENTRIES; ++i)
    out.push_back(i < compiled.order.size() ? static_cast<uint8_t>(compiled.order[i]) : 0);
  put_text(out, SIGNATURE, 4);
  for (const PatternData& p : compiled.patterns)
    for (const auto& row : p.rows)
      for (const Cell& c : row) {
        // The sample number is split around the period: sample 17 (11h), period 428 (1ACh), effect
        // Fh and parameter 6 give 11h, ACh, 1Fh, 06h. The period must fit 12 bits and the effect
        // 4.
        out.push_back(static_cast<uint8_t>((c.sample & 0xF0) | (c.period >> 8)));
        out.push_back(static_cast<uint8_t>(c.period & 0xFF));
        out.push_back(static_cast<uint8_t>(((c.sample & 0x0F) << 4) | c.effect));
        out.push_back(c.param);
      }
  static_assert(CELL_BYTES * CHANNELS * ROWS_PER_PATTERN == 1024);
  // Must follow the slot order of the headers: no offsets are stored, so a reader finds each
  // sample by adding up the lengths before it.
  for (const SampleData& s : samples)
    for (int8_t b : s.bytes) out.push_back(static_cast<uint8_t>(b));
  // A module_bytes of 0 asks for no particular size.
  if (song.module_bytes && out.size() != static_cast<std::size_t>(song.module_bytes))
    throw SongError(song.size_where + ": the module comes out at " + std::to_string(out.size()) + " bytes, not " +
                    std::to_string(song.module_bytes) + " (" +
                    (out.size() > static_cast<std::size_t>(song.module_bytes) ? "shorten" : "lengthen") +
                    " a sample, e.g. with bytes=N on a one-shot instrument)");
  return out;
}

}  // namespace song_compiler
