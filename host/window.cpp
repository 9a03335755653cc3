#include "host/window.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "host/image.h"
#include "host/key_script.h"
#include "host/recorder.h"
#include "host/session.h"

namespace host {

namespace {

using WallClock = std::chrono::steady_clock;
using std::chrono::duration;
using std::chrono::duration_cast;

// Sound queued ahead of the device; SDL pulls AUDIO_BUFFER_SAMPLES at a time, so the lead must
// cover a few of its pulls.
constexpr std::chrono::milliseconds AUDIO_LEAD{60};
constexpr int AUDIO_BUFFER_SAMPLES = 512;
// Beyond this much queued sound (a stalled device) the queue is emptied, bounding latency.
constexpr std::chrono::milliseconds MAX_AUDIO_QUEUE{1000};
// The queue-fill correction: per frame, a fraction of the queue's distance from AUDIO_LEAD,
// at most MAX_NUDGE, about 2% of a 70 Hz frame, so it is inaudible and still beats any drift.
constexpr double NUDGE_GAIN = 0.05;
constexpr std::chrono::microseconds MAX_NUDGE{300};
constexpr std::chrono::milliseconds MAX_LAG{250};
constexpr int BYTES_PER_SAMPLE = 2;
// The least time between two key bytes at port 60h. Keys reach the machine once per frame, so
// a press and release inside one frame would arrive together and the make code would be gone
// before a program that polls port 60h once per frame (as the parts do, at 35 to 70 frames a
// second) could see it. Thirty milliseconds spans a whole frame of the slowest such loop.
constexpr pc::Picoseconds MIN_KEY_GAP = 30 * pc::PS_PER_MS;
// How long the window waits for the machine to stop after it was closed.
constexpr std::chrono::seconds STOP_GRACE{3};
constexpr std::chrono::milliseconds WAIT_SLICE{100};

// The largest share of the desktop the first window may take.
constexpr double MAX_DESKTOP_SHARE = 0.85;

class NoDisplay : public std::runtime_error {
 public:
  explicit NoDisplay(const std::string& why)
      : std::runtime_error(why + ": no window can open; use --headless to run without one") {}
};

bool env_set(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// The 4:3 rectangle the picture fills in a `w` x `h` drawable.
SDL_Rect picture_rect(int w, int h) {
  int pw, ph;
  const int k = std::min(w / PICTURE_WIDTH, h / PICTURE_HEIGHT);
  if (k >= 1) {
    pw = PICTURE_WIDTH * k;
    ph = PICTURE_HEIGHT * k;
  } else if (w * PICTURE_HEIGHT <= h * PICTURE_WIDTH) {
    pw = w;
    ph = w * PICTURE_HEIGHT / PICTURE_WIDTH;
  } else {
    ph = h;
    pw = h * PICTURE_WIDTH / PICTURE_HEIGHT;
  }
  return SDL_Rect{(w - pw) / 2, (h - ph) / 2, pw, ph};
}

std::optional<uint8_t> scan_code_of(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_ESCAPE: return SCAN_ESC;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return SCAN_CTRL;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return SCAN_ENTER;
    case SDL_SCANCODE_MINUS: return SCAN_MINUS;
    case SDL_SCANCODE_EQUALS: return SCAN_EQUALS;
    case SDL_SCANCODE_BACKSPACE: return SCAN_BACKSPACE;
    case SDL_SCANCODE_TAB: return SCAN_TAB;
    case SDL_SCANCODE_LEFTBRACKET: return SCAN_LEFT_BRACKET;
    case SDL_SCANCODE_RIGHTBRACKET: return SCAN_RIGHT_BRACKET;
    default: break;
  }
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return make_code_of_char(char('a' + (sc - SDL_SCANCODE_A)));
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return make_code_of_char(char('1' + (sc - SDL_SCANCODE_1)));
  if (sc == SDL_SCANCODE_0) return make_code_of_char('0');
  return std::nullopt;
}

// What the two threads share.
struct Shared {
  std::mutex mutex;
  pc::Frame latest;              // guarded by mutex
  bool fresh = false;            // guarded by mutex
  struct Key {
    uint8_t code;
    WallClock::time_point at;
  };
  std::vector<Key> keys;         // guarded by mutex: scan codes for the machine
  std::atomic<bool> stop{false};
  std::atomic<bool> frame_event_pending{false};
  Uint32 frame_event = 0;
  Uint32 done_event = 0;
};

// The emulation thread's side: called by the recorder at every frame.
class WindowLink : public LiveView {
 public:
  WindowLink(Shared& shared, pc::Machine& machine) : shared_(shared), machine_(machine) {}
  // Set before the run starts; 0 = no sound device.
  void set_audio(SDL_AudioDeviceID audio) { audio_ = audio; }

  void on_sound(const std::vector<int16_t>& samples) override {
    if (audio_ && !samples.empty())
      SDL_QueueAudio(audio_, samples.data(), Uint32(samples.size() * sizeof(int16_t)));
  }

  void on_frame(const pc::Frame& frame) override {
    std::vector<Shared::Key> keys;
    {
      std::lock_guard<std::mutex> lock(shared_.mutex);
      shared_.latest.number = frame.number;
      shared_.latest.time = frame.time;
      shared_.latest.width = frame.width;
      shared_.latest.height = frame.height;
      shared_.latest.rgb.assign(frame.rgb.begin(), frame.rgb.end());
      shared_.fresh = true;
      keys.swap(shared_.keys);
    }
    if (!shared_.frame_event_pending.exchange(true)) {
      SDL_Event e{};
      e.type = shared_.frame_event;
      SDL_PushEvent(&e);
    }
    queue_keys(keys);
    pace(frame.time);
    if (shared_.stop) throw pc::StopRun{};
  }

 private:
  // The bytes keep the spacing they had on the host, and at least MIN_KEY_GAP.
  void queue_keys(const std::vector<Shared::Key>& keys) {
    const pc::Picoseconds now = machine_.clock.now();
    for (const Shared::Key& key : keys) {
      const auto host_offset = std::chrono::duration_cast<std::chrono::nanoseconds>(key.at - keys.front().at);
      const pc::Picoseconds at =
          std::max({now + host_offset.count() * (pc::PS_PER_S / 1'000'000'000), last_key_at_ + MIN_KEY_GAP, now});
      machine_.keyboard.queue_scan_code(at, key.code);
      last_key_at_ = at;
    }
  }

  void pace(pc::Picoseconds virtual_now) {
    const auto now = WallClock::now();
    if (!anchored_) {
      anchored_ = true;
      wall_zero_ = now;
      virtual_zero_ = virtual_now;
    }
    if (audio_) {
      const uint32_t queued_bytes = SDL_GetQueuedAudioSize(audio_);
      const auto queued = duration<double>(double(queued_bytes) / BYTES_PER_SAMPLE / pc::AudioSink::SAMPLE_RATE_HZ);
      if (queued > MAX_AUDIO_QUEUE) SDL_ClearQueuedAudio(audio_);
      // More queued than the lead: the device is slower than our clock, so wait a little longer.
      const auto nudge = std::clamp(duration<double>((queued - AUDIO_LEAD) * NUDGE_GAIN),
                                    -duration<double>(MAX_NUDGE), duration<double>(MAX_NUDGE));
      wall_zero_ += duration_cast<WallClock::duration>(nudge);
    }
    const auto virtual_elapsed = std::chrono::nanoseconds((virtual_now - virtual_zero_) / (pc::PS_PER_S / 1'000'000'000));
    const auto due = wall_zero_ + duration_cast<WallClock::duration>(virtual_elapsed) -
                     duration_cast<WallClock::duration>(AUDIO_LEAD);
    if (now - due > MAX_LAG) {
      // Too slow to keep up: carry on from here instead of rushing through the backlog.
      wall_zero_ += now - due;
      return;
    }
    std::this_thread::sleep_until(due);
  }

  Shared& shared_;
  pc::Machine& machine_;
  SDL_AudioDeviceID audio_ = 0;
  pc::Picoseconds last_key_at_ = -MIN_KEY_GAP;
  bool anchored_ = false;
  WallClock::time_point wall_zero_;
  pc::Picoseconds virtual_zero_ = 0;
};

// An SDL object, destroyed with its owner by the SDL function that destroys it.
template <typename T, auto destroy>
struct SdlDestroy {
  void operator()(T* object) const { destroy(object); }
};
template <typename T, auto destroy>
using Owned = std::unique_ptr<T, SdlDestroy<T, destroy>>;

// Whether an "accelerated" OpenGL renderer in fact draws on the CPU (Mesa's llvmpipe or
// softpipe, as on a virtual X display or a machine without a GPU driver). Scaling the picture
// through such a renderer costs several times more than a plain blit. The renderer's GL
// context is current on this thread right after SDL_CreateRenderer.
bool renders_on_the_cpu(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name) return true;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
  if (std::string(info.name).rfind("opengl", 0) != 0) return false;
  constexpr unsigned GL_RENDERER_STRING = 0x1F01;
  using GetString = const unsigned char* (*)(unsigned);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!get_string) return false;
  const unsigned char* name = get_string(GL_RENDERER_STRING);
  if (!name) return false;
  const std::string gl(reinterpret_cast<const char*>(name));
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"})
    if (gl.find(software) != std::string::npos) return true;
  return false;
}

// Puts frames in the window: through an accelerated renderer where a real one exists (it
// scales on the GPU); else by a nearest-neighbour blit of our own straight into the window's
// surface, each distinct picture row scaled once and the rows that repeat it copied, with no
// renderer in between.
class Screen {
 public:
  explicit Screen(SDL_Window* window) : window_(window) {
    renderer_.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    if (renderer_ && renders_on_the_cpu(renderer_.get())) renderer_.reset();
    // The window's surface must be the plain shared-memory image, not one SDL would itself put
    // on the screen through OpenGL.
    if (!renderer_) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!renderer_ && !SDL_GetWindowSurface(window))
      throw std::runtime_error(std::string("cannot draw in the window (") + SDL_GetError() + ")");
  }

  // A new picture (0x00RRGGBB, width x height).
  void show(const pc::Frame& frame) {
    if (frame.width <= 0 || frame.height <= 0 || frame.rgb.size() != size_t(frame.width) * size_t(frame.height))
      return;
    if (renderer_) {
      if (!texture_ || texture_w_ != frame.width || texture_h_ != frame.height) {
        texture_.reset(SDL_CreateTexture(renderer_.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                         frame.width, frame.height));
        texture_w_ = frame.width;
        texture_h_ = frame.height;
      }
      if (texture_)
        SDL_UpdateTexture(texture_.get(), nullptr, frame.rgb.data(), frame.width * int(sizeof(uint32_t)));
    } else {
      picture_ = &frame;
    }
    redraw();
  }

  // The last picture again (the window was exposed or resized). For the blit, the frame given
  // to `show` must still be alive.
  void redraw() {
    if (renderer_) {
      SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
      SDL_RenderClear(renderer_.get());
      if (texture_) {
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
        const SDL_Rect dst = picture_rect(w, h);
        SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &dst);
      }
      SDL_RenderPresent(renderer_.get());
      return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    const SDL_Rect dst = picture_rect(surface->w, surface->h);
    const bool direct = surface->format->BytesPerPixel == 4 && surface->format->Rmask == 0xFF0000 &&
                        surface->format->Gmask == 0x00FF00 && surface->format->Bmask == 0x0000FF;
    if (surface != last_surface_ || dst.w != last_rect_.w || dst.h != last_rect_.h) {
      SDL_FillRect(surface, nullptr, 0);  // the black around the picture, once per size
      last_surface_ = surface;
      last_rect_ = dst;
    }
    if (picture_ && dst.w > 0 && dst.h > 0) {
      if (direct) {
        blit(*picture_, static_cast<uint8_t*>(surface->pixels) + size_t(dst.y) * size_t(surface->pitch) +
                            size_t(dst.x) * 4, surface->pitch, dst.w, dst.h);
      } else {
        blit_converted(surface, dst);
      }
    }
    SDL_UpdateWindowSurface(window_);
  }

 private:
  // An unusual window format: scale into a buffer of ours, then let SDL convert.
  void blit_converted(SDL_Surface* surface, SDL_Rect at) {
    scratch_.resize(size_t(at.w) * size_t(at.h));
    blit(*picture_, reinterpret_cast<uint8_t*>(scratch_.data()), at.w * 4, at.w, at.h);
    const Owned<SDL_Surface, SDL_FreeSurface> from(
        SDL_CreateRGBSurfaceWithFormatFrom(scratch_.data(), at.w, at.h, 32, at.w * 4, SDL_PIXELFORMAT_RGB888));
    if (!from) return;
    SDL_BlitSurface(from.get(), nullptr, surface, &at);
  }

  // Nearest neighbour from the frame into a w x h area of 32-bit pixels.
  void blit(const pc::Frame& f, uint8_t* to, int pitch, int w, int h) {
    columns_.resize(size_t(w));
    for (int x = 0; x < w; ++x) columns_[size_t(x)] = int(int64_t(x) * f.width / w);
    int previous_row = -1;
    uint8_t* previous = nullptr;
    for (int y = 0; y < h; ++y) {
      uint8_t* line = to + size_t(y) * size_t(pitch);
      const int row = int(int64_t(y) * f.height / h);
      if (row == previous_row) {
        std::memcpy(line, previous, size_t(w) * 4);
      } else {
        const uint32_t* source = f.rgb.data() + size_t(row) * size_t(f.width);
        uint32_t* out = reinterpret_cast<uint32_t*>(line);
        for (int x = 0; x < w; ++x) out[x] = source[columns_[size_t(x)]];
      }
      previous_row = row;
      previous = line;
    }
  }

  SDL_Window* window_;
  Owned<SDL_Renderer, SDL_DestroyRenderer> renderer_;
  Owned<SDL_Texture, SDL_DestroyTexture> texture_;
  int texture_w_ = 0, texture_h_ = 0;
  const pc::Frame* picture_ = nullptr;
  SDL_Surface* last_surface_ = nullptr;
  SDL_Rect last_rect_{0, 0, 0, 0};
  std::vector<int> columns_;
  std::vector<uint32_t> scratch_;
};

// Sends the process's standard error to /dev/null while it lives (no other thread runs then).
class QuietStandardError {
 public:
  QuietStandardError() {
    std::fflush(stderr);
    saved_ = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
    if (null >= 0) close(null);
  }
  ~QuietStandardError() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStandardError(const QuietStandardError&) = delete;
  QuietStandardError& operator=(const QuietStandardError&) = delete;

 private:
  int saved_ = -1;
};

void check_display() {
  if (!env_set("SDL_VIDEODRIVER") && !env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY"))
    throw NoDisplay("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
}

// The machine sees a stop only at a frame; a program caught in a loop that lets no virtual time
// pass never reaches one. Nothing can be saved from such a run.
[[noreturn]] void quit_unresponsive() {
  std::cerr << "demo: the machine does not respond (a program loop lets no time pass); quitting\n";
  std::_Exit(EXIT_FAILURE);
}

// SDL's video and events, shut down with their owner.
class SdlVideo {
 public:
  SdlVideo() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
      throw NoDisplay(std::string("no display (") + SDL_GetError() + ")");
  }
  ~SdlVideo() { SDL_Quit(); }
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;
};

// The host's sound device, or none (id 0) with the one line that says so.
class AudioDevice {
 public:
  AudioDevice() {
    {
      // The sound libraries under SDL print their own complaints about a missing device to the
      // standard error; the one line below says it for us.
      const QuietStandardError quiet;
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{}, have{};
        want.freq = pc::AudioSink::SAMPLE_RATE_HZ;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = AUDIO_BUFFER_SAMPLES;
        id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      }
    }
    if (!id_) std::cerr << "demo: no sound (" << SDL_GetError() << "); running silent\n";
  }
  ~AudioDevice() {
    if (id_) SDL_CloseAudioDevice(id_);
  }
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  SDL_AudioDeviceID id() const { return id_; }
  void start() {
    if (id_) SDL_PauseAudioDevice(id_, 0);
  }
  // Lets the sound queued so far play out, for at most `limit`.
  void play_out(std::chrono::milliseconds limit) {
    if (!id_) return;
    const auto give_up = WallClock::now() + limit;
    while (SDL_GetQueuedAudioSize(id_) > 0 && WallClock::now() < give_up) SDL_Delay(10);
  }

 private:
  SDL_AudioDeviceID id_ = 0;
};

// The window, at the largest whole multiple of 640x480 that fits MAX_DESKTOP_SHARE of the
// desktop.
Owned<SDL_Window, SDL_DestroyWindow> open_window(const std::string& title) {
  int scale = 1;
  SDL_DisplayMode desktop;
  if (SDL_GetDesktopDisplayMode(0, &desktop) == 0)
    while (PICTURE_WIDTH * (scale + 1) <= desktop.w * MAX_DESKTOP_SHARE &&
           PICTURE_HEIGHT * (scale + 1) <= desktop.h * MAX_DESKTOP_SHARE)
      ++scale;
  Owned<SDL_Window, SDL_DestroyWindow> window(
      SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, PICTURE_WIDTH * scale,
                       PICTURE_HEIGHT * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
  if (!window) throw NoDisplay(std::string("cannot open a window (") + SDL_GetError() + ")");
  return window;
}

// The recorder as the machine's frame and sound sink while it lives.
class Attached {
 public:
  explicit Attached(Recorder& recorder) : recorder_(recorder) { recorder_.attach(); }
  ~Attached() { recorder_.detach(); }
  Attached(const Attached&) = delete;
  Attached& operator=(const Attached&) = delete;

 private:
  Recorder& recorder_;
};

// The session's run on a thread of its own; its end (or failure) reaches the window as
// `done_event`. `finish`, which the destructor calls too, stops the machine and waits for the
// thread, so that no path out of the window leaves it running.
class EmulationThread {
 public:
  EmulationThread(Session& session, Shared& shared) : shared_(shared), done_(ended_.get_future()) {
    thread_ = std::thread([this, &session] {
      try {
        result_ = session.run();
      } catch (const std::exception& e) {  // machine faults say "machine fault at ..." themselves
        failure_ = e.what();
      }
      ended_.set_value();
      SDL_Event e{};
      e.type = shared_.done_event;
      SDL_PushEvent(&e);
    });
  }
  ~EmulationThread() { finish(); }
  EmulationThread(const EmulationThread&) = delete;
  EmulationThread& operator=(const EmulationThread&) = delete;

  // The machine stops at its next frame; one that reaches none within STOP_GRACE is abandoned.
  void finish() {
    if (!thread_.joinable()) return;
    shared_.stop = true;
    if (done_.wait_for(STOP_GRACE) != std::future_status::ready) quit_unresponsive();
    thread_.join();
  }

  // After `finish`.
  const pc::RunResult& result() const { return result_; }
  const std::string& failure() const { return failure_; }

 private:
  Shared& shared_;
  std::promise<void> ended_;
  std::future<void> done_;
  pc::RunResult result_;
  std::string failure_;
  std::thread thread_;
};

// Turns the window's key events into scan codes for the machine: make on press, break on
// release, no repeats; the keys held when the focus goes are released. F11 and Alt+Enter are
// the window's own (full screen) and reach no program.
class KeyForwarder {
 public:
  explicit KeyForwarder(Shared& shared) : shared_(shared) {}

  // Returns whether the key asks to toggle full screen.
  bool on_key(const SDL_KeyboardEvent& key) {
    const SDL_Scancode sc = key.keysym.scancode;
    const bool down = key.type == SDL_KEYDOWN;
    const bool alt_enter = sc == SDL_SCANCODE_RETURN && (key.keysym.mod & KMOD_ALT);
    if (down && (sc == SDL_SCANCODE_F11 || alt_enter)) {
      if (alt_enter) swallowed_.insert(sc);
      return !key.repeat;
    }
    if (!down && swallowed_.erase(sc)) return false;
    if (key.repeat) return false;
    const auto code = scan_code_of(sc);
    if (!code) return false;
    if (down) {
      held_.insert(*code);
      send(*code);
    } else if (held_.erase(*code)) {
      send(uint8_t(*code | SCAN_BREAK_BIT));
    }
    return false;
  }

  void on_focus_lost() {
    for (uint8_t code : held_) send(uint8_t(code | SCAN_BREAK_BIT));
    held_.clear();
  }

 private:
  void send(uint8_t code) {
    std::lock_guard<std::mutex> lock(shared_.mutex);
    shared_.keys.push_back({code, WallClock::now()});
  }

  Shared& shared_;
  std::set<uint8_t> held_;            // make codes pressed in the window, not yet released
  std::set<SDL_Scancode> swallowed_;  // keys the window used itself (Alt+Enter's Enter)
};

// The window's side of the run until the machine's thread has ended: shows each new frame,
// redraws when the window is exposed or resized, forwards keys, toggles full screen, and asks
// the machine to stop when the window is closed.
void run_event_loop(Shared& shared, Screen& screen, SDL_Window* window, const FrameShown& frame_shown) {
  pc::Frame shown;
  bool fullscreen = false;
  KeyForwarder keys(shared);
  std::optional<WallClock::time_point> stop_asked;
  for (;;) {
    if (stop_asked && WallClock::now() - *stop_asked > STOP_GRACE) quit_unresponsive();
    SDL_Event ev;
    if (!SDL_WaitEventTimeout(&ev, int(WAIT_SLICE.count()))) continue;
    do {
      if (ev.type == shared.done_event) {
        return;
      } else if (ev.type == shared.frame_event) {
        shared.frame_event_pending = false;
        {
          std::lock_guard<std::mutex> lock(shared.mutex);
          if (shared.fresh) std::swap(shown, shared.latest);
          shared.fresh = false;
        }
        screen.show(shown);
        if (frame_shown) frame_shown(shown);
      } else if (ev.type == SDL_QUIT) {
        shared.stop = true;
        if (!stop_asked) stop_asked = WallClock::now();
      } else if (ev.type == SDL_WINDOWEVENT) {
        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          keys.on_focus_lost();
        } else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                   ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          screen.redraw();
        }
      } else if (ev.type == SDL_KEYDOWN || ev.type == SDL_KEYUP) {
        if (keys.on_key(ev.key)) {
          fullscreen = !fullscreen;
          SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
        }
      }
    } while (SDL_PollEvent(&ev));
  }
}

// How the machine's thread ended, and when it started.
struct WindowedRun {
  pc::RunResult result;
  std::string failure;
  WallClock::time_point started;
};

// The run with its window and sound device open; both are closed when it returns or throws,
// after the machine's thread has ended and the recorder is no longer the machine's sink.
WindowedRun run_in_window(Session& session, Shared& shared, WindowLink& link, Recorder& recorder,
                          const FrameShown& frame_shown) {
  AudioDevice audio;
  const auto window = open_window(std::string("demo: ") + program_name(session.options().program));
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  Screen screen(window.get());

  shared.frame_event = SDL_RegisterEvents(2);
  shared.done_event = shared.frame_event + 1;
  link.set_audio(audio.id());
  const Attached attached(recorder);
  audio.start();

  WindowedRun run;
  run.started = WallClock::now();
  EmulationThread emulation(session, shared);
  run_event_loop(shared, screen, window.get(), frame_shown);
  emulation.finish();
  run.result = emulation.result();
  run.failure = emulation.failure();
  // Let the last sound play out (briefly) when the program ended by itself.
  if (run.failure.empty() && run.result.exited) audio.play_out(std::chrono::milliseconds(500));
  return run;
}

}  // namespace

int run_window(const Options& options) {
  // Before anything else, so that a run without a display fails at once and says why.
  check_display();
  Session session(options);
  return run_window(session);
}

int run_window(Session& session, const FrameShown& frame_shown) {
  check_display();
  const Options& options = session.options();
  // The output files first: a file that cannot be made is reported before any window opens.
  Shared shared;
  WindowLink link(shared, session.machine());
  Recorder recorder(options, session.machine(), &link);
  const SdlVideo sdl;

  const WindowedRun run = run_in_window(session, shared, link, recorder, frame_shown);
  if (!run.failure.empty()) throw std::runtime_error(run.failure);
  recorder.finish(run.result.end_time);
  const double wall = duration<double>(WallClock::now() - run.started).count();
  if (options.stats) print_stats(std::cout, run.result.end_time, session.machine().vga.frames_finished(), wall);
  return exit_status(run.result);
}

}  // namespace host
