// The keyboard handler's decisions, byte by byte: Esc, Ctrl tracking, the record ring and the
// unlock, manual requests.
#include <gtest/gtest.h>

#include <vector>

#include "parts/time/key_handler.h"
#include "pc/services.h"

namespace parts::time {
namespace {

constexpr uint8_t RELEASE = pc::SCAN_BREAK_BIT;
constexpr uint8_t CTRL = pc::SCAN_CTRL;
constexpr uint8_t ENTER = pc::SCAN_ENTER;
constexpr uint8_t KEY_5 = 0x06;
constexpr uint8_t KEY_F = 0x21;
constexpr uint8_t KEY_G = 0x22;
constexpr uint8_t KEY_Q = 0x10;

// A fresh Keys starts locked, with Ctrl up and the ring empty; handler writes its requests into
// shared, where the tests read them.
struct Keys {
  FrameState shared;
  KeyHandler handler{shared};

  void bytes(std::initializer_list<uint8_t> bs) {
    for (uint8_t b : bs) handler.handle_byte(b);
  }
  void tap(uint8_t make) { bytes({make, uint8_t(make | RELEASE)}); }
  // On a fresh handler this unlocks the selection and leaves the ring empty and ctrl_held at 1,
  // although no Ctrl byte was sent; a test that needs Ctrl up must send its release first.
  void type_unlock() {
    for (uint16_t w : UNLOCK_SEQUENCE) tap(uint8_t(w));
    tap(ENTER);
  }
};

TEST(KeyHandler, EscMakeAndBreakEachRequestTheExitAlsoWithCtrl) {
  for (uint8_t b : {pc::SCAN_ESC, uint8_t(pc::SCAN_ESC | RELEASE)}) {
    // A new handler for each byte, so that the flag set by the make cannot hide a break that does
    // nothing.
    Keys k;
    k.bytes({CTRL, b});
    EXPECT_EQ(k.shared.exit_requested, 1) << int(b);
    EXPECT_EQ(k.handler.key_record_len(), 0) << "Esc is not recorded";
  }
}

TEST(KeyHandler, CtrlMakeSetsAndBreakClearsBitZero) {
  Keys k;
  k.bytes({CTRL});
  EXPECT_EQ(k.handler.ctrl_held(), 1);
  k.bytes({uint8_t(CTRL | RELEASE)});
  EXPECT_EQ(k.handler.ctrl_held(), 0);
  EXPECT_EQ(k.handler.key_record_len(), 0) << "Ctrl is not recorded";
}

TEST(KeyHandler, ReleasesAreRecordedWithCtrlInTheHighByte) {
  Keys k;
  // Key 5 goes up with Ctrl held, giving 0100h | 06h; the prefixes come after the Ctrl release, so
  // their high byte is 0. Three words of two bytes make the length 6.
  k.bytes({CTRL, KEY_5, uint8_t(KEY_5 | RELEASE), uint8_t(CTRL | RELEASE), 0xE0, 0xE1});
  EXPECT_EQ(k.shared.manual_scene, 0) << "Ctrl plus a digit requests nothing before the unlock";
  ASSERT_EQ(k.handler.key_record_len(), 6);
  EXPECT_EQ(k.handler.key_record()[0], 0x0106);
  EXPECT_EQ(k.handler.key_record()[1], 0x0060);  // the E0h prefix counts as a release
  EXPECT_EQ(k.handler.key_record()[2], 0x0061);
}

// Which key sequences (before the final Enter release) unlock the selection.
TEST(KeyHandler, OnlyTheExactSixReleasesThenEnterUnlock) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool unlocks;
  };
  std::vector<uint8_t> six;
  for (uint16_t w : UNLOCK_SEQUENCE) {
    six.push_back(uint8_t(w));
    six.push_back(uint8_t(w | RELEASE));
  }
  std::vector<uint8_t> seven = {KEY_Q, uint8_t(KEY_Q | RELEASE)};
  seven.insert(seven.end(), six.begin(), six.end());
  std::vector<uint8_t> wrong_sixth = six;
  wrong_sixth[10] = KEY_Q;
  wrong_sixth[11] = KEY_Q | RELEASE;
  // The Ctrl codes are not recorded, so the count is still 6; the words differ in the high byte,
  // 012Eh against 002Eh for the first.
  std::vector<uint8_t> with_ctrl = {CTRL};
  with_ctrl.insert(with_ctrl.end(), six.begin(), six.end());
  with_ctrl.push_back(CTRL | RELEASE);
  // 70 releases: the ring wraps once, the count is 6 and the last six are compared.
  std::vector<uint8_t> seventy;
  for (int i = 0; i < 64; ++i) seventy.push_back(KEY_Q | RELEASE);
  seventy.insert(seventy.end(), six.begin(), six.end());
  std::vector<uint8_t> sixty_four_then_six_wrong;
  // The count is 6 here too, so this case fails on the words themselves.
  for (int i = 0; i < 70; ++i) sixty_four_then_six_wrong.push_back(KEY_Q | RELEASE);
  const std::vector<Case> cases = {
      {"the six", six, true},
      {"seven releases", seven, false},
      {"sixth key differs", wrong_sixth, false},
      {"typed with Ctrl held", with_ctrl, false},
      {"seventy releases ending in the six", seventy, true},
      {"seventy other releases", sixty_four_then_six_wrong, false},
  };
  for (const Case& c : cases) {
    Keys k;
    for (uint8_t b : c.bytes) k.handler.handle_byte(b);
    // The Enter make arrives while the selection is still locked, so it requests nothing even in
    // the unlocking cases.
    k.bytes({ENTER, uint8_t(ENTER | RELEASE)});
    EXPECT_EQ(k.handler.manual_select_enabled(), c.unlocks) << c.what;
    EXPECT_EQ(k.handler.key_record_len(), 0) << c.what << ": the Enter release empties the record";
    EXPECT_EQ(k.shared.manual_scene, 0) << c.what;
  }
}

TEST(KeyHandler, RingWrapsAfterSixtyFourWords) {
  Keys k;
  // The codes cycle through 10h to 17h, clear of Esc, Ctrl and Enter, so all 64 are recorded.
  for (int i = 0; i < 64; ++i) k.handler.handle_byte(uint8_t(RELEASE | (KEY_Q + i % 8)));
  EXPECT_EQ(k.handler.key_record_len(), 128);
  k.handler.handle_byte(KEY_Q | RELEASE);
  EXPECT_EQ(k.handler.key_record_len(), 2);
  EXPECT_EQ(k.handler.key_record()[0], KEY_Q);
  EXPECT_EQ(k.handler.key_record()[1], KEY_Q + 1) << "older words stay";
}

TEST(KeyHandler, AfterTheUnlockCtrlCountsAsHeldUntilTheNextCtrlCode) {
  Keys k;
  k.type_unlock();
  ASSERT_TRUE(k.handler.manual_select_enabled());
  k.bytes({KEY_5});
  EXPECT_EQ(k.shared.manual_scene, 0x80 | 4) << "5 alone requests slot 4 right after the unlock";
  k.shared.manual_scene = 0;
  k.bytes({uint8_t(KEY_5 | RELEASE), CTRL, uint8_t(CTRL | RELEASE), KEY_5});
  EXPECT_EQ(k.shared.manual_scene, 0) << "after one Ctrl press and release, 5 alone requests nothing";
  k.bytes({CTRL, KEY_5});
  EXPECT_EQ(k.shared.manual_scene, 0x80 | 4);
}

TEST(KeyHandler, SelectionKeysAndTheirSlots) {
  struct Case {
    uint8_t make;
    int slot;  // -1: no request
  };
  // F is 21h - 2 = 31, the last slot. G (32) and 3Bh (57) pass the code range but fail the slot
  // check; 3Ch is outside the range, and Esc is caught by an earlier rule.
  const Case cases[] = {{0x02, 0}, {0x0B, 9}, {KEY_Q, 14}, {ENTER, 26}, {0x1E, 28}, {KEY_F, 31},
                        {KEY_G, -1}, {0x3B, -1}, {0x3C, -1}, {pc::SCAN_ESC, -1}};
  for (const Case& c : cases) {
    Keys k;
    k.type_unlock();
    k.bytes({CTRL, c.make});
    if (c.slot < 0)
      EXPECT_EQ(k.shared.manual_scene & 0x80, 0) << int(c.make);
    else
      EXPECT_EQ(k.shared.manual_scene, 0x80 | c.slot) << int(c.make);
  }
}

TEST(KeyHandler, CtrlEnterRequestsSlot26AndTheEnterReleaseStillEmptiesTheRing) {
  Keys k;
  k.type_unlock();
  // The Q release adds one word (length 2). The Enter make, 1Ch, is an ordinary selection key: 28
  // - 2 = slot 26. Its release then finds one word, no match, and empties the ring.
  k.bytes({KEY_Q | RELEASE, CTRL, ENTER});
  EXPECT_EQ(k.shared.manual_scene, 0x80 | 26);
  EXPECT_EQ(k.handler.key_record_len(), 2);
  k.bytes({uint8_t(ENTER | RELEASE)});
  EXPECT_EQ(k.handler.key_record_len(), 0);
}

TEST(KeyHandler, PendingRequestIsReplacedAndAKeyPastTheTableLeavesItAlone) {
  Keys k;
  k.type_unlock();
  k.bytes({CTRL, 0x03});
  // Ctrl is still down from the previous call, so 04h alone replaces slot 1 by slot 2.
  k.bytes({0x04});
  EXPECT_EQ(k.shared.manual_scene, 0x80 | 2);
  k.bytes({KEY_G});
  EXPECT_EQ(k.shared.manual_scene, 0x80 | 2);
}

}  // namespace
}  // namespace parts::time
