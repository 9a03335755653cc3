// The VGA ports the parts program, with the colour I/O addresses every part uses.
#pragma once

#include <cstdint>

namespace parts::common {

constexpr uint16_t ATTR_PORT = 0x3C0;           // attribute index / data (alternating)
constexpr uint16_t MISC_OUTPUT_PORT = 0x3C2;    // miscellaneous output (write)
constexpr uint16_t SEQ_INDEX_PORT = 0x3C4;      // sequencer index; data at 3C5h
constexpr uint16_t DAC_READ_INDEX_PORT = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX_PORT = 0x3C8;
constexpr uint16_t DAC_DATA_PORT = 0x3C9;
constexpr uint16_t GC_INDEX_PORT = 0x3CE;       // graphics controller index; data at 3CFh
constexpr uint16_t CRTC_INDEX_PORT = 0x3D4;     // CRTC index; data at 3D5h
constexpr uint16_t CRTC_DATA_PORT = 0x3D5;
constexpr uint16_t INPUT_STATUS_PORT = 0x3DA;   // input status 1; reading it resets the attribute flip-flop

constexpr uint8_t STATUS_VERTICAL_RETRACE = 0x08;
constexpr uint8_t ATTR_PALETTE_SOURCE = 0x20;   // attribute index bit 5: the palette feeds the screen

}  // namespace parts::common
