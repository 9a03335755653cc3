// The register sets and default colours that the video BIOS's mode set (INT 10h function 00h)
// loads for the four modes of this machine, as IBM's BIOS tables give them.
//
// | Mode | Type                       | Display           | CPU window      | Frame        |
// |------|----------------------------|-------------------|-----------------|--------------|
// | 03h  | text, odd/even, 9x16 cells | 80x25             | B8000h, 32 KiB  | 720x400      |
// | 0Dh  | 16-colour planar           | 320x200, 2 lines  | A0000h, 64 KiB  | 320x400      |
// | 12h  | 16-colour planar           | 640x480           | A0000h, 64 KiB  | 640x480      |
// | 13h  | 256-colour chain-4         | 320x200, 2 lines  | A0000h, 64 KiB  | 320x400      |
//
// Default DAC contents: 03h and 12h load entries 0-63 with the 64 EGA colours (index bits
// 5-0 = r g b R G B: R = 2Ah x bit 2 + 15h x bit 5, and so on); 0Dh loads entries 0-63 with the
// 16 CGA colours in the EGA 200-line order; 13h loads all 256: the 16 CGA colours, a 16-step
// grey ramp, nine 24-step hue circles (three intensities by three saturations) and 8 blacks.
// Entries a mode does not load keep what they held.
#pragma once

#include <array>
#include <cstdint>

#include "pc/vga/registers.h"

namespace pc::vga {

enum class DefaultColors { EGA_64, CGA_200_LINE, VGA_256 };

struct ModeTable {
  uint8_t mode;
  uint8_t misc;
  std::array<uint8_t, Sequencer::REGISTER_COUNT> seq;
  std::array<uint8_t, Crtc::REGISTER_COUNT> crtc;
  std::array<uint8_t, GraphicsController::REGISTER_COUNT> gc;
  std::array<uint8_t, AttributeController::REGISTER_COUNT> attr;
  DefaultColors colors;
  bool text;
};

// The table of a BIOS mode number (bit 7 not included), or nullptr for a mode we lack.
const ModeTable* find_mode(uint8_t mode);

// Loads the registers of a mode (CRTC protection ignored, as the BIOS unlocks it first).
void load_mode_registers(const ModeTable& table, Registers& r);
void load_default_colors(DefaultColors colors, Dac& dac);

}  // namespace pc::vga
