// Whole runs of a small program on the machine with the recorder as the frame sink: what lands
// in the PNG, WAV, Y4M and contact-sheet files, and the run's end and exit code.
#include "host/recorder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "host/png_io.h"
#include "host/test_folder.h"
#include "parts/common/vga_ports.h"
#include "pc/machine.h"
#include "pc/services.h"

namespace host {
namespace {

constexpr uint16_t LPT_DATA = pc::LPT1_DATA_PORT;
constexpr uint8_t EXIT_CODE = 7;

class LambdaProgram : public pc::Program {
 public:
  using Body = std::function<void(pc::ProgramContext&)>;
  explicit LambdaProgram(Body body) : body_(std::move(body)) {}
  std::vector<pc::ImagePiece> image() const override { return {}; }
  void main(pc::ProgramContext& c) override { body_(c); }

 private:
  Body body_;
};

// Mode 13h, the screen filled with colour 1 (pure red), a 500 Hz square wave on the parallel-port
// DAC, until Esc arrives at port 60h; then exit with EXIT_CODE.
void paint_and_buzz(pc::ProgramContext& c) {
  pc::Cpu& cpu = c.cpu;
  pc::Regs r;
  r.ax = 0x0013;
  cpu.software_int(0x10, r);
  cpu.out8(parts::common::DAC_WRITE_INDEX_PORT, 1);
  cpu.out8(parts::common::DAC_DATA_PORT, 63);
  cpu.out8(parts::common::DAC_DATA_PORT, 0);
  cpu.out8(parts::common::DAC_DATA_PORT, 0);
  for (uint32_t offset = 0; offset < 320 * 200; ++offset) cpu.mem().write8(parts::common::VIDEO_SEGMENT, uint16_t(offset), 1);
  for (int ms = 0; cpu.in8(pc::KEYBOARD_DATA_PORT) != pc::SCAN_ESC; ++ms) {
    cpu.out8(LPT_DATA, (ms & 1) ? 0xFF : 0x00);
    while (cpu.now() < (ms + 1) * pc::PS_PER_MS) cpu.spin();
  }
  r.ax = 0x4C00 | EXIT_CODE;
  cpu.software_int(0x21, r);
}

std::vector<uint8_t> slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct RunOutcome {
  pc::RunResult result;
  uint64_t frames = 0;        // frames of the run
  uint64_t frames_taken = 0;  // frames the recorder took from the VGA
};

RunOutcome run_paint(const Options& options, pc::Picoseconds stop_at, pc::Picoseconds esc_at) {
  auto machine = std::make_unique<pc::Machine>();
  machine->dos.install_program("PAINT.EXE", [] { return std::make_unique<LambdaProgram>(paint_and_buzz); });
  machine->keyboard.queue_key_press(esc_at, 0x01, 50 * pc::PS_PER_MS);
  Recorder recorder(options, *machine);
  recorder.attach();
  RunOutcome r;
  r.result = machine->run("PAINT.EXE", "", stop_at);
  recorder.detach();
  recorder.finish(r.result.end_time);
  r.frames = machine->vga.frames_finished();
  r.frames_taken = recorder.frames_taken();
  return r;
}

TEST(Recorder, AProgramsPicturesAndSoundLandInTheFiles) {
  const TestFolder dir;
  Options o;
  o.frames_dir = (dir / "frames").string();  // created by the recorder
  o.every = 5;
  o.wav_file = (dir / "a.wav").string();
  o.y4m_file = (dir / "a.y4m").string();
  o.contact_sheet_file = (dir / "sheet.png").string();
  const RunOutcome r = run_paint(o, pc::Clock::NEVER, 300 * pc::PS_PER_MS);

  ASSERT_TRUE(r.result.exited);
  EXPECT_EQ(r.result.exit_code, EXIT_CODE);
  EXPECT_GE(r.result.end_time, 300 * pc::PS_PER_MS);
  EXPECT_LT(r.result.end_time, 310 * pc::PS_PER_MS);
  // About 70 frames a second.
  EXPECT_NEAR(double(r.frames), 0.3 * 70.086, 2.0);

  // Every 5th frame as a 640x480 PNG; the last ones show the red screen.
  std::vector<std::filesystem::path> pngs;
  for (const auto& e : std::filesystem::directory_iterator(dir / "frames")) pngs.push_back(e.path());
  std::sort(pngs.begin(), pngs.end());
  ASSERT_EQ(pngs.size(), (r.frames + 4) / 5);
  EXPECT_EQ(pngs.front().filename(), "frame_000000.png");
  EXPECT_EQ(pngs[1].filename(), "frame_000005.png");
  const Image last = read_png(pngs.back());
  ASSERT_EQ(last.width, 640);
  ASSERT_EQ(last.height, 480);
  EXPECT_EQ(last.at(320, 200), 0xFF0000u);
  EXPECT_EQ(last.at(20, 12), 0xFF0000u) << "the display's top left corner";
  EXPECT_EQ(last.at(0, 0), 0u) << "the border, in colour 0";

  // The WAV holds every sample up to the end of the run, and the square wave is in it.
  const auto wav = slurp(dir / "a.wav");
  ASSERT_GT(wav.size(), 44u);
  const size_t samples = (wav.size() - 44) / 2;
  EXPECT_NEAR(double(samples), double(r.result.end_time) * 48000 / 1e12, 1.0);
  int loud = 0;
  for (size_t i = 0; i < samples; ++i) loud += std::abs(int16_t(wav[44 + 2 * i] | wav[45 + 2 * i] << 8)) > 1000;
  EXPECT_GT(loud, int(samples / 2));

  // The Y4M has one slot per 70.086 Hz period up to the last frame, every frame in it once.
  const auto y4m = slurp(dir / "a.y4m");
  const std::string header = "YUV4MPEG2 W640 H480 F25175000:359200 Ip A1:1 C444\n";
  ASSERT_GT(y4m.size(), header.size());
  EXPECT_EQ(std::string(y4m.begin(), y4m.begin() + ptrdiff_t(header.size())), header);
  const size_t frame_bytes = 6 + 640 * 480 * 3;
  EXPECT_EQ((y4m.size() - header.size()) % frame_bytes, 0u);
  const size_t slots = (y4m.size() - header.size()) / frame_bytes;
  EXPECT_GE(slots, r.frames);
  EXPECT_LE(slots, r.frames + 1);  // at most the black slot before the first frame

  // The contact sheet: one thumbnail per 5th frame, in the documented layout.
  const Image sheet = read_png(dir / "sheet.png");
  const auto layout = ContactSheet::layout((r.frames + 4) / 5);
  EXPECT_EQ(sheet.width, layout.width);
  EXPECT_EQ(sheet.height, layout.height);
}

TEST(Recorder, ATimeLimitStopsTheRunAndListedFramesAreWritten) {
  const TestFolder dir;
  Options o;
  o.frames_dir = dir.string();
  o.frame_numbers = {3, 10};
  o.wav_file = (dir / "a.wav").string();
  const RunOutcome r = run_paint(o, 200 * pc::PS_PER_MS, 10 * pc::PS_PER_S);
  EXPECT_FALSE(r.result.exited);
  EXPECT_EQ(r.result.end_time, 200 * pc::PS_PER_MS);
  EXPECT_TRUE(std::filesystem::exists(dir / "frame_000003.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "frame_000010.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "frame_000004.png"));
  EXPECT_EQ((slurp(dir / "a.wav").size() - 44) / 2, 9600u);  // 0.2 s at 48 kHz
}

// The frames taken are those the outputs need, and the sound does not depend on them.
TEST(Recorder, TakesOnlyTheFramesItsOutputsNeedAndTheSoundIsTheSameWithout) {
  const TestFolder dir;
  struct Case {
    const char* what;
    std::function<void(Options&)> set;
    uint64_t taken;  // of the run's 14 frames (0.2 s)
  };
  const Case cases[] = {
      {"wav alone", [](Options&) {}, 0},
      {"listed PNGs", [&](Options& o) { o.frames_dir = (dir / "listed").string(); o.frame_numbers = {3, 10}; }, 2},
      {"every 5th PNG", [&](Options& o) { o.frames_dir = (dir / "every").string(); o.every = 5; }, 3},
      {"sheet of listed", [&](Options& o) { o.contact_sheet_file = (dir / "s.png").string(); o.frame_numbers = {4}; }, 1},
      {"y4m", [&](Options& o) { o.y4m_file = (dir / "a.y4m").string(); }, 14},
  };
  std::vector<uint8_t> first_wav;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options o;
    o.wav_file = (dir / "a.wav").string();
    c.set(o);
    const RunOutcome r = run_paint(o, 200 * pc::PS_PER_MS, 10 * pc::PS_PER_S);
    EXPECT_EQ(r.frames, 14u);
    EXPECT_EQ(r.frames_taken, c.taken);
    const std::vector<uint8_t> wav = slurp(dir / "a.wav");
    if (first_wav.empty()) first_wav = wav;
    EXPECT_EQ(wav, first_wav);
  }
}

TEST(Recorder, OutputsThatCannotBeCreatedAreReportedBeforeTheRun) {
  const TestFolder dir;
  std::ofstream(dir / "file") << "x";
  pc::Machine machine;
  struct Case {
    const char* what;
    std::function<void(Options&)> set;
  };
  const Case cases[] = {
      {"wav", [&](Options& o) { o.wav_file = (dir / "no" / "a.wav").string(); }},
      {"y4m", [&](Options& o) { o.y4m_file = (dir / "no" / "a.y4m").string(); }},
      {"sheet", [&](Options& o) { o.contact_sheet_file = (dir / "no" / "s.png").string(); }},
      {"frames dir is a file", [&](Options& o) { o.frames_dir = (dir / "file").string(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Options o;
    c.set(o);
    EXPECT_THROW(Recorder(o, machine), std::runtime_error);
  }
}

}  // namespace
}  // namespace host
