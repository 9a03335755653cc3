// The VGA: an IBM-compatible VGA with 256 KiB of video memory, two crystals and a 6-bit DAC.
//
// On the PC: ports 3B0h-3DFh (the machine maps them all here; the CRTC and status ports answer
// at 3Dxh or 3Bxh as MISC bit 0 selects, the other group reads FFh), the video window
// A0000h-BFFFFh (decoded as GC 06h bits 3-2 select), no IRQ (the vertical retrace interrupt
// only sets input status 0 bit 7, as most boards shipped with the IRQ line unconnected).
//
// Ports:
//   3C0h W index/data of the attribute controller (attr.h); R index   3C1h R data
//   3C2h W miscellaneous output (registers.h); R input status 0       3CCh R MISC
//   3C3h R/W video subsystem enable (stored)                         3CAh R feature control
//   3C4h/3C5h sequencer (seq.h)                 3CEh/3CFh graphics controller (gfx.h)
//   3C6h-3C9h DAC (dac.h)                       3D4h/3D5h CRTC (crtc.h)
//   3DAh R input status 1 (timing.h), also resets the attribute flip-flop; W feature control
// A 16-bit port access is two byte accesses, low byte first (the CPU splits it), so
// `out dx,ax` to 3C4h/3CEh/3D4h writes an index and its data, to 3C0h an index and its value.
//
// The unit of each job: registers (seq.h, crtc.h, gfx.h, attr.h, dac.h, registers.h), video
// memory and the CPU data path (memory.h), the beam and the status register (timing.h),
// scan lines to pixels (render.h), the BIOS modes (modes.h).
//
// Time and scan-out. The chip catches up lazily: every port access, every video memory write
// and its own event first bring the beam to the clock's time, drawing each line when time
// passes the end of its display period, from video memory and the registers as they stand
// then. The VGA schedules one event per frame (when the frame's last displayed line is drawn),
// so frames reach the sink even while a program only halts. What is taken when:
//   start address (CRTC 0Ch/0Dh) and byte panning (08h bits 6-5): latched when the vertical
//     retrace ends, used from the next frame start. A program that writes them just after a
//     retrace begins sees them on the very next frame; a write after the retrace has ended
//     shows one frame later. (IBM's exact latch point is not documented; cards differ.) A frame
//     with no retrace end latches at its start.
//   horizontal pel panning (ATC 13h): sampled at the start of every line, so a write during
//     vertical blanking holds for the whole next frame and a mid-frame write tears there.
//   preset row scan (08h bits 4-0): at frame start. A value above the maximum scan line makes
//     the 5-bit row-scan counter run on to 31 and wrap to 0 before the first row ends.
//   line compare, offset, maximum scan line, double scan, addressing modes, palette and DAC:
//     used live, line by line. Line compare compares physical lines: at the end of line LC the
//     row start and the row scan go to 0, so the lower window shows address 0 from line LC + 1;
//     with ATC 10h bit 5 the panning counts as 0 there until the frame ends.
//   horizontal timing: from the next line start (timing.h).
// A BIOS mode set restarts the beam at line 0 and drops the frame in progress.
//
// Frames: the visible raster (raster.h): the display area at dot resolution (pixels per line =
// displayed characters x dots per character, halved in 8-bit colour; lines = vertical display
// end + 1, each line drawn separately, so a double-scanned row shows on both of its lines) with
// the overscan border around it, 0x00RRGGBB. A frame begins with its top border, the lines
// after the previous frame's vertical blanking (or at line 0 when there are none) and ends with
// its bottom border. Its shape is taken when it begins; the sink is asked then whether it takes
// the frame, and a frame it does not take is timed, latched and counted exactly like the others
// but not drawn. Lines of a frame that are never reached (a frame shorter than its display, the
// top border after a mode set) are black. Frame n's time is the end of the display period of
// its last visible line.
//
// Drawing costs what changes: a row is left as it is when what it is drawn from (registers,
// colours, counters, the fetched cells) is the same as when the frame's row last received it
// (in 256 colours, when no DAC entry it shows changed), only the cells that differ are drawn
// again when nothing else changed, a double-scanned row copies the row above, only its changed
// columns where it holds that row's older picture, and a border or blanking row that holds its
// colour is not filled again.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/clock.h"
#include "pc/frame.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/vga/memory.h"
#include "pc/vga/raster.h"
#include "pc/vga/registers.h"
#include "pc/vga/render.h"
#include "pc/vga/timing.h"

namespace pc {

// Time of one byte access to video memory over the bus.
constexpr Picoseconds VRAM_CYCLE = PS_PER_US / 10;

class Vga : public PortDevice, public MemoryWindow, public EventTarget {
 public:
  // Sets up BIOS mode 03h, the state the video BIOS leaves at power-on.
  explicit Vga(Clock& clock);
  Vga(const Vga&) = delete;
  Vga& operator=(const Vga&) = delete;

  // Ports 3B0h-3DFh are claimed by the machine for the VGA.
  static constexpr uint16_t FIRST_PORT = 0x3B0;
  static constexpr uint16_t PORT_COUNT = 0x30;

  uint8_t port_in(uint16_t port) override;
  void port_out(uint16_t port, uint8_t value) override;
  // Input status 1 changes only where a line's display period ends and where a line starts;
  // its retrace bit alone only at the lines where a retrace starts or ends.
  Picoseconds port_stable_until(uint16_t port, uint8_t mask, Picoseconds now) override;
  uint8_t window_read(uint32_t linear) override;
  void window_write(uint32_t linear, uint8_t value) override;
  // The writes of a run that land before the beam's next line boundary.
  size_t window_write_run(const WindowWrites& writes, size_t count, Picoseconds access_ps) override;
  // The moves of a run whose writes land before the beam's next line boundary.
  size_t window_copy_run(uint32_t to, uint32_t from, size_t count, Picoseconds access_ps) override;
  size_t window_or_run(uint32_t base, const uint16_t* offsets, const uint8_t* values, size_t count,
                       Picoseconds access_ps) override;
  void on_event(int source, Picoseconds when) override;

  // BIOS INT 10h function 00h: mode 03h, 0Dh, 12h or 13h; bit 7 of `mode` keeps video memory
  // (otherwise all four planes, 256 KiB, are cleared, and mode 03h's 32 KiB of text buffer
  // filled with blanks, character 20h in attribute 07h). Mode 03h also loads the 8x16 font
  // into plane 2. Returns false for a mode it does not know (nothing changes).
  bool set_mode(uint8_t mode);
  // The sink says which frames it takes (FrameSink::takes_frame); none is drawn without one.
  void set_frame_sink(FrameSink* sink) { sink_ = sink; }

  // Brings the beam and the scan-out up to the clock's time.
  void sync() {
    if (clock_.now() >= next_boundary_) advance(clock_.now());
  }

  // For tests and tools (no time passes, nothing is latched).
  const vga::Registers& registers() const { return regs_; }
  uint8_t plane_byte(int plane, uint16_t address) const { return vram_.plane(plane, address); }
  // Stores a byte straight into a plane (the scan-out first catches up, as for a CPU write).
  void poke_plane(int plane, uint16_t address, uint8_t value) {
    sync();
    ++writes_;
    vram_.set_plane(plane & 3, address, value);
  }
  uint32_t latches() const { return vram_.latches(); }
  uint64_t frames_finished() const { return frame_number_; }
  int beam_line() const { return beam_.line(); }
  // Rates of the current timing.
  double line_rate_hz() const;
  double frame_rate_hz() const;

 private:
  void advance(Picoseconds now);
  void end_line();
  // Instead of end_line: goes on over the lines ahead, ended by `now`, where nothing is drawn
  // and nothing happens; false when there are none.
  bool skip_quiet_lines(Picoseconds now);
  void begin_line();
  void start_frame();
  void open_frame(int first_row);
  void draw_current_line();
  void draw_row(int row);
  void finish_frame(Picoseconds at);
  int frame_last_line() const;
  void reschedule();
  void horizontal_timing_changed();
  // Works out the CPU's data path and the window's decode anew from MISC, the sequencer and
  // the graphics controller, after a write to any of them.
  void data_path_changed();
  // After a write to graphics controller register `index`: what of that it changes.
  void gc_written(uint8_t index);
  // A CPU write at a decoded window offset, the beam caught up.
  void store(uint16_t offset, uint8_t value) {
    ++writes_;
    vram_.cpu_write(offset, value, regs_.gc);
  }
  void catch_up_and_store(uint16_t offset, uint8_t value);
  // Catches the beam up, then counts the writes of a run, the first `first_write_ps` from now
  // and the others `write_spacing_ps` apart, that land before its next line boundary (at most
  // `count`).
  size_t writes_before_boundary(size_t count, Picoseconds first_write_ps, Picoseconds write_spacing_ps);
  uint16_t crtc_base() const;
  void write_crtc(uint8_t value);

  Clock& clock_;
  int source_;
  FrameSink* sink_ = nullptr;

  vga::Registers regs_;
  vga::VideoMemory vram_;
  uint32_t window_first_ = 0;  // the linear address of window offset 0
  uint32_t window_bytes_ = 0;  // how many linear addresses from there the window decodes
  vga::Renderer renderer_;
  vga::Beam beam_;
  vga::ScanState scan_;

  Picoseconds next_boundary_ = 0;  // the next time something happens on the beam
  bool line_drawn_ = false;        // the current line's display period has been handled
  bool timing_dirty_ = false;      // horizontal timing registers changed
  uint16_t latched_start_ = 0;
  int latched_byte_panning_ = 0;
  bool latched_in_frame_ = false;  // a retrace end latched the start address during this frame
  bool vertical_interrupt_ = false;

  // A line drawn from the same row start, row scan and panning as the line above, with no
  // register or video memory write in between, is a copy of it (double-scanned rows).
  struct LineKey {
    uint16_t row_start = 0;
    int row_scan = 0;
    uint8_t panning = 0;
    bool split = false;
    uint64_t writes = 0;
    bool operator==(const LineKey&) const = default;
  };
  uint64_t writes_ = 0;      // port and video memory writes so far
  LineKey last_line_;
  int last_drawn_row_ = -1;  // row of this frame drawn from video memory last, -1 for none

  // What a display row's pixels are made of: the registers the scan-out and the attribute
  // stage read (not the CPU's data path: map mask, bit mask, ...; nor the start address and
  // preset row scan, which reach a row through its counters), the colours, the line's
  // panning and split, in text mode its row start and row scan, the blink phases and the
  // font, and the fetched character cells.
  // A row whose source is the same as when frame_ last received it still holds its pixels,
  // so it is left as it is: a static picture costs a fetch and a compare per line.
  struct RowSource {
    uint8_t misc = 0, clocking = 0, font_select = 0, shift_256 = 0;
    std::array<uint8_t, vga::Crtc::REGISTER_COUNT> crtc{};
    std::array<uint8_t, vga::AttributeController::REGISTER_COUNT> attr{};
    bool pas = false;
    uint64_t colors = 0;
    uint16_t row_start = 0;
    int row_scan = 0;
    uint8_t panning = 0;
    bool split = false;
    int text_blink = 0;
    uint64_t font = 0;
    bool operator==(const RowSource&) const = default;
  };
  // Where the source is the same but some cells differ, and each cell's pixels are its own
  // (vga::Renderer::draws_cells_apart), only those cells are drawn again: a new picture, which
  // records the one it was made from and the columns that changed, so that a row copying it
  // and still holding that older picture copies only those columns.
  // A row copied from the row above takes its picture number (equal numbers, equal pixels),
  // not its source: it is redrawn if it stops being a copy.
  struct RowMemo {
    bool valid = false;
    bool solid = false;     // the row holds solid_rgb across (border, blanking), not a picture
    uint32_t solid_rgb = 0;
    bool copied = false;
    uint64_t picture = 0;       // which drawing the row's pixels come from
    uint64_t base_picture = 0;  // the picture `picture` differs from only in `changed`; 0: none
    vga::PixelSpan changed;     // columns of the frame row
    RowSource source;
    std::vector<uint32_t> cells;
    bool colors_known = false;  // `colors` holds the DAC entries a 256-colour row of `cells` shows
    vga::ColorSet colors{};
  };
  uint64_t pictures_drawn_ = 0;
  // Redraws the cells of a row (same source as `memo`'s) that differ from memo's cells, into
  // the row's display area; false where the line's cells cannot be drawn apart.
  bool redraw_changed_cells(RowMemo& memo, uint32_t* display, const uint32_t* cells, int count);
  RowSource row_source() const;
  void forget_rows(int first, int end);
  std::vector<RowMemo> row_memo_;  // by row of frame_

  Frame frame_;
  vga::RasterShape shape_;      // of the open frame
  bool frame_open_ = false;     // frame number frame_number_ has begun (top border or line 0)
  bool in_top_border_ = false;  // the beam is in the open frame's top border, before line 0
  int top_base_line_ = 0;       // the line of the previous count shown on the frame's row 0
  int next_row_ = 0;            // rows of frame_ above this one are written
  bool drawing_frame_ = false;  // the open frame goes to the sink
  bool frame_done_ = false;     // the last visible line of this count's frame is behind us
  uint64_t frame_number_ = 0;
};

}  // namespace pc
