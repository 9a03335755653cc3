// The scene interface of the TIME part: what every scene may use, and how a scene is entered.
//
// The part shows one scene at a time in the 16-colour planar mode 0Dh. The music chooses the
// scene: a pattern cell with effect 6 names a slot of SCENE_TABLE (32 slots, scene_table.h),
// and `dispatch_cue`, called by the running scene about once per frame, enters that slot as
// soon as its row becomes the row the player reads next.
//
// The scene contract (every scene keeps it):
//   1. `enter(ctx, slot)` runs the scene's entry and then its frame loop; it never returns.
//      While a cue row is current, dispatch_cue enters the cued slot again on every call, so
//      the entry runs many times in a row: each run sets the scene's display state again
//      (start address, CRTC values, palette) and restarts only what may restart.
//   2. One-time work (loading a picture into video memory) sits behind a load flag, a member of
//      the scene object, set by the first entry and never cleared.
//   3. State that must survive re-entries and later visits (bar heights, the clock's speed,
//      the globe's frame, the noise levels) lives in members that the entry does not reset.
//      One scene object is made per run of the part (by its factory, below), so its members
//      live exactly as long as the run.
//   4. The frame loop reads the row pointer and calls `ctx.dispatch_cue(row)` (or the
//      shorthand `ctx.dispatch_cue()`), normally once per frame after its drawing.
//   5. A scene leaves only through dispatch_cue, which abandons it by throwing `SceneChange`
//      (never catch it), or by `ctx.idle()` (scene_idle: keeps the picture, calls dispatch_cue
//      for ever). Nothing a scene holds on the C++ stack survives a scene change.
//
// Each scene lives in parts/time/scene_<name>.{h,cpp}; its header declares its factory in
// namespace parts::time, and scene_table.cpp fills the scene's slots from it. The factories:
//
//   header               factory                                  slots
//   scene_vu_bars.h      std::unique_ptr<Scene> make_vu_scene()        15
//   scene_pulse.h        std::unique_ptr<Scene> make_pulse_scene()     16
//   scene_dial.h         std::unique_ptr<Scene> make_dial_scene()      17, 27, 28, 29
//   scene_globe.h        std::unique_ptr<Scene> make_globe_scene()     18
//   scene_portrait.h     std::unique_ptr<Scene> make_portrait_scene()  19, 20, 21, 22, 23
//   scene_zoom.h         std::unique_ptr<Scene> make_zoom_scene()      24
//   scene_noise.h        std::unique_ptr<Scene> make_noise_scene()     25, 26
//
// One object serves all the slots of its row of the table; `enter` receives the slot number
// and applies the slot's parameter (hand_accel, the portrait window...) itself.
//
// The services (SceneContext) hide nothing the scenes need from emulated memory: the
// workspace and module segments, the noise buffer's segment, the segments of the part's
// pictures, the VGA register writes and the retrace waits. Every service that touches the
// machine goes through the CPU's ports and memory, so it costs virtual time as the hardware
// access would.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "parts/common/crtc.h"
#include "parts/common/vga_ports.h"
#include "pc/cpu.h"

namespace parts::time {

constexpr int SCENE_SLOTS = 32;
constexpr int SLOT_IDLE = 30;  // scene_idle
constexpr int SLOT_EXIT = 31;  // timepart_exit

// Thrown by dispatch_cue to abandon the calling scene; caught only by the part's scene loop,
// which then enters SCENE_TABLE[slot]. Scenes must let it pass (no catch (...) in a scene).
struct SceneChange {
  int slot;
};

// The pieces of the part's image that scenes read by address (each at offset 0 of a
// paragraph of its own; layouts in parts/time/data/time_art_layout.h and
// parts/time/data/caption_layout.h).
enum class Picture {
  vu_texture,
  time_strip,
  dial_face,
  globe_frames,
  portrait_picture,
  zoom_images,
  blast_pictures,
  caption_font,
  captions,
};
constexpr int PICTURE_COUNT = 9;

// A pattern cell as `music_start` converted it (music/music.h: converted_note).
struct ConvertedNote {
  uint16_t step_word = 0;   // bits 0-11: (period - 112) x 4; bits 12-15: sample high nibble
  uint8_t effect_byte = 0;  // (effect << 4) | sample low nibble
  uint8_t parameter = 0;
};
using PatternRow = std::array<ConvertedNote, 4>;  // channels 1 to 4

// Segments and the part state that dispatch_cue consults. The part owns one; tests of a scene
// may build one by hand (see SceneContext below).
struct FrameState {
  uint16_t workspace_segment = 0;      // the MusicWorkspace returned by music_start
  uint16_t cached_module_segment = 0;  // the converted module whose rows dispatch_cue reads
  uint16_t noise_segment = 0;          // the 96000-byte noise buffer (make_noise_buffer)
  std::array<uint16_t, PICTURE_COUNT> picture_segments{};
  // Written by the keyboard handler, read by dispatch_cue (single bytes; the handler runs
  // only at the machine's interrupt points, so each access here is indivisible).
  uint8_t exit_requested = 0;  // 1: leave through timepart_exit at the next dispatch_cue
  uint8_t manual_scene = 0;    // bit 7: a manual request is pending; bits 0-6: its slot
};

class SceneContext {
 public:
  // Called at the start of every dispatch_cue call with the row offset it was given; a test
  // may count frames here and throw to stop a scene.
  using DispatchHook = std::function<void(uint16_t row_offset)>;

  SceneContext(pc::Cpu& cpu, FrameState& state) : cpu_(cpu), state_(state) {}

  pc::Cpu& cpu() { return cpu_; }
  pc::Memory& mem() { return cpu_.mem(); }
  FrameState& state() { return state_; }

  uint16_t workspace_segment() const { return state_.workspace_segment; }
  uint16_t module_segment() const { return state_.cached_module_segment; }
  uint16_t noise_segment() const { return state_.noise_segment; }
  uint16_t picture_segment(Picture p) const { return state_.picture_segments[size_t(p)]; }

  // MusicWorkspace.row_pointer, as one 16-bit read.
  uint16_t row_pointer();
  // The PatternRow at `row_offset` of the converted module.
  PatternRow read_row(uint16_t row_offset);

  // The cue dispatcher. Returns only when the row holds no cue (or a cue for a slot of 32 or
  // more, which is ignored: the scene goes on as if the row held none). Otherwise throws
  // SceneChange: on an exit request (slot 31), a pending manual request, or a cue.
  void dispatch_cue(uint16_t row_offset);
  void dispatch_cue() { dispatch_cue(row_pointer()); }
  // scene_idle: dispatch_cue with the current row, for ever, without waiting for the retrace.
  [[noreturn]] void idle();

  // Frame pacing by bit 3 of port 3DAh (parts/common).
  void wait_retrace_start();
  void wait_next_retrace();
  void wait_retrace_end();

  // VGA register writes (index port, then data port).
  void seq_write(uint8_t index, uint8_t value);   // 3C4h/3C5h (02h: map mask)
  void gfx_write(uint8_t index, uint8_t value);   // 3CEh/3CFh (04h read map, 05h mode, 08h mask)
  void crtc_write(uint8_t index, uint8_t value);  // 3D4h/3D5h
  void set_map_mask(uint8_t planes) { seq_write(common::SEQ_MAP_MASK, planes); }
  // CRTC start address: high byte to 0Ch, then low byte to 0Dh.
  void set_start_address(uint16_t offset);
  // DAC write index `first`, then `count` colours of three bytes from emulated memory.
  void load_dac(uint8_t first, uint16_t segment, uint16_t offset, int count);
  // The same from a C++ table (palettes the part keeps as read-only data).
  void load_dac(uint8_t first, const uint8_t* rgb, int count);

  // Video memory: byte `offset` of segment A000h, through the graphics controller.
  uint8_t video_read(uint16_t offset) { return cpu_.mem().read8(common::VIDEO_SEGMENT, offset); }
  void video_write(uint16_t offset, uint8_t value) { cpu_.mem().write8(common::VIDEO_SEGMENT, offset, value); }
  // `count` bytes of `value` from `offset` on (rep stosb).
  void video_fill(uint16_t offset, uint8_t value, uint32_t count) {
    cpu_.mem().fill8(common::VIDEO_SEGMENT, offset, value, count);
  }
  // `count` bytes from segment:source_offset to `offset` on (rep movsb).
  void video_copy(uint16_t offset, uint16_t segment, uint16_t source_offset, uint32_t count) {
    cpu_.mem().copy8(common::VIDEO_SEGMENT, offset, segment, source_offset, count);
  }

  void set_dispatch_hook(DispatchHook hook) { hook_ = std::move(hook); }

 private:
  pc::Cpu& cpu_;
  FrameState& state_;
  DispatchHook hook_;
};

// A scene: one object per run of the part, serving the slots of its SCENE_TABLE rows.
class Scene {
 public:
  virtual ~Scene() = default;
  // The entry for `slot`, then the frame loop. Never returns (see the contract above).
  [[noreturn]] virtual void enter(SceneContext& ctx, int slot) = 0;
};

}  // namespace parts::time
