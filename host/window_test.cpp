// The window front end on a virtual X display (Xvfb): a program's picture appears in the window
// as the headless writer scales it, a key sent to the window reaches the program, and the
// program's exit ends the run with its exit code. Skipped where Xvfb is not installed.
#include "host/window.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>
#include <filesystem>
#include <functional>
#include <optional>

#include "host/image.h"
#include "host/test_folder.h"

// Xlib last: its macros (None, Bool, Status, True, False) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

namespace host {
namespace {

constexpr int SCREEN_WIDTH = 1024;
constexpr int SCREEN_HEIGHT = 768;
constexpr uint8_t EXIT_ON_ESC = 7;
constexpr uint8_t EXIT_WITHOUT_ESC = 3;
constexpr uint32_t BAND_COLOURS[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
constexpr uint32_t BORDER_COLOUR = 0x828282;  // 6-bit DAC value 20h

// An X server of our own for one test, on a display number it picks itself.
class Xvfb {
 public:
  Xvfb() {
    const std::optional<std::string> binary = find_binary();
    if (!binary) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      const std::string screen = std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT) + "x24";
      execl(binary->c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten",
            "tcp", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // Xvfb writes its display number when it is ready for clients.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  static std::optional<std::string> find_binary() {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
      size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      const std::filesystem::path candidate = std::filesystem::path(dirs.substr(start, end - start)) / "Xvfb";
      if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
      start = end + 1;
    }
    return std::nullopt;
  }
  pid_t pid_ = -1;
  std::string display_;
};

// The whole X screen as a picture.
Image grab_screen(const std::string& display_name) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return {};
  const Window root = DefaultRootWindow(display);
  XImage* shot = XGetImage(display, root, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT, AllPlanes, ZPixmap);
  Image image(SCREEN_WIDTH, SCREEN_HEIGHT);
  if (shot) {
    for (int y = 0; y < SCREEN_HEIGHT; ++y)
      for (int x = 0; x < SCREEN_WIDTH; ++x) image.at(x, y) = uint32_t(XGetPixel(shot, x, y)) & 0xFFFFFF;
    XDestroyImage(shot);
  }
  XCloseDisplay(display);
  return image;
}

// Presses and releases Esc in every top-level window (the test's X server has only ours).
void send_esc(const std::string& display_name) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return;
  Window root = DefaultRootWindow(display), parent, *children = nullptr;
  unsigned count = 0;
  XQueryTree(display, root, &root, &parent, &children, &count);
  for (unsigned i = 0; i < count; ++i) {
    for (int type : {KeyPress, KeyRelease}) {
      XEvent e{};
      e.xkey.type = type;
      e.xkey.display = display;
      e.xkey.window = children[i];
      e.xkey.root = root;
      e.xkey.same_screen = True;
      e.xkey.keycode = XKeysymToKeycode(display, XK_Escape);
      XSendEvent(display, children[i], True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
    }
  }
  if (children) XFree(children);
  XSync(display, False);
  XCloseDisplay(display);
}

// Asks every top-level window to close, as a window manager does when its close button is hit.
void send_close(const std::string& display_name) {
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return;
  Window root = DefaultRootWindow(display), parent, *children = nullptr;
  unsigned count = 0;
  XQueryTree(display, root, &root, &parent, &children, &count);
  const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
  const Atom delete_window = XInternAtom(display, "WM_DELETE_WINDOW", False);
  for (unsigned i = 0; i < count; ++i) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = children[i];
    e.xclient.message_type = protocols;
    e.xclient.format = 32;
    e.xclient.data.l[0] = long(delete_window);
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, children[i], False, NoEventMask, &e);
  }
  if (children) XFree(children);
  XSync(display, False);
  XCloseDisplay(display);
}

class LambdaProgram : public pc::Program {
 public:
  using Body = std::function<void(pc::ProgramContext&)>;
  explicit LambdaProgram(Body body) : body_(std::move(body)) {}
  std::vector<pc::ImagePiece> image() const override { return {}; }
  void main(pc::ProgramContext& c) override { body_(c); }

 private:
  Body body_;
};

// What a session puts on its drive: the one program `name`, whose main is `body`.
std::function<void(pc::Dos&)> only_program(const std::string& name, LambdaProgram::Body body) {
  return [name, body](pc::Dos& dos) {
    dos.install_program(name, [body] { return std::make_unique<LambdaProgram>(body); });
  };
}

void wait_until(pc::Cpu& cpu, pc::Picoseconds t) {
  while (cpu.now() < t) cpu.spin();
}

TEST(Window, ShowsTheProgramsPictureAndPassesKeysOn) {
  Xvfb xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "no Xvfb to open a window on";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // the sound path runs, silently

  Image shot;
  const std::string display = xvfb.display();
  auto body = [&](pc::ProgramContext& c) {
    pc::Cpu& cpu = c.cpu;
    pc::Regs r;
    r.ax = 0x0013;
    cpu.software_int(pc::VIDEO_INT, r);
    for (int i = 0; i < 4; ++i) {
      cpu.out8(0x3C8, uint8_t(1 + i));
      for (int shift : {16, 8, 0}) cpu.out8(0x3C9, uint8_t(((BAND_COLOURS[i] >> shift) & 0xFF) >> 2));
    }
    // A border in colour 5, and four upright bands of 80 dots each.
    cpu.out8(0x3C8, 5);
    for (int shift : {16, 8, 0}) cpu.out8(0x3C9, uint8_t(((BORDER_COLOUR >> shift) & 0xFF) >> 2));
    cpu.in8(0x3DA);
    cpu.out8(0x3C0, 0x31);
    cpu.out8(0x3C0, 5);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) cpu.mem().write8(0xA000, uint16_t(y * 320 + x), uint8_t(1 + x / 80));
    // The window paces to the wall clock: half a second in, the picture has been up for a while.
    wait_until(cpu, cpu.now() + pc::PS_PER_S / 2);
    shot = grab_screen(display);
    send_esc(display);
    const pc::Picoseconds give_up = cpu.now() + 3 * pc::PS_PER_S;
    while (cpu.in8(0x60) != 0x01 && cpu.now() < give_up) wait_until(cpu, cpu.now() + pc::PS_PER_MS);
    r.ax = uint16_t(0x4C00 | (cpu.now() < give_up ? EXIT_ON_ESC : EXIT_WITHOUT_ESC));
    cpu.software_int(pc::DOS_INT, r);
  };
  Options options;
  options.run_time = 10 * pc::PS_PER_S;
  const TestFolder dir;
  Session session(options, dir.path(), only_program("BANDS.EXE", body), "BANDS.EXE");
  EXPECT_EQ(run_window(session), EXIT_ON_ESC);

  // The picture: 640x480 (the whole factor 1 fits 85% of a 1024x768 desktop), centred, the
  // bands exactly where the 4:3 scaling of the 328x414 raster puts them (8 pixels of border
  // left, 8 rows above and 6 below the display).
  ASSERT_EQ(shot.width, SCREEN_WIDTH);
  int left = SCREEN_WIDTH, top = SCREEN_HEIGHT, right = -1, bottom = -1;
  for (int y = 0; y < SCREEN_HEIGHT; ++y)
    for (int x = 0; x < SCREEN_WIDTH; ++x)
      if (shot.at(x, y) != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GE(right, 0) << "nothing on the screen";
  EXPECT_EQ(right - left + 1, PICTURE_WIDTH);
  EXPECT_EQ(bottom - top + 1, PICTURE_HEIGHT);
  int wrong = 0;
  for (int y = 0; y < PICTURE_HEIGHT; ++y)
    for (int x = 0; x < PICTURE_WIDTH; ++x) {
      // The scaler may round a boundary to the neighbouring pixel.
      const uint32_t shown = shot.at(left + x, top + y);
      bool near = false;
      for (const auto& [dx, dy] : {std::pair{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}}) {
        const int sx = (2 * (x + dx) + 1) * 328 / (2 * PICTURE_WIDTH), sy = (2 * (y + dy) + 1) * 414 / (2 * PICTURE_HEIGHT);
        const bool border = sx < 8 || sy < 8 || sy >= 408;
        near = near || shown == (border ? BORDER_COLOUR : BAND_COLOURS[std::clamp((sx - 8) / 80, 0, 3)]);
      }
      wrong += !near;
    }
  EXPECT_EQ(wrong, 0);
}

TEST(Window, ClosingTheWindowStopsTheRun) {
  Xvfb xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "no Xvfb to open a window on";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string display = xvfb.display();
  pc::Picoseconds closed_at = 0;
  auto body = [&](pc::ProgramContext& c) {
    wait_until(c.cpu, pc::PS_PER_S / 5);
    closed_at = c.cpu.now();
    send_close(display);
    for (;;) c.cpu.halt();  // never ends by itself
  };
  Options options;
  const TestFolder dir;
  Session session(options, dir.path(), only_program("LOOP.EXE", body), "LOOP.EXE");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run_window(session), 0);  // stopped, not ended: status 0
  EXPECT_GT(closed_at, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Whatever ends the window's side of a run early (here a failure right after a frame is
// shown) stops the machine and waits for it before the failure goes on: the emulation thread
// is never left running, and the process is not ended for it.
TEST(Window, AFailureOnTheWindowsSideStopsTheMachineAndIsPassedOn) {
  Xvfb xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "no Xvfb to open a window on";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  bool stopped = false;
  auto body = [&](pc::ProgramContext& c) {
    try {
      for (;;) c.cpu.halt();  // never ends by itself
    } catch (const pc::StopRun&) {
      stopped = true;
      throw;
    }
  };
  Options options;
  const TestFolder dir;
  Session session(options, dir.path(), only_program("LOOP.EXE", body), "LOOP.EXE");
  int shown = 0;
  const auto fail_on_the_third = [&](const pc::Frame&) {
    if (++shown == 3) throw std::runtime_error("the window failed");
  };
  const auto start = std::chrono::steady_clock::now();
  try {
    run_window(session, fail_on_the_third);
    ADD_FAILURE() << "the run ended without the failure";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the window failed");
  }
  EXPECT_EQ(shown, 3);
  EXPECT_TRUE(stopped);  // the machine saw the stop before run_window returned
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// Without a sound card the sound library behind SDL has its own complaints; only our line may
// reach the standard error.
TEST(Window, WithoutASoundDeviceSaysSoInOneLine) {
  Xvfb xvfb;
  if (xvfb.display().empty()) GTEST_SKIP() << "no Xvfb to open a window on";
  setenv("DISPLAY", xvfb.display().c_str(), 1);
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  auto body = [&](pc::ProgramContext& c) {
    wait_until(c.cpu, pc::PS_PER_S / 5);
    pc::Regs r;
    r.ax = 0x4C00;
    c.cpu.software_int(pc::DOS_INT, r);
  };
  Options options;
  const TestFolder dir;
  Session session(options, dir.path(), only_program("QUIET.EXE", body), "QUIET.EXE");
  const std::filesystem::path log = dir.path() / "stderr.txt";
  std::fflush(stderr);
  const int saved = dup(STDERR_FILENO);
  const int file = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0);
  dup2(file, STDERR_FILENO);
  close(file);
  const int status = run_window(session);
  std::fflush(stderr);
  dup2(saved, STDERR_FILENO);
  close(saved);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_EQ(status, 0);

  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  bool silent = false;
  for (const std::string& line : lines) silent = silent || line.find("no sound") != std::string::npos;
  if (!silent) GTEST_SKIP() << "this machine has a sound device";
  ASSERT_EQ(lines.size(), 1u) << lines.front();
  EXPECT_EQ(lines[0].rfind("demo: no sound (", 0), 0u) << lines[0];
  EXPECT_NE(lines[0].find("running silent"), std::string::npos) << lines[0];
}

TEST(Window, WithoutADisplayItSaysSoAndNamesHeadless) {
  const char* saved = std::getenv("DISPLAY");
  const std::string saved_display = saved ? saved : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  Options options;
  try {
    run_window(options);
    ADD_FAILURE() << "a window opened";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("--headless"), std::string::npos) << e.what();
  }
  if (saved) setenv("DISPLAY", saved_display.c_str(), 1);
}

}  // namespace
}  // namespace host
