#include "loader/loader.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <stdexcept>

#include "music/module.h"
#include "music/music.h"
#include "music/music_system.h"
#include "pc/program.h"
#include "pc/services.h"
#include "pc/types.h"

namespace loader {

namespace {

using music::loader_link::SEGMENT;

// The loader's data piece.
namespace data {
// The areas must not overlap, and the bytes below 0010h belong to the service routine's entry and
// records. The parameters end at 0020h + 274 = 0132h, below the block at 0140h; the program name
// ends at 01D0h + 128 = 0250h, exactly where the message starts.
constexpr uint16_t ENTRY_TABLE = 0x0010;    // `MusicEntryTable`
constexpr uint16_t PARAMS = 0x0020;         // `PlayerParams`, 274 bytes
constexpr uint16_t EXEC_BLOCK = 0x0140;     // DOS 4Bh parameter block
constexpr uint16_t EXEC_BLOCK_BYTES = 14;   // environment, tail pointer, two FCB pointers
constexpr uint16_t CHILD_TAIL = 0x0150;     // a child's command tail: length, text, 0Dh
constexpr uint16_t PROGRAM_NAME = 0x01D0;   // ASCIIZ
constexpr uint16_t PROGRAM_NAME_BYTES = 128;
constexpr uint16_t MESSAGE = 0x0250;        // "$"-terminated text for DOS 09h
constexpr uint16_t MESSAGE_BYTES = 256;
constexpr uint16_t BYTES = 0x0350;
}  // namespace data

constexpr uint16_t EXEC_TAIL_POINTER = 2;
constexpr uint8_t TAIL_END = 0x0D;
constexpr size_t DOS_TAIL_MAX = 126;
using pc::PARAGRAPH_BYTES;
constexpr uint8_t EXIT_BAD_TAIL = 1;
constexpr uint8_t EXIT_CANNOT_RUN = 1;

constexpr size_t TEXT_COLUMNS = 80;

// The module player's text screen: one line per fact, the play position rewritten in place.
constexpr uint8_t SCREEN_TITLE_LINE = 1;
constexpr uint8_t SCREEN_DEVICE_LINE = 2;
constexpr uint8_t SCREEN_POSITION_LINE = 4;
constexpr uint8_t SCREEN_KEYS_LINE = 6;
constexpr uint16_t ROWS_PER_PATTERN = 64;
constexpr uint16_t MAX_SONG_POSITIONS = 128;

constexpr pc::Picoseconds KEY_POLL_INTERVAL_PS = pc::PS_PER_MS;

constexpr char OPTION_PREFIX = '/';
constexpr char DEVICE_OPTION = 'D';
constexpr char QUALITY_OPTION = 'Q';
constexpr char MODULE_OPTION = 'M';
constexpr char OPTION_SEPARATOR = ':';

// Both the parser and `command_tail` ask this, which keeps every accepted device number inside the
// rows of `TIME_RATE_TABLE`.
bool device_has_driver(int device) {
  return device == music::DEVICE_SPEAKER || device == music::DEVICE_LPT_DAC ||
         device == music::DEVICE_SOUND_BLASTER;
}

uint16_t device_parameter(uint8_t device, uint8_t quality) {
  switch (device) {
    case music::DEVICE_LPT_DAC: return pc::LPT1_DATA_PORT;
    case music::DEVICE_SOUND_BLASTER: return pc::BLASTER_BASE_PORT;
    default: return speaker_pulse_range(quality);
  }
}

// When `error` is set, `options` may be half filled or hold a refused value, so callers check
// `error` first.
struct ParsedTail {
  LoaderOptions options;
  std::string error;  // empty when the tail is good
};

// "/X:digit" with X the option letter; -1 when the token is not that.
int single_digit_option(const std::string& token) {
  // The length test comes first, so the two index reads stay inside the token. It also refuses
  // more than one digit: "/D:12" gives -1 and ends up as an unknown option.
  if (token.size() != 4 || token[2] != OPTION_SEPARATOR || !std::isdigit(static_cast<unsigned char>(token[3])))
    return -1;
  return token[3] - '0';
}

// Walks the tail blank by blank and stops at the first bad token, so one error is reported. "/D:1
// /Q:3 A.EXE" gives device 1, quality 3 and one program; options not named keep the defaults of
// `LoaderOptions`.
ParsedTail parse_tail(const std::string& tail) {
  ParsedTail parsed;
  LoaderOptions& o = parsed.options;
  size_t at = 0;
  while (at < tail.size()) {
    while (at < tail.size() && tail[at] == ' ') ++at;
    if (at >= tail.size()) break;
    size_t end = tail.find(' ', at);
    if (end == std::string::npos) end = tail.size();
    const std::string token = tail.substr(at, end - at);
    if (token[0] != OPTION_PREFIX) {
      o.programs.push_back(token);
    } else {
      // Upper-casing lets "/d:1" work like "/D:1". A lone "/" gives letter 0, which matches no
      // option.
      const char letter = token.size() > 1 ? char(std::toupper(static_cast<unsigned char>(token[1]))) : 0;
      // The token has at least three characters here, so `at + 3` is at most the tail's length and
      // `substr` accepts it even when nothing follows the colon.
      if (letter == MODULE_OPTION && token.size() > 2 && token[2] == OPTION_SEPARATOR) {
        o.module_file = tail.substr(at + 3);  // the rest of the tail, blanks included
        while (!o.module_file.empty() && o.module_file.back() == ' ') o.module_file.pop_back();
        if (o.module_file.empty()) parsed.error = "no module file after /M:";
        break;
      }
      const int value = single_digit_option(token);
      if (letter == DEVICE_OPTION && value >= 0) {
        if (!device_has_driver(value)) parsed.error = "device " + std::to_string(value) + " has no driver (use 0, 1 or 5)";
        // A refused value is stored as well, but the error check below returns before anything
        // uses it.
        o.device = uint8_t(value);
      } else if (letter == QUALITY_OPTION && value >= 0) {
        if (value > MAX_QUALITY) parsed.error = "quality must be 0 to 5";
        o.quality = uint8_t(value);
      } else {
        parsed.error = "unknown option " + token;
      }
    }
    if (!parsed.error.empty()) return parsed;
    at = end;
  }
  if (o.programs.empty() && o.module_file.empty()) parsed.error = "nothing to run";
  if (!o.programs.empty() && !o.module_file.empty()) parsed.error = "give programs or a module file, not both";
  // The path needs one byte of its field for the closing zero, so a path as long as the field is
  // already too long.
  if (o.module_file.size() >= music::player_params::MODULE_FILE_NAME_BYTES) parsed.error = "module path too long";
  return parsed;
}

class Loader : public pc::Program {
 public:
  // `main` uses these pieces by index: 0 is the loader's data, 1 the music image. The music image
  // must stay last, since `keep_only_image` takes its end as the end of the block.
  std::vector<pc::ImagePiece> image() const override {
    return {{"LOADER", {}, data::BYTES}, {"MUSIC", {}, music::MusicSystem::IMAGE_BYTES}};
  }

  void main(pc::ProgramContext& context) override {
    // Set before the tail is parsed, because `print` and `exit_with` already need the CPU and the
    // data segment to report a bad tail.
    cpu_ = &context.cpu;
    data_ = context.piece_segments[0];
    const ParsedTail parsed = parse_tail(context.command_tail);
    if (!parsed.error.empty()) {
      print("LOADER: " + parsed.error +
            "\r\nusage: LOADER [/D:0|1|5] [/Q:0-5] PROGRAM ... | LOADER [/D:n] [/Q:n] /M:FILE\r\n");
      exit_with(EXIT_BAD_TAIL);
    }
    options_ = parsed.options;
    // Must come before any child is started: until the block shrinks, the memory behind the image
    // is not free for them.
    keep_only_image(context);
    // Created before the tables are filled, since `fill_entry_table` asks it for its entry
    // addresses.
    music_ = std::make_unique<music::MusicSystem>(context.cpu, context.piece_segments[1]);
    register_service();
    fill_player_params();
    fill_entry_table();
    fill_loader_link();
    if (!options_.module_file.empty()) {
      play_module();
    } else {
      run_programs();
    }
  }

 private:
  pc::Memory& mem() { return cpu_->mem(); }

  void dos(pc::Regs& r) { cpu_->software_int(pc::DOS_INT, r); }

  [[noreturn]] void exit_with(uint8_t code) {
    pc::Regs r;
    r.ax = uint16_t(pc::DOS_EXIT << 8 | code);
    dos(r);
    throw std::logic_error("DOS function 4Ch returned");
  }

  void print(std::string text) {
    for (char& c : text)
      if (c == '$') c = '?';  // DOS 09h ends at '$'
    if (text.size() >= data::MESSAGE_BYTES) text.resize(data::MESSAGE_BYTES - 1);
    for (size_t i = 0; i < text.size(); ++i) mem().write8(data_, uint16_t(data::MESSAGE + i), uint8_t(text[i]));
    mem().write8(data_, uint16_t(data::MESSAGE + text.size()), '$');
    pc::Regs r;
    r.set_ah(pc::DOS_PRINT);
    r.ds = data_;
    r.dx = data::MESSAGE;
    dos(r);
  }

  // The block keeps the PSP and the image; the rest goes back to DOS for the children.
  void keep_only_image(pc::ProgramContext& context) {
    const uint32_t music_paragraphs = (music::MusicSystem::IMAGE_BYTES + PARAGRAPH_BYTES - 1) / PARAGRAPH_BYTES;
    pc::Regs r;
    r.set_ah(pc::DOS_RESIZE);
    r.es = context.psp_segment;
    r.bx = uint16_t(context.piece_segments[1] + music_paragraphs - context.psp_segment);
    dos(r);
  }

  void register_service() {
    // Registered at the same address that `fill_loader_link` publishes; the two must agree. The
    // call count is a word and wraps from 65535 to 0.
    cpu_->register_routine({SERVICE_ROUTINE, data_}, "loader_service", [this](pc::Regs&) {
      mem().write8(data_, SERVICE_LAST_COMMAND, mem().read8(SEGMENT, music::loader_link::COMMAND));
      mem().write16(data_, SERVICE_CALL_COUNT, uint16_t(mem().read16(data_, SERVICE_CALL_COUNT) + 1));
    });
  }

  void fill_player_params() {
    namespace pp = music::player_params;
    // Clearing the whole block leaves the file name empty and the rate and module segment zero,
    // for whoever calls `music_start` to fill in.
    for (uint16_t i = 0; i < pp::BYTES; ++i) mem().write8(data_, uint16_t(data::PARAMS + i), 0);
    mem().write8(data_, data::PARAMS + pp::DEVICE, options_.device);
    mem().write16(data_, data::PARAMS + pp::DEVICE_PARAMETER, device_parameter(options_.device, options_.quality));
    mem().write16(data_, data::PARAMS + pp::OPTIONS, pp::CENTERED_VOLUME);
  }

  void fill_entry_table() {
    namespace et = music::entry_table;
    mem().write_far(data_, data::ENTRY_TABLE + et::START, music_->start_entry());
    mem().write_far(data_, data::ENTRY_TABLE + et::STOP, music_->stop_entry());
    mem().write_far(data_, data::ENTRY_TABLE + et::PARAMS, {data::PARAMS, data_});
  }

  void fill_loader_link() {
    namespace ll = music::loader_link;
    mem().write_far(SEGMENT, ll::SERVICE, {SERVICE_ROUTINE, data_});
    mem().write8(SEGMENT, ll::COMMAND, 0);
    mem().write_far(SEGMENT, ll::MUSIC_TABLE, {data::ENTRY_TABLE, data_});
    // These are byte offsets into a part's rate table, whose rows hold six words. Device 5 gives
    // 60 and quality 3 gives 6, so the rate is the word at offset 66.
    mem().write16(SEGMENT, ll::DEVICE_OFFSET, uint16_t(options_.device * ll::DEVICE_ROW_BYTES));
    mem().write16(SEGMENT, ll::QUALITY_OFFSET, uint16_t(options_.quality * ll::QUALITY_COLUMN_BYTES));
  }

  void stop_music() {
    pc::Regs r;
    cpu_->call_far(music_->stop_entry(), r);
  }

  void run_programs() {
    uint8_t last_code = 0;
    for (const std::string& name : options_.programs) {
      std::string n = name.substr(0, data::PROGRAM_NAME_BYTES - 1);
      for (size_t i = 0; i < n.size(); ++i) mem().write8(data_, uint16_t(data::PROGRAM_NAME + i), uint8_t(n[i]));
      mem().write8(data_, uint16_t(data::PROGRAM_NAME + n.size()), 0);
      mem().write8(data_, data::CHILD_TAIL, 0);
      mem().write8(data_, data::CHILD_TAIL + 1, TAIL_END);
      for (uint16_t i = 0; i < data::EXEC_BLOCK_BYTES; ++i) mem().write8(data_, uint16_t(data::EXEC_BLOCK + i), 0);
      mem().write_far(data_, data::EXEC_BLOCK + EXEC_TAIL_POINTER, {data::CHILD_TAIL, data_});

      pc::Regs r;
      r.ax = uint16_t(pc::DOS_EXEC << 8);
      r.ds = data_;
      r.dx = data::PROGRAM_NAME;
      r.es = data_;
      r.bx = data::EXEC_BLOCK;
      dos(r);
      if (r.carry) {
        print("LOADER: cannot run " + name + " (DOS error " + std::to_string(r.ax) + ")\r\n");
        exit_with(EXIT_CANNOT_RUN);
      }
      if (music_->music_active()) stop_music();
      pc::Regs code;
      code.set_ah(pc::DOS_CHILD_EXIT_CODE);
      dos(code);
      last_code = code.al();
    }
    exit_with(last_code);
  }

  // Text at the start of a screen line through the BIOS (cursor, then teletype), padded with
  // blanks so that a shorter text covers a longer one, then `ending`: "\r\n" for a line that
  // stays, "\r" for one that is rewritten in place (a terminal that echoes the teletype, as the
  // host does without a window, then rewrites it in place too).
  void show_line(uint8_t line, std::string text, const char* ending) {
    text.resize(TEXT_COLUMNS - 1, ' ');  // the last column would move the cursor to the next line
    text += ending;
    pc::Regs r;
    r.set_ah(pc::VIDEO_SET_CURSOR);
    r.set_bh(0);
    r.dx = uint16_t(line << 8);
    cpu_->software_int(pc::VIDEO_INT, r);
    teletype(text);
  }

  void teletype(const std::string& text) {
    for (char c : text) {
      pc::Regs t;
      t.set_ah(pc::VIDEO_TELETYPE);
      t.set_al(uint8_t(c));
      t.set_bh(0);
      cpu_->software_int(pc::VIDEO_INT, t);
    }
  }

  // The position line ends without a line feed; at the end the cursor moves past it.
  void leave_position_line() { teletype("\r\n"); }

  static std::string hex_port(uint16_t port) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string out;
    for (int shift = 12; shift >= 0; shift -= 4)
      if (port >> shift || shift == 0 || !out.empty()) out += DIGITS[(port >> shift) & 0xF];
    return out + "h";
  }

  std::string device_text() const {
    namespace pp = music::player_params;
    const uint16_t parameter = cpu_->mem().read16(data_, data::PARAMS + pp::DEVICE_PARAMETER);
    switch (options_.device) {
      case music::DEVICE_LPT_DAC: return "DAC on the parallel port at " + hex_port(parameter);
      case music::DEVICE_SOUND_BLASTER: return "Sound Blaster at " + hex_port(parameter);
      default: return "PC speaker";
    }
  }

  // The title as stored: 20 bytes of free text, up to a 0 byte; other unprintable bytes show
  // as blanks.
  std::string module_title(uint16_t module_segment) {
    std::string title;
    for (uint16_t i = 0; i < music::module_layout::TITLE_BYTES; ++i) {
      const uint8_t c = mem().read8(module_segment, i);
      if (c == 0) break;
      title += (c >= ' ' && c < 0x7F) ? char(c) : ' ';
    }
    while (!title.empty() && title.back() == ' ') title.pop_back();
    return title.empty() ? "(no title)" : title;
  }

  static std::string two_digits(uint16_t n) {
    std::string digits = std::to_string(n);
    if (digits.size() < 2) digits.insert(digits.begin(), '0');
    return digits;
  }

  // Where the music plays, from the workspace: `MusicWorkspace.row_pointer` names the row the
  // player reads next, so the row being heard is the one it named before its last change. Its
  // song position is the first position from the last one shown on whose pattern that row
  // lies (a pattern that stands at several positions is told apart by going forward).
  struct PlayPosition {
    uint16_t next_row_pointer = 0;
    uint16_t heard_row_pointer = 0;
    uint16_t position = 0;
    bool row_heard = false;  // before the player reads its first row, position 0 row 0 waits
  };

  // A row that follows the one heard before goes on at the same position; any other row (the
  // next pattern, a break or a jump) belongs to a later position, the search wrapping round.
  void follow_position(uint16_t workspace, PlayPosition& at) {
    namespace ws = music::workspace;
    const uint16_t row_pointer = mem().read16(workspace, ws::ROW_POINTER);
    if (row_pointer == at.next_row_pointer) return;
    const uint16_t before = at.heard_row_pointer;
    at.heard_row_pointer = at.next_row_pointer;
    at.next_row_pointer = row_pointer;
    const uint16_t positions = song_positions(workspace);
    const uint16_t pattern_now = mem().read16(workspace, uint16_t(ws::ORDER_OFFSETS + 2 * at.position));
    const bool next_row = !at.row_heard || (at.heard_row_pointer == uint16_t(before + music::PATTERN_ROW_BYTES) &&
                                            uint16_t(at.heard_row_pointer - pattern_now) < music::PATTERN_BYTES);
    at.row_heard = true;
    for (uint16_t k = next_row ? 0 : 1; k <= positions; ++k) {
      const uint16_t p = uint16_t((at.position + k) % positions);
      const uint16_t pattern = mem().read16(workspace, uint16_t(ws::ORDER_OFFSETS + 2 * p));
      if (uint16_t(at.heard_row_pointer - pattern) < music::PATTERN_BYTES) {
        at.position = p;
        break;
      }
    }
    show_position(workspace, at);
  }

  uint16_t song_positions(uint16_t workspace) {
    namespace ws = music::workspace;
    const uint16_t module_segment = mem().read16(workspace, ws::PARAMS + music::player_params::MODULE_SEGMENT);
    const uint16_t order_list = mem().read16(workspace, ws::ORDER_LIST_OFFSET);
    const uint16_t length =
        mem().read8(module_segment, uint16_t(order_list - music::module_layout::SONG_LENGTH_BEFORE_ORDER_LIST));
    return std::clamp<uint16_t>(length, 1, MAX_SONG_POSITIONS);
  }

  void show_position(uint16_t workspace, const PlayPosition& at) {
    namespace ws = music::workspace;
    const uint16_t pattern = mem().read16(workspace, uint16_t(ws::ORDER_OFFSETS + 2 * at.position));
    const uint16_t row = uint16_t((at.heard_row_pointer - pattern) / music::PATTERN_ROW_BYTES % ROWS_PER_PATTERN);
    const uint16_t last = uint16_t(song_positions(workspace) - 1);
    show_line(SCREEN_POSITION_LINE, "Song position " + two_digits(at.position) + " (00-" + two_digits(last) +
                                        ")    Row " + two_digits(row) + " (00-63)",
              "\r");
  }

  void show_player_screen(uint16_t workspace, PlayPosition& at) {
    namespace ws = music::workspace;
    const uint16_t module_segment = mem().read16(workspace, ws::PARAMS + music::player_params::MODULE_SEGMENT);
    const uint16_t rate_hz = mem().read16(data_, data::PARAMS + music::player_params::RATE);
    show_line(SCREEN_TITLE_LINE, "Module: " + module_title(module_segment), "\r\n");
    show_line(SCREEN_DEVICE_LINE, "Sound:  " + device_text() + ", mixing at " + std::to_string(rate_hz) + " Hz",
              "\r\n");
    show_line(SCREEN_KEYS_LINE, "Esc stops.", "\r\n");
    // `music_start` may already have run the first tick, which reads row 0 of position 0.
    at.next_row_pointer = at.heard_row_pointer = mem().read16(workspace, ws::ROW_POINTER);
    at.row_heard = at.next_row_pointer != mem().read16(workspace, ws::ORDER_OFFSETS);
    if (at.row_heard) at.heard_row_pointer = uint16_t(at.next_row_pointer - music::PATTERN_ROW_BYTES);
    show_position(workspace, at);
  }

  void play_module() {
    namespace pp = music::player_params;
    pc::Regs mode;
    mode.ax = uint16_t(pc::VIDEO_SET_MODE << 8 | pc::MODE_TEXT);
    cpu_->software_int(pc::VIDEO_INT, mode);
    const std::string& path = options_.module_file;
    for (size_t i = 0; i < path.size(); ++i)
      mem().write8(data_, uint16_t(data::PARAMS + pp::MODULE_FILE_NAME + i), uint8_t(path[i]));
    mem().write16(data_, data::PARAMS + pp::RATE, music::manifest::rate_at(music::manifest::TIME.rates, options_.device, options_.quality));

    pc::Regs r;
    r.ds = data_;
    r.si = data::PARAMS;
    cpu_->call_far(music_->start_entry(), r);
    if (r.carry) {
      print(std::string("LOADER: ") + music::result_text(r.ax) + "\r\n");
      exit_with(uint8_t(r.ax));
    }
    const uint16_t workspace = r.ds;
    mem().write8(workspace, music::workspace::MASTER_VOLUME, music::workspace::FULL_MASTER_VOLUME);
    try {
      PlayPosition at;
      show_player_screen(workspace, at);
      wait_for_esc([&] { follow_position(workspace, at); });
    } catch (const pc::StopRun&) {
      stop_music();
      leave_position_line();
      throw;
    }
    stop_music();
    leave_position_line();
    exit_with(0);
  }

  // Esc counts when port 60h changes to its make code: a byte left there from before the start
  // does not end the music. `each_poll` runs once per poll.
  template <class EachPoll>
  void wait_for_esc(EachPoll each_poll) {
    uint8_t previous = cpu_->in8(pc::KEYBOARD_DATA_PORT);
    for (;;) {
      const pc::Picoseconds next_poll = cpu_->now() + KEY_POLL_INTERVAL_PS;
      while (cpu_->now() < next_poll) cpu_->halt();
      each_poll();
      const uint8_t code = cpu_->in8(pc::KEYBOARD_DATA_PORT);
      if (code == pc::SCAN_ESC && previous != pc::SCAN_ESC) return;
      previous = code;
    }
  }

  pc::Cpu* cpu_ = nullptr;
  uint16_t data_ = 0;
  LoaderOptions options_;
  std::unique_ptr<music::MusicSystem> music_;
};

}  // namespace

// Applies the parser's own limits in advance, so a caller gets an exception instead of a loader
// that exits with code 1.
std::string command_tail(const LoaderOptions& options) {
  if (!device_has_driver(options.device))
    throw std::invalid_argument("loader: device " + std::to_string(options.device) + " has no driver (use 0, 1 or 5)");
  if (options.quality > MAX_QUALITY) throw std::invalid_argument("loader: quality must be 0 to 5");
  if (options.programs.empty() && options.module_file.empty())
    throw std::invalid_argument("loader: nothing to run");
  if (!options.programs.empty() && !options.module_file.empty())
    throw std::invalid_argument("loader: give programs or a module file, not both");
  // Starting from a `std::string` makes each `+` append a character; bare `char` values would be
  // added as numbers. Device 1 and quality 3 give "/D:1 /Q:3".
  std::string tail = std::string(1, OPTION_PREFIX) + DEVICE_OPTION + OPTION_SEPARATOR + char('0' + options.device) +
                     ' ' + OPTION_PREFIX + QUALITY_OPTION + OPTION_SEPARATOR + char('0' + options.quality);
  for (const std::string& p : options.programs) {
    // The parser would split a name at a blank and take a leading "/" for an option.
    if (p.empty() || p.find(' ') != std::string::npos || p[0] == OPTION_PREFIX)
      throw std::invalid_argument("loader: bad program name \"" + p + "\"");
    tail += ' ' + p;
  }
  if (!options.module_file.empty()) {
    if (options.module_file.size() >= music::player_params::MODULE_FILE_NAME_BYTES)
      throw std::invalid_argument("loader: module path too long");
    tail += std::string(" ") + OPTION_PREFIX + MODULE_OPTION + OPTION_SEPARATOR + options.module_file;
  }
  // The PSP keeps the tail in 128 bytes: a length byte, up to 126 characters and the carriage
  // return.
  if (tail.size() > DOS_TAIL_MAX)
    throw std::invalid_argument("loader: command tail longer than DOS's 126 characters: " + tail);
  return tail;
}

void install(pc::Dos& dos) {
  // The factory makes a new `Loader` for each start, so no options carry over from an earlier run.
  dos.install_program(PROGRAM_NAME, [] { return std::make_unique<Loader>(); });
}

}  // namespace loader
