#include "fuzz/module_reader.h"

#include <algorithm>
#include <memory>

#include "music/mixer.h"
#include "music/module.h"
#include "music/music.h"
#include "music/player.h"
#include "music/tables.h"
#include "pc/memory.h"
#include "pc/services.h"

namespace fuzz {

namespace {

using pc::PARAGRAPH_BYTES;
constexpr uint16_t WORKSPACE_SEGMENT = 0x0100;
constexpr uint16_t RATE_HZ = 11000;
constexpr uint16_t DAC_PORT = pc::LPT1_DATA_PORT;
constexpr uint16_t VIDEO_SEGMENT = uint16_t(pc::VIDEO_WINDOW_START / PARAGRAPH_BYTES);

// The documented rule for a module file, from its raw bytes: 600 bytes for the marker, the whole
// header of the layout the marker names, then every pattern the 128 order entries name, all
// within the file and within 64 KB.
bool rule_accepts(const uint8_t* data, size_t size) {
  namespace ml = music::module_layout;
  if (size < ml::PATTERN_DATA_15) return false;
  const bool fifteen = data[ml::LAYOUT15_MARKER_OFFSET] == ml::LAYOUT15_MARKER;
  const size_t patterns_at = fifteen ? ml::PATTERN_DATA_15 : ml::PATTERN_DATA_31;
  const size_t orders_at = fifteen ? ml::ORDER_LIST_15 : ml::ORDER_LIST_31;
  if (size < patterns_at) return false;
  const uint8_t highest = *std::max_element(data + orders_at, data + orders_at + ml::ORDER_LIST_ENTRIES);
  const size_t patterns_end = patterns_at + size_t(music::PATTERN_BYTES) * (highest + 1u);
  return patterns_end <= size && patterns_end <= ml::SEGMENT_BYTES;
}

// Stands where the video window is: counts every access that reaches it.
class OutsideWatch : public pc::MemoryWindow {
 public:
  explicit OutsideWatch(ModuleReadReport& report) : report_(report) {}
  uint8_t window_read(uint32_t linear) override {
    note(linear);
    return 0xFF;
  }
  void window_write(uint32_t linear, uint8_t) override { note(linear); }

 private:
  void note(uint32_t linear) {
    if (report_.accesses_outside++ == 0) report_.first_outside = linear;
  }
  ModuleReadReport& report_;
};

}  // namespace

ModuleReadReport read_module_file(const uint8_t* data, size_t size, int play_slices) {
  size = std::min(size, MAX_INPUT_BYTES);
  ModuleReadReport report;
  report.accepted_by_rule = rule_accepts(data, size);

  // As the music system's file loader sizes it: floor(size / 16) + 1 paragraphs.
  const uint16_t paragraphs = uint16_t(size / PARAGRAPH_BYTES + 1);
  const uint16_t module_segment = uint16_t(VIDEO_SEGMENT - paragraphs);
  const uint32_t module_first = uint32_t(module_segment) * PARAGRAPH_BYTES;
  auto mem = std::make_unique<pc::Memory>();
  OutsideWatch watch(report);
  mem->attach_video(&watch, nullptr, 0);
  if (size > 0) mem->load(module_first, data, size);

  const music::SegmentView module(*mem, module_segment);
  report.result = music::check_module_file(module, uint32_t(size));
  if (report.result != music::MUSIC_OK) return report;

  namespace pp = music::player_params;
  const music::SegmentView ws(*mem, WORKSPACE_SEGMENT);
  ws.set_word(music::workspace::PARAMS + pp::RATE, RATE_HZ);
  ws.set_word(music::workspace::PARAMS + pp::MODULE_SEGMENT, module_segment);
  ws.set_byte(music::workspace::PARAMS + pp::DEVICE, music::DEVICE_LPT_DAC);
  ws.set_word(music::workspace::PARAMS + pp::DEVICE_PARAMETER, DAC_PORT);
  ws.set_word(music::workspace::PARAMS + pp::OPTIONS, pp::CENTERED_VOLUME);
  music::read_module_layout(ws);
  music::convert_patterns(ws);
  music::build_volume_tables(ws);
  const uint16_t slice_length = music::build_step_table(ws);
  music::build_note_table(ws);
  music::build_vibrato_table(ws);
  music::Mixer mixer(*mem);
  music::Player player(*mem, mixer);
  mixer.bind(WORKSPACE_SEGMENT, module_first, module_first + uint32_t(size));
  player.reset_player(WORKSPACE_SEGMENT, slice_length);
  for (int s = 0; s < play_slices; ++s) {
    player.run_slice();
    for (uint16_t i = 1; i < slice_length; ++i) mixer.mix_sample();
  }
  return report;
}

bool report_is_sound(const ModuleReadReport& report) {
  const bool documented = report.result == music::MUSIC_OK || report.result == music::MUSIC_ERR_FILE;
  return documented && (report.result == music::MUSIC_OK) == report.accepted_by_rule && report.accesses_outside == 0;
}

}  // namespace fuzz
