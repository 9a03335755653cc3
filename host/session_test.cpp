// Whole runs through the front end's sessions: scripted keys reaching a program, the exit
// status, the time limit, --stats, machine faults, and the plan of a run (drive, programs).
#include "host/session.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "host/test_folder.h"
#include "loader/loader.h"
#include "parts/time/time_part.h"
#include "pc/services.h"

namespace host {
namespace {


// Lets a test write a DOS program inline as a callable. The image is empty because the body is
// host code and has no bytes to load into the machine's memory.
class LambdaProgram : public pc::Program {
 public:
  using Body = std::function<void(pc::ProgramContext&)>;
  explicit LambdaProgram(Body body) : body_(std::move(body)) {}
  std::vector<pc::ImagePiece> image() const override { return {}; }
  void main(pc::ProgramContext& c) override { body_(c); }

 private:
  Body body_;
};

// Name and body are captured by value: the returned function and the factory inside it can run
// after this call's arguments are gone. Each factory call builds a new program from its own copy
// of the body.
std::function<void(pc::Dos&)> installer(const std::string& name, LambdaProgram::Body body) {
  return [name, body](pc::Dos& dos) { dos.install_program(name, [body] { return std::make_unique<LambdaProgram>(body); }); };
}

void exit_with(pc::Cpu& cpu, uint8_t code) {
  pc::Regs r;
  // DOS function 4Ch ends the program: AH holds the function, AL the exit code. Code 25 gives AX =
  // 4C19h.
  r.ax = uint16_t(0x4C00 | code);
  cpu.software_int(0x21, r);
}

// Polls port 60h once a millisecond as the parts do; exits with the time of Esc in
// hundredths of a second as its exit code.
void wait_for_esc(pc::ProgramContext& c) {
  while (c.cpu.in8(pc::KEYBOARD_DATA_PORT) != pc::SCAN_ESC) {
    const pc::Picoseconds next = c.cpu.now() + pc::PS_PER_MS;
    while (c.cpu.now() < next) c.cpu.spin();
  }
  // Esc at 0.25 s is seen less than about a millisecond later, and 250 ms / 10 ms gives 25. The
  // result must fit in a byte, so keys in these tests have to come before 2.56 s.
  exit_with(c.cpu, uint8_t(c.cpu.now() / (10 * pc::PS_PER_MS)));
}

// Splits on white space only, with no quoting, so an argument, a path included, cannot contain a
// space.
Options parse(const std::string& line) {
  std::vector<std::string> args;
  std::istringstream in(line);
  for (std::string w; in >> w;) args.push_back(w);
  return parse_options(args);
}

// TIME's hidden scene selection: the unlock code typed, Enter, then one key selects a slot.
// Slots 10-13, 24 and 25 have keys no other part reads.
TEST(Session, ScriptedKeysReachTimesSceneSelection) {
  const TestFolder dir;
  struct Case {
    const char* key;
    int slot;
  };
  const Case cases[] = {{"minus", 10},    {"equals", 11},   {"backspace", 12},
                        {"tab", 13},      {"lbracket", 24}, {"rbracket", 25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // The code letters are 0.1 s apart and Enter follows at 1.1 s; the key under test comes at 1.5
    // s, which leaves half a second before the 2 s limit for the scene to change.
    const std::string keys = std::string("0.5:c,0.6:l,0.7:o,0.8:c,0.9:k,1.0:s,1.1:enter,1.5:") + c.key;
    std::vector<int> entries;
    parts::time::TimePartObserver observer;
    // `entries` is captured by reference and fills during `session.run()`, so it has to outlive
    // the run.
    observer.on_scene_enter = [&](int slot) { entries.push_back(slot); };
    loader::LoaderOptions loader_options;
    loader_options.programs = {parts::time::TIME_PROGRAM_NAME};
    Session session(
        parse("timepart --headless --seconds 2 --keys " + keys), dir.path(),
        [&](pc::Dos& dos) {
          parts::time::install(dos, observer);
          loader::install(dos);
        },
        loader::PROGRAM_NAME, loader::command_tail(loader_options));
    session.run();
    // The whole list is compared, so an extra scene change fails the test as much as a missing
    // one: for "tab" it must be the start slot, then 13.
    EXPECT_EQ(entries, (std::vector<int>{parts::time::START_SLOT, c.slot})) << "before the song's first cue";
  }
}

TEST(Session, ScriptedKeysReachTheProgramAndItsExitCodeIsTheStatus) {
  const TestFolder dir;
  struct Case {
    const char* options;
    int status;
  };
  // The number is the time of Esc in hundredths of a second, as `wait_for_esc` reports it. In the
  // second case the "a" at 0.1 s must not end the poll, so the status is 30 and not 10.
  const Case cases[] = {
      {"--headless --keys 0.25:esc", 25},
      {"--headless --keys 0.1:a,0.3:+esc", 30},  // another key first; Esc held down
      {"--headless --keys 0.5:esc --seconds 0.2", 0},  // stopped before the key: status 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    Session session(parse(c.options), dir.path(), installer("ESC.EXE", wait_for_esc), "ESC.EXE");
    EXPECT_EQ(run_headless(session), c.status);
  }
}

TEST(Session, StatsReportVirtualTimeFramesAndSpeed) {
  const TestFolder dir;
  // No key is scripted, so the program polls until the limit. That makes the virtual time exactly
  // 0.500 s and the status 0.
  Session session(parse("--headless --seconds 0.5 --stats"), dir.path(), installer("ESC.EXE", wait_for_esc), "ESC.EXE");
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_headless(session), 0);
  const std::string out = testing::internal::GetCapturedStdout();
  // `rfind` with position 0 can match only at the start of the text, so this checks the prefix.
  // Wall time and speed vary from host to host, and only their labels are checked.
  EXPECT_EQ(out.rfind("virtual 0.500 s, ", 0), 0u) << out;
  EXPECT_NE(out.find(" frames, wall "), std::string::npos) << out;
  EXPECT_NE(out.find("x real time\n"), std::string::npos) << out;
}

TEST(Session, WhatProgramsPrintIsPassedToStandardOutput) {
  const TestFolder dir;
  Session session(parse("--headless"), dir.path(), installer("HELLO.EXE", [](pc::ProgramContext& c) {
                    // DOS function 09h: a '$'-terminated string at DS:DX.
                    const char text[] = "Hello from DOS.\r\n$";
                    // The text goes to offset 80h of the program's own PSP, where the command tail
                    // lives; this program does not read its tail. The 19 bytes, closing zero
                    // included, end at 92h.
                    for (size_t i = 0; i < sizeof text; ++i) c.cpu.mem().write8(c.psp_segment, uint16_t(0x80 + i), uint8_t(text[i]));
                    pc::Regs r;
                    r.ax = 0x0900;
                    r.ds = c.psp_segment;
                    r.dx = 0x80;
                    c.cpu.software_int(0x21, r);
                  }),
                  "HELLO.EXE");
  testing::internal::CaptureStdout();
  EXPECT_EQ(run_headless(session), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Hello from DOS."), std::string::npos);
}

TEST(Session, AMachineFaultEscapesWithItsMessage) {
  const TestFolder dir;
  Session session(parse("--headless"), dir.path(), installer("BAD.EXE", [](pc::ProgramContext& c) {
                    pc::Regs r;
                    // `FarPtr` takes the offset first, then the segment, while the message is
                    // expected to show segment:offset, hence 5000:1234 below. No program code was
                    // put at that address, so the call must fault.
                    c.cpu.call_far(pc::FarPtr{0x1234, 0x5000}, r);
                  }),
                  "BAD.EXE");
  try {
    run_headless(session);
    // Reached only when the run returns normally; without it a missing fault would pass unnoticed.
    ADD_FAILURE() << "no fault";
  } catch (const pc::MachineFault& e) {
    EXPECT_NE(std::string(e.what()).find("5000:1234"), std::string::npos) << e.what();
  }
}

TEST(Plan, ModplayRunsFromTheModulesFolderAndRefusesWhatIsNotAFile) {
  const TestFolder dir;
  // The temporary stream closes at the end of the statement, so the file is complete before a plan
  // looks for it. Its content is no module: planning is expected to accept it all the same.
  std::ofstream(dir / "Song.MOD") << "not really a module";
  // A folder with a module's extension exists but is not a file, which separates "not a module
  // file" from "module file not found" below.
  std::filesystem::create_directories(dir / "folder.mod");
  if (available_programs().empty()) {
    // A build without the loader can run nothing, and says so.
    EXPECT_THROW(plan_run(parse("modplay " + (dir / "Song.MOD").string())), std::runtime_error);
    GTEST_SKIP() << "this build has no loader";
  }
  const RunPlan plan = plan_run(parse("modplay " + (dir / "Song.MOD").string() + " --device dac --quality 2"));
  // The path is split in two: its folder becomes the drive root and the bare name, with its case
  // kept, the module file.
  EXPECT_EQ(plan.drive_root, dir.path());
  EXPECT_EQ(plan.module_file, "Song.MOD");
  EXPECT_TRUE(plan.programs.empty());
  EXPECT_FALSE(plan.command_tail.empty());
  struct Bad {
    std::string file;
    const char* message;
  };
  for (const Bad& b : {Bad{(dir / "missing.mod").string(), "module file not found"},
                       Bad{(dir / "folder.mod").string(), "not a module file"}}) {
    SCOPED_TRACE(b.file);
    try {
      plan_run(parse("modplay " + b.file));
      ADD_FAILURE();
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(b.message), std::string::npos) << e.what();
    }
  }
}

TEST(Plan, PartsRunFromAnEmptyTemporaryDriveThatIsRemovedAfterwards) {
  std::filesystem::path drive;
  {
    TemporaryFolder folder;
    // The path is copied out so that it can still be checked once the folder object is gone.
    drive = folder.path();
    EXPECT_TRUE(std::filesystem::is_directory(drive));
    EXPECT_TRUE(std::filesystem::is_empty(drive));
    // A file left inside makes the destructor prove that it removes a folder that is not empty.
    std::ofstream(drive / "left-behind") << "x";
  }
  EXPECT_FALSE(std::filesystem::exists(drive));
  // Both folders are alive at once, so two runs side by side must not share a drive.
  TemporaryFolder a, b;
  EXPECT_NE(a.path(), b.path());
}

TEST(Plan, EveryProgramOfThisBuildHasAPlan) {
  for (ProgramChoice p : available_programs()) {
    // modplay needs a module file, which these bare options do not give; the test above covers it.
    if (p == ProgramChoice::modplay) continue;
    SCOPED_TRACE(program_name(p));
    Options o;
    o.program = p;
    const RunPlan plan = plan_run(o);
    EXPECT_FALSE(plan.programs.empty());
    // Checked while `plan` is still alive, since a part's temporary drive is removed afterwards.
    EXPECT_TRUE(std::filesystem::is_empty(plan.drive_root));
  }
}

}  // namespace
}  // namespace host
