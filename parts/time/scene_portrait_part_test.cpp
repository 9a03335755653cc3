// The picture scenes inside the running part: TIME.EXE started by the loader with music
// playing, the start-up's portrait pan (slot 19), then the colour pulse, the globe, the
// portrait fade, the zoom and a still portrait window chosen with the hidden manual
// selection (the access code typed, then one key per slot), all before the first cue of the
// song. Every frame is recorded with the registers and the DAC at its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

#include "embedded/portrait_picture.h"
#include "embedded/zoom_images.h"
#include "loader/loader.h"
#include "parts/common/part_test_support.h"
#include "parts/time/key_handler.h"
#include "parts/time/scene_portrait.h"
#include "parts/time/scene_pulse.h"
#include "parts/time/scene_zoom.h"
#include "parts/time/time_part.h"
#include "pc/machine.h"

namespace parts::time {
namespace {

using Rgb = std::array<uint8_t, 3>;
using Colours = std::array<Rgb, 16>;

Colours colours_of(const uint8_t* rgb) {
  Colours c{};
  for (size_t i = 0; i < c.size(); ++i) c[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  return c;
}

struct Record {
  pc::Picoseconds time = 0;
  uint16_t start = 0;
  uint8_t max_scan_line = 0;
  uint8_t row_offset = 0;
  Colours dac{};
  int slot = -1;  // the slot entered last
};

class Recorder : public pc::FrameSink {
 public:
  explicit Recorder(pc::Machine& m) : m_(m) {}
  void on_frame(const pc::Frame& frame) override {
    const auto& regs = m_.vga.registers();
    Record r;
    r.time = frame.time;
    r.start = uint16_t(regs.crtc.reg[common::CRTC_START_HIGH] << 8 | regs.crtc.reg[common::CRTC_START_LOW]);
    r.max_scan_line = regs.crtc.reg[common::CRTC_MAX_SCAN_LINE];
    r.row_offset = regs.crtc.reg[common::CRTC_OFFSET];
    for (size_t c = 0; c < 16; ++c) r.dac[c] = regs.dac.color[c];
    r.slot = slot;
    records.push_back(r);
    dump(frame);
  }
  // When DEMO_SCENE_PPM_DIR is set, every fourth frame is written there, to look at them.
  void dump(const pc::Frame& f) const {
    const char* dir = std::getenv("DEMO_SCENE_PPM_DIR");
    if (!dir || f.number % 4) return;
    std::filesystem::create_directories(dir);
    char name[64];
    std::snprintf(name, sizeof name, "part_%05llu.ppm", static_cast<unsigned long long>(f.number));
    std::FILE* out = std::fopen((std::filesystem::path(dir) / name).string().c_str(), "wb");
    if (!out) return;
    std::fprintf(out, "P6\n%d %d\n255\n", f.width, f.height);
    for (uint32_t c : f.rgb) {
      const uint8_t px[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
      std::fwrite(px, 1, 3, out);
    }
    std::fclose(out);
  }
  std::vector<Record> records;
  std::vector<int> entries;
  int slot = -1;

 private:
  pc::Machine& m_;
};

using test_support::ms;

// Scan codes (set 1) of the keys that select the slots: slot = make code - 2.
constexpr uint8_t key_of_slot(int slot) { return uint8_t(slot + 2); }

struct PartRun {
  pc::Machine machine;
  Recorder recorder{machine};

  // Types the access code (C L O C K S, Enter) at `at`: afterwards Ctrl counts as held.
  void unlock(pc::Picoseconds at) {
    for (uint16_t word : UNLOCK_SEQUENCE) {
      machine.keyboard.queue_key_press(at, uint8_t(word), ms(30));
      at += ms(60);
    }
    machine.keyboard.queue_key_press(at, pc::SCAN_ENTER, ms(30));
  }
  void select(pc::Picoseconds at, int slot) { machine.keyboard.queue_key_press(at, key_of_slot(slot), ms(30)); }

  pc::RunResult run(pc::Picoseconds until) {
    TimePartObserver observer;
    observer.on_scene_enter = [this](int slot) {
      recorder.entries.push_back(slot);
      recorder.slot = slot;
    };
    // A dispatch_cue call takes the time of its instructions: without it an idle loop of
    // calls would stand still in virtual time.
    observer.on_dispatch = [this](uint16_t) { machine.cpu.spin(); };
    install(machine.dos, observer);
    loader::install(machine.dos);
    machine.set_frame_sink(&recorder);
    loader::LoaderOptions options;
    options.device = 5;
    options.quality = 0;
    options.programs = {TIME_PROGRAM_NAME};
    return machine.run(loader::PROGRAM_NAME, loader::command_tail(options), until);
  }

  // The records of the frames shown while `slot` was the scene last entered, from its first
  // entry in the run on.
  std::vector<Record> frames_of(int slot) const {
    std::vector<Record> out;
    for (const Record& r : recorder.records)
      if (r.slot == slot) out.push_back(r);
    return out;
  }
};

TEST(PictureScenesInThePart, StartPanThenManuallySelectedPictureScenes) {
  PartRun part;
  part.unlock(ms(1300));
  part.select(ms(2000), 16);
  part.select(ms(2700), 18);
  part.select(ms(3400), 23);
  part.select(ms(4200), 24);
  part.select(ms(5000), 21);
  const pc::RunResult result = part.run(ms(5600));
  ASSERT_FALSE(result.exited) << "exit code " << int(result.exit_code);

  // Each key entered its slot once, after the start-up's slot 19 (no cue comes this early).
  EXPECT_EQ(part.recorder.entries, (std::vector<int>{19, 16, 18, 23, 24, 21}));

  // The start: 80 windows from BB80h, one per frame, then BBCFh stays while the part idles.
  const std::vector<Record> pan = part.frames_of(19);
  ASSERT_GT(pan.size(), 85u);
  std::vector<uint16_t> starts;
  for (const Record& r : pan)
    if (starts.empty() || starts.back() != r.start) starts.push_back(r.start);
  ASSERT_EQ(starts.size(), 80u);
  for (size_t i = 0; i < starts.size(); ++i) EXPECT_EQ(starts[i], 0xBB80 + i) << i;
  EXPECT_EQ(pan.back().start, 0xBBCF);
  EXPECT_EQ(pan.back().dac, colours_of(portrait_picture));
  EXPECT_EQ(pan.back().max_scan_line, 0x01);
  EXPECT_EQ(pan.back().row_offset, 0x28);

  // The pulse: from 0780h, ten scan lines a row, and 32 windows of the ramp, one per frame.
  const std::vector<Record> pulse = part.frames_of(16);
  ASSERT_GT(pulse.size(), 33u);
  EXPECT_EQ(pulse.back().start, 0x0780);
  EXPECT_EQ(pulse.back().max_scan_line, 0x09);
  EXPECT_EQ(pulse.back().row_offset, 0x14);
  size_t peak_frames = 0;  // frames in which colour c shows the ramp's peak (63, 61, 0)
  for (int c = 1; c < 16; ++c)
    for (const Record& r : pulse) peak_frames += r.dac[size_t(c)] == Rgb{63, 61, 0};
  EXPECT_EQ(peak_frames, 15u) << "the peak passes each of colours 1-15 in exactly one frame";
  EXPECT_EQ(pulse.back().dac[1], (Rgb{0, 0, 0}));

  // The globe: a new page every second frame.
  const std::vector<Record> globe = part.frames_of(18);
  ASSERT_GT(globe.size(), 30u);
  for (size_t i = 4; i + 2 < globe.size(); i += 2) {
    EXPECT_NE(globe[i].start, globe[i + 2].start) << i;
    EXPECT_TRUE(globe[i].start == globe[i + 1].start || globe[i + 1].start == globe[i + 2].start) << i;
  }

  // The fade ends on its last palette, the portrait still in the strip.
  const std::vector<Record> fade = part.frames_of(23);
  ASSERT_GT(fade.size(), 43u);
  EXPECT_EQ(fade.back().dac, colours_of(PORTRAIT_FADE[13].data()));
  EXPECT_EQ(fade.back().start, 0xBBA8);

  // The zoom: the seven screens in order, 4 + 5 x 5 + 4 frames after its palette's frame, then
  // the silhouette.
  const std::vector<Record> zoom = part.frames_of(24);
  const auto first = std::find_if(zoom.begin(), zoom.end(),
                                  [](const Record& r) { return r.dac == colours_of(zoom_images); });
  ASSERT_NE(first, zoom.end());
  std::vector<uint16_t> written;
  for (auto it = first; it != zoom.end() && it->dac == colours_of(zoom_images); ++it) written.push_back(it->start);
  std::vector<uint16_t> want;
  for (const ZoomScene::Screen& s : ZoomScene::SCREENS) want.insert(want.end(), size_t(s.retraces), s.start);
  want.push_back(0xBB80);  // the frame of the silhouette's retrace still had the zoom palette
  EXPECT_EQ(written, want);
  EXPECT_EQ(zoom.back().dac, colours_of(SILHOUETTE_PALETTE.data()));

  // Slot 21 after the zoom: the still right half, green, the portrait unchanged.
  const std::vector<Record> still = part.frames_of(21);
  ASSERT_GT(still.size(), 10u);
  EXPECT_EQ(still.back().start, 0xBBA8);
  EXPECT_EQ(still.back().dac, colours_of(GREEN_RAMP.data()));
  int wrong = 0;
  for (int p = 0; p < 4; ++p)
    for (int row = 0; row < 133; ++row)
      for (int b = 0; b < 24; ++b)
        wrong += part.machine.vga.plane_byte(p, uint16_t(0xC50D + row * 80 + b)) !=
                 portrait_picture[48 + size_t(p) * 3192 + size_t(row) * 24 + size_t(b)];
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace parts::time
