// The `demo` command line:
//
//   demo [PROGRAM] [OPTIONS]
//   PROGRAM: demo (default), intro, presentation, timepart, vectorpart, endpart, modplay FILE
//
// Options take their value as the next argument or after '=' ("--seconds 5", "--seconds=5").
// Each option may be given once. Anything unknown, malformed or contradictory is a
// `UsageError` with a one-line message; nothing is checked against the file system here
// (that happens when the run starts).
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/key_script.h"
#include "music/part_manifest.h"
#include "pc/types.h"

namespace host {

enum class ProgramChoice { demo, intro, presentation, timepart, vectorpart, endpart, modplay };

// The loader's output devices, with the loader's device numbers.
enum class Device : uint8_t {
  speaker = music::DEVICE_SPEAKER,
  dac = music::DEVICE_LPT_DAC,
  blaster = music::DEVICE_SOUND_BLASTER,
};

constexpr int MAX_QUALITY = music::manifest::MAX_QUALITY;
// Longest run --seconds accepts: far beyond any program, far below overflow of virtual time.
constexpr double MAX_RUN_SECONDS = 1e6;

struct Options {
  ProgramChoice program = ProgramChoice::demo;
  std::string module_file;  // modplay FILE
  Device device = Device::blaster;
  int quality = MAX_QUALITY;
  bool headless = false;
  std::optional<pc::Picoseconds> run_time;  // --seconds
  std::string wav_file;
  std::string frames_dir;
  std::optional<uint64_t> every;     // --every N: frame numbers that are multiples of N
  std::set<uint64_t> frame_numbers;  // --frames a,b,c
  std::string y4m_file;
  std::string contact_sheet_file;
  std::vector<KeyEvent> keys;
  bool stats = false;
  bool help = false;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `args` are the arguments after the program name. With --help anywhere, returns at once with
// `help` set and nothing else checked.
Options parse_options(const std::vector<std::string>& args);

const char* program_name(ProgramChoice program);
const char* device_name(Device device);

// The text --help prints.
std::string help_text();

}  // namespace host
