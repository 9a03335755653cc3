// PRESENT.EXE started by the loader with the music system playing: the start-up state, the
// 534-line display and its split screen, the message when the music cannot start, the Esc
// fade, the end of the scroll text, and the scroll codes of a short text acting through the
// running part.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "embedded/logo_picture.h"
#include "loader/loader.h"
#include "music/music.h"
#include "music/music_test_support.h"
#include "parts/common/part_test_support.h"
#include "parts/presentation/presentation_part.h"
#include "parts/presentation/presentation_tables.h"
#include "pc/machine.h"
#include "pc/services.h"
#include "pc/vga/dac.h"

namespace parts::presentation {
namespace {

using test_support::ms;
using test_support::seconds;

// The display's frame: 534 lines of 800 dots at 25.175 MHz.
constexpr double FRAME_HZ = 25.175e6 / (800.0 * 534.0);

// The module of the runs with a scroll text of their own.
constexpr const char* FIXTURE_MODULE = "high-score.mod";

std::vector<uint8_t> fixture_module() {
  std::ifstream in(std::string(music::testing::FIXTURE_MODULES_DIR) + "/" + FIXTURE_MODULE, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// What the observer saw at one frame (after the retrace-timed writes).
struct FrameSeen {
  pc::Picoseconds time;
  ScreenState state;
  uint16_t crtc_start;
  uint8_t panning;
};

struct PartRun {
  // No frame sink: the VGA times the frames but draws none.
  explicit PartRun(pc::MachineConfig config = {}) : machine(std::move(config)) {}

  pc::Machine machine;
  std::vector<FrameSeen> frames;
  std::vector<uint8_t> fade_volumes;
  std::vector<size_t> fade_frames;  // the frame index each fade step came in
  bool exited = false;
  ExitReason reason{};
  size_t exit_frame = 0;
  bool dac_black_at_exit = false;
  uint8_t video_mode_at_exit = 0;
  pc::FarPtr int8_at_exit{};
  // A hook on every frame, right after the frame's retrace-timed writes.
  std::function<void(const Screen&)> each_frame;

  pc::RunResult run(pc::Picoseconds until, PresentationOptions options = {}, uint8_t device = music::DEVICE_SOUND_BLASTER,
                    uint8_t quality = 0) {
    PresentationObserver observer;
    observer.on_frame = [this](const Screen& screen) {
      const auto& crtc = machine.vga.registers().crtc.reg;
      frames.push_back({machine.clock.now(), screen.state(), uint16_t(crtc[0x0C] << 8 | crtc[0x0D]),
                        machine.vga.registers().attr.reg[0x13]});
      if (each_frame) each_frame(screen);
    };
    observer.on_fade = [this](uint8_t volume) {
      fade_volumes.push_back(volume);
      fade_frames.push_back(frames.size());
    };
    observer.on_exit = [this](ExitReason r) {
      exited = true;
      reason = r;
      exit_frame = frames.size();
      dac_black_at_exit = true;
      for (const auto& c : machine.vga.registers().dac.color)
        dac_black_at_exit = dac_black_at_exit && c == std::array<uint8_t, 3>{0, 0, 0};
      video_mode_at_exit = machine.mem.read8(pc::Bios::DATA_SEGMENT, pc::Bios::VIDEO_MODE);
      int8_at_exit = machine.cpu.vector(8);
    };
    install(machine.dos, observer, std::move(options));
    loader::install(machine.dos);
    loader::LoaderOptions lo;
    lo.device = device;
    lo.quality = quality;
    lo.programs = {PRESENTATION_PROGRAM_NAME};
    bios_int8 = machine.cpu.vector(8);
    return machine.run(loader::PROGRAM_NAME, loader::command_tail(lo), until);
  }

  // The part's PSP: the block that owns itself with the size the part shrank it to.
  uint16_t psp() const {
    for (const pc::Dos::Block& b : machine.dos.blocks())
      if (b.owner == b.segment && b.paragraphs == PRESENTATION_BLOCK_PARAGRAPHS) return b.segment;
    return 0;
  }
  uint16_t workspace() const {
    for (const pc::Dos::Block& b : machine.dos.blocks())
      if (b.owner == psp() && b.paragraphs == music::workspace::PARAGRAPHS) return b.segment;
    return 0;
  }

  pc::FarPtr bios_int8{};
};

// A scroll text of its own: the bytes given, then 00h.
PresentationOptions text_options(std::vector<uint8_t> text) {
  text.push_back(SCROLL_END);
  PresentationOptions o;
  o.scroll_text = std::move(text);
  o.module = fixture_module();
  return o;
}

TEST(PresentationPart, StartUpSetsTheWidePlanarModeSplitAndMusic) {
  struct Case {
    uint8_t device, quality;
    uint16_t rate_hz;
  };
  for (const Case& c : {Case{music::DEVICE_SPEAKER, 5, 17000}, Case{music::DEVICE_LPT_DAC, 2, 13000},
                        Case{music::DEVICE_SOUND_BLASTER, 1, 8000}}) {
    PartRun part;
    const pc::RunResult result = part.run(ms(500), {}, c.device, c.quality);
    ASSERT_FALSE(result.exited);
    const uint16_t ws = part.workspace();
    ASSERT_NE(part.psp(), 0);
    ASSERT_NE(ws, 0);
    pc::Memory& mem = part.machine.mem;
    // The loader link: command 06h written, the service never called.
    EXPECT_EQ(mem.read8(music::loader_link::SEGMENT, music::loader_link::COMMAND), PRESENTATION_LOADER_COMMAND);
    const pc::FarPtr service = mem.read_far(music::loader_link::SEGMENT, music::loader_link::SERVICE);
    EXPECT_EQ(mem.read16(service.segment, loader::SERVICE_CALL_COUNT), 0);
    EXPECT_EQ(mem.read16(ws, music::workspace::PARAMS + music::player_params::RATE), c.rate_hz);
    EXPECT_EQ(mem.read8(ws, music::workspace::MASTER_VOLUME), 0xFF);

    const auto& r = part.machine.vga.registers();
    // The mode's CRTC registers: 534 lines (vertical total 214h), 480 shown, retrace from line
    // 1EAh, blanking from 1E7h, each row scanned twice, 160-byte rows in byte mode, registers
    // 00h-07h protected again; 09h and 18h as the split leaves them (below).
    struct Register {
      uint8_t index, value;
    };
    for (const Register& p : {Register{0x00, 0x5F}, {0x01, 0x4F}, {0x02, 0x50}, {0x03, 0x82}, {0x04, 0x54},
                              {0x05, 0x80}, {0x06, 0x14}, {0x07, 0x3E}, {0x08, 0x00}, {0x10, 0xEA},
                              {0x11, 0x84}, {0x12, 0xDF}, {0x13, 0x50}, {0x14, 0x00}, {0x15, 0xE7},
                              {0x16, 0x12}, {0x17, 0xE3}})
      EXPECT_EQ(r.crtc.reg[p.index], p.value) << "CRTC " << int(p.index);
    // Line compare 424 = 1A8h: 18h A8h, bit 8 in 07h bit 4 (set), bit 9 in 09h bit 6 (clear).
    EXPECT_EQ(r.crtc.reg[0x18], 0xA8);
    EXPECT_EQ(r.crtc.reg[0x07] & 0x10, 0x10);
    EXPECT_EQ(r.crtc.reg[0x09], 0x01);
    EXPECT_EQ(r.misc, 0x43);
    EXPECT_EQ(r.seq.reg[0x04], 0x06);
    EXPECT_EQ(r.seq.reg[0x02], 0x0F);
    EXPECT_EQ(r.gc.reg[0x05], 0x41) << "write mode 1 outside the uploads";
    EXPECT_EQ(r.attr.reg[0x10], 0x65) << "the split area ignores the panning";
    // The font's colours from the logo's palette entries F0h-FFh; F0h is never black.
    EXPECT_NE(r.dac.color[0xF0], (std::array<uint8_t, 3>{0, 0, 0}));
  }
}

TEST(PresentationPart, FramesComeAtThe534LineRateAndTheFirstShowsTheRestlessStart) {
  PartRun part;
  part.run(seconds(2));
  ASSERT_GT(part.frames.size(), 100u);
  // The first frame shows video memory from 39 with panning 6; from the second on, the swings.
  EXPECT_EQ(part.frames[0].crtc_start, INITIAL_START_ADDRESS);
  EXPECT_EQ(part.frames[0].panning, INITIAL_PEL_PAN);
  EXPECT_EQ(part.frames[1].crtc_start, 10759) << "both swings at rest: 39 + 160 x 67";
  EXPECT_EQ(part.frames[1].panning, 6);
  EXPECT_EQ(part.frames[1].state.wave_y_rows, 39);
  // From the second frame on (the first waits for a retrace after the start-up).
  const size_t periods = part.frames.size() - 2;
  const double hz = double(periods) * double(pc::PS_PER_S) / double(part.frames.back().time - part.frames[1].time);
  EXPECT_NEAR(hz, FRAME_HZ, 0.01);
  for (size_t i = 2; i < part.frames.size(); ++i) {
    const double period_s = double(part.frames[i].time - part.frames[i - 1].time) / double(pc::PS_PER_S);
    // Seen after the frame's colour uploads, whose length varies by a few hundred port writes.
    EXPECT_NEAR(period_s, 1.0 / FRAME_HZ, 5e-4) << i;
  }
}

// What the frame loop leaves in the DAC once the title picture has faded in, with the sine
// bars standing still and the y swing running: the greys at 20h-3Fh at the logo's levels and
// mirrored at 00h-1Fh, the font's colours at F0h-FFh, and the bars on the same display rows
// whatever the swing (bar colour s at 40h + v + s, the upper area's top row being 28 + v).
TEST(PresentationPart, TheFrameLoopWritesGreysMirrorFontAndBarsToTheDac) {
  using Colour = std::array<uint8_t, 3>;
  // The sine bars at angle 0: bar b at colour q(15 b) of the bar palette, a later bar over an
  // earlier one; q from the positions' rule.
  const int bar_at[10] = {40, 54, 66, 75, 79, 78, 72, 61, 47, 32};
  // Three of the bars' 16 triples (red:green:blue): green 0, blue 1, red 8.
  const std::pair<int, const char*> bars[] = {
      {0, "00:00:00 00:18:00 00:1F:00 00:25:00 00:2C:00 00:32:00 00:38:00 00:3F:00 00:39:00 00:34:00 00:2E:00 "
          "00:28:00 00:23:00 00:1D:00 00:18:00 00:00:00"},
      {1, "00:00:00 00:00:18 00:00:1E 00:00:25 00:00:2B 00:01:32 00:01:38 00:00:3F 00:01:39 00:01:34 00:00:2E "
          "00:00:28 00:00:23 00:00:1D 00:00:18 00:00:00"},
      {8, "00:00:00 18:00:00 1F:00:00 25:00:00 2C:00:00 32:00:00 38:00:00 3F:00:00 39:00:00 33:00:00 2E:00:00 "
          "28:00:00 23:00:00 1D:00:00 18:00:00 00:00:00"}};
  // Which bar shows at each bar colour, and which of its triples.
  std::array<std::pair<int, int>, 96> shown{};
  shown.fill({-1, 0});
  for (int b = 0; b < 10; ++b)
    for (int t = 0; t < 16; ++t) shown[size_t(bar_at[b] + t)] = {b, t};
  auto triple = [](const char* text, int t) {
    unsigned r = 0, g = 0, b = 0;
    std::sscanf(text + 9 * t, "%2x:%2x:%2x", &r, &g, &b);
    return Colour{uint8_t(r), uint8_t(g), uint8_t(b)};
  };
  std::vector<uint8_t> text = {SCROLL_BAR_MODE, 0, SCROLL_BAR_SPEED, 0, SCROLL_WAVE_Y, 3, SCROLL_MIRROR, 1,
                               SCROLL_PICTURE,  7, 0, 'A'};
  text.insert(text.end(), 30, ' ');
  PartRun part;
  std::vector<uint8_t> rows_seen;
  int frames_checked = 0;
  part.each_frame = [&](const Screen&) {
    const size_t frame = part.frames.size();  // 1-based: this frame's uploads are done
    // Read at frame 8: 10 upload, 4 reveal and 64 fade frames later the greys are up.
    if (frame < 95 || frame > 130) return;
    ++frames_checked;
    const auto& dac = part.machine.vga.registers().dac.color;
    for (int i = 0; i < 32; ++i) {
      const uint8_t level = logo_picture[3 * i];  // the logo's palette entry i, a grey
      EXPECT_EQ(dac[size_t(0x20 + i)], (Colour{level, level, level})) << "grey " << i << ", frame " << frame;
      EXPECT_EQ(dac[size_t(i)], (Colour{level, level, level})) << "mirrored " << i << ", frame " << frame;
    }
    for (int i = 0xF0; i <= 0xFF; ++i)
      EXPECT_EQ(dac[size_t(i)], (Colour{logo_picture[3 * i], logo_picture[3 * i + 1], logo_picture[3 * i + 2]}))
          << "font colour " << i;
    const int v = (part.frames.back().crtc_start - 160 * 28) / 160;
    rows_seen.push_back(uint8_t(v));
    for (int s = 0; s < 96; ++s) {
      const Colour at = dac[size_t(0x40 + v + s)];
      const auto [bar, t] = shown[size_t(s)];
      if (bar < 0) {
        EXPECT_EQ(at, (Colour{0, 0, 0})) << "bar colour " << s << ", v " << v;
      }
      for (const auto& [b, triples] : bars)
        if (b == bar) {
          EXPECT_EQ(at, triple(triples, t)) << "bar " << b << " triple " << t << ", v " << v;
        }
    }
  };
  part.run(seconds(3), text_options(text));
  EXPECT_EQ(frames_checked, 36);
  std::sort(rows_seen.begin(), rows_seen.end());
  EXPECT_GT(std::unique(rows_seen.begin(), rows_seen.end()) - rows_seen.begin(), 10) << "the y swing moved";
}

TEST(PresentationPart, MusicThatCannotStartPrintsTheMessageInTextModeAndExitsWithZero) {
  pc::MachineConfig config;
  config.blaster_present = false;  // the DSP never answers: music_start fails with the device
  PartRun part(config);
  const pc::RunResult result = part.run(seconds(5));
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, EXIT_CODE_OK);
  EXPECT_EQ(part.reason, ExitReason::music_failure);
  EXPECT_TRUE(part.frames.empty());
  EXPECT_NE(part.machine.bios.console_text().find(std::string(MUSIC_FAILURE_MESSAGE) + "\r\n"), std::string::npos);
  EXPECT_EQ(part.video_mode_at_exit, 0x03);
  EXPECT_EQ(part.int8_at_exit, part.bios_int8) << "no music left playing";
}

TEST(PresentationPart, EscInTheFirstFrameFadesBy3For85FramesThenExits) {
  PartRun part;
  // Held from before the first frame to long after the fade: the fade goes on by itself.
  part.machine.keyboard.queue_key_press(ms(100), pc::SCAN_ESC, seconds(4));
  const pc::RunResult result = part.run(seconds(10));
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, EXIT_CODE_OK);
  ASSERT_TRUE(part.exited);
  EXPECT_EQ(part.reason, ExitReason::escape_fade);
  ASSERT_EQ(part.fade_volumes.size(), 85u);
  for (size_t i = 0; i < part.fade_volumes.size(); ++i) EXPECT_EQ(part.fade_volumes[i], 0xFF - 3 * (i + 1)) << i;
  EXPECT_EQ(part.fade_frames.front(), 1u) << "the first frame starts the fade";
  for (size_t i = 1; i < part.fade_frames.size(); ++i) EXPECT_EQ(part.fade_frames[i], part.fade_frames[i - 1] + 1);
  EXPECT_EQ(part.exit_frame, 85u);
  EXPECT_TRUE(part.dac_black_at_exit);
  EXPECT_EQ(part.int8_at_exit, part.bios_int8) << "the music was stopped";
  // The scroller and the swings went on during the fade (the text's first codes start the x
  // swing at frame 8).
  // Ten reads by frame 84: the codes at the head (4 bytes) and ten characters.
  EXPECT_EQ(part.frames.back().state.text_position, 4 + 10);
  EXPECT_NE(part.frames.back().state.wave_x_index, 0);
}

TEST(PresentationPart, TheEndOfTheTextExitsAtOnceWithoutAFade) {
  if (!music::testing::fixture_module_present(FIXTURE_MODULE))
    GTEST_SKIP() << "shared fixture " << FIXTURE_MODULE << " is absent";
  PartRun part;
  // Two characters: read at frames 8 and 16; the end code is read at frame 24.
  const pc::RunResult result = part.run(seconds(5), text_options({'A', 'B'}));
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, EXIT_CODE_OK);
  EXPECT_EQ(part.reason, ExitReason::text_end);
  EXPECT_EQ(part.exit_frame, 24u);
  EXPECT_TRUE(part.fade_volumes.empty());
  EXPECT_TRUE(part.dac_black_at_exit);
  EXPECT_EQ(part.video_mode_at_exit, pc::MODE_CHAINED_256) << "the video mode is not reset";
  EXPECT_EQ(part.int8_at_exit, part.bios_int8) << "the music stopped in the middle of its sound";
  // The last character's last column stands at the right edge: byte 79 of row r is column 7
  // of the glyph of 'B'.
  const uint16_t b_glyph = uint16_t(FONT_COPY_ADDRESS + scroller_glyphs()['B' - FIRST_TEXT_CODE]);
  for (uint16_t r = 0; r < SCROLLER_ROWS; ++r)
    for (int p = 0; p < 4; ++p)
      EXPECT_EQ(part.machine.vga.plane_byte(p, uint16_t(r * ROW_BYTES + 79)),
                part.machine.vga.plane_byte(p, uint16_t(b_glyph + 7 + 8 * r)))
          << r << " " << p;
}

TEST(PresentationPart, CodesBeforeOneCharacterActTogetherInTextOrder) {
  if (!music::testing::fixture_module_present(FIXTURE_MODULE))
    GTEST_SKIP() << "shared fixture " << FIXTURE_MODULE << " is absent";
  PartRun part;
  const std::vector<uint8_t> text = {
      SCROLL_WAVE_X, 5, SCROLL_WAVE_X, 3,    // the later speed wins: 6
      SCROLL_WAVE_Y, 128,                    // 2 x 128 mod 256 = 0: a stop request
      SCROLL_BAR_SPEED, 7, SCROLL_BAR_MODE, 0, SCROLL_MIRROR, 1,
      SCROLL_PICTURE, 3, 1,                  // portrait 3, the fade out
      'a',                                   // no glyph of its own: drawn with '#'
      SCROLL_MIRROR, 0, SCROLL_BAR_MODE, 1, 'Z', ' ', ' '};
  part.run(seconds(2), text_options(text));
  ASSERT_GT(part.frames.size(), 17u);
  // frames[k] shows the state after frame k (frame k + 1 is running).
  const ScreenState& before = part.frames[7].state;
  EXPECT_EQ(before.text_position, 0);
  EXPECT_EQ(before.bar_routine, BarRoutine::music);
  const ScreenState& s = part.frames[8].state;
  EXPECT_EQ(s.text_position, 16);
  EXPECT_EQ(s.wave_x_speed, 6);
  EXPECT_EQ(s.wave_x_index, 0) << "the swing ran before the scroller read the codes";
  EXPECT_EQ(part.frames[9].state.wave_x_index, 6);
  EXPECT_EQ(s.wave_y_speed, 0);
  EXPECT_EQ(s.wave_y_stop, 1) << "pending: the y swing is at 0 but still";
  EXPECT_EQ(s.bar_speed, 14);
  EXPECT_EQ(s.bar_angle, 14) << "the sine bars ran in the same frame";
  EXPECT_EQ(s.bar_routine, BarRoutine::sine);
  EXPECT_EQ(s.mirror_bytes, MIRROR_ON_BYTES);
  EXPECT_EQ(s.effect_routine, EffectRoutine::fade_out);
  EXPECT_EQ(s.fade_frame, 1);
  EXPECT_EQ(s.glyph_pointer, FONT_COPY_ADDRESS) << "the '#' glyph";
  const ScreenState& t = part.frames[16].state;
  EXPECT_EQ(t.mirror_bytes, 0);
  EXPECT_EQ(t.bar_routine, BarRoutine::music);
  EXPECT_EQ(t.glyph_pointer, FONT_COPY_ADDRESS + scroller_glyphs()['Z' - FIRST_TEXT_CODE]);
}

// The shipped text from start to end (about 25.6 minutes of virtual time): the pictures come
// in the order the text gives, and the part ends in the frame that reads the end code.
TEST(PresentationPart, TheShippedTextRunsToItsEndWithItsPictureSequence) {
  PartRun part;
  const pc::RunResult result = part.run(seconds(1600));
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, EXIT_CODE_OK);
  EXPECT_EQ(part.reason, ExitReason::text_end);
  EXPECT_TRUE(part.fade_volumes.empty());
  EXPECT_EQ(part.exit_frame, 90640u);
  // Each sequence start shows as a new (segment, sequence) with the routine at its first entry.
  std::vector<std::pair<uint16_t, int>> starts;
  for (size_t i = 1; i < part.frames.size(); ++i) {
    const ScreenState& a = part.frames[i - 1].state;
    const ScreenState& b = part.frames[i].state;
    if (b.sequence >= 0 && (b.sequence != a.sequence || b.portrait_segment != a.portrait_segment || b.sequence_step < a.sequence_step))
      starts.push_back({b.portrait_segment, b.sequence});
  }
  ASSERT_EQ(starts.size(), 14u);
  // Frame f's paragraph: the portraits follow one another 1250 paragraphs apart.
  const uint16_t title = starts.front().first;
  auto frame_of = [&](uint16_t segment) { return 7 + (int(segment) - int(title)) / 1250; };
  const std::vector<std::pair<int, int>> expected = {{7, 0}, {0, 1}, {2, 0}, {0, 2}, {0, 1}, {1, 0}, {3, 2},
                                                     {0, 1}, {4, 0}, {6, 2}, {0, 1}, {5, 0}, {0, 1}, {7, 0}};
  for (size_t i = 0; i < starts.size(); ++i) {
    EXPECT_EQ(frame_of(starts[i].first), expected[i].first) << i;
    EXPECT_EQ(starts[i].second, expected[i].second) << i;
  }
}

// A drawn frame while the x swing pans the upper area: the split area from the scan line after
// the line compare (424) shows video-memory rows 0 to 27 from address 0, unpanned. The frame is kept with the video
// memory and the colours as they stand when its last line is drawn (the part is then waiting
// for the retrace, so they are what the frame showed).
class SplitProbe : public pc::FrameSink {
 public:
  explicit SplitProbe(PartRun& part) : part_(part) {}
  void on_frame(const pc::Frame& frame) override {
    // Letters in, the x swing running and panning by a pixel count that is not the rest's.
    if (kept.width || part_.frames.size() < 100 || part_.frames.back().state.pel_pan == INITIAL_PEL_PAN) return;
    kept = frame.display_area();
    pel_pan = part_.machine.vga.registers().attr.reg[0x13];
    for (int p = 0; p < 4; ++p)
      for (uint16_t a = 0; a < 28 * ROW_BYTES; ++a) planes[size_t(p)][a] = part_.machine.vga.plane_byte(p, a);
    for (int c = 0; c < 256; ++c) rgb[size_t(c)] = pc::vga::Dac::rgb(part_.machine.vga.registers().dac.color[size_t(c)]);
  }
  pc::Frame kept;
  uint8_t pel_pan = 0;
  std::array<std::array<uint8_t, 28 * ROW_BYTES>, 4> planes{};
  std::array<uint32_t, 256> rgb{};

 private:
  PartRun& part_;
};

TEST(PresentationPart, TheSplitAreaShowsTheScrollerUnpannedWhileTheLogoSwings) {
  PartRun part;
  SplitProbe probe(part);
  part.machine.set_frame_sink(&probe);
  part.run(seconds(5));
  const pc::Frame& f = probe.kept;
  ASSERT_GT(f.width, 0);
  EXPECT_NE(probe.pel_pan, 6) << "the x swing is away from its rest";
  const int lines_per_row = f.height / 240;
  const int dots_per_pixel = f.width / 320;
  ASSERT_GE(lines_per_row, 1);
  ASSERT_GE(dots_per_pixel, 1);
  int lit = 0;
  for (int row = 0; row < 28; ++row)
    for (int x = 0; x < 320; ++x) {
      const uint8_t colour = probe.planes[size_t(x & 3)][size_t(row * ROW_BYTES + x / 4)];
      lit += colour != 0;
      // The split begins on the scan line after the line compare (2 x 212), and each row is
      // scanned twice from there.
      for (int line = 0; line < lines_per_row; ++line) {
        const int y = SPLIT_ROW * lines_per_row + 1 + row * lines_per_row + line;
        if (y < f.height) {
          ASSERT_EQ(f.at(x * dots_per_pixel, y), probe.rgb[colour]) << x << "," << row;
        }
      }
    }
  EXPECT_GT(lit, 0) << "the scroller's letters are on the screen";
}

}  // namespace
}  // namespace parts::presentation
