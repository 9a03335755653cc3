// What one run of INTRO keeps, shared by its scenes: the machine, the segments of the
// pictures and of the part's data, the zoom state and the observer.
#pragma once

#include <cstdint>
#include <utility>

#include "parts/common/paletted_picture.h"
#include "parts/intro/data/intro_art_layout.h"
#include "parts/intro/intro_part.h"
#include "pc/cpu.h"

namespace parts::intro {

// Picture sizes of the part's data, from their layouts.
constexpr uint16_t PICTURE_WIDTH_PX = intro_art::COMEBACK_WIDTH_PX;
static_assert(intro_art::LOGO_WIDTH_PX == PICTURE_WIDTH_PX && intro_art::TITLE_WIDTH_PX == PICTURE_WIDTH_PX);
constexpr uint16_t COMEBACK_ROWS = intro_art::COMEBACK_HEIGHT_ROWS;
constexpr uint16_t LOGO_ROWS = intro_art::LOGO_HEIGHT_ROWS;
constexpr uint16_t TITLE_ROWS = intro_art::TITLE_HEIGHT_ROWS;
constexpr uint16_t STRIP_WIDTH_PX = intro_art::STRIP_WIDTH_PX;
constexpr uint16_t STRIP_ROWS = intro_art::STRIP_HEIGHT_ROWS;
// The strip's pixels follow its (never loaded) palette and one zero byte.
constexpr uint16_t STRIP_PIXELS_OFFSET = intro_art::STRIP_PIXELS_OFFSET;
constexpr uint32_t STRIP_BYTES = intro_art::STRIP_BYTES;

constexpr int FADE_STEPS = 32;
constexpr uint32_t FADE_PALETTES_BYTES = uint32_t(FADE_STEPS) * common::PICTURE_PALETTE_BYTES;

struct IntroRun {
  IntroRun(pc::Cpu& c, IntroObserver obs) : cpu(c), observer(std::move(obs)) {}

  pc::Cpu& cpu;
  IntroObserver observer;
  uint16_t data_segment = 0;  // fade_palettes at offset 0
  common::PalettedPicture comeback;
  common::PalettedPicture logo;
  uint16_t strip_segment = 0;
  common::PalettedPicture title;
  // The zoom state, in the program's own data.
  uint8_t zoom_phase = 0;  // position on ZOOM_CURVE
  uint8_t hold_done = 0;   // 1 once the current scene has held its picture at full size
};

// Waits for `count` retraces, each: wait for its start, then for its end.
void wait_retraces_start_end(pc::Cpu& cpu, int count);
// Waits for `count` retraces, each: wait for the end of any retrace in progress, then for the
// start of the next.
void wait_retraces_end_start(pc::Cpu& cpu, int count);

}  // namespace parts::intro
