#include "parts/common/ega_240.h"

#include "parts/common/crtc.h"
#include "parts/common/part_music.h"
#include "parts/common/vga_ports.h"
#include "pc/services.h"

namespace parts::common {

void retime_ega_mode(pc::Cpu& cpu, const std::array<CrtcPair, EGA_240_TABLE_PAIRS>& table) {
  set_video_mode(cpu, pc::MODE_PLANAR_16);
  cpu.out16(SEQ_INDEX_PORT, uint16_t(SEQ_CLOCKING_MODE | (SEQ_CLOCKING_MODE_240 << 8)));

  // One read of 3DAh puts the attribute flip-flop on "index"; each index/value pair then
  // leaves it there again. The index has bit 5 clear, so the screen shows the border colour
  // until 20h hands the palette back. The attribute controller needs a moment between the
  // two writes of a pair on some adapters: one spin cycle stands for that short delay.
  cpu.in8(INPUT_STATUS_PORT);
  for (int i = 0; i < ATTR_PALETTE_REGISTERS; ++i) {
    cpu.out8(ATTR_PORT, uint8_t(i));
    cpu.spin();
    cpu.out8(ATTR_PORT, uint8_t(i));
  }
  cpu.out8(ATTR_PORT, ATTR_PALETTE_SOURCE);

  // Each CRTC word already takes one bus cycle, which covers the short pause the adapter
  // wants between writes.
  load_crtc_table(cpu, table.data() + EGA_240_HORIZONTAL_PAIRS, EGA_240_SENT_PAIRS);
  write_crtc(cpu, CRTC_START_VBLANK, EGA_240_START_VBLANK);
  write_crtc(cpu, CRTC_END_VBLANK, EGA_240_END_VBLANK);
}

}  // namespace parts::common
