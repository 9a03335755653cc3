// VU bars: scene_vu_bars (slot 15), a row of 18 vertical bars on a base line at the bottom of
// the screen. When the music reaches a new pattern row, every channel that starts a note on
// it throws up the bar of the note's pitch by a height that follows the channel's volume;
// every bar sinks back one row per frame.
//
// Screen (mode 0Dh, 40-byte rows from offset 0000h, each row 8 scan lines high, display end
// 376 scan lines): rows 0-46 are the bar area, row 47 the base line (only its first scan
// line is shown). Bar i owns bytes 2i and 2i+1 of each row (pixels 16i to 16i+15; pixels
// 288-319 belong to no bar). Planes 0-2 hold a fixed shading texture (vu_texture), plane 3
// the bars: a lit bar row is the word FFFFh. A pixel shows colour 8 x (plane 3) + texture, and
// VU_PALETTE keeps colours 0-8 black, so drawing a bar is a plain word fill into plane 3 and
// the shading comes from the palette.
//
// The texture and the base line are loaded by the first entry only (`vu_loaded`); the bar
// tops and the last row seen belong to the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "parts/time/data/time_art_layout.h"
#include "parts/time/scene.h"

namespace parts::time {

class VuBarsScene : public Scene {
 public:
  static constexpr int SLOT = 15;
  static constexpr int BARS = 18;
  static constexpr uint16_t ROW_BYTES = 40;
  static constexpr uint16_t REST_ROW = 46;       // the lowest bar row; a bar at rest has its top here
  static constexpr uint16_t BASE_LINE_ROW = time_art::VU_BASE_LINE_ROW;
  static constexpr uint16_t TEXTURE_ROWS = time_art::VU_TEXTURE_HEIGHT_ROWS;
  static constexpr uint16_t REST_TOP = REST_ROW * ROW_BYTES;  // 1840
  static constexpr uint16_t LIT = 0xFFFF;
  static constexpr uint16_t UNLIT = 0x0000;
  // The 35 periods 856 down to 120 (indices 1 to 35) have bars; index 36 (113) has none.
  static constexpr uint8_t LAST_BAR_NOTE_INDEX = 35;

  [[noreturn]] void enter(SceneContext& ctx, int slot) override;

  // Run state, for tests.
  const std::array<uint16_t, BARS>& bar_top() const { return vu_bar_top_; }
  uint16_t last_row() const { return vu_last_row_; }
  bool loaded() const { return vu_loaded_ != 0; }

  // The bar of a note's step word, or -1 when the note raises none (no note, or a period that
  // is not one of the 35 bar periods). Reads MusicWorkspace.note_table.
  static int bar_of_note(SceneContext& ctx, uint16_t step_word);
  // Rows a note of channel volume 0 to 64 lights: volume / 2 + 1.
  static uint16_t height_of_volume(uint8_t volume) { return uint16_t(volume / 2 + 1); }

 private:
  void load(SceneContext& ctx);
  [[noreturn]] void frame_loop(SceneContext& ctx, bool retrace_done);
  void fall(SceneContext& ctx);
  void raise(SceneContext& ctx, uint16_t row_offset);

  // Never reset by the entry: the bars carry on across re-entries and later visits.
  std::array<uint16_t, BARS> vu_bar_top_{};  // byte offset of the row the next fall clears
  uint16_t vu_last_row_ = 0;                  // MusicWorkspace.row_pointer last handled
  uint8_t vu_loaded_ = 0;
};

std::unique_ptr<Scene> make_vu_scene();

}  // namespace parts::time
