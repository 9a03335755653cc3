// The colour pulse: scene_pulse_sweep (slot 16). The word TIME stands still while a band of
// 14 yellow colours runs through its colour values from 16 down to 1, so the pulse sweeps
// across the word from its right edge to its left.
//
// time_strip (a PlanarPicture 320 x 32, 4 planes, no palette) gives every 22-pixel column
// band of the word a value of its own (value v: pixels 22(v - 1) to 22v - 1), background 0.
// The first entry of a run (pulse_loaded) blackens DAC colours 1-16 and copies the strip to
// video offset 07F8h (row 51 of 40-byte rows). The view starts at 0780h (row 48) with ten
// scan lines a row (CRTC 09h := 09h) and 40 bytes a row (CRTC 13h := 14h), so the strip's 32
// rows are view rows 3-34, scan lines 30-349.
//
// The pulse: PULSE_RAMP holds 48 colours, black but for the 14 of the band at 17-30. On frame
// k (k = 0 to 31 from the entry's retrace) DAC colours 1-16 get PULSE_RAMP colours k to
// k + 15 (`pulse_window` = k), so colour c shows ramp colour k + c - 1: the band enters at
// colour 16 on frame 2 and has left colour 1 after frame 30. After window 31 (all black) the
// scene idles. DAC colour 0 is never written; colour 16 is loaded but no pixel shows it.
// Every entry restarts at window 0, so while the cue row is current the pulse waits at the
// start, and it runs from the first row after the cue. dispatch_cue is called once per frame
// after each window but the last.
//
// Not written: graphics 05h (the scene expects write mode 0, as every scene leaves it) and
// the map mask before the copy (the copy selects each plane itself and leaves plane 3).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "parts/time/data/time_art_layout.h"
#include "parts/time/scene.h"
#include "parts/time/scene_portrait.h"

namespace parts::time {

inline constexpr int PULSE_RAMP_COLOURS = 48;
// Colours 0-16 black, 17-30 the pulse (up to (63, 61, 0) and down again), 31-47 black.
inline constexpr std::array<uint8_t, PULSE_RAMP_COLOURS * 3> PULSE_RAMP = {
     0,  0, 0,  0,  0, 0,  0,  0, 0,  0,  0, 0,  0,  0, 0,  0,  0, 0,  // 0-5
     0,  0, 0,  0,  0, 0,  0,  0, 0,  0,  0, 0,  0,  0, 0,  0,  0, 0,  // 6-11
     0,  0, 0,  0,  0, 0,  0,  0, 0,  0,  0, 0,  0,  0, 0,  8,  8, 0,  // 12-17
    16, 16, 0, 24, 23, 0, 31, 31, 0, 39, 38, 0, 47, 46, 0, 55, 54, 0,  // 18-23
    63, 61, 0, 54, 52, 0, 45, 43, 0, 36, 34, 0, 27, 26, 0, 18, 17, 0,  // 24-29
     9,  8, 0,  0,  0, 0,  0,  0, 0,  0,  0, 0,  0,  0, 0,  0,  0, 0,  // 30-35
     0,  0, 0,  0,  0, 0,  0,  0, 0,  0,  0, 0,  0,  0, 0,  0,  0, 0,  // 36-41
     0,  0, 0,  0,  0, 0,  0,  0, 0,  0,  0, 0,  0,  0, 0,  0,  0, 0,  // 42-47
};

class PulseScene : public Scene {
 public:
  static constexpr uint16_t VIEW_START = 0x0780;         // row 48 of 40-byte rows
  static constexpr uint16_t STRIP_DESTINATION = 0x07F8;  // row 51
  static constexpr uint16_t ROW_BYTES = 40;
  static constexpr uint8_t MAX_SCAN_LINE = 0x09;  // CRTC 09h: ten scan lines a row
  static constexpr uint8_t ROW_OFFSET = 0x14;     // CRTC 13h: 40 bytes a row
  static constexpr uint8_t FIRST_COLOUR = 1;      // DAC colours 1-16 take the window
  static constexpr int WINDOW_COLOURS = 16;
  static constexpr uint8_t LAST_WINDOW = 31;      // all black; the scene idles after it
  static constexpr uint16_t STRIP_WIDTH_PX = time_art::TIME_STRIP_WIDTH_PX;
  static constexpr uint16_t STRIP_HEIGHT_ROWS = time_art::TIME_STRIP_HEIGHT_ROWS;
  static constexpr uint8_t STRIP_PLANES = time_art::TIME_STRIP_PLANES;

  [[noreturn]] void enter(SceneContext& ctx, int slot) override;

  // For tests.
  uint8_t pulse_loaded() const { return pulse_loaded_; }
  uint8_t pulse_window() const { return pulse_window_; }

 private:
  void load_window(SceneContext& ctx);

  uint8_t pulse_loaded_ = 0;  // set by the first entry, never cleared
  uint8_t pulse_window_ = 0;  // the first PULSE_RAMP colour of the 16 loaded this frame
};

std::unique_ptr<Scene> make_pulse_scene();

}  // namespace parts::time
