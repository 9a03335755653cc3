#include "parts/time/scene.h"

#include "music/music.h"
#include "parts/common/crtc.h"
#include "parts/common/dac.h"
#include "parts/common/retrace.h"

namespace parts::time {

namespace {
// dispatch_cue looks for this effect in the upper nibble of a cell's effect byte.
constexpr uint8_t CUE_EFFECT = 0x6;
constexpr uint8_t EFFECT_MASK = 0xF0;
constexpr uint8_t MANUAL_PENDING = 0x80;
constexpr uint8_t MANUAL_SLOT_MASK = 0x7F;
}  // namespace

uint16_t SceneContext::row_pointer() {
  return mem().read16(state_.workspace_segment, music::workspace::ROW_POINTER);
}

PatternRow SceneContext::read_row(uint16_t row_offset) {
  PatternRow row;
  const uint16_t seg = state_.cached_module_segment;
  for (size_t ch = 0; ch < row.size(); ++ch) {
    const uint16_t cell = uint16_t(row_offset + ch * music::converted_note::BYTES);
    row[ch].step_word = mem().read16(seg, uint16_t(cell + music::converted_note::STEP_WORD));
    row[ch].effect_byte = mem().read8(seg, uint16_t(cell + music::converted_note::EFFECT_BYTE));
    row[ch].parameter = mem().read8(seg, uint16_t(cell + music::converted_note::PARAMETER));
  }
  return row;
}

void SceneContext::dispatch_cue(uint16_t row_offset) {
  if (hook_) hook_(row_offset);
  if (state_.exit_requested == 1) throw SceneChange{SLOT_EXIT};
  // Taking a manual request is one read and one write of a byte with no interrupt point
  // between them, so the keyboard handler cannot split it.
  const uint8_t manual = state_.manual_scene;
  if (manual & MANUAL_PENDING) {
    state_.manual_scene = uint8_t(manual & MANUAL_SLOT_MASK);
    const int slot = manual & MANUAL_SLOT_MASK;
    if (slot < SCENE_SLOTS) throw SceneChange{slot};
    // A slot past the table is dropped; the row is looked at as usual.
  }
  for (const ConvertedNote& note : read_row(row_offset)) {
    if ((note.effect_byte & EFFECT_MASK) != (CUE_EFFECT << 4)) continue;
    // The first cue of the row decides; one for a slot past the table counts as no cue.
    if (note.parameter < SCENE_SLOTS) throw SceneChange{note.parameter};
    return;
  }
}

void SceneContext::idle() {
  // The loop polls memory that the timer interrupt changes (the row pointer), so each turn is
  // a busy-loop turn of virtual time; without it time would stand still and no cue would come.
  // dispatch_cue reads only what interrupt handlers change, and changes nothing unless it
  // leaves the scene: the turns up to the next event all see the same and are let pass at once.
  for (;;) {
    dispatch_cue();
    cpu_.spin_until_event();
  }
}

void SceneContext::wait_retrace_start() { common::wait_retrace_start(cpu_); }
void SceneContext::wait_next_retrace() { common::wait_next_retrace(cpu_); }
void SceneContext::wait_retrace_end() { common::wait_retrace_end(cpu_); }

void SceneContext::seq_write(uint8_t index, uint8_t value) {
  cpu_.out8(common::SEQ_INDEX_PORT, index);
  cpu_.out8(uint16_t(common::SEQ_INDEX_PORT + 1), value);
}

void SceneContext::gfx_write(uint8_t index, uint8_t value) {
  cpu_.out8(common::GC_INDEX_PORT, index);
  cpu_.out8(uint16_t(common::GC_INDEX_PORT + 1), value);
}

void SceneContext::crtc_write(uint8_t index, uint8_t value) { common::write_crtc(cpu_, index, value); }

void SceneContext::set_start_address(uint16_t offset) { common::set_start_address(cpu_, offset); }

void SceneContext::load_dac(uint8_t first, uint16_t segment, uint16_t offset, int count) {
  cpu_.out8(common::DAC_WRITE_INDEX_PORT, first);
  for (int i = 0; i < count * 3; ++i) cpu_.out8(common::DAC_DATA_PORT, mem().read8(segment, uint16_t(offset + i)));
}

void SceneContext::load_dac(uint8_t first, const uint8_t* rgb, int count) {
  common::load_dac(cpu_, first, rgb, size_t(count) * 3);
}

}  // namespace parts::time
