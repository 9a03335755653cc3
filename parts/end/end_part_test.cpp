// END.EXE started by the loader: the start-up state by device, the first frames, the page
// flip and window, the first page's timing and reveal, the Esc fade and the exit, also when
// the music does not start.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "embedded/end_page_font.h"
#include "embedded/end_page_text.h"
#include "loader/loader.h"
#include "music/music.h"
#include "parts/common/part_test_support.h"
#include "parts/end/end_part.h"
#include "pc/machine.h"
#include "pc/services.h"

namespace parts::end {
namespace {

using test_support::ms;
using test_support::seconds;

// What one frame looked like at its step 2 (the start address just written).
struct FrameRecord {
  uint64_t frame;
  uint16_t start_address;
  uint8_t preset_row_scan;  // as written in the previous pass
  uint8_t pel_panning;      // as written in the previous pass
  uint16_t end_draw_page;
  uint16_t window_x, window_y;
  int figure;
  uint16_t figure_frame;
  uint8_t transition_idle, page_ready;
  uint8_t fade_volume;
  std::array<uint8_t, 3> dac8;
};

struct PartRun {
  explicit PartRun(pc::MachineConfig config = {}) : machine(std::move(config)) {
    bios_int8 = machine.cpu.vector(8);
  }

  pc::Machine machine;
  std::vector<FrameRecord> frames;
  std::vector<uint8_t> fades;
  // Stays empty when the run ends at its time limit instead of through endpart_exit.
  std::optional<FrameRecord> exit;
  bool dac_black_at_exit = false;
  pc::FarPtr int8_at_exit{};
  pc::FarPtr bios_int8{};
  uint16_t dot_count = 0;
  bool music_started = false;
  uint16_t workspace = 0;
  // A hook on every frame, for checks that need the machine mid-run.
  std::function<void(const EndView&)> each_frame;

  FrameRecord record(const EndView& v) const {
    const auto& crtc = machine.vga.registers().crtc.reg;
    return FrameRecord{v.frame.frame,
                       uint16_t((crtc[0x0C] << 8) | crtc[0x0D]),
                       crtc[0x08],
                       machine.vga.registers().attr.reg[0x13],
                       v.frame.end_draw_page,
                       v.frame.window_x,
                       v.frame.window_y,
                       v.dots.state().current_figure,
                       v.dots.state().figure_frame,
                       v.text.state().transition_idle,
                       v.text.state().page_ready,
                       v.frame.fade_volume,
                       machine.vga.registers().dac.color[DOT_DAC_COLOUR]};
  }

  // Installs END.EXE with the recording observers, then starts it through the loader as the only
  // program on its list. The part reads its device from the loader's link, so device and quality
  // have to go in here.
  pc::RunResult run(pc::Picoseconds until, uint8_t device = music::DEVICE_SOUND_BLASTER, uint8_t quality = 0) {
    EndPartOptions options;
    // The view refers to variables inside the part's main, which end with the program; whatever a
    // test needs afterwards is copied out here.
    options.observer.on_frame = [this](const EndView& v) {
      frames.push_back(record(v));
      dot_count = v.dots.dot_count();
      music_started = v.frame.music_started;
      workspace = v.frame.workspace_segment;
      if (each_frame) each_frame(v);
    };
    options.observer.on_fade = [this](uint8_t volume) { fades.push_back(volume); };
    options.observer.on_exit = [this](const EndView& v) {
      exit = record(v);
      // on_exit comes after blacken_dac and stop_part_music, so both effects can be read here. One
      // colour that is not black turns the flag false for good.
      dac_black_at_exit = true;
      for (const auto& c : machine.vga.registers().dac.color)
        dac_black_at_exit = dac_black_at_exit && c == std::array<uint8_t, 3>{0, 0, 0};
      int8_at_exit = machine.cpu.vector(8);
    };
    install(machine.dos, options);
    loader::install(machine.dos);
    loader::LoaderOptions lo;
    lo.device = device;
    lo.quality = quality;
    lo.programs = {END_PROGRAM_NAME};
    return machine.run(loader::PROGRAM_NAME, loader::command_tail(lo), until);
  }
};

TEST(EndPart, ImageFitsTheBlockThePartKeeps) {
  // The PSP, then each piece from a paragraph of its own; shrinking the block below the image
  // would hand the module's memory to the music system's workspace.
  constexpr uint32_t PSP_PARAGRAPHS = 16;
  const std::vector<pc::ImagePiece> pieces = make_end_part({})->image();
  ASSERT_EQ(pieces.size(), 4u);
  EXPECT_EQ(pieces[0].size_bytes, 2 * END_RATE_TABLE.size());
  EXPECT_GT(pieces[1].size_bytes, 1084u) << "a module with at least one pattern";
  EXPECT_EQ(pieces[2].size_bytes, uint32_t(END_FONT_BYTES));
  EXPECT_EQ(pieces[3].size_bytes, uint32_t(PAGE_TEXT_BYTES));
  uint32_t paragraphs = PSP_PARAGRAPHS;
  // Each piece is rounded up to whole paragraphs: the 72-byte rate table takes (72 + 15) / 16 = 5.
  for (const pc::ImagePiece& p : pieces) paragraphs += (p.size_bytes + 15) / 16;
  EXPECT_LE(paragraphs, END_BLOCK_PARAGRAPHS);
}

TEST(EndPart, StartUpByDevice) {
  struct Case {
    uint8_t device, quality;
    uint16_t rate_hz, dots;
  };
  // The rates are row and column of END_RATE_TABLE: speaker at quality 2 gives 7000, less than the
  // 10000 of quality 1, so a column taken in rising order would fail. Only the speaker gets half
  // the dots.
  for (const Case& c : {Case{music::DEVICE_SPEAKER, 2, 7000, 64}, Case{music::DEVICE_LPT_DAC, 5, 14000, 128},
                        Case{music::DEVICE_SOUND_BLASTER, 1, 10000, 128}}) {
    PartRun part;
    // No key is queued, so the part must still be running after 300 ms. The fields checked below
    // are filled by on_frame and therefore need at least one frame.
    const pc::RunResult result = part.run(ms(300), c.device, c.quality);
    ASSERT_FALSE(result.exited);
    EXPECT_EQ(part.dot_count, c.dots) << int(c.device);
    ASSERT_TRUE(part.music_started);
    pc::Memory& mem = part.machine.mem;
    EXPECT_EQ(mem.read16(part.workspace, music::workspace::PARAMS + music::player_params::RATE), c.rate_hz);
    EXPECT_EQ(mem.read8(part.workspace, music::workspace::MASTER_VOLUME), 0xFF);
    const pc::FarPtr service = mem.read_far(music::loader_link::SEGMENT, music::loader_link::SERVICE);
    EXPECT_EQ(mem.read8(service.segment, loader::SERVICE_LAST_COMMAND), END_LOADER_COMMAND);
    bool shrunk = false;
    // A program's own block has itself as owner; the size tells the part's block from that of
    // another program.
    for (const pc::Dos::Block& b : part.machine.dos.blocks())
      shrunk = shrunk || (b.owner == b.segment && b.paragraphs == END_BLOCK_PARAGRAPHS);
    EXPECT_TRUE(shrunk) << "the part's own block kept at 222Eh paragraphs";
    // The screen: the re-timed mode with the clock undivided, 80-byte rows, text over dots.
    const auto& regs = part.machine.vga.registers();
    EXPECT_EQ(regs.misc, 0xE3);
    EXPECT_EQ(regs.seq.reg[1], 0x09);
    EXPECT_EQ(regs.crtc.reg[0x13], 0x28);
    EXPECT_EQ(regs.crtc.reg[0x07], 0x3E);
    EXPECT_EQ(regs.crtc.reg[0x09], 0x41);
    EXPECT_EQ(regs.crtc.reg[0x15], 0xB6);
    EXPECT_EQ(regs.crtc.reg[0x16], 0x28);
    // Colour 8, a dot without text, keeps its own register. From 9 on bit 3 is dropped: text
    // colour 3 over a dot is 11 and shows as 3.
    for (int r = 0; r <= 8; ++r) EXPECT_EQ(regs.attr.reg[size_t(r)], r);
    for (int r = 9; r <= 15; ++r) EXPECT_EQ(regs.attr.reg[size_t(r)], r - 8);
    const std::array<uint8_t, 7> greys = {44, 40, 36, 28, 20, 12, 52};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(regs.dac.color[size_t(i + 1)], (std::array<uint8_t, 3>{greys[size_t(i)], greys[size_t(i)], greys[size_t(i)]}));
    EXPECT_NEAR(part.machine.vga.frame_rate_hz(), 59.7, 0.1);
  }
}

TEST(EndPart, FirstFramesFlipThePagesAndSwingTheWindow) {
  PartRun part;
  part.run(ms(500));
  ASSERT_GT(part.frames.size(), 20u);
  const FrameRecord& first = part.frames[0];
  // The window variables and end_draw_page are all still 0, as swing_window first runs later in
  // this pass.
  EXPECT_EQ(first.start_address, 0) << "the first frame shows offset 0";
  EXPECT_EQ(first.figure, 0);
  EXPECT_EQ(first.figure_frame, 0);
  EXPECT_EQ(part.frames[1].preset_row_scan, 0) << "written in the first pass from window_x 0";
  EXPECT_EQ(part.frames[1].dac8, (std::array<uint8_t, 3>{0, 0, 0})) << "figure 0 starts from black";
  // Record 0 is left out because its window is still at 0,0, outside the range swing_window gives.
  for (size_t i = 1; i < part.frames.size(); ++i) {
    const FrameRecord& f = part.frames[i];
    EXPECT_EQ(f.frame, i + 1);
    // The page drawn in the previous pass is the one shown now.
    EXPECT_EQ(f.end_draw_page, i % 2 ? DISPLAY_PAGE_BYTES : 0);
    // With window_x 346 and window_y 19 on page 1 this is 19 * 80 + 43 + 16000 = 17563; the
    // remaining 2 pixels go to the panning register.
    EXPECT_EQ(f.start_address, f.window_y * 80 + (f.window_x >> 3) + f.end_draw_page);
    EXPECT_GE(f.window_x, 270);
    EXPECT_LE(f.window_x, 360);
    EXPECT_GE(f.window_y, 4);
    EXPECT_LE(f.window_y, 19);
    // Both 270 >> 8 and 360 >> 8 are 1, so the value stays the same once a pass has begun with a
    // swung window. Record 1 still shows the 0 of the first pass.
    if (i >= 2) {
      EXPECT_EQ(f.preset_row_scan, 1);
    }
    EXPECT_EQ(f.figure_frame, i);
  }
  // About 59.7 frames a second.
  EXPECT_NEAR(double(part.frames.size()), 0.5 * 59.7, 2.0);
}

// The window on screen, read back from the registers alone: the start address gives its row and
// its byte column within the shown page, the pel panning written after the next retrace its
// pixel within that byte. Pass n (from 1) shows page 0 when n is odd, page 1 (16000) when even;
// the window written in pass n was computed in pass n - 1 from phase i = 2 (n - 2) mod 256:
// x = 270 + (COSINE_Y[(i + 32) mod 256] >> 1), y = 4 + (COSINE_Z[i] >> 4).
TEST(EndPart, TheWindowOnScreenFollowsItsClosedPath) {
  PartRun part;
  part.run(ms(4600));
  ASSERT_GT(part.frames.size(), 260u);
  struct Window {
    int x, y;
    bool operator==(const Window&) const = default;
  };
  // frames[k] is pass k + 1; the pel panning of pass n's window is read in pass n + 1.
  auto window_of_pass = [&part](size_t n) {
    const uint16_t page = n % 2 ? 0 : 16000;
    const int within = part.frames[n - 1].start_address - page;
    return Window{within % 80 * 8 + part.frames[n].pel_panning, within / 80};
  };
  struct Point {
    size_t pass;
    Window window;
  };
  // Worked out from the two tables' rule and their listed exceptions.
  const Point path[] = {{2, {346, 19}},  {3, {345, 19}},  {10, {332, 19}}, {24, {301, 15}}, {34, {283, 12}},
                        {41, {274, 9}},  {50, {270, 6}},  {59, {274, 4}},  {66, {283, 4}},  {71, {291, 4}},
                        {90, {332, 8}},  {104, {354, 14}}, {107, {357, 15}}, {114, {360, 17}}, {121, {357, 19}},
                        {129, {348, 19}}, {130, {346, 19}}};
  for (const Point& p : path) {
    const Window w = window_of_pass(p.pass);
    EXPECT_EQ(w.x, p.window.x) << "pass " << p.pass;
    EXPECT_EQ(w.y, p.window.y) << "pass " << p.pass;
  }
  // A closed path of 128 passes that is no line: some column is passed at two rows.
  bool two_rows_at_one_column = false;
  for (size_t n = 2; n < 130; ++n) {
    const Window w = window_of_pass(n);
    EXPECT_EQ(window_of_pass(n + 128), w) << "pass " << n;
    for (size_t m = 2; m < 130; ++m) {
      const Window o = window_of_pass(m);
      two_rows_at_one_column = two_rows_at_one_column || (o.x == w.x && o.y != w.y);
    }
  }
  EXPECT_TRUE(two_rows_at_one_column);
}

// While a pass runs up to its retrace wait, the screen shows the window written one pass
// earlier, on the page drawn two passes earlier: its rows 20 to 205 (above the next page's
// memory) must hold that page's dots in plane 3.
TEST(EndPart, TheWindowOnScreenHoldsTheDotFigure) {
  struct Case {
    uint8_t device;
    int dots;
  };
  for (const Case& c : {Case{music::DEVICE_SOUND_BLASTER, 128}, Case{music::DEVICE_SPEAKER, 64}}) {
    PartRun part;
    std::vector<int> dot_pixels;  // by pass, from pass 3
    uint16_t shown_start = 0;
    part.each_frame = [&](const EndView& v) {
      const uint16_t start = part.frames.back().start_address;
      if (v.frame.frame >= 3) {
        int bits = 0;
        for (int row = 20; row <= 205; ++row)
          for (int b = 0; b <= 40; ++b)
            bits += __builtin_popcount(part.machine.vga.plane_byte(3, uint16_t(shown_start + row * 80 + b)));
        dot_pixels.push_back(bits);
      }
      shown_start = start;
    };
    part.run(ms(700), c.device);
    ASSERT_GT(dot_pixels.size(), 30u);
    for (size_t k = 0; k < dot_pixels.size(); ++k)
      EXPECT_GE(dot_pixels[k], c.dots / 2) << "device " << int(c.device) << " pass " << k + 3;
  }
}

TEST(EndPart, FirstPageIsRevealedFromFrame160OnBothPages) {
  PartRun part;
  std::vector<uint8_t> box_row0_page1_at_250;
  part.each_frame = [&part, &box_row0_page1_at_250](const EndView& v) {
    if (v.frame.frame != 251) return;  // frames 160 to 249 have run
    for (int page = 0; page < 2; ++page)
      for (int k = 0; k < PAGE_BUFFER_ROWS; ++k)
        for (int b = 0; b < PAGE_BUFFER_ROW_BYTES; ++b)
          for (int p = 0; p < 3; ++p) {
            // The box lies in 80-byte screen rows, while page_buffer is packed at
            // PAGE_BUFFER_ROW_BYTES a row, so the two offsets advance differently. Plane 3 is not
            // compared, since it holds the dots.
            const uint16_t box = uint16_t(page * DISPLAY_PAGE_BYTES + (TEXT_BOX_ROW + k) * 80 + TEXT_BOX_BYTE + b);
            const uint16_t buf = uint16_t(PAGE_BUFFER_OFFSET + k * PAGE_BUFFER_ROW_BYTES + b);
            if (part.machine.vga.plane_byte(p, box) != part.machine.vga.plane_byte(p, buf))
              box_row0_page1_at_250.push_back(uint8_t(k));
          }
  };
  part.run(seconds(5));
  // Also proves that the comparison at frame 251 took place; without it the empty mismatch list
  // would pass for nothing.
  ASSERT_GT(part.frames.size(), 252u);
  // frames[n] is the state after frame n - 1 (0-based) has run.
  for (size_t n = 1; n < 252; ++n) {
    // Record 161 follows pass 160 and is the first with transition_idle 0; record 250 follows pass
    // 249 and has it back at 1.
    const bool transition = n - 1 >= 160 && n - 1 < 249;  // 249 ends it
    EXPECT_EQ(part.frames[n].transition_idle, transition ? 0 : 1) << n - 1;
    EXPECT_EQ(part.frames[n].page_ready, n - 1 >= 101 && n - 1 < 249 ? 1 : 0) << n - 1;
  }
  EXPECT_TRUE(box_row0_page1_at_250.empty()) << "the text box holds page_buffer on both pages";
}

TEST(EndPart, EscHeldFromTheStartFadesOver63FramesAndExitsWithCode0) {
  PartRun part;
  part.machine.keyboard.queue_key_press(ms(1), pc::SCAN_ESC, seconds(3));
  const pc::RunResult result = part.run(seconds(10));
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);
  ASSERT_EQ(part.fades.size(), 63u);
  for (size_t i = 0; i < part.fades.size(); ++i) EXPECT_EQ(part.fades[i], 0xFC - 4 * i) << i;
  ASSERT_TRUE(part.exit);
  EXPECT_EQ(part.exit->frame, 64u) << "the fade begins on the frame after the first poll";
  EXPECT_EQ(part.machine.mem.read8(part.workspace, music::workspace::MASTER_VOLUME), 0x04);
  EXPECT_TRUE(part.dac_black_at_exit);
  EXPECT_EQ(part.int8_at_exit, part.bios_int8) << "the music was stopped";
}

TEST(EndPart, EscDuringTheFadeChangesNothingAndALongRunExitsWithCode0Too) {
  PartRun part;
  part.machine.keyboard.queue_key_press(seconds(20), pc::SCAN_ESC, ms(60));
  part.machine.keyboard.queue_key_press(seconds(20) + ms(300), pc::SCAN_ESC, ms(60));
  const pc::RunResult result = part.run(seconds(25));
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);
  ASSERT_EQ(part.fades.size(), 63u);
  EXPECT_EQ(part.fades.back(), 0x04);
  EXPECT_GT(part.exit->frame, 20u * 59);
}

TEST(EndPart, MusicThatDoesNotStartLeavesThePartRunningSilent) {
  pc::MachineConfig config;
  config.blaster_present = false;
  PartRun part(config);
  part.machine.keyboard.queue_key_press(seconds(2), pc::SCAN_ESC, ms(60));
  const pc::RunResult result = part.run(seconds(6));
  EXPECT_FALSE(part.music_started);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(part.fades.size(), 63u) << "the fade still counts its frames";
  EXPECT_GT(part.frames.size(), 100u);
  EXPECT_EQ(part.dot_count, 128);
}

}  // namespace
}  // namespace parts::end
