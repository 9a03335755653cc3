#include "parts/vector/vector_context.h"

#include "music/music.h"
#include "parts/common/crtc.h"
#include "parts/common/dac.h"
#include "parts/common/part_music.h"
#include "parts/common/retrace.h"
#include "pc/services.h"

namespace parts::vector {

namespace {

using pc::KEYBOARD_DATA_PORT;
using pc::SYSTEM_CONTROL_PORT;
using pc::KEYBOARD_ACKNOWLEDGE;
using pc::SCAN_ESC;
constexpr uint8_t FADE_START_VOLUME = 0xFC;
constexpr uint8_t FADE_STEP = 4;
using pc::EXIT_CODE_OK;

}  // namespace

void DepthList::reset() {
  for (uint16_t k = 0; k < DEPTH_BUCKET_HEADS; ++k) nodes_[k] = DepthBucket{uint16_t(k + 1), 0};
  nodes_[END_NODE] = DepthBucket{DEPTH_END_MARKER, 0};
  next_free_ = FIRST_POOL_NODE;
}

void DepthList::file(int16_t z, uint16_t index) {
  // Head k holds depth 128 - k; the data keeps z within -127..128, so k stays within the heads.
  const uint16_t k = uint16_t(uint8_t(128 - z));
  const uint16_t item = uint16_t(index + 1);
  DepthBucket& head = nodes_[k];
  if (head.item == 0) {
    head.item = item;
    return;
  }
  // A second or later item is spliced in right after its head.
  DepthBucket& n = nodes_[next_free_];
  n.item = item;
  n.next = head.next;
  head.next = next_free_;
  ++next_free_;
}

void VectorContext::frame_pacing(uint16_t start_address, uint16_t page_toggle) {
  common::wait_retrace_end(cpu);
  common::set_start_address(cpu, start_address);
  vector_draw_page = uint16_t(vector_draw_page ^ page_toggle);
  pc::Memory& mem = cpu.mem();
  if (workspace_segment == 0) {
    // Without music nothing advances the counter: a frame lasts two refreshes instead.
    common::wait_retrace_start(cpu);
    // The second refresh: the retrace the first wait returned in must end first.
    common::wait_next_retrace(cpu);
    return;
  }
  // The counter is a word the music's timer interrupt advances; compared signed.
  // Only the timer interrupt changes it, so the turns up to the next event pass at once.
  while (int16_t(mem.read16(workspace_segment, music::workspace::PACING_COUNTER)) <= int16_t(frame_samples))
    cpu.spin_until_event();
  common::wait_retrace_start(cpu);
  mem.write16(workspace_segment, music::workspace::PACING_COUNTER, 0);
}

void VectorContext::poll_escape_and_fade() {
  if (fade_volume != 0) {
    if (workspace_segment != 0) cpu.mem().write8(workspace_segment, music::workspace::MASTER_VOLUME, fade_volume);
    if (observer.on_fade_step) observer.on_fade_step(fade_volume);
    fade_volume = uint8_t(fade_volume - FADE_STEP);
    if (fade_volume == 0) exit();
  }
  common::flush_key_buffer(cpu);
  const uint8_t scan = cpu.in8(KEYBOARD_DATA_PORT);
  const uint8_t port_b = cpu.in8(SYSTEM_CONTROL_PORT);
  cpu.out8(SYSTEM_CONTROL_PORT, uint8_t(port_b | KEYBOARD_ACKNOWLEDGE));
  cpu.out8(SYSTEM_CONTROL_PORT, uint8_t(port_b & ~KEYBOARD_ACKNOWLEDGE));
  if (scan == SCAN_ESC && fade_volume == 0) fade_volume = FADE_START_VOLUME;
}

void VectorContext::exit() {
  common::stop_part_music(cpu);
  common::blacken_dac(cpu);
  if (observer.on_exit) observer.on_exit();
  // DOS 4Ch ends the program from any depth of calls, as restoring saved_stack does.
  common::dos_exit(cpu, EXIT_CODE_OK);
}

}  // namespace parts::vector
