// TIME.EXE started by the loader, with the music system playing its module: the scenes that
// the module's cues enter over the whole song, the exit by the module's exit cue, by Esc and by
// a manual request for slot 31, and the hidden selection driven by scripted keys.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "embedded/time_module.h"
#include "loader/loader.h"
#include "music/music.h"
#include "parts/common/part_test_support.h"
#include "parts/time/key_handler.h"
#include "parts/time/noise_buffer.h"
#include "parts/time/scene.h"
#include "parts/time/time_part.h"
#include "pc/machine.h"
#include "pc/services.h"

namespace parts::time {
namespace {

using test_support::ms;
using test_support::seconds;

constexpr uint8_t CTRL = pc::SCAN_CTRL;
constexpr uint8_t ENTER = pc::SCAN_ENTER;
constexpr uint8_t KEY_5 = 0x06;
constexpr uint8_t KEY_F = 0x21;
constexpr uint8_t KEY_Q = 0x10;
constexpr uint8_t KEY_W = 0x11;
constexpr pc::Picoseconds KEY_HOLD = ms(30);
constexpr pc::Picoseconds KEY_SPACING = ms(60);

// The raw module's layout ("M.K.", 31 samples): where the song and the patterns are.
constexpr size_t SONG_LENGTH_OFFSET = 950;
constexpr size_t ORDER_LIST_OFFSET = 952;
constexpr size_t PATTERN_DATA_OFFSET = 1084;
constexpr uint8_t CUE_EFFECT = 6;

// The slot a row's cue names (first channel with effect 6), or -1: read from the module as
// it is embedded, before music_start converts it (the raw effect is byte 2's low nibble).
int cue_of_row(uint16_t row_offset) {
  for (int ch = 0; ch < 4; ++ch) {
    const size_t cell = size_t(row_offset) + 4 * size_t(ch);
    if ((time_module[cell + 2] & 0x0F) == CUE_EFFECT) return time_module[cell + 3];
  }
  return -1;
}

struct CueRow {
  uint16_t offset;
  int slot;
  bool operator==(const CueRow&) const = default;
};

// Every cue row of the song in playing order, from row 1 of position 0 (music_start reads row
// 0 itself) up to the first cue for the exit slot. The module has no breaks or jumps.
std::vector<CueRow> cue_rows_of_song() {
  std::vector<CueRow> rows;
  const int length = time_module[SONG_LENGTH_OFFSET];
  for (int pos = 0; pos < length; ++pos) {
    const int pattern = time_module[ORDER_LIST_OFFSET + size_t(pos)];
    for (int row = pos == 0 ? 1 : 0; row < music::PATTERN_ROWS; ++row) {
      const uint16_t offset = uint16_t(PATTERN_DATA_OFFSET + pattern * music::PATTERN_BYTES + row * music::PATTERN_ROW_BYTES);
      const int slot = cue_of_row(offset);
      if (slot < 0) continue;
      rows.push_back({offset, slot});
      if (slot == SLOT_EXIT) return rows;
    }
  }
  return rows;
}

// What the part did, in order: dispatch_cue calls (the row they looked at) and scene entries.
struct Event {
  enum Kind { dispatch, enter } kind;
  int value;  // the row offset or the slot
};

struct EndState {
  bool seen = false;
  pc::Picoseconds time = 0;
  uint8_t video_mode = 0;
  pc::FarPtr int8{}, int9{};
  bool dac_black = false;
  uint8_t irq1_masked = 0;
};

struct PartRun {
  explicit PartRun(pc::MachineConfig config = {}) : machine(std::move(config)) {
    // No frame sink, so no drawing: the runs only time the frames.
    bios_int8 = machine.cpu.vector(8);
    bios_int9 = machine.cpu.vector(9);
    irq1_masked_at_start = machine.pic.imr() & 0x02;
  }

  pc::Machine machine;
  std::vector<Event> events;
  std::vector<uint8_t> fade_volumes;
  std::vector<pc::Picoseconds> fade_times;
  EndState end;
  pc::FarPtr bios_int8{}, bios_int9{};
  uint8_t irq1_masked_at_start = 0;

  void key(pc::Picoseconds at, uint8_t make) { machine.keyboard.queue_key_press(at, make, KEY_HOLD); }
  // Taps the keys one after another from `at`; returns the time after the last one.
  pc::Picoseconds type(pc::Picoseconds at, const std::vector<uint8_t>& makes) {
    for (uint8_t make : makes) {
      key(at, make);
      at += KEY_SPACING;
    }
    return at;
  }
  static std::vector<uint8_t> unlock_keys() {
    std::vector<uint8_t> keys;
    for (uint16_t w : UNLOCK_SEQUENCE) keys.push_back(uint8_t(w));
    return keys;
  }

  // Programs the loader runs before TIME.EXE, and what stands for TIME.EXE (the part itself
  // when empty).
  std::vector<std::string> programs_before;
  std::function<std::unique_ptr<pc::Program>(TimePartObserver)> time_program;

  pc::RunResult run(pc::Picoseconds until, uint8_t quality = 0, uint8_t device = music::DEVICE_SOUND_BLASTER) {
    TimePartObserver observer;
    observer.on_scene_enter = [this](int slot) { events.push_back({Event::enter, slot}); };
    observer.on_dispatch = [this](uint16_t row) { events.push_back({Event::dispatch, row}); };
    observer.on_exit_fade = [this](uint8_t volume) {
      fade_volumes.push_back(volume);
      fade_times.push_back(machine.clock.now());
    };
    observer.on_exit = [this] {
      end.seen = true;
      end.time = machine.clock.now();
      end.video_mode = machine.mem.read8(pc::Bios::DATA_SEGMENT, pc::Bios::VIDEO_MODE);
      end.int8 = machine.cpu.vector(8);
      end.int9 = machine.cpu.vector(9);
      end.dac_black = true;
      for (const auto& c : machine.vga.registers().dac.color) end.dac_black = end.dac_black && c == std::array<uint8_t, 3>{0, 0, 0};
      end.irq1_masked = machine.pic.imr() & 0x02;
    };
    if (time_program) {
      machine.dos.install_program(TIME_PROGRAM_NAME, [this, observer] { return time_program(observer); });
    } else {
      install(machine.dos, observer);
    }
    loader::install(machine.dos);
    loader::LoaderOptions options;
    options.device = device;
    options.quality = quality;
    options.programs = programs_before;
    options.programs.push_back(TIME_PROGRAM_NAME);
    return machine.run(loader::PROGRAM_NAME, loader::command_tail(options), until);
  }

  std::vector<int> entries() const {
    std::vector<int> out;
    for (const Event& e : events)
      if (e.kind == Event::enter) out.push_back(e.value);
    return out;
  }

  // The ending every road to timepart_exit shares.
  void expect_exit_path(const pc::RunResult& result) const {
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, 0);
    ASSERT_FALSE(entries().empty());
    EXPECT_EQ(entries().back(), SLOT_EXIT);
    // 63 frames of fade, the master volume from FFh down by 4 to 03h, one frame apart.
    ASSERT_EQ(fade_volumes.size(), 63u);
    for (size_t i = 0; i < fade_volumes.size(); ++i) EXPECT_EQ(fade_volumes[i], 0xFF - 4 * (i + 1)) << i;
    for (size_t i = 1; i < fade_times.size(); ++i) {
      const pc::Picoseconds frame = fade_times[i] - fade_times[i - 1];
      EXPECT_GT(frame, ms(14)) << i;
      EXPECT_LT(frame, ms(15)) << i;
    }
    ASSERT_TRUE(end.seen);
    EXPECT_EQ(end.video_mode, 0x03);
    EXPECT_EQ(end.int8, bios_int8) << "the music was stopped";
    EXPECT_EQ(end.int9, bios_int9) << "INT 9 is back";
    EXPECT_TRUE(end.dac_black);
    EXPECT_EQ(end.irq1_masked, irq1_masked_at_start) << "the keyboard goes back as it was found";
  }
};

// The DOS block of `owner` with `paragraphs`, or nullopt.
std::optional<pc::Dos::Block> block_of(const pc::Machine& m, uint16_t owner, uint16_t paragraphs) {
  for (const pc::Dos::Block& b : m.dos.blocks())
    if (b.owner == owner && b.paragraphs == paragraphs) return b;
  return std::nullopt;
}

TEST(TimePart, StartUpLeavesTheMachineAsTheFrameNeedsIt) {
  struct Case {
    uint8_t device, quality;
    uint16_t rate_hz;
  };
  for (const Case& c : {Case{music::DEVICE_SPEAKER, 5, 17000}, Case{music::DEVICE_LPT_DAC, 2, 13000},
                        Case{music::DEVICE_SOUND_BLASTER, 0, 5000}}) {
    PartRun part;
    // Looked at during slot 19's pan, long before the first cue.
    const pc::RunResult result = part.run(ms(400), c.quality, c.device);
    ASSERT_FALSE(result.exited);
    // The part's PSP: the block that owns itself with the size the part shrank it to.
    uint16_t psp = 0;
    for (const pc::Dos::Block& b : part.machine.dos.blocks())
      if (b.owner == b.segment && b.paragraphs == TIME_BLOCK_PARAGRAPHS) psp = b.segment;
    ASSERT_NE(psp, 0);
    pc::Memory& mem = part.machine.mem;

    // The loader saw command 0Ah.
    const pc::FarPtr service = mem.read_far(music::loader_link::SEGMENT, music::loader_link::SERVICE);
    EXPECT_EQ(mem.read8(service.segment, loader::SERVICE_LAST_COMMAND), TIME_LOADER_COMMAND);
    // The part's own block was shrunk; the noise buffer lies before the music's workspace.
    const auto own = block_of(part.machine, psp, TIME_BLOCK_PARAGRAPHS);  // the PSP's block
    const auto noise = block_of(part.machine, psp, NOISE_BUFFER_PARAGRAPHS);
    const auto workspace = block_of(part.machine, psp, music::workspace::PARAGRAPHS);
    ASSERT_TRUE(own && noise && workspace);
    EXPECT_LT(noise->segment, workspace->segment);
    // The rate of the table at device x 12 + quality x 2, full master volume as a word.
    EXPECT_EQ(mem.read16(workspace->segment, music::workspace::PARAMS + music::player_params::RATE), c.rate_hz);
    EXPECT_EQ(mem.read16(workspace->segment, music::workspace::MASTER_VOLUME), 0x00FF);
    // INT 9 at the handler in the part's code, IRQ0 and IRQ1 open, the planar mode with the
    // identity attribute palette.
    const pc::FarPtr int9 = part.machine.cpu.vector(9);
    ASSERT_NE(part.machine.cpu.routine_name(int9), nullptr);
    EXPECT_EQ(*part.machine.cpu.routine_name(int9), "TIME key_irq_handler");
    EXPECT_GT(int9.segment, own->segment);
    EXPECT_LT(int9.linear(), (uint32_t(own->segment) + own->paragraphs) * 16);
    EXPECT_EQ(part.machine.pic.imr() & 0x03, 0);
    EXPECT_EQ(mem.read8(pc::Bios::DATA_SEGMENT, pc::Bios::VIDEO_MODE), 0x0D);
    const auto& attr = part.machine.vga.registers().attr;
    for (int n = 0; n < 16; ++n) EXPECT_EQ(attr.reg[size_t(n)], n);
    EXPECT_TRUE(attr.pas);
    EXPECT_EQ(part.entries(), std::vector<int>{START_SLOT});
  }
}

TEST(TimePart, MusicThatDoesNotStartEndsThePartWithAMessage) {
  pc::MachineConfig config;
  config.blaster_present = false;  // the DSP never answers: music_start fails
  PartRun part(config);
  const pc::RunResult result = part.run(seconds(5));
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, EXIT_CODE_OK);
  EXPECT_NE(part.machine.bios.console_text().find("TIME: the music system did not start."), std::string::npos);
  EXPECT_EQ(part.machine.mem.read8(pc::Bios::DATA_SEGMENT, pc::Bios::VIDEO_MODE), 0x03);
  EXPECT_TRUE(part.entries().empty());
  EXPECT_EQ(part.machine.cpu.vector(9), part.bios_int9);
}

// A program that stays resident with all of its block but `free_paragraphs`: the program the
// loader runs next finds only that much memory.
class MemoryHog : public pc::Program {
 public:
  explicit MemoryHog(uint16_t free_paragraphs) : free_paragraphs_(free_paragraphs) {}
  std::vector<pc::ImagePiece> image() const override { return {}; }
  void main(pc::ProgramContext& c) override {
    constexpr uint16_t MCB_SIZE = 3;  // the block's size, in its memory control block
    const uint16_t block = c.cpu.mem().read16(uint16_t(c.psp_segment - 1), MCB_SIZE);
    pc::Regs r;
    r.ax = 0x3100;  // terminate and stay resident, exit code 0
    r.dx = uint16_t(block - free_paragraphs_);
    c.cpu.software_int(0x21, r);
  }

 private:
  uint16_t free_paragraphs_;
};

// TIME.EXE with padding after its own pieces, so that its image outgrows the block it keeps.
class GrownTimePart : public pc::Program {
 public:
  GrownTimePart(TimePartObserver observer, uint32_t padding_bytes)
      : part_(make_time_part(std::move(observer))), padding_bytes_(padding_bytes) {}
  std::vector<pc::ImagePiece> image() const override {
    std::vector<pc::ImagePiece> pieces = part_->image();
    for (uint32_t bytes : {padding_bytes_, 16u}) pieces.push_back({"padding", std::vector<uint8_t>(bytes, 0), bytes});
    return pieces;
  }
  void main(pc::ProgramContext& c) override { part_->main(c); }

 private:
  std::unique_ptr<pc::Program> part_;
  uint32_t padding_bytes_;
};

// The paragraphs TIME.EXE needs to load: its PSP and each piece from a paragraph of its own.
uint32_t time_image_paragraphs() {
  constexpr uint32_t PSP_PARAGRAPHS = 16;
  uint32_t paragraphs = PSP_PARAGRAPHS;
  for (const pc::ImagePiece& p : make_time_part({})->image()) paragraphs += (p.size_bytes + 15) / 16;
  return paragraphs;
}

TEST(TimePart, ImageFitsTheBlockThePartKeeps) { EXPECT_LE(time_image_paragraphs(), 0x5F38u); }

// Start-up failures before the music: each says what failed, exits with code 0 and leaves the
// machine as it found it (no scene, the BIOS's timer and keyboard vectors, no planar mode).
TEST(TimePart, StartUpFailuresSayWhatFailedAndExitWithZero) {
  struct Case {
    const char* what;
    std::function<void(PartRun&)> arrange;
    const char* message;
  };
  const Case cases[] = {
      {"image too large",
       [](PartRun& part) {
         // Room for the grown image, which reaches 100h paragraphs past the 5F38h kept.
         const uint32_t padding = (0x5F38u + 0x100u - time_image_paragraphs()) * 16;
         part.time_program = [padding](TimePartObserver o) { return std::make_unique<GrownTimePart>(std::move(o), padding); };
       },
       "TIME: the program image does not fit in its memory block."},
      {"no memory for the noise buffer",
       [](PartRun& part) {
         // Enough to load and keep the image, 1000 paragraphs short of the 1770h the buffer needs.
         const uint16_t free = uint16_t(time_image_paragraphs() + 0x1770 - 1000);
         part.machine.dos.install_program("HOG.EXE", [free] { return std::make_unique<MemoryHog>(free); });
         part.programs_before = {"HOG.EXE"};
       },
       "TIME: not enough memory for the noise buffer."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PartRun part;
    c.arrange(part);
    const pc::RunResult result = part.run(seconds(5));
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exit_code, EXIT_CODE_OK);
    EXPECT_NE(part.machine.bios.console_text().find(std::string(c.message) + "\r\n"), std::string::npos)
        << part.machine.bios.console_text();
    EXPECT_TRUE(part.entries().empty());
    EXPECT_EQ(part.machine.cpu.vector(8), part.bios_int8) << "no music started";
    EXPECT_EQ(part.machine.cpu.vector(9), part.bios_int9);
    EXPECT_NE(part.machine.mem.read8(pc::Bios::DATA_SEGMENT, pc::Bios::VIDEO_MODE), 0x0D);
  }
}

TEST(TimePart, WholeSongEntersTheCuedSlotsInOrderAndEndsAtTheExitCue) {
  const std::vector<CueRow> song = cue_rows_of_song();
  ASSERT_EQ(song.size(), 445u);
  ASSERT_EQ(song.back().slot, SLOT_EXIT);

  PartRun part;
  const pc::RunResult result = part.run(seconds(400));
  part.expect_exit_path(result);
  // The exit cue's row is current 16155 ticks after the start: 310 to 323 s by the rate.
  EXPECT_GT(part.end.time, seconds(310));
  EXPECT_LT(part.end.time, seconds(325));

  // Split the calls into the rows they saw (a new row each time the offset changes); every
  // entry after the first must be the cue of the row current at its call.
  ASSERT_EQ(part.events.front().kind, Event::enter);
  EXPECT_EQ(part.events.front().value, START_SLOT) << "slot 19 first, without dispatch_cue";
  std::vector<CueRow> entered;
  int last_row = -1;
  bool row_entered = false;
  for (size_t i = 1; i < part.events.size(); ++i) {
    const Event& e = part.events[i];
    if (e.kind == Event::dispatch) {
      if (e.value != last_row) row_entered = false;
      last_row = e.value;
      continue;
    }
    ASSERT_GE(last_row, 0);
    ASSERT_EQ(e.value, cue_of_row(uint16_t(last_row))) << "entry " << i << " at row " << last_row;
    if (!row_entered) entered.push_back({uint16_t(last_row), e.value});
    row_entered = true;
  }
  EXPECT_EQ(entered, song) << "every cue row of the song, in order, was acted on";
}

TEST(TimePart, EscEndsThePartWithTheSameExitPath) {
  PartRun part;
  part.machine.keyboard.queue_key_press(seconds(12), pc::SCAN_ESC, KEY_HOLD);
  const pc::RunResult result = part.run(seconds(20));
  part.expect_exit_path(result);
  // Acted on at the next dispatch_cue call (the caption scene calls it every frame).
  ASSERT_FALSE(part.fade_times.empty());
  EXPECT_GT(part.fade_times.front(), seconds(12));
  EXPECT_LT(part.fade_times.front(), seconds(12) + ms(50));
}

TEST(TimePart, ManualRequestForSlot31EndsThePartLikeEsc) {
  PartRun part;
  pc::Picoseconds t = part.type(ms(500), PartRun::unlock_keys());
  t = part.type(t, {ENTER});
  part.machine.keyboard.queue_scan_code(t, CTRL);
  part.key(t + ms(40), KEY_F);
  part.machine.keyboard.queue_scan_code(t + ms(200), CTRL | 0x80);
  const pc::RunResult result = part.run(seconds(10));
  part.expect_exit_path(result);
  EXPECT_EQ(part.entries(), (std::vector<int>{START_SLOT, SLOT_EXIT})) << "before the first cue of the song";
}

// All before the song's first cue (about 7.3 s in), while slot 19 keeps the screen.
TEST(TimePart, ScriptedKeysUnlockTheSelectionAndRequestSlots) {
  PartRun part;
  std::vector<uint8_t> keys = PartRun::unlock_keys();
  // A wrong code: the six preceded by another key (seven releases), then Enter; 5 requests
  // nothing while locked (its release is recorded, and the next Enter empties the record).
  std::vector<uint8_t> seven = {KEY_W};
  seven.insert(seven.end(), keys.begin(), keys.end());
  pc::Picoseconds t = part.type(ms(300), seven);
  t = part.type(t, {ENTER, KEY_5, ENTER});
  // A code whose sixth key differs.
  std::vector<uint8_t> wrong_sixth = keys;
  wrong_sixth.back() = KEY_W;
  t = part.type(t, wrong_sixth);
  t = part.type(t, {ENTER, KEY_5, ENTER});
  // Sixty-four other releases wrap the ring once; the six after them and Enter unlock.
  std::vector<uint8_t> seventy(64, KEY_Q);
  seventy.insert(seventy.end(), keys.begin(), keys.end());
  t = part.type(t, seventy);
  t = part.type(t, {ENTER});
  // Ctrl counts as held after the unlock: 5 alone requests slot 4.
  t = part.type(t, {KEY_5});
  // After one press and release of Ctrl, 5 alone requests nothing; Ctrl plus 5 requests slot 4.
  t = part.type(t + ms(200), {CTRL, KEY_5});
  part.machine.keyboard.queue_scan_code(t, CTRL);
  part.key(t + ms(40), KEY_5);
  part.machine.keyboard.queue_scan_code(t + ms(200), CTRL | 0x80);
  ASSERT_LT(t + ms(300), ms(7200)) << "the script must end before the first cue";

  const pc::RunResult result = part.run(ms(7200));
  ASSERT_FALSE(result.exited);
  EXPECT_EQ(part.entries(), (std::vector<int>{START_SLOT, 4, 4}));
}

}  // namespace
}  // namespace parts::time
