// key_irq_handler: the TIME part's keyboard interrupt handler (INT 9, IRQ1) and the hidden
// manual scene selection.
//
// On every keyboard interrupt it reads one byte b from port 60h (scan-code set 1; bit 7 set
// for a release) and, the first rule that applies deciding:
//   1. Esc (make or break): exit_requested := 1.
//   2. Ctrl (1Dh, make or break): bit 0 of ctrl_held := 1 on make, 0 on break.
//   3. Enter released (9Ch): compare the releases recorded since the last Enter release with
//      UNLOCK_SEQUENCE and empty the record; a match unlocks the selection for good and counts
//      as a Ctrl press (ctrl_held := 1 until the next Ctrl code).
//   4. Unlocked, Ctrl held, a make code 02h-3Bh: request slot (code - 2) in manual_scene
//      (bit 7 = pending), replacing a request that is still pending. Codes 22h-3Bh (G to F1)
//      would name slots 32-57, past the table: those keys are ignored.
//   5. Any other byte with bit 7 set (a release, also the E0h/E1h prefixes and the keyboard's
//      answer bytes): record the word (ctrl_held << 8) | (b & 7Fh) in the ring.
// Then it sends the non-specific end of interrupt (20h to port 20h) and returns. It never
// passes a key to the BIOS, does not touch port 61h and does not chain.
//
// The ring: 64 words; a new word goes to slot (key_record_len & 7Fh) / 2, after which
// key_record_len := (key_record_len & 7Fh) + 2. After n releases since the last Enter release,
// key_record_len / 2 is n mod 64 (64 for a positive multiple of 64), and slots 0 to that
// count - 1 hold the latest releases in order. So seventy releases then Enter compare the
// count 6 and the six latest releases.
#pragma once

#include <array>
#include <cstdint>

#include "parts/time/scene.h"
#include "pc/cpu.h"
#include "pc/services.h"

namespace parts::time {

// The access code of the manual selection: six releases with Ctrl up, in typing order, as
// recorded words (high byte 0, low byte the make code). Set-1 make codes of C L O C K S.
constexpr std::array<uint16_t, 6> UNLOCK_SEQUENCE = {0x002E, 0x0026, 0x0018, 0x002E, 0x0025, 0x001F};

class KeyHandler {
 public:
  static constexpr uint8_t ENTER_RELEASE = pc::SCAN_ENTER | pc::SCAN_BREAK_BIT;
  static constexpr uint8_t FIRST_SELECTION_CODE = 0x02;
  static constexpr uint8_t LAST_SELECTION_CODE = 0x3B;
  static constexpr uint8_t MANUAL_PENDING = 0x80;
  static constexpr int RING_WORDS = 64;
  static constexpr uint16_t RING_LENGTH_MASK = 0x7F;

  explicit KeyHandler(FrameState& shared) : shared_(shared) {}

  // One keyboard interrupt: port 60h in, the decision, EOI out.
  void on_interrupt(pc::Cpu& cpu);
  // The decision for byte b alone (no ports): what on_interrupt does between its in and out.
  void handle_byte(uint8_t b);

  uint8_t ctrl_held() const { return ctrl_held_; }
  bool manual_select_enabled() const { return manual_select_enabled_ == 1; }
  uint16_t key_record_len() const { return key_record_len_; }
  const std::array<uint16_t, RING_WORDS>& key_record() const { return key_record_; }

 private:
  void record(uint16_t word);
  bool record_matches_unlock() const;

  FrameState& shared_;  // exit_requested and manual_scene
  uint8_t ctrl_held_ = 0;
  uint8_t manual_select_enabled_ = 0;
  uint16_t key_record_len_ = 0;
  std::array<uint16_t, RING_WORDS> key_record_{};
};

}  // namespace parts::time
