// All of the VGA's programmable state but the video memory: the register files of its units
// and the miscellaneous output register.
//
// Miscellaneous output (write 3C2h, read 3CCh):
// | Bit | Meaning                                                                | Reset |
// |-----|------------------------------------------------------------------------|-------|
// | 0   | CRTC and input status at 3Dxh (1) or 3Bxh (0)                          | 1     |
// | 1   | CPU access to video memory enabled                                      | 1     |
// | 3-2 | master clock: 00 25.175 MHz, 01 28.322 MHz                             | 01    |
// | 5   | odd/even page (not used: see memory.h)                                 | 1     |
// | 7-6 | sync polarities (tell the monitor the line count; no effect here)      | 01    |
// Reset value 67h, that of BIOS mode 03h.
#pragma once

#include <cstdint>

#include "pc/vga/attr.h"
#include "pc/vga/crtc.h"
#include "pc/vga/dac.h"
#include "pc/vga/gfx.h"
#include "pc/vga/seq.h"

namespace pc::vga {

struct Registers {
  uint8_t misc = 0;
  uint8_t feature_control = 0;
  uint8_t subsystem_enable = 0;
  Sequencer seq;
  Crtc crtc;
  GraphicsController gc;
  AttributeController attr;
  Dac dac;
};

}  // namespace pc::vga
