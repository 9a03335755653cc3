// The 16-colour planar mode with 240 double-scanned rows: BIOS mode 0Dh (320 x 200, 16 colours)
// re-timed to 480 displayed scan lines. The scan-line timing stays mode 0Dh's (40 bytes per
// shown row at the 25 MHz dot clock halved), while the vertical timing becomes that of a
// 480-line display: 527 scan lines per refresh, about 59.7 refreshes a second.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "parts/common/crtc.h"
#include "pc/cpu.h"

namespace parts::common {

constexpr size_t EGA_240_TABLE_PAIRS = 17;
// The first six pairs time each scan line; they are kept in the table but never sent, so the
// horizontal timing stays mode 0Dh's.
constexpr size_t EGA_240_HORIZONTAL_PAIRS = 6;
constexpr size_t EGA_240_SENT_PAIRS = EGA_240_TABLE_PAIRS - EGA_240_HORIZONTAL_PAIRS;

// `EGA_240_CRTC_TABLE`: (index, value) pairs in stored order. With overflow 3Eh and maximum
// scan line 41h: vertical total 20Dh, display end 1DFh (480 lines, 240 rows of two), retrace
// start 1EAh; 11h = ACh turns the protection of 00h-07h back on.
constexpr std::array<CrtcPair, EGA_240_TABLE_PAIRS> EGA_240_CRTC_TABLE = {{
    {0x00, 0x64}, {0x01, 0x5F}, {0x02, 0x60}, {0x03, 0x80}, {0x04, 0x61}, {0x05, 0x00},
    {0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x41}, {0x10, 0xEA}, {0x11, 0xAC}, {0x12, 0xDF},
    {0x13, 0x14}, {0x14, 0x00}, {0x15, 0xEA}, {0x16, 0x06}, {0x17, 0xE3},
}};

// Blanking that replaces the table's 15h/16h: from scan line 1B6h (438) to scan line 40, so the
// picture shows on scan lines 40 to 437.
constexpr uint8_t EGA_240_START_VBLANK = 0xB6;
constexpr uint8_t EGA_240_END_VBLANK = 0x28;
constexpr uint8_t SEQ_CLOCKING_MODE_240 = 0x89;  // 8-dot characters, dot clock halved

// `retime_ega_mode`: BIOS mode 0Dh; sequencer clocking mode := 89h; attribute palette
// registers 0-15 := 0-15 and the display re-enabled; then the table's last eleven pairs (from
// index 06h on) sent through `load_crtc_table`; then start/end vertical blanking := B6h/28h.
void retime_ega_mode(pc::Cpu& cpu, const std::array<CrtcPair, EGA_240_TABLE_PAIRS>& table);

}  // namespace parts::common
