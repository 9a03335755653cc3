// A bench for the picture scenes' tests (colour pulse, globe, portrait strip and fade, zoom):
// one machine in mode 0Dh with the identity attribute palette, the part's pictures at fixed
// paragraphs, a hand-made workspace whose row pointer names a module row without a cue, and
// the part's own SceneTable, through which every slot is entered as the part's scene loop
// enters it (a SceneChange to another slot enters that slot, so cue rows re-enter a scene).
//
// No music plays: a test moves the row pointer (or puts a cue in the row) from the dispatch
// hook, so every run is exact. Every frame the VGA finishes is recorded with the registers
// and DAC colours as they stand at the end of its last displayed line; its pixels are kept
// when `keep_images` is set. When DEMO_SCENE_PPM_DIR is set, `dump` writes kept frames there
// as binary PPM files, to look at them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "embedded/blast_pictures.h"
#include "embedded/globe_frames.h"
#include "embedded/portrait_picture.h"
#include "embedded/time_strip.h"
#include "embedded/zoom_images.h"
#include "music/music.h"
#include "parts/common/crtc.h"
#include "parts/time/scene.h"
#include "parts/time/scene_table.h"
#include "pc/machine.h"
#include "pc/services.h"

namespace parts::time::picture_test {

// Thrown by the dispatch hook to stop a scene.
struct StopScene {};

using Rgb = std::array<uint8_t, 3>;
using Colours = std::array<Rgb, 16>;

struct FrameRecord {
  uint64_t number = 0;
  uint16_t start = 0;  // CRTC 0Ch/0Dh as written (the VGA shows the value latched before)
  uint8_t max_scan_line = 0;
  uint8_t row_offset = 0;
  Colours dac{};
  pc::Frame image;  // empty unless keep_images
};

// What the hook saw at one dispatch_cue call.
struct CallRecord {
  size_t frames = 0;  // frames recorded by then (an index into `frames`)
  uint16_t start = 0;
  Colours dac{};
};

inline Colours colours_of(const uint8_t* rgb) {
  Colours c{};
  for (size_t i = 0; i < c.size(); ++i) c[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  return c;
}

class PictureRig : public pc::FrameSink {
 public:
  static constexpr uint16_t WORKSPACE_SEGMENT = 0x1000;
  static constexpr uint16_t MODULE_SEGMENT = 0x1100;
  static constexpr uint16_t TIME_STRIP_SEGMENT = 0x2000;
  static constexpr uint16_t GLOBE_SEGMENT = 0x2200;     // 55296 bytes, to 2F80h
  static constexpr uint16_t PORTRAIT_SEGMENT = 0x3000;  // 12816 bytes
  static constexpr uint16_t ZOOM_SEGMENT = 0x3400;      // 59168 bytes, to 4272h
  static constexpr uint16_t BLAST_SEGMENT = 0x4400;     // 64000 bytes, to 53A0h
  static constexpr uint16_t QUIET_ROW = 0x0400;         // a module row without a cue
  static constexpr uint16_t CUE_ROW = 0x0410;
  static constexpr uint8_t CUE_EFFECT_BYTE = 0x60;

  PictureRig() : ctx(machine.cpu, state), table(caption_stand_in, exit_stand_in) {
    machine.set_frame_sink(this);
    machine.vga.set_mode(pc::MODE_PLANAR_16);
    common::set_identity_attribute_palette(machine.cpu);
    state.workspace_segment = WORKSPACE_SEGMENT;
    state.cached_module_segment = MODULE_SEGMENT;
    place(Picture::time_strip, TIME_STRIP_SEGMENT, time_strip, time_strip_size);
    place(Picture::globe_frames, GLOBE_SEGMENT, globe_frames, globe_frames_size);
    place(Picture::portrait_picture, PORTRAIT_SEGMENT, portrait_picture, portrait_picture_size);
    place(Picture::zoom_images, ZOOM_SEGMENT, zoom_images, zoom_images_size);
    place(Picture::blast_pictures, BLAST_SEGMENT, blast_pictures, blast_pictures_size);
    // The cue row: channel 3 carries effect 6 (its parameter is set by cue()).
    poke8(MODULE_SEGMENT, uint16_t(CUE_ROW + 2 * music::converted_note::BYTES + music::converted_note::EFFECT_BYTE),
          CUE_EFFECT_BYTE);
    quiet();
  }

  // ---- Emulated memory, without virtual time ----
  void poke8(uint16_t seg, uint16_t off, uint8_t v) { machine.mem.load(pc::Memory::lin(seg, off), &v, 1); }
  void poke16(uint16_t seg, uint16_t off, uint16_t v) {
    poke8(seg, off, uint8_t(v));
    poke8(seg, uint16_t(off + 1), uint8_t(v >> 8));
  }
  // The current row: one that cues `slot`, or one without a cue.
  void cue(uint8_t slot) {
    poke8(MODULE_SEGMENT, uint16_t(CUE_ROW + 2 * music::converted_note::BYTES + music::converted_note::PARAMETER),
          slot);
    poke16(WORKSPACE_SEGMENT, music::workspace::ROW_POINTER, CUE_ROW);
  }
  void quiet() { poke16(WORKSPACE_SEGMENT, music::workspace::ROW_POINTER, QUIET_ROW); }

  // ---- The VGA as it stands ----
  const pc::vga::Registers& regs() const { return machine.vga.registers(); }
  uint8_t crtc(uint8_t index) const { return regs().crtc.reg[index]; }
  uint8_t gfx(uint8_t index) const { return regs().gc.reg[index]; }
  uint8_t seq(uint8_t index) const { return regs().seq.reg[index]; }
  uint16_t start_address() const {
    return uint16_t(crtc(common::CRTC_START_HIGH) << 8 | crtc(common::CRTC_START_LOW));
  }
  Rgb dac(int colour) const { return regs().dac.color[size_t(colour)]; }
  Colours dac16() const {
    Colours c{};
    for (int i = 0; i < 16; ++i) c[size_t(i)] = dac(i);
    return c;
  }
  uint8_t plane(int p, uint16_t offset) const { return machine.vga.plane_byte(p, offset); }
  // Sets DAC colour `colour` through the ports (as a previous scene would have left it).
  void set_dac(uint8_t colour, Rgb rgb) {
    machine.cpu.out8(common::DAC_WRITE_INDEX_PORT, colour);
    for (uint8_t v : rgb) machine.cpu.out8(common::DAC_DATA_PORT, v);
  }
  // Writes one byte into plane `p` only (through the map mask, as a previous scene would).
  void put_plane_byte(int p, uint16_t offset, uint8_t v) {
    ctx.set_map_mask(uint8_t(1u << p));
    ctx.video_write(offset, v);
  }

  // The 4-bit pixel value at pixel x of the display row that starts at `row_start`.
  int pixel_value(uint16_t row_start, int x) const {
    int value = 0;
    for (int p = 0; p < 4; ++p) value |= ((plane(p, uint16_t(row_start + x / 8)) >> (7 - x % 8)) & 1) << p;
    return value;
  }
  // Pixels of `image` that differ from the planes as they stand now, shown from `start` with
  // rows of `row_bytes` bytes and `lines_per_row` scan lines, through `colours`.
  int mismatches(const pc::Frame& image, uint16_t start, uint16_t row_bytes, int lines_per_row,
                 const Colours& colours) const {
    int wrong = 0;
    for (int y = 0; y < image.height; ++y) {
      const uint16_t row_start = uint16_t(start + (y / lines_per_row) * row_bytes);
      for (int x = 0; x < image.width; ++x)
        wrong += image.at(x, y) != pc::vga::Dac::rgb(colours[size_t(pixel_value(row_start, x))]);
    }
    return wrong;
  }

  // ---- Running a slot through the scene table ----
  using PerCall = std::function<void(int call)>;
  // Enters `slot` and runs until the `calls`-th dispatch_cue call, which runs `per_call`
  // first (so it may put a cue in the row) and then stops the run. A SceneChange enters the
  // slot it names, as the part's scene loop does; the calls go on counting. Every entry is
  // counted in `entries`.
  void run(int slot, int calls, const PerCall& per_call = {}) {
    int call = 0;
    ctx.set_dispatch_hook([&](uint16_t) {
      ++call;
      if (per_call) per_call(call);
      this->calls.push_back({frames.size(), start_address(), dac16()});
      if (call >= calls) throw StopScene{};
    });
    for (;;) {
      try {
        ++entries;
        table.scene(slot).enter(ctx, slot);
      } catch (const StopScene&) {
        break;
      } catch (const SceneChange& change) {
        slot = change.slot;
      }
    }
    ctx.set_dispatch_hook({});
  }
  // Lets time pass, as an idle loop would, until `n` more frames have finished.
  void pass_frames(int n) {
    const uint64_t until = machine.vga.frames_finished() + uint64_t(n);
    while (machine.vga.frames_finished() < until) machine.cpu.spin();
  }
  template <typename T>
  T& scene(int slot) {
    return dynamic_cast<T&>(table.scene(slot));
  }

  void on_frame(const pc::Frame& frame) override {
    FrameRecord r;
    r.number = frame.number;
    r.start = start_address();
    r.max_scan_line = crtc(common::CRTC_MAX_SCAN_LINE);
    r.row_offset = crtc(common::CRTC_OFFSET);
    r.dac = dac16();
    if (keep_images) r.image = frame.display_area();
    frames.push_back(std::move(r));
  }

  // When DEMO_SCENE_PPM_DIR is set: writes the kept images of frames[first..last] there as
  // <name>_<index>.ppm.
  void dump(const std::string& name, size_t first, size_t last) const {
    const char* dir = std::getenv("DEMO_SCENE_PPM_DIR");
    if (!dir) return;
    std::filesystem::create_directories(dir);
    for (size_t i = first; i <= last && i < frames.size(); ++i) {
      const pc::Frame& f = frames[i].image;
      if (f.rgb.empty()) continue;
      char number[32];
      std::snprintf(number, sizeof number, "%03zu", i);
      const std::filesystem::path path = std::filesystem::path(dir) / (name + "_" + number + ".ppm");
      std::FILE* out = std::fopen(path.string().c_str(), "wb");
      ASSERT_NE(out, nullptr) << path;
      std::fprintf(out, "P6\n%d %d\n255\n", f.width, f.height);
      for (uint32_t c : f.rgb) {
        const uint8_t px[3] = {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
        std::fwrite(px, 1, 3, out);
      }
      std::fclose(out);
    }
  }

  // Turn by turn: the tests count the idle loop's dispatch_cue calls, one per busy-loop turn.
  pc::Machine machine{pc::MachineConfig{.every_turn = true}};
  FrameState state;
  SceneContext ctx;
  IdleScene caption_stand_in, exit_stand_in;
  SceneTable table;
  bool keep_images = false;
  std::vector<FrameRecord> frames;
  std::vector<CallRecord> calls;
  int entries = 0;

 private:
  void place(Picture p, uint16_t segment, const unsigned char* data, size_t size) {
    machine.mem.load(pc::Memory::lin(segment, 0), data, size);
    state.picture_segments[size_t(p)] = segment;
  }
};

}  // namespace parts::time::picture_test
