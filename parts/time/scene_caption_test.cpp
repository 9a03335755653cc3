// The caption scroller frame by frame: start address, strip contents and the visible window
// against a model built from the font and the caption text, entry restarts while a cue row is
// current, the wrap at column 40, characters outside the font, an empty caption.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "embedded/time_caption_font.h"
#include "embedded/time_captions.h"
#include "music/music.h"
#include "parts/time/scene_caption.h"
#include "pc/machine.h"
#include "parts/time/data/caption_layout.h"

namespace parts::time {
namespace {

constexpr uint16_t WORKSPACE = 0x2000;
constexpr uint16_t MODULE = 0x3000;
constexpr uint16_t FONT = 0x4000;
constexpr uint16_t TEXTS = 0x5000;
constexpr uint16_t ROW = 0x0440;
constexpr uint16_t STRIP_ROWS = uint16_t(captions::GLYPH_ROWS);
constexpr int VISIBLE_BYTES = 40;
constexpr uint8_t PREFILL = 0xA5;

// Stops a scene after a number of frames.
struct StopScene {};

struct Bench {
  pc::Machine machine;
  FrameState state;
  SceneContext ctx{machine.cpu, state};
  CaptionScene scene;
  int entries = 0;

  explicit Bench(const std::vector<uint8_t>& texts = std::vector<uint8_t>(time_captions, time_captions + time_captions_size)) {
    state.workspace_segment = WORKSPACE;
    state.cached_module_segment = MODULE;
    state.picture_segments[size_t(Picture::caption_font)] = FONT;
    state.picture_segments[size_t(Picture::captions)] = TEXTS;
    machine.mem.load(pc::Memory::lin(FONT, 0), time_caption_font, time_caption_font_size);
    machine.mem.load(pc::Memory::lin(TEXTS, 0), texts.data(), texts.size());
    machine.mem.write16(WORKSPACE, music::workspace::ROW_POINTER, ROW);
    pc::Regs r;
    r.ax = 0x000D;
    machine.cpu.software_int(0x10, r);
    // Something in every plane, so that what the scene clears and leaves alone shows.
    ctx.set_map_mask(common::ALL_PLANES);
    for (uint32_t off = 0; off < 0x10000; ++off) ctx.video_write(uint16_t(off), PREFILL);
    scene.build_glyph_table();
  }
  void set_cue(uint8_t slot) {
    machine.mem.write8(MODULE, uint16_t(ROW + 8 + 2), 0x60);
    machine.mem.write8(MODULE, uint16_t(ROW + 8 + 3), slot);
  }
  void clear_cue() { machine.mem.write8(MODULE, uint16_t(ROW + 8 + 2), 0x00); }
  uint16_t start_address() {
    machine.cpu.out8(common::CRTC_INDEX_PORT, common::CRTC_START_HIGH);
    const uint8_t hi = machine.cpu.in8(common::CRTC_INDEX_PORT + 1);
    machine.cpu.out8(common::CRTC_INDEX_PORT, common::CRTC_START_LOW);
    return uint16_t(hi << 8 | machine.cpu.in8(common::CRTC_INDEX_PORT + 1));
  }
  uint8_t plane(int p, uint32_t offset) { return machine.vga.plane_byte(p, uint16_t(offset)); }
  // Runs the scene as the part's scene loop does (re-entering on SceneChange) and calls
  // `frame` at every dispatch_cue with the number of calls so far; `frame` returns false
  // to stop.
  template <typename F>
  void run(int slot, F frame) {
    int calls = 0;
    entries = 0;
    ctx.set_dispatch_hook([&](uint16_t) {
      if (!frame(calls++)) throw StopScene{};
    });
    try {
      for (;;) {
        try {
          ++entries;
          scene.enter(ctx, slot);
        } catch (const SceneChange& c) {
          slot = c.slot;
        }
      }
    } catch (const StopScene&) {
    }
  }
};

std::string caption_text(int slot) {
  const uint16_t off = uint16_t(time_captions[2 * slot] | time_captions[2 * slot + 1] << 8);
  return std::string(reinterpret_cast<const char*>(time_captions + off));
}

// Screen byte of glyph column c (0-15) of character ch, plane p, row j, from the font data.
uint8_t glyph_byte(char ch, int c, int p, int j) {
  const size_t k = captions::TIME_FONT_ORDER.find(ch);
  if (k == std::string_view::npos) return 0;
  const uint8_t bits = time_caption_font[captions::glyph_offset_of(k) + p * captions::GLYPH_PLANE_BYTES +
                                         j * captions::GLYPH_ROW_BYTES + c / 4];
  uint8_t out = 0;
  if (bits & (0x80 >> (2 * (c % 4)))) out |= 0xF0;
  if (bits & (0x40 >> (2 * (c % 4)))) out |= 0x0F;
  return out;
}

// The strip as the text should have put it there: column -> (character, glyph column), or
// blank where nothing was written since the entry.
struct StripModel {
  std::string text;
  std::array<int, CAPTION_STRIP_COLUMNS> written{};  // frame that wrote the column, -1 none
  StripModel(std::string t) : text(std::move(t)) { written.fill(-1); }
  void draw(int frame) { written[size_t(frame % CAPTION_STRIP_COLUMNS)] = frame; }
  uint8_t byte(int column, int p, int j) const {
    const int f = written[size_t(column)];
    if (f < 0) return 0;
    return glyph_byte(text[size_t(f / 16) % text.size()], f % 16, p, j);
  }
};

// After frame n's drawing: start address, the column just written (both copies) and the 40
// visible bytes of every strip row, plane by plane.
void expect_frame(Bench& b, const StripModel& model, int n) {
  const uint16_t scroll = uint16_t(n % CAPTION_STRIP_COLUMNS);
  ASSERT_EQ(b.start_address(), CAPTION_WINDOW_START + scroll) << "frame " << n;
  for (int p = 0; p < 4; ++p) {
    for (int j = 0; j < STRIP_ROWS; ++j) {
      const uint32_t row = CAPTION_STRIP_START + CAPTION_ROW_BYTES * j;
      ASSERT_EQ(b.plane(p, row + scroll), p < 3 ? model.byte(scroll, p, j) : 0) << "frame " << n << " plane " << p;
      ASSERT_EQ(b.plane(p, row + scroll + CAPTION_STRIP_COLUMNS), b.plane(p, row + scroll));
      // What the window shows on screen row 20 + j: strip bytes scroll + 1 to scroll + 40.
      for (int x = 0; x < VISIBLE_BYTES; ++x) {
        const uint32_t shown = b.start_address() + (20 + j) * CAPTION_ROW_BYTES + x;
        const int column = (scroll + 1 + x) % CAPTION_STRIP_COLUMNS;
        ASSERT_EQ(b.plane(p, shown), p < 3 ? model.byte(column, p, j) : 0)
            << "frame " << n << " plane " << p << " row " << j << " byte " << x;
      }
    }
  }
}

TEST(CaptionScene, GlyphTableFollowsTheFontOrder) {
  CaptionScene s;
  s.build_glyph_table();
  EXPECT_EQ(s.glyph_offset('A'), 0x30);
  EXPECT_EQ(s.glyph_offset('B'), 0x30 + 444);
  EXPECT_EQ(s.glyph_offset(' '), 0x30 + 43 * 444);
  EXPECT_EQ(s.glyph_offset('\''), 0) << "not in the font";
  EXPECT_EQ(s.glyph_offset('a'), 0);
  EXPECT_EQ(s.glyph_offset(uint8_t('A' | 0x80)), 0x30) << "looked up with the code AND 7Fh";
}

TEST(CaptionScene, EntryClearsTheStripAndBelowAndLeavesTheRowsAboveIt) {
  Bench b;
  b.scene.run_entry(b.ctx, 0);
  EXPECT_EQ(b.start_address(), CAPTION_WINDOW_START);
  for (int p = 0; p < 4; ++p) {
    for (uint32_t off = CAPTION_WINDOW_START; off < CAPTION_STRIP_START; ++off)
      ASSERT_EQ(b.plane(p, off), PREFILL) << p << " " << off;
    for (uint32_t off = CAPTION_STRIP_START; off <= CAPTION_CLEAR_END; ++off) ASSERT_EQ(b.plane(p, off), 0) << p << " " << off;
    ASSERT_EQ(b.plane(p, CAPTION_CLEAR_END + 1), PREFILL);
  }
}

// The cue row is current for three calls, then 120 free frames follow (the strip wraps
// twice, the first characters pass through the window).
TEST(CaptionScene, RestartsWhileTheCueRowIsCurrentThenScrollsFrameByFrame) {
  Bench b;
  const int slot = 0;
  const std::string text = caption_text(slot);
  StripModel model(text);
  b.set_cue(slot);
  b.run(slot, [&](int call) {
    // Calls 0 and 1 see the cue and re-enter; the cue row passes before call 2 looks. Each
    // entry restarts at column 0 on a cleared strip, so calls 0 to 2 all come after frame 0
    // of an entry.
    if (call == 2) b.clear_cue();
    const int n = call <= 2 ? 0 : call - 2;
    if (call <= 2) {
      StripModel fresh(text);
      fresh.draw(0);
      expect_frame(b, fresh, 0);
    } else {
      model.draw(n);
      expect_frame(b, model, n);
    }
    return n < 120 && !testing::Test::HasFatalFailure();
  });
  EXPECT_EQ(b.entries, 3);
}

TEST(CaptionScene, OutsideTheFontAndEmptyCaptionsScrollBlank) {
  // Caption 0: "A'B" (the apostrophe has no glyph); caption 1: empty.
  std::vector<uint8_t> texts(captions::CAPTION_TABLE_BYTES, 0);
  const std::string first = "A'B";
  texts[0] = uint8_t(texts.size());
  texts.insert(texts.end(), first.begin(), first.end());
  texts.push_back(0);
  texts[2] = uint8_t(texts.size());
  texts.push_back(0);
  {
    Bench b(texts);
    StripModel model(first);
    b.run(0, [&](int n) {
      model.draw(n);
      expect_frame(b, model, n);
      return n < 3 * 16 + 20 && !testing::Test::HasFatalFailure();
    });
  }
  {
    Bench b(texts);
    b.run(1, [&](int n) {
      EXPECT_EQ(b.scene.current_glyph(), 0);
      for (int p = 0; p < 3; ++p)
        for (int j = 0; j < STRIP_ROWS; ++j)
          EXPECT_EQ(b.plane(p, CAPTION_STRIP_START + CAPTION_ROW_BYTES * j + n % 41), 0);
      return n < 50;
    });
  }
}

}  // namespace
}  // namespace parts::time
