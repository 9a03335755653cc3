// Benches for the TIME scenes' tests.
//
// SceneRig: a bench for the TIME scenes' tests (TV noise, VU bars, clock): one machine in mode 0Dh with
// the identity attribute palette, a hand-made music workspace (row pointer, note table,
// channel volumes) and converted module rows, the noise buffer and the scenes' pictures at
// fixed paragraphs, and a SceneContext over them. No music plays: the test moves the row
// pointer and the volumes itself, from the dispatch hook, so every run is exact.
//
// `run` enters a scene for a slot and stops it after a number of dispatch_cue calls (one per
// frame for these scenes); the per-call callback sees the machine as it stands at the call.
// Frames the VGA finishes are kept when `keep_frames` is set, and can be written as PNG files
// (8-bit RGB) to look at them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "embedded/dial_face.h"
#include "embedded/vu_texture.h"
#include "loader/loader.h"
#include "music/music.h"
#include "music/tables.h"
#include "parts/common/crtc.h"
#include "parts/common/part_test_support.h"
#include "parts/time/key_handler.h"
#include "parts/time/noise_buffer.h"
#include "parts/time/scene.h"
#include "parts/time/time_part.h"
#include "pc/machine.h"
#include "pc/services.h"
#include "util/png_io/png_io.h"

namespace parts::time::test {

// Thrown by the dispatch hook to stop a scene's frame loop.
struct StopScene {};

class FrameKeeper : public pc::FrameSink {
 public:
  void on_frame(const pc::Frame& frame) override {
    if (keep) frames.push_back(frame.display_area());
  }
  bool keep = false;
  std::vector<pc::Frame> frames;
};

class SceneRig {
 public:
  static constexpr uint16_t WORKSPACE_SEGMENT = 0x1000;
  static constexpr uint16_t MODULE_SEGMENT = 0x1800;
  static constexpr uint16_t NOISE_SEGMENT = 0x2000;  // 96000 bytes: up to 3770h
  static constexpr uint16_t VU_TEXTURE_SEGMENT = 0x4000;
  static constexpr uint16_t DIAL_FACE_SEGMENT = 0x4200;
  // A pattern row of the module, never at offset 0 (the VU scene's "nothing seen yet").
  static constexpr uint16_t FIRST_ROW = 0x0400;
  static constexpr uint16_t ROW_BYTES = 40;  // the scenes' 40-byte rows

  SceneRig() : ctx(machine.cpu, state) {
    machine.set_frame_sink(&keeper);
    machine.vga.set_mode(pc::MODE_PLANAR_16);
    common::set_identity_attribute_palette(machine.cpu);
    state.workspace_segment = WORKSPACE_SEGMENT;
    state.cached_module_segment = MODULE_SEGMENT;
    state.noise_segment = NOISE_SEGMENT;
    state.picture_segments[size_t(Picture::vu_texture)] = VU_TEXTURE_SEGMENT;
    state.picture_segments[size_t(Picture::dial_face)] = DIAL_FACE_SEGMENT;
    fill_noise_buffer(machine.mem, NOISE_SEGMENT);
    machine.mem.load(pc::Memory::lin(VU_TEXTURE_SEGMENT, 0), vu_texture, vu_texture_size);
    machine.mem.load(pc::Memory::lin(DIAL_FACE_SEGMENT, 0), dial_face, dial_face_size);
    // The note table as the music system builds it: twice the PERIOD_TABLE index, else 0.
    for (int index = 1; index <= music::PERIOD_TABLE_NOTES; ++index)
      poke8(WORKSPACE_SEGMENT, uint16_t(music::workspace::NOTE_TABLE + music::PERIOD_TABLE[size_t(index)]),
            uint8_t(2 * index));
    set_row_pointer(FIRST_ROW);
  }

  // ---- Emulated memory without virtual time ----
  void poke8(uint16_t seg, uint16_t off, uint8_t v) { machine.mem.load(pc::Memory::lin(seg, off), &v, 1); }
  void poke16(uint16_t seg, uint16_t off, uint16_t v) {
    poke8(seg, off, uint8_t(v));
    poke8(seg, uint16_t(off + 1), uint8_t(v >> 8));
  }
  uint8_t peek8(uint16_t seg, uint16_t off) const {
    uint8_t v = 0;
    machine.mem.peek(pc::Memory::lin(seg, off), &v, 1);
    return v;
  }

  void set_row_pointer(uint16_t row) { poke16(WORKSPACE_SEGMENT, music::workspace::ROW_POINTER, row); }
  void set_volume(int channel, uint8_t volume) {
    poke8(WORKSPACE_SEGMENT,
          uint16_t(music::workspace::CHANNEL_STATE + music::workspace::CHANNEL_RECORD_BYTES * channel +
                   music::channel_state::VOLUME),
          volume);
  }
  // One converted cell of the module: `period` 0 for no note; `effect` and `parameter` as
  // stored (effect in the upper nibble).
  void set_cell(uint16_t row, int channel, uint16_t period, uint8_t effect = 0, uint8_t parameter = 0) {
    const uint16_t cell = uint16_t(row + channel * music::converted_note::BYTES);
    poke16(MODULE_SEGMENT, cell, period ? music::step_index_of(period) : 0);
    poke8(MODULE_SEGMENT, uint16_t(cell + music::converted_note::EFFECT_BYTE), uint8_t(effect << 4));
    poke8(MODULE_SEGMENT, uint16_t(cell + music::converted_note::PARAMETER), parameter);
  }
  void set_raw_step(uint16_t row, int channel, uint16_t step_word) {
    poke16(MODULE_SEGMENT, uint16_t(row + channel * music::converted_note::BYTES), step_word);
  }

  // ---- The VGA as it stands ----
  const pc::vga::Registers& regs() const { return machine.vga.registers(); }
  uint8_t crtc(uint8_t index) const { return regs().crtc.reg[index]; }
  uint8_t gfx(uint8_t index) const { return regs().gc.reg[index]; }
  uint8_t seq(uint8_t index) const { return regs().seq.reg[index]; }
  uint16_t start_address() const {
    return uint16_t(crtc(common::CRTC_START_HIGH) << 8 | crtc(common::CRTC_START_LOW));
  }
  std::array<uint8_t, 3> dac(int colour) const { return regs().dac.color[size_t(colour)]; }
  uint8_t plane(int p, uint16_t offset) const { return machine.vga.plane_byte(p, offset); }
  std::array<std::array<uint8_t, 3>, 16> dac16() const {
    std::array<std::array<uint8_t, 3>, 16> colours{};
    for (int c = 0; c < 16; ++c) colours[size_t(c)] = dac(c);
    return colours;
  }
  // The 4-bit pixel value at pixel x of the row that starts at plane offset `row_start`.
  int pixel_value(uint16_t row_start, int x) const {
    int value = 0;
    for (int p = 0; p < 4; ++p)
      value |= ((plane(p, uint16_t(row_start + x / 8)) >> (7 - x % 8)) & 1) << p;
    return value;
  }
  // Pixels of `frame` that differ from the planes as they stand, shown from `start` with
  // 40-byte rows of `lines_per_row` scan lines through the identity attribute palette and
  // `colours`.
  int frame_mismatches(const pc::Frame& frame, uint16_t start, int lines_per_row,
                       const std::array<std::array<uint8_t, 3>, 16>& colours) const {
    int wrong = 0;
    for (int y = 0; y < frame.height; ++y) {
      const uint16_t row_start = uint16_t(start + (y / lines_per_row) * ROW_BYTES);
      for (int x = 0; x < frame.width; ++x)
        wrong += frame.at(x, y) != pc::vga::Dac::rgb(colours[size_t(pixel_value(row_start, x))]);
    }
    return wrong;
  }

  // ---- Running a scene ----
  using PerCall = std::function<void(int call)>;  // call 1, 2, ... (one per frame)
  // Enters `scene` for `slot` and lets it run until its `calls`-th dispatch_cue call, which
  // runs `per_call` (if any) first and then stops the scene. A cue for one of `own_slots`
  // (as the part's scene loop would) enters `scene` again for that slot, and the calls go on
  // counting; a SceneChange to any other slot propagates to the caller.
  void run(Scene& scene, int slot, int calls, const PerCall& per_call = {},
           std::vector<int> own_slots = {}) {
    if (own_slots.empty()) own_slots = {slot};
    int call = 0;
    ctx.set_dispatch_hook([&](uint16_t) {
      ++call;
      if (per_call) per_call(call);
      if (call >= calls) throw StopScene{};
    });
    for (;;) {
      try {
        scene.enter(ctx, slot);
      } catch (const StopScene&) {
        break;
      } catch (const SceneChange& change) {
        if (std::find(own_slots.begin(), own_slots.end(), change.slot) == own_slots.end()) {
          ctx.set_dispatch_hook({});
          throw;
        }
        slot = change.slot;
      }
    }
    ctx.set_dispatch_hook({});
  }
  // After a run has stopped: lets virtual time pass until the VGA finishes the frame in
  // progress (the scene does nothing meanwhile, so the frame shows the planes, registers and
  // DAC as the scene left them at its last call) and returns it.
  const pc::Frame& capture_frame() {
    keeper.frames.clear();
    keeper.keep = true;
    constexpr pc::Picoseconds STEP = pc::PS_PER_US * 100;
    for (int i = 0; i < 1000 && keeper.frames.empty(); ++i) machine.cpu.run_until(machine.cpu.now() + STEP);
    keeper.keep = false;
    EXPECT_FALSE(keeper.frames.empty());
    return keeper.frames.front();
  }
  // Number of frames the VGA has finished so far (kept or not).
  size_t frames_finished() const { return size_t(machine.vga.frames_finished()); }

  // ---- Looking at the picture ----
  // Writes frame `frame` as an 8-bit RGB PNG.
  static void write_png(const std::filesystem::path& file, const pc::Frame& frame);
  // When DEMO_SCENE_PNG_DIR is set: writes the kept frames with the given numbers there as
  // <name>_<n>.png (for looking at the scenes; tests pass either way).
  void dump_frames(const std::string& name, const std::vector<size_t>& which) const {
    const char* dir = std::getenv("DEMO_SCENE_PNG_DIR");
    if (!dir) return;
    std::filesystem::create_directories(dir);
    for (size_t n : which) {
      if (n >= keeper.frames.size()) continue;
      write_png(std::filesystem::path(dir) / (name + "_" + std::to_string(n) + ".png"), keeper.frames[n]);
    }
  }

  pc::Machine machine;
  FrameKeeper keeper;
  FrameState state;
  SceneContext ctx;
};

// PartRun: the whole part, TIME.EXE started by the loader with music playing (Sound Blaster,
// quality 0), the song's cues choosing the scenes, and the hidden manual selection typed as
// keys. `on_call` runs at every dispatch_cue call of the part, with the slot entered last:
// the machine then shows what that scene has drawn for the frame.
class PartRun {
 public:
  using OnCall = std::function<void(int slot)>;
  static constexpr pc::Picoseconds ms(int64_t n) { return test_support::ms(n); }
  static constexpr pc::Picoseconds KEY_HOLD = 30 * pc::PS_PER_MS;
  static constexpr pc::Picoseconds KEY_GAP = 60 * pc::PS_PER_MS;

  // Types the access code and Enter from `at` on; afterwards Ctrl counts as held, so one key
  // (make code = slot + 2) selects a slot.
  void unlock(pc::Picoseconds at) {
    for (uint16_t word : UNLOCK_SEQUENCE) {
      machine.keyboard.queue_key_press(at, uint8_t(word), KEY_HOLD);
      at += KEY_GAP;
    }
    machine.keyboard.queue_key_press(at, pc::SCAN_ENTER, KEY_HOLD);
  }
  void select(pc::Picoseconds at, int slot) { machine.keyboard.queue_key_press(at, uint8_t(slot + 2), KEY_HOLD); }

  pc::RunResult run(pc::Picoseconds until, OnCall on_call) {
    TimePartObserver observer;
    observer.on_scene_enter = [this](int slot) {
      entries.push_back(slot);
      slot_ = slot;
    };
    observer.on_dispatch = [this, on_call](uint16_t) {
      if (on_call) on_call(slot_);
    };
    install(machine.dos, observer);
    loader::install(machine.dos);
    loader::LoaderOptions options;
    options.device = music::DEVICE_SOUND_BLASTER;
    options.quality = 0;
    options.programs = {TIME_PROGRAM_NAME};
    return machine.run(loader::PROGRAM_NAME, loader::command_tail(options), until);
  }

  const pc::vga::Registers& regs() const { return machine.vga.registers(); }
  uint16_t start_address() const {
    return uint16_t(regs().crtc.reg[common::CRTC_START_HIGH] << 8 | regs().crtc.reg[common::CRTC_START_LOW]);
  }
  uint8_t plane(int p, uint16_t offset) const { return machine.vga.plane_byte(p, offset); }

  pc::Machine machine;
  std::vector<int> entries;  // every slot entry, repeated entries included

 private:
  int slot_ = -1;
};

inline void SceneRig::write_png(const std::filesystem::path& file, const pc::Frame& frame) {
  png_io::write_xrgb(file, frame.width, frame.height, frame.rgb.data());
}

}  // namespace parts::time::test
