/*
 * Turns each keyboard byte into a request in the FrameState shared with the scene dispatcher, or
 * into a change of the handler's own Ctrl, unlock and ring state. on_interrupt puts handle_byte
 * between the port read and the end of interrupt. The branches of handle_byte are tried in order,
 * so Esc, Ctrl and the Enter release never reach the ring.
 */
#include "parts/time/key_handler.h"

namespace parts::time {

void KeyHandler::on_interrupt(pc::Cpu& cpu) {
  handle_byte(cpu.in8(pc::KEYBOARD_DATA_PORT));
  cpu.out8(pc::PIC_COMMAND_PORT, pc::END_OF_INTERRUPT);
}

void KeyHandler::handle_byte(uint8_t b) {
  const uint8_t m = b & uint8_t(~pc::SCAN_BREAK_BIT);
  const bool release = (b & pc::SCAN_BREAK_BIT) != 0;
  if (m == pc::SCAN_ESC) {
    shared_.exit_requested = 1;
  } else if (m == pc::SCAN_CTRL) {
    ctrl_held_ = uint8_t((ctrl_held_ & ~1u) | (release ? 0u : 1u));
  } else if (b == ENTER_RELEASE) {
    const bool unlock = record_matches_unlock();
    key_record_len_ = 0;
    if (unlock) {
      manual_select_enabled_ = 1;
      ctrl_held_ = uint8_t(ctrl_held_ | 1u);
    }
  } else if (manual_select_enabled_ == 1 && !release && b >= FIRST_SELECTION_CODE &&
             b <= LAST_SELECTION_CODE && (ctrl_held_ & 1u) != 0) {
    const int slot = b - FIRST_SELECTION_CODE;
    // Keys past the table (G to F1) request nothing; a pending request stays as it is.
    if (slot < SCENE_SLOTS) shared_.manual_scene = uint8_t(slot | MANUAL_PENDING);
  } else if (release) {
    record(uint16_t((uint16_t(ctrl_held_) << 8) | m));
  }
}

void KeyHandler::record(uint16_t word) {
  // A full ring has length 128, which the mask turns into 0: the 65th word overwrites slot 0 and
  // the length becomes 2.
  const uint16_t len = key_record_len_ & RING_LENGTH_MASK;
  key_record_[len / 2] = word;
  key_record_len_ = uint16_t(len + 2);
}

bool KeyHandler::record_matches_unlock() const {
  const size_t n = key_record_len_ / 2;
  if (n != UNLOCK_SEQUENCE.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (key_record_[i] != UNLOCK_SEQUENCE[i]) return false;
  return true;
}

}  // namespace parts::time
