/*
 * Turns the command line into an Options value and refuses bad input with UsageError.
 * parse_options walks the arguments once from left to right, matching words against the program
 * table and options against a chain of names, and checks values as it reads them. Rules that
 * involve several options wait until the walk is over, so their order on the command line does not
 * matter. The name tables serve both directions: parsing looks up by name, while program_name and
 * device_name look up by value.
 */
#include "host/options.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <string_view>

#include "host/contact_sheet.h"

namespace host {

namespace {

struct ProgramName {
  const char* name;
  ProgramChoice program;
};
// A new program needs a row here, or the parser refuses its name and program_name answers "?". The
// list in the unknown-program message and the one in the help text are separate literals to extend
// as well.
constexpr ProgramName PROGRAMS[] = {
    {"demo", ProgramChoice::demo},           {"intro", ProgramChoice::intro},
    {"presentation", ProgramChoice::presentation}, {"timepart", ProgramChoice::timepart},
    {"vectorpart", ProgramChoice::vectorpart}, {"endpart", ProgramChoice::endpart},
    {"modplay", ProgramChoice::modplay},
};

struct DeviceName {
  const char* name;
  Device device;
};
// Names are compared exactly, so "DAC" is refused.
constexpr DeviceName DEVICES[] = {
    {"speaker", Device::speaker}, {"dac", Device::dac}, {"blaster", Device::blaster}};

// A whole non-negative decimal integer, nothing else around it.
std::optional<uint64_t> parse_count(std::string_view text) {
  uint64_t value = 0;
  if (text.empty() || text[0] == '+' || text[0] == '-') return std::nullopt;
  // from_chars skips no blanks and does not throw: a number too large for 64 bits comes back as an
  // error code.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text: "10x" converts to 10 but stops before the x.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::set<uint64_t> parse_frame_list(std::string_view text) {
  // The set sorts the numbers and drops repeats, so "30,10,10" becomes {10, 30}.
  std::set<uint64_t> frames;
  size_t start = 0;
  // Empty text and a trailing comma both give an empty item, which is refused. A returned set
  // therefore holds at least one number, and parse_options can read an empty frame_numbers as
  // --frames not given.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(start, end - start);
    const auto n = parse_count(item);
    if (!n)
      throw UsageError("--frames: '" + std::string(item) +
                       "' is not a frame number (a list like 10,20,30)");
    frames.insert(*n);
    start = end + 1;
  }
  return frames;
}

}  // namespace

const char* program_name(ProgramChoice program) {
  for (const ProgramName& p : PROGRAMS)
    if (p.program == program) return p.name;
  return "?";
}

const char* device_name(Device device) {
  for (const DeviceName& d : DEVICES)
    if (d.device == device) return d.name;
  return "?";
}

Options parse_options(const std::vector<std::string>& args) {
  Options o;
  // --help wins wherever it stands, even in the place of another option's value, and nothing else
  // is checked then.
  if (std::find(args.begin(), args.end(), "--help") != args.end()) {
    o.help = true;
    return o;
  }

  std::set<std::string> seen;
  bool have_program = false;
  // True between modplay and its FILE. Options may stand in between: in "modplay --device dac
  // song.mod" the option consumes dac, and song.mod becomes the module.
  bool want_module = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    const bool looks_like_option = arg.size() > 1 && arg[0] == '-';
    // Only a double dash marks an option here, so a module file's name may start with a single
    // dash. This test has to precede the program lookup, which would refuse the file name as a
    // second program.
    if (want_module && arg.rfind("--", 0) != 0) {
      if (arg.empty()) throw UsageError("modplay needs a module FILE, not an empty name");
      o.module_file = arg;
      want_module = false;
      continue;
    }
    if (!looks_like_option) {
      if (have_program) throw UsageError("unexpected argument '" + arg + "'");
      auto p = std::find_if(std::begin(PROGRAMS), std::end(PROGRAMS),
                            [&](const ProgramName& pn) { return arg == pn.name; });
      if (p == std::end(PROGRAMS))
        throw UsageError("unknown program '" + arg +
                         "' (demo, intro, presentation, timepart, vectorpart, endpart, modplay FILE)");
      o.program = p->program;
      have_program = true;
      want_module = o.program == ProgramChoice::modplay;
      continue;
    }

    // An option: "--name", "--name=value"; a single-dash word is no option of ours.
    std::string name = arg;
    std::optional<std::string> inline_value;
    if (const size_t eq = arg.find('='); eq != std::string::npos) {
      name = arg.substr(0, eq);
      inline_value = arg.substr(eq + 1);
    }
    // The key is the name without its value, so "--wav=a --wav b" counts as a repeat too.
    if (!seen.insert(name).second) throw UsageError(name + " given twice");

    auto flag = [&](bool& target) {
      if (inline_value) throw UsageError(name + " takes no value");
      target = true;
    };
    // Moves i past a separate value so that the loop does not read it as an argument of its own.
    // Call it once per option: a second call would consume the following argument as well.
    auto value = [&]() -> std::string {
      if (inline_value) return *inline_value;
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
      return args[++i];
    };
    // Refuses an empty name, as in "--frames-dir=", because the checks after the loop read an
    // empty frames_dir or contact_sheet_file as not given.
    auto file_value = [&](std::string& target) {
      target = value();
      if (target.empty()) throw UsageError(name + " needs a file name");
    };

    if (name == "--headless") {
      flag(o.headless);
    } else if (name == "--stats") {
      flag(o.stats);
    } else if (name == "--device") {
      const std::string v = value();
      auto d = std::find_if(std::begin(DEVICES), std::end(DEVICES),
                            [&](const DeviceName& dn) { return v == dn.name; });
      if (d == std::end(DEVICES))
        throw UsageError("--device: unknown device '" + v + "' (speaker, dac, blaster)");
      o.device = d->device;
    } else if (name == "--quality") {
      const std::string v = value();
      const auto q = parse_count(v);
      // Compared in 64 bits before narrowing to int, so a huge number cannot wrap into the valid
      // range.
      if (!q || *q > uint64_t(MAX_QUALITY))
        throw UsageError("--quality: '" + v + "' is not a level from 0 to 5");
      o.quality = int(*q);
    } else if (name == "--seconds") {
      const std::string v = value();
      o.run_time = parse_seconds(v, MAX_RUN_SECONDS);
      // parse_seconds truncates below a picosecond, so "0.0000000000001" comes out as 0 and is
      // refused too.
      if (!o.run_time || *o.run_time == 0)
        throw UsageError("--seconds: '" + v + "' is not a time in seconds above 0 (e.g. 12.5)");
    } else if (name == "--wav") {
      file_value(o.wav_file);
    } else if (name == "--y4m") {
      file_value(o.y4m_file);
    } else if (name == "--contact-sheet") {
      file_value(o.contact_sheet_file);
    } else if (name == "--frames-dir") {
      file_value(o.frames_dir);
    } else if (name == "--every") {
      const std::string v = value();
      o.every = parse_count(v);
      if (!o.every || *o.every == 0)
        throw UsageError("--every: '" + v + "' is not a frame count of 1 or more");
    } else if (name == "--frames") {
      o.frame_numbers = parse_frame_list(value());
    } else if (name == "--keys") {
      // main tells a bad command line by the UsageError type. Without this conversion a bad script
      // would end with status 1 instead of 2.
      try {
        o.keys = parse_key_script(value());
      } catch (const std::invalid_argument& e) {
        throw UsageError(e.what());
      }
    } else {
      throw UsageError("unknown option '" + name + "'");
    }
  }

  // Still set when the arguments ran out before a file name, even if options followed modplay.
  if (want_module) throw UsageError("modplay needs a module FILE");
  if (o.every && !o.frame_numbers.empty())
    throw UsageError("--every and --frames exclude each other");
  // At most one of the two is set by now, so testing every is enough to name the right option in
  // the message.
  if ((o.every || !o.frame_numbers.empty()) && o.frames_dir.empty() && o.contact_sheet_file.empty())
    throw UsageError(std::string(o.every ? "--every" : "--frames") +
                     " needs --frames-dir or --contact-sheet");
  if (!o.contact_sheet_file.empty()) {
    std::optional<double> seconds;
    // Without --seconds the length stays empty, which tells thumbnails_needed that it is unknown.
    if (o.run_time) seconds = double(*o.run_time) / double(pc::PS_PER_S);
    const auto needed = ContactSheet::thumbnails_needed(o.every, o.frame_numbers, seconds);
    // An empty result gives no count to hold against the limit, so the options are accepted.
    if (needed && *needed > ContactSheet::MAX_THUMBNAILS)
      throw UsageError("--contact-sheet: this takes up to " + std::to_string(*needed) +
                       " thumbnails, more than a sheet's " + std::to_string(ContactSheet::MAX_THUMBNAILS) +
                       (o.every ? " (take a larger --every)" : " (list fewer --frames)"));
  }
  return o;
}

std::string help_text() {
  // The raw string prints line breaks and columns as typed. Its lists and limits, such as 0..5 and
  // 512, are not derived from the tables or constants, so a change there has to be repeated here.
  return R"(usage: demo [PROGRAM] [OPTIONS]

Runs a program on the emulated PC, in a window (with sound) or headless.

PROGRAM:
  demo                         the whole demonstration, every part in turn (default)
  intro, presentation, timepart, vectorpart, endpart
                               one part alone
  modplay FILE                 play a four-channel tracker module file until Esc

OPTIONS:
  --device speaker|dac|blaster the loader's output device (default blaster)
  --quality 0..5               the loader's quality level (default 5)
  --headless                   no window: run as fast as possible
  --seconds S                  stop after S seconds of virtual time
  --wav FILE                   write the sound (48 kHz, 16-bit mono WAV)
  --frames-dir DIR             write frames as PNG, DIR/frame_NNNNNN.png (NNNNNN = frame number)
  --every N                    with --frames-dir / --contact-sheet: every Nth frame
                               (frame numbers that are multiples of N; frames-dir default 1)
  --frames A,B,...             with --frames-dir / --contact-sheet: just these frame numbers
  --y4m FILE                   write every frame as a 640x480 Y4M stream (ffmpeg reads it)
  --contact-sheet FILE         one PNG with thumbnails of every Nth frame (default: evenly
                               spaced, at most 48 thumbnails over the whole run); at most 512
                               thumbnails: more are refused before the run, and a run of
                               unknown length with --every doubles the spacing at the limit
  --keys T:KEY[,T:KEY...]      scripted keys at virtual seconds T; KEY: esc, ctrl, enter,
                               a-z, 0-9, minus, equals, backspace, tab, lbracket, rbracket
                               (a press and release), +KEY (press), -KEY (release)
  --stats                      print virtual seconds, frames, wall seconds and the
                               real-time factor when the run ends
  --help                       this text

Pictures are scaled to 4:3 (640x480). In the window: F11 or Alt+Enter toggles full screen;
Esc, Ctrl, Enter, letters, digits, - = Backspace Tab [ ] go to the emulated keyboard; closing
the window ends the run. The exit status is the DOS exit code of the program, 0 when the run
was stopped (--seconds, the window closed), 130 / 143 after Ctrl-C / SIGTERM (the outputs are
finished first), 1 with a message on standard error for a file that cannot be used (a module
refused, an output that cannot be written) or a machine fault, 2 for a bad command line.
)";
}

}  // namespace host
