// LOADER.EXE: its command tail, the loader link and parameter block it leaves for the parts, the
// service routine, running programs one after another, and the module player.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "loader/loader.h"
#include "music/music.h"
#include "music/music_test_support.h"
#include "pc/machine.h"

namespace loader {
namespace {

using music::testing::ModuleBuilder;
namespace ll = music::loader_link;
namespace pp = music::player_params;

// Each refused case starts as a copy of options that are accepted and then changes one thing, so a
// throw can only come from that change.
TEST(CommandTail, WritesWhatTheLoaderReadsAndRefusesWhatItCannotSay) {
  LoaderOptions o;
  o.device = 1;
  o.quality = 3;
  o.programs = {"INTRO.EXE", "TIME.EXE"};
  EXPECT_EQ(command_tail(o), "/D:1 /Q:3 INTRO.EXE TIME.EXE");
  LoaderOptions m;
  m.device = 0;
  m.quality = 0;
  // The blank in the path is accepted because `/M:` comes last and the parser takes the rest of
  // the tail as the path. A program name gets no such treatment, since blanks separate programs.
  m.module_file = "MY SONG.MOD";
  EXPECT_EQ(command_tail(m), "/D:0 /Q:0 /M:MY SONG.MOD");

  LoaderOptions bad = o;
  bad.device = 3;
  EXPECT_THROW(command_tail(bad), std::invalid_argument);
  bad = o;
  bad.quality = 6;
  EXPECT_THROW(command_tail(bad), std::invalid_argument);
  bad = o;
  bad.programs.clear();
  EXPECT_THROW(command_tail(bad), std::invalid_argument);
  // `o` already lists programs, so adding a module file asks for both modes at once.
  bad = o;
  bad.module_file = "X.MOD";
  EXPECT_THROW(command_tail(bad), std::invalid_argument);
  bad = o;
  bad.programs = {"TWO WORDS"};
  EXPECT_THROW(command_tail(bad), std::invalid_argument);
  bad = m;
  // The options before the path take 13 characters ("/D:0 /Q:0 /M:"), so this path would make a
  // tail of 143, past DOS's limit of 126.
  bad.module_file = std::string(130, 'A');
  EXPECT_THROW(command_tail(bad), std::invalid_argument);
}

TEST(SpeakerPulseRange, FitsTheFastestPartsSamplePeriod) {
  // The fastest speaker rate of any part by quality level (the parts' rate tables), and the
  // sample period it leaves in timer counts, floor(1193180 / rate).
  struct Case {
    int quality;
    uint32_t fastest_hz, period_counts;
  };
  // At quality 5, floor(1193180 / 17000) is 70 and the range is 70 - 3 = 67. At quality 0 the
  // period is 238 and the range 235, the largest of the six, so none of these cases reaches the
  // cap of 254.
  for (const Case c : {Case{0, 5000, 238}, Case{1, 10000, 119}, Case{2, 12000, 99}, Case{3, 14000, 85},
                       Case{4, 15000, 79}, Case{5, 17000, 70}}) {
    // The first two checks together allow a range from D - 5 to D - 3 for a period of D counts. At
    // D = 70 that is 65 to 67.
    const uint32_t range = speaker_pulse_range(c.quality);
    // The loudest pulse, R + 1 counts plus the load edge, ends inside the sample period...
    EXPECT_LT(range + 2, c.period_counts) << c.quality;
    // ...and takes nearly all of it, so the loudest sums are loud.
    EXPECT_GE(range + 5, c.period_counts) << c.quality;
    EXPECT_LE(range, 254u) << "a larger range wraps the loudest pulses to 0";
  }
}

// What a part saw of the loader when it started.
struct Seen {
  pc::FarPtr service, music_table, start, stop, params;
  uint16_t device_offset = 0, quality_offset = 0, rate = 0, device_parameter = 0, options = 0;
  // Both bytes start at values the checks do not accept: 0xFF is no device number here, and an
  // empty file name must read as 0. A part that never ran therefore cannot pass.
  uint8_t device = 0xFF, file_name = 0xFF;
  uint16_t start_result = 0xFFFF;
  uint8_t last_command = 0;
  uint16_t service_calls = 0;
  bool music_active_after = true;
};

// A part: calls the service with its command byte, starts its module at its rate table's rate,
// plays a while, optionally forgets to stop, and exits with its code.
class TestPart : public pc::Program {
 public:
  TestPart(Seen& seen, uint8_t command, uint8_t exit_code, bool stop) : seen_(seen), command_(command), exit_code_(exit_code), stop_(stop) {}
  std::vector<pc::ImagePiece> image() const override {
    // The smallest song that keeps sounding: one note with sample 1, which is `samples[0]`, on row
    // 0 of pattern 0. The sample has a repeat of 400 words, so the note is still playing when the
    // part exits.
    ModuleBuilder b;
    b.samples[0].length_words = 500;
    b.samples[0].repeat_length_words = 400;
    b.cell(0, 0, 0, 428, 1, 0, 0);
    return {{"MODULE", b.bytes(), 0}};
  }
  void main(pc::ProgramContext& ctx) override {
    pc::Memory& m = ctx.cpu.mem();
    // DOS function 4Ah sets the block at ES to BX paragraphs, counted from the PSP. The size is
    // therefore the distance from the PSP to the module plus 0x100 paragraphs, which keeps 4096
    // bytes from the module's start.
    pc::Regs shrink;
    shrink.set_ah(0x4A);
    shrink.es = ctx.psp_segment;
    shrink.bx = uint16_t(ctx.piece_segments[0] + 0x100 - ctx.psp_segment);
    ctx.cpu.software_int(pc::DOS_INT, shrink);

    seen_.service = m.read_far(ll::SEGMENT, ll::SERVICE);
    seen_.music_table = m.read_far(ll::SEGMENT, ll::MUSIC_TABLE);
    seen_.device_offset = m.read16(ll::SEGMENT, ll::DEVICE_OFFSET);
    seen_.quality_offset = m.read16(ll::SEGMENT, ll::QUALITY_OFFSET);
    // The command byte has to be in the link before the call, because the service takes no
    // argument and copies the byte from there into the loader's data.
    m.write8(ll::SEGMENT, ll::COMMAND, command_);
    pc::Regs call;
    call.ds = ll::SEGMENT;
    ctx.cpu.call_far(seen_.service, call);
    // The service pointer's segment is also the loader's data segment, so the recorded byte and
    // the call count are found through it.
    seen_.last_command = m.read8(seen_.service.segment, SERVICE_LAST_COMMAND);
    seen_.service_calls = m.read16(seen_.service.segment, SERVICE_CALL_COUNT);

    const pc::FarPtr table = seen_.music_table;
    // The table holds three far pointers of 4 bytes each: start at 0, stop at 4 and the parameter
    // block at 8.
    seen_.start = m.read_far(table.segment, table.offset);
    seen_.stop = m.read_far(table.segment, uint16_t(table.offset + 4));
    seen_.params = m.read_far(table.segment, uint16_t(table.offset + 8));
    const pc::FarPtr p = seen_.params;
    seen_.device = m.read8(p.segment, uint16_t(p.offset + pp::DEVICE));
    seen_.device_parameter = m.read16(p.segment, uint16_t(p.offset + pp::DEVICE_PARAMETER));
    seen_.options = m.read16(p.segment, uint16_t(p.offset + pp::OPTIONS));
    seen_.file_name = m.read8(p.segment, uint16_t(p.offset + pp::MODULE_FILE_NAME));

    // This undoes the scaling of the link's offsets. Device 5 is stored as 60 and quality 5 as 10,
    // and dividing by 12 and 2 gives both back, so the rate depends on what the loader really
    // wrote.
    seen_.rate = music::manifest::rate_at(music::manifest::TIME.rates, seen_.device_offset / 12, seen_.quality_offset / 2);
    // The loader leaves the module segment and the rate at 0, so the part must fill in both before
    // it calls `music_start` with DS:SI on the block.
    m.write16(p.segment, uint16_t(p.offset + pp::MODULE_SEGMENT), ctx.piece_segments[0]);
    m.write16(p.segment, uint16_t(p.offset + pp::RATE), seen_.rate);
    pc::Regs start;
    start.ds = p.segment;
    start.si = p.offset;
    ctx.cpu.call_far(seen_.start, start);
    seen_.start_result = start.ax;
    music::testing::play_for(ctx.cpu, 50 * pc::PS_PER_MS);
    // Without the stop the part exits with its music still active, which is the state the loader
    // has to clean up after a child.
    if (stop_) {
      pc::Regs stop;
      ctx.cpu.call_far(seen_.stop, stop);
    }
    pc::Regs exit;
    // AH is 4Ch, the DOS exit function, and AL is the exit code: code 7 gives 0x4C07.
    exit.ax = uint16_t(0x4C00 | exit_code_);
    ctx.cpu.software_int(pc::DOS_INT, exit);
  }

 private:
  // A reference, because the DOS machine creates and owns the part while the test reads the
  // results after the run. The `Seen` must outlive the run.
  Seen& seen_;
  uint8_t command_, exit_code_;
  bool stop_;
};

// Two parts run under one loader, the first stopping its music and the second leaving it on.
// Different commands and exit codes show which part each result came from.
TEST(Loader, FillsTheLinkAndRunsThePartsInOrder) {
  struct Case {
    uint8_t device, quality;
    uint16_t parameter;
  };
  // The parameter is a port for the Sound Blaster and the DAC, and a pulse range for the speaker:
  // 70 - 3 = 67 at quality 5 and 238 - 3 = 235 at quality 0.
  for (const Case c : {Case{5, 5, 0x220}, Case{1, 2, 0x378}, Case{0, 5, 67}, Case{0, 0, 235}}) {
    pc::Machine machine;
    install(machine.dos);
    Seen first, second;
    machine.dos.install_program("FIRST.EXE", [&] { return std::make_unique<TestPart>(first, 0x0A, 3, true); });
    machine.dos.install_program("SECOND.EXE", [&] { return std::make_unique<TestPart>(second, 0x0C, 7, false); });
    LoaderOptions o;
    o.device = c.device;
    o.quality = c.quality;
    o.programs = {"FIRST.EXE", "SECOND.EXE"};
    // Read before the run, as the handler that must be back in place once the loader has exited.
    const pc::FarPtr bios_timer = machine.cpu.vector(8);
    const pc::RunResult run = machine.run(PROGRAM_NAME, command_tail(o));
    SCOPED_TRACE(::testing::Message() << "device " << int(c.device) << " quality " << int(c.quality));
    EXPECT_TRUE(run.exited);
    EXPECT_EQ(run.exit_code, 7);  // the last program's
    for (const Seen* s : {&first, &second}) {
      EXPECT_EQ(s->device_offset, c.device * 12);
      EXPECT_EQ(s->quality_offset, c.quality * 2);
      EXPECT_EQ(s->device, c.device);
      EXPECT_EQ(s->device_parameter, c.parameter);
      EXPECT_EQ(s->options, pp::CENTERED_VOLUME);
      EXPECT_EQ(s->file_name, 0);
      EXPECT_EQ(s->start_result, music::MUSIC_OK);
      // Start and stop both lie in the music image, while the table and the parameter block both
      // lie in the loader's own data.
      EXPECT_EQ(s->start.segment, s->stop.segment);
      EXPECT_EQ(s->params.segment, s->music_table.segment);
    }
    EXPECT_EQ(first.last_command, 0x0A);
    EXPECT_EQ(first.service_calls, 1);
    EXPECT_EQ(second.last_command, 0x0C);
    // The count is 2 because it lives in the loader's data, which stays resident between children
    // and is not reset for each one.
    EXPECT_EQ(second.service_calls, 2);
    // The second part left its music playing: the loader stopped it.
    EXPECT_EQ(machine.cpu.vector(8), bios_timer);
    // A divisor of 0x10000 is the PC's normal timer setting, about 18.2 interrupts per second, so
    // the timer's speed is back as well as its vector.
    EXPECT_EQ(machine.pit.channel0_divisor(), 0x10000u);
  }
}

TEST(Loader, BadTailsAndMissingProgramsEndWithCodeOne) {
  // The tails are passed raw because `command_tail` would throw on several of them before the
  // loader saw any. The first five fail in the parser; NOPE.EXE parses well and fails only when
  // DOS tries to start it.
  for (const std::string tail : {"", "/D:3 A.EXE", "/Q:9 A.EXE", "/X A.EXE", "/M:", "NOPE.EXE"}) {
    pc::Machine machine;
    install(machine.dos);
    const pc::RunResult run = machine.run(PROGRAM_NAME, tail);
    EXPECT_TRUE(run.exited) << tail;
    EXPECT_EQ(run.exit_code, 1) << tail;
    EXPECT_NE(machine.bios.console_text().find("LOADER: "), std::string::npos) << tail;
  }
}

// --- Module player ---------------------------------------------------------------------------

struct Folder {
  std::filesystem::path root;
  Folder() {
    root = std::filesystem::temp_directory_path() /
           ("loader_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
            std::to_string(::getpid()));  // test runs of other checkouts may run at the same time
    // Clears what an earlier run with the same test name and process number may have left, so each
    // test starts with an empty folder.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
  }
  // Runs on every way out of the test, including the early return of a failed `ASSERT_GE`.
  ~Folder() { std::filesystem::remove_all(root); }
};

// Everything is copied out of the machine, which is gone by the time `modplay` returns.
struct Played {
  pc::RunResult run;
  std::string console;
  std::vector<std::string> screen;  // the 25 lines of the text screen, trailing blanks cut
  std::vector<int16_t> audio;
  pc::FarPtr vector_after;
  pc::FarPtr vector_before;
};

// Plays one file on a fresh machine whose DOS drive is the given folder. An `esc_at` of 0 means no
// key press, so the run then ends by `stop_at` or by the loader's own exit.
Played modplay(const std::filesystem::path& drive, const std::string& file, uint8_t device, uint8_t quality,
               pc::Picoseconds esc_at, pc::Picoseconds stop_at = pc::Clock::NEVER) {
  pc::MachineConfig config;
  config.drive_root = drive;
  pc::Machine machine(config);
  install(machine.dos);
  // 0x01 is the make code of Esc, the value the loader's poll of port 60h waits for.
  if (esc_at > 0) machine.keyboard.queue_key_press(esc_at, 0x01, 50 * pc::PS_PER_MS);
  LoaderOptions o;
  o.device = device;
  o.quality = quality;
  o.module_file = file;
  Played p;
  p.vector_before = machine.cpu.vector(8);
  p.run = machine.run(PROGRAM_NAME, command_tail(o), stop_at);
  p.console = machine.bios.console_text();
  constexpr uint16_t TEXT_SEGMENT = 0xB800;
  for (uint16_t line = 0; line < 25; ++line) {
    std::string text;
    for (uint16_t col = 0; col < 80; ++col) text += char(machine.mem.read8(TEXT_SEGMENT, uint16_t((line * 80 + col) * 2)));
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
    p.screen.push_back(text);
  }
  // The audio is rendered up to the moment the run ended before it is taken, so the samples cover
  // the whole run.
  machine.audio.render_to(machine.clock.now());
  p.audio = machine.audio.take();
  p.vector_after = machine.cpu.vector(8);
  return p;
}

TEST(ModulePlayer, PlaysUntilEscOrTheHostsStop) {
  Folder f;
  ModuleBuilder b;
  b.samples[0].length_words = 500;
  b.samples[0].repeat_length_words = 400;
  // A sawtooth of 40 bytes rising from 0 to 234. The 1000 bytes are the 500 words declared above.
  for (size_t i = 0; i < 1000; ++i) b.samples[0].data.push_back(uint8_t((i % 40) * 6));
  b.cell(0, 0, 0, 428, 1, 0, 0);
  {
    const std::vector<uint8_t> bytes = b.bytes();
    std::ofstream(f.root / "TUNE.MOD", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               std::streamsize(bytes.size()));
  }
  const Played esc = modplay(f.root, "TUNE.MOD", 1, 5, 500 * pc::PS_PER_MS);
  EXPECT_TRUE(esc.run.exited);
  EXPECT_EQ(esc.run.exit_code, 0);
  // The loader polls the keyboard once per millisecond, so a key pressed at 500 ms is noticed
  // within about one more.
  EXPECT_NEAR(double(esc.run.end_time) / pc::PS_PER_MS, 501, 2);
  EXPECT_EQ(esc.vector_after, esc.vector_before);
  double energy = 0;
  for (int16_t s : esc.audio) energy += double(s) * s;
  // A mean square of 1e5 is an average level of about 316 out of 32767. With no samples at all the
  // division gives NaN and the check fails too.
  EXPECT_GT(energy / double(esc.audio.size()), 1e5);  // it played something

  const Played stopped = modplay(f.root, "TUNE.MOD", 0, 3, 0, 300 * pc::PS_PER_MS);
  // The host's stop passes through the loader as an exception that it throws on after stopping the
  // music, so the program never reaches its DOS exit.
  EXPECT_FALSE(stopped.run.exited);
  EXPECT_EQ(stopped.vector_after, stopped.vector_before);  // stopped before the stop went on
}

void write_module(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before a machine opens it.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(ModulePlayer, TextScreenShowsTitleDeviceAndRateAndHowToStop) {
  Folder f;
  ModuleBuilder b;
  b.cell(0, 0, 0, 428, 1, 0, 0);
  std::vector<uint8_t> bytes = b.bytes();
  // The blank after `\x01` also ends the escape; without it the D and A of DANCE would be read as
  // further hex digits. With the replaced byte it makes the two blanks expected below.
  const std::string title = "FROG\x01 DANCE";  // an unprintable byte shows as a blank
  std::copy(title.begin(), title.end(), bytes.begin());
  write_module(f.root / "TUNE.MOD", bytes);
  struct Case {
    uint8_t device, quality;
    std::string sound;
  };
  const Case cases[] = {
      {0, 2, "Sound:  PC speaker, mixing at " + std::to_string(music::manifest::rate_at(music::manifest::TIME.rates, 0, 2)) + " Hz"},
      {1, 5, "Sound:  DAC on the parallel port at 378h, mixing at " + std::to_string(music::manifest::rate_at(music::manifest::TIME.rates, 1, 5)) + " Hz"},
      {5, 0, "Sound:  Sound Blaster at 220h, mixing at " + std::to_string(music::manifest::rate_at(music::manifest::TIME.rates, 5, 0)) + " Hz"},
  };
  for (const Case& c : cases) {
    const Played p = modplay(f.root, "TUNE.MOD", c.device, c.quality, 0, 100 * pc::PS_PER_MS);
    ASSERT_GE(p.screen.size(), 7u);
    EXPECT_EQ(p.screen[1], "Module: FROG  DANCE");
    EXPECT_EQ(p.screen[2], c.sound);
    // Only the first 24 characters are compared, which leaves out the row, since that depends on
    // how far the song has got.
    EXPECT_EQ(p.screen[4].substr(0, 24), "Song position 00 (00-00)");
    EXPECT_EQ(p.screen[6], "Esc stops.");
  }
}

// At speed 1 a row lasts one tick (about 20 ms). Order 0 0 1: pattern 0 twice, then pattern 1,
// whose row 1 jumps back to position 0. The row shown is the one being heard: the one the
// player read last.
TEST(ModulePlayer, PositionAndRowFollowThePlayThroughRepeatsAndJumps) {
  Folder f;
  ModuleBuilder b;
  b.song_length = 3;
  b.order[1] = 0;
  // Positions 0 and 1 share a pattern, so a row pointer alone cannot tell them apart. When the
  // pattern restarts, the loader searches from the next position and finds 1; after the jump from
  // position 2 the search wraps, (2 + 1) % 3 = 0.
  b.order[2] = 1;
  b.cell(0, 0, 0, 428, 1, 0xF, 0x01);
  b.cell(1, 1, 0, 0, 0, 0xB, 0x00);
  write_module(f.root / "TUNE.MOD", b.bytes());
  struct Case {
    int stop_ms;
    std::string line;
  };
  // Counted from the start of the song, the expected rows are 0, 10, 76, 128 and 131. 76 is 64 +
  // 12, 128 is two full patterns, and 131 is those plus two rows of pattern 1 and row 0 of
  // position 0.
  const Case cases[] = {
      {5, "Song position 00 (00-02)    Row 00 (00-63)"},
      {200, "Song position 00 (00-02)    Row 10 (00-63)"},  // rows of 19.875 ms at 16000 Hz
      {1500, "Song position 01 (00-02)    Row 12 (00-63)"},  // pattern 0 again: the second position
      {2535, "Song position 02 (00-02)    Row 00 (00-63)"},
      {2600, "Song position 00 (00-02)    Row 01 (00-63)"},  // row 1 of pattern 1 jumped back
  };
  for (const Case& c : cases) {
    // The screen is read only after a run, so each moment needs its own run from the start, ended
    // by the host at that time.
    const Played p = modplay(f.root, "TUNE.MOD", 5, 5, 0, c.stop_ms * pc::PS_PER_MS);
    ASSERT_GE(p.screen.size(), 5u);
    EXPECT_EQ(p.screen[4], c.line) << "at " << c.stop_ms << " ms";
  }
}

TEST(ModulePlayer, AFailedStartPrintsTheReasonAndExitsWithTheResultCode) {
  Folder f;
  std::filesystem::create_directories(f.root / "DIR.MOD");
  std::ofstream(f.root / "SHORT.MOD") << "not a module";
  ModuleBuilder b;
  {
    const std::vector<uint8_t> bytes = b.bytes();
    std::ofstream(f.root / "GOOD.MOD", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               std::streamsize(bytes.size()));
  }
  struct Case {
    std::string file;
    uint8_t device;
    uint8_t code;
  };
  for (const Case& c : {Case{"MISSING.MOD", 1, 1}, Case{"DIR.MOD", 1, 2}, Case{"SHORT.MOD", 1, 2}}) {
    // Neither an Esc nor a stop time is given, so the run ends only because the failed start makes
    // the loader exit.
    const Played p = modplay(f.root, c.file, c.device, 5, 0);
    EXPECT_TRUE(p.run.exited) << c.file;
    EXPECT_EQ(p.run.exit_code, c.code) << c.file;
    EXPECT_NE(p.console.find(music::result_text(c.code)), std::string::npos) << p.console;
  }
  // A Sound Blaster with no card.
  pc::MachineConfig config;
  config.drive_root = f.root;
  config.blaster_present = false;
  pc::Machine machine(config);
  install(machine.dos);
  LoaderOptions o;
  // The device stays at its default of 5, the Sound Blaster, which this machine lacks. The file
  // itself is a whole module, so the failure is the device's.
  o.module_file = "GOOD.MOD";
  const pc::RunResult run = machine.run(PROGRAM_NAME, command_tail(o));
  EXPECT_EQ(run.exit_code, music::MUSIC_ERR_DEVICE);
  EXPECT_NE(machine.bios.console_text().find(music::result_text(music::MUSIC_ERR_DEVICE)), std::string::npos);
}

}  // namespace
}  // namespace loader
