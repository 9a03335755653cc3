// The `demo` command as a user meets it: exit statuses and messages, outputs that would destroy
// the module, module names that DOS would read as another file, interruption by a signal and
// what a failed run leaves behind. Each case runs the built program in a folder of its own.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/test_folder.h"

namespace host {
namespace {

namespace fs = std::filesystem;

const fs::path MODULE = fs::path(SHARED_DIR) / "fixtures" / "modules" / "high-score.mod";

std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
  int status = -1;  // the exit status, or 128 + the signal that ended the process
  bool signalled = false;
  std::string out, err;
};

// Runs `demo args...` in `dir` with TMPDIR inside it. `while_running` (if given) is called with
// the child's process id while it runs.
Outcome run_demo(const TestFolder& dir, const std::vector<std::string>& args,
                 const std::function<void(pid_t)>& while_running = {}) {
  fs::create_directories(dir / "tmp");
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.string().c_str()) != 0) ::_exit(120);
    ::setenv("TMPDIR", (dir / "tmp").c_str(), 1);
    const int out = ::open((dir / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((dir / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(DEMO_PROGRAM)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(DEMO_PROGRAM, argv.data());
    ::_exit(121);
  }
  if (while_running) while_running(pid);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  Outcome o;
  o.signalled = WIFSIGNALED(wstatus);
  o.status = o.signalled ? 128 + WTERMSIG(wstatus) : WEXITSTATUS(wstatus);
  o.out = slurp(dir / "stdout.txt");
  o.err = slurp(dir / "stderr.txt");
  fs::remove(dir / "stdout.txt");
  fs::remove(dir / "stderr.txt");
  return o;
}

// The files a run left in its folder (its own stdout/stderr and TMPDIR aside).
std::vector<std::string> left_in(const TestFolder& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) names.push_back(fs::relative(e.path(), dir.path()).string());
  std::sort(names.begin(), names.end());
  return names;
}

void write_file(const fs::path& file, const std::string& bytes) { std::ofstream(file, std::ios::binary) << bytes; }

TEST(Command, ExitStatusesAndMessages) {
  const TestFolder dir;
  fs::copy_file(MODULE, dir / "song.mod");
  write_file(dir / "short.mod", std::string(1000, '\0'));
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* on_stderr;
  };
  const Case cases[] = {
      {{"modplay", "song.mod", "--headless", "--seconds", "0.2"}, 0, ""},
      {{"modplay", ""}, 2, "modplay needs a module FILE"},
      {{"modplay", "short.mod", "--headless", "--seconds", "1"}, 1, "cannot play short.mod: The module file cannot"},
      {{"modplay", "missing.mod", "--headless"}, 1, "module file not found"},
      {{"intro", "--fast"}, 2, "unknown option"},
  };
  for (const Case& k : cases) {
    const Outcome o = run_demo(dir, k.args);
    EXPECT_EQ(o.status, k.status) << k.args[1] << ": " << o.err;
    EXPECT_NE(o.err.find(k.on_stderr), std::string::npos) << k.args[1] << ": " << o.err;
    EXPECT_EQ(o.out.find("demo:"), std::string::npos) << k.args[1] << ": a message on stdout: " << o.out;
  }
}

// An output that is the module (by any name of it) or another output is refused before
// anything is opened: the module is left whole.
TEST(Command, AnOutputThatIsTheModuleOrAnotherOutputIsRefused) {
  const TestFolder dir;
  fs::copy_file(MODULE, dir / "victim.mod");
  fs::create_hard_link(dir / "victim.mod", dir / "hard.wav");
  fs::create_symlink("victim.mod", dir / "soft.png");
  const std::string original = slurp(dir / "victim.mod");
  const std::vector<std::vector<std::string>> cases = {
      {"--wav", "victim.mod"},           {"--contact-sheet", "victim.mod"},  {"--y4m", "./victim.mod"},
      {"--wav", "hard.wav"},             {"--contact-sheet", "soft.png"},
      {"--wav", "a.wav", "--y4m", "./a.wav"},
  };
  for (const auto& outputs : cases) {
    std::vector<std::string> args{"modplay", "victim.mod", "--headless", "--seconds", "0.2"};
    args.insert(args.end(), outputs.begin(), outputs.end());
    const Outcome o = run_demo(dir, args);
    EXPECT_EQ(o.status, 2) << outputs[1] << ": " << o.err;
    EXPECT_NE(o.err.find("is the same file as"), std::string::npos) << outputs[1] << ": " << o.err;
    EXPECT_TRUE(slurp(dir / "victim.mod") == original) << outputs[1] << ": the module was changed";
    EXPECT_FALSE(fs::exists(dir / "a.wav"));
  }
}

// The module's host name reaches DOS as exactly that file, or the run is refused before the
// machine starts. Each name below stands beside the good module that DOS would have played.
TEST(Command, ModuleNamesThatDosWouldReadAsAnotherFileAreRefused) {
  const TestFolder dir;
  fs::copy_file(MODULE, dir / "x.mod");
  fs::copy_file(MODULE, dir / "a.mod");
  struct Case {
    const char* name;
    const char* why;
  };
  const Case cases[] = {
      {"C:x.mod", "cannot hold ':'"},           {"x.mod ", "cannot hold a blank"},
      {"A.MOD", "same DOS name A.MOD"},         {"in\\x.mod", "cannot hold '\\'"},
      {"?.mod", "cannot hold '?'"},             {"x*.mod", "cannot hold '*'"},
  };
  for (const Case& k : cases) {
    write_file(dir / k.name, std::string(2000, '\x01'));
    const Outcome o = run_demo(dir, {"modplay", k.name, "--headless", "--seconds", "0.2"});
    EXPECT_EQ(o.status, 1) << k.name << ": " << o.err;
    EXPECT_NE(o.err.find(k.why), std::string::npos) << k.name << ": " << o.err;
    fs::remove(dir / k.name);
  }
}

// A run of a failure leaves no output under its final name, and no temporary file either.
TEST(Command, AFailedRunLeavesNoOutputs) {
  const TestFolder dir;
  write_file(dir / "short.mod", std::string(1000, '\0'));
  const Outcome o = run_demo(dir, {"modplay", "short.mod", "--headless", "--wav", "out.wav", "--y4m", "out.y4m",
                                   "--contact-sheet", "sheet.png"});
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(left_in(dir), (std::vector<std::string>{"short.mod", "tmp"}));
}

uint32_t le32(const std::string& b, size_t at) {
  return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

// Waits until the run has written a good part of a second of sound to out.wav (under whatever
// name), then sends it `signal`.
void signal_once_sound_is_written(const TestFolder& dir, pid_t pid, int signal) {
  for (int tries = 0; tries < 20000; ++tries) {
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().find("out.wav") != std::string::npos && fs::file_size(e.path()) > 50000) {
        ::kill(pid, signal);
        return;
      }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(pid, SIGKILL);
  ADD_FAILURE() << "the run wrote no sound";
}

// Ctrl-C or SIGTERM ends a headless run at a frame boundary: the WAV's header tells its true
// length, the Y4M holds whole frames, the temporary drive folder is gone, and the status says
// which signal it was.
TEST(Command, ASignalFinishesTheOutputsAndRemovesTheDrive) {
  struct Case {
    int signal;
    int status;
  };
  for (const Case k : {Case{SIGINT, 130}, Case{SIGTERM, 143}}) {
    const TestFolder dir;
    const Outcome o = run_demo(dir, {"endpart", "--headless", "--wav", "out.wav", "--y4m", "out.y4m"},
                               [&](pid_t pid) { signal_once_sound_is_written(dir, pid, k.signal); });
    EXPECT_EQ(o.status, k.status) << o.err;
    EXPECT_FALSE(o.signalled);
    EXPECT_EQ(left_in(dir), (std::vector<std::string>{"out.wav", "out.y4m", "tmp"}));
    const std::string wav = slurp(dir / "out.wav");
    ASSERT_GT(wav.size(), 44u + 50000u);
    EXPECT_EQ(le32(wav, 4), wav.size() - 8);
    EXPECT_EQ(le32(wav, 40), wav.size() - 44);
    const std::string y4m = slurp(dir / "out.y4m");
    const size_t header = y4m.find('\n') + 1;
    const size_t frame_bytes = 6 + 640 * 480 * 3;
    EXPECT_GT(y4m.size(), header);
    EXPECT_EQ((y4m.size() - header) % frame_bytes, 0u);
  }
}

// A run that takes no frames (only a WAV) gets no frame deliveries to stop at: it stops at the
// next delivery of sound, with the WAV finished. --seconds bounds a run that would not stop.
TEST(Command, ASignalStopsARunThatTakesNoFrames) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"endpart", "--headless", "--seconds", "600", "--wav", "out.wav"},
        std::vector<std::string>{"modplay", MODULE.string(), "--headless", "--seconds", "600", "--wav", "out.wav"}}) {
    const TestFolder dir;
    const Outcome o = run_demo(dir, args, [&](pid_t pid) { signal_once_sound_is_written(dir, pid, SIGINT); });
    EXPECT_EQ(o.status, 130) << args[0] << ": " << o.err;
    EXPECT_EQ(left_in(dir), (std::vector<std::string>{"out.wav", "tmp"})) << args[0];
    const std::string wav = slurp(dir / "out.wav");
    ASSERT_GT(wav.size(), 44u + 50000u) << args[0];
    // Stopped well before the end (600 s would be 58 MB of sound), with a header that tells
    // the length written.
    EXPECT_LT(wav.size(), 20'000'000u) << args[0];
    EXPECT_EQ(le32(wav, 4), wav.size() - 8) << args[0];
    EXPECT_EQ(le32(wav, 40), wav.size() - 44) << args[0];
  }
}

}  // namespace
}  // namespace host
