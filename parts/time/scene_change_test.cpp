// Scene changes over TIME's whole song: the first frame that shows a new scene's start address
// also shows the palette and row registers its entry writes after its retrace wait.
//
// The VGA latches the start address when a vertical retrace ends and shows it from the next
// frame on; the palette and the row registers (CRTC 09h, 13h) are used as they stand, line by
// line. So the first frame with the new start address is the one after the first retrace end
// that follows the write, and it shows the entry's palette and rows exactly when those writes
// come before that frame's first displayed line. A spy between the CPU and the VGA notes each
// start address write and each DAC or row register write with the first frame that shows it,
// worked out from the beam's line and the frames finished (no port is read for it).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "loader/loader.h"
#include "music/music.h"
#include "parts/common/crtc.h"
#include "parts/common/vga_ports.h"
#include "parts/time/time_part.h"
#include "pc/machine.h"
#include "pc/vga/raster.h"

namespace parts::time {
namespace {

constexpr int RETRACE_END_COUNTER_LINES = 16;  // the end compares the line counter's bits 3-0
constexpr pc::Picoseconds SONG_AND_EXIT = 400 * pc::PS_PER_S;

// Forwards every access to the VGA and notes the writes the test needs.
class VgaSpy : public pc::PortDevice {
 public:
  enum class Kind { start_write, look_write };
  struct Note {
    Kind kind;
    pc::Picoseconds at;
    uint64_t first_frame;    // the first frame that shows it whole
    uint16_t start_address;  // the register after the write
  };

  VgaSpy(pc::Vga& vga, const pc::Clock& clock) : vga_(vga), clock_(clock) {}

  uint8_t port_in(uint16_t port) override { return vga_.port_in(port); }
  void port_out(uint16_t port, uint8_t value) override {
    vga_.port_out(port, value);  // brings the beam to the present
    if (port == common::CRTC_INDEX_PORT) crtc_index_ = value;
    const bool crtc = port == common::CRTC_DATA_PORT;
    // Both bytes are written one bus cycle apart: the note goes with the second.
    if (crtc && crtc_index_ == common::CRTC_START_LOW) note(Kind::start_write);
    if (port == common::DAC_DATA_PORT || (crtc && (crtc_index_ == common::CRTC_MAX_SCAN_LINE || crtc_index_ == common::CRTC_OFFSET)))
      note(Kind::look_write);
  }
  pc::Picoseconds port_stable_until(uint16_t port, uint8_t mask, pc::Picoseconds now) override {
    return vga_.port_stable_until(port, mask, now);
  }

  std::vector<Note> notes;

 private:
  // The first frame whose display shows a write whole. Frames count as finished from their
  // last visible line on (the raster's last display or bottom border line); the retrace
  // follows within the same count of lines (TIME's modes), from the retrace start line up to
  // the next line whose low four bits equal the retrace end bits. The start address is latched
  // when a retrace ends: one written from a frame's end to its retrace's end shows from the
  // next frame, any other from the frame after. The palette and the row registers are used
  // line by line: written after a frame's last visible line, they show from the next frame.
  uint64_t first_frame_showing(Kind kind) const {
    const pc::vga::Crtc& crtc = vga_.registers().crtc;
    const int line = vga_.beam_line();
    const uint64_t next = vga_.frames_finished();  // the next frame to begin, or the one on show
    const bool after_display = line > pc::vga::RasterShape::of(vga_.registers()).last_line();
    const bool on_show = !after_display;
    if (kind == Kind::look_write) return on_show ? next + 1 : next;
    int length = (crtc.retrace_end_bits() - crtc.retrace_start()) & (RETRACE_END_COUNTER_LINES - 1);
    if (length == 0) length = RETRACE_END_COUNTER_LINES;
    const bool before_retrace_end = after_display && line < crtc.retrace_start() + length;
    return before_retrace_end ? next : next + 1;
  }
  void note(Kind kind) {
    notes.push_back({kind, clock_.now(), first_frame_showing(kind), vga_.registers().crtc.start_address()});
  }

  pc::Vga& vga_;
  const pc::Clock& clock_;
  uint8_t crtc_index_ = 0;
};

TEST(SceneChanges, FirstFrameOfEveryNewStartAddressHasTheEntrysPaletteAndRows) {
  pc::Machine machine;
  VgaSpy spy(machine.vga, machine.clock);
  machine.ports.map(pc::Vga::FIRST_PORT, pc::Vga::PORT_COUNT, &spy);

  struct Entry {
    int slot;
    size_t first_note;       // notes from this index on came after the entry
    uint16_t start_address;  // the start address register as the entry found it
  };
  std::vector<Entry> entries;
  TimePartObserver observer;
  observer.on_scene_enter = [&](int slot) { entries.push_back({slot, spy.notes.size(), machine.vga.registers().crtc.start_address()}); };
  install(machine.dos, observer);
  loader::install(machine.dos);
  loader::LoaderOptions options;
  options.device = music::DEVICE_SOUND_BLASTER;
  options.programs = {TIME_PROGRAM_NAME};
  const pc::RunResult result = machine.run(loader::PROGRAM_NAME, loader::command_tail(options), SONG_AND_EXIT);
  ASSERT_TRUE(result.exited) << "the song plays to its exit";

  // Each entry that moves the start address and then writes its look: the first frame with
  // the new start address also shows the first palette or row write after it.
  size_t checked = 0;
  int mixed = 0;
  std::string first_mixed;
  for (size_t e = 0; e < entries.size(); ++e) {
    const size_t end = e + 1 < entries.size() ? entries[e + 1].first_note : spy.notes.size();
    size_t i = entries[e].first_note;
    while (i < end && spy.notes[i].kind != VgaSpy::Kind::start_write) ++i;
    // A scene entered again while its cue row is current shows what it showed.
    if (i == end || spy.notes[i].start_address == entries[e].start_address) continue;
    size_t look = i;
    while (look < end && spy.notes[look].kind != VgaSpy::Kind::look_write) ++look;
    if (look >= end) continue;
    ++checked;
    if (spy.notes[look].first_frame > spy.notes[i].first_frame && mixed++ == 0)
      first_mixed = "slot " + std::to_string(entries[e].slot) + " entered at " +
                    std::to_string(double(spy.notes[i].at) / double(pc::PS_PER_S)) + " s";
  }
  EXPECT_GT(checked, 400u) << "every scene change of the song";
  EXPECT_EQ(mixed, 0) << "frames showing a new start address with the old palette or rows; the first: "
                      << first_mixed;
}

}  // namespace
}  // namespace parts::time
