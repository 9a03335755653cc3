#include "pc/vga/vga.h"

#include <algorithm>

#include "pc/vga/modes.h"

#include "pc/fonts/rom_fonts.h"

namespace pc {

namespace {

using vga::AttributeController;
using vga::Crtc;
using vga::Sequencer;

constexpr uint16_t ATTR_PORT = 0x3C0;
constexpr uint16_t ATTR_DATA_READ = 0x3C1;
constexpr uint16_t MISC_WRITE_STATUS0 = 0x3C2;
constexpr uint16_t SUBSYSTEM_ENABLE = 0x3C3;
constexpr uint16_t SEQ_INDEX = 0x3C4;
constexpr uint16_t SEQ_DATA = 0x3C5;
constexpr uint16_t DAC_MASK = 0x3C6;
constexpr uint16_t DAC_READ_INDEX_STATE = 0x3C7;
constexpr uint16_t DAC_WRITE_INDEX = 0x3C8;
constexpr uint16_t DAC_DATA = 0x3C9;
constexpr uint16_t FEATURE_READ = 0x3CA;
constexpr uint16_t MISC_READ = 0x3CC;
constexpr uint16_t GC_INDEX = 0x3CE;
constexpr uint16_t GC_DATA = 0x3CF;
constexpr uint16_t COLOR_CRTC_BASE = 0x3D0;
constexpr uint16_t MONO_CRTC_BASE = 0x3B0;
constexpr uint16_t CRTC_INDEX_OFFSET = 0x4;
constexpr uint16_t CRTC_DATA_OFFSET = 0x5;
constexpr uint16_t STATUS1_OFFSET = 0xA;

constexpr uint8_t UNDECODED = 0xFF;
constexpr uint8_t STATUS0_VERTICAL_INTERRUPT = 0x80;
constexpr uint8_t KEEP_MEMORY = 0x80;
constexpr uint8_t MODE_NUMBER = 0x7F;
constexpr uint8_t TEXT_MODE = 0x03;
constexpr uint16_t GLYPH_STRIDE = 32;            // bytes per character code in a plane-2 font bank
constexpr uint32_t TEXT_BUFFER_CELLS = 0x4000;   // B8000h-BFFFFh: 32 KiB, two bytes a cell
constexpr uint8_t BLANK_CHARACTER = 0x20;
constexpr uint8_t BLANK_ATTRIBUTE = 0x07;

constexpr uint32_t WINDOW_A0000 = 0xA0000;
constexpr uint32_t WINDOW_B0000 = 0xB0000;
constexpr uint32_t WINDOW_B8000 = 0xB8000;
constexpr uint32_t WINDOW_64K = 0x10000;
constexpr uint32_t WINDOW_32K = 0x8000;

bool changes_horizontal_timing(uint8_t crtc_index) {
  return crtc_index == Crtc::HORIZONTAL_TOTAL || crtc_index == Crtc::HORIZONTAL_DISPLAY_END;
}
bool changes_frame_shape(uint8_t crtc_index) {
  return crtc_index == Crtc::VERTICAL_TOTAL || crtc_index == Crtc::OVERFLOW ||
         crtc_index == Crtc::DISPLAY_END || changes_horizontal_timing(crtc_index);
}

}  // namespace

Vga::Vga(Clock& clock) : clock_(clock), source_(clock.add_source(this)) {
  beam_.restart(clock_.now(), vga::LineTiming::derive(regs_.misc, regs_.seq, regs_.crtc));
  // The field starts at 0, which would make the sync() inside set_mode() advance a beam with no
  // mode loaded. NEVER turns that sync() into a no-op.
  next_boundary_ = Clock::NEVER;
  set_mode(TEXT_MODE);
}

// ---------------------------------------------------------------------------------------------
// Mode set

bool Vga::set_mode(uint8_t mode) {
  const vga::ModeTable* table = vga::find_mode(mode & MODE_NUMBER);
  if (!table) return false;
  sync();
  vga::load_mode_registers(*table, regs_);
  vga::load_default_colors(table->colors, regs_.dac);
  data_path_changed();
  if (!(mode & KEEP_MEMORY)) vram_.clear();
  if (table->text && !(mode & KEEP_MEMORY)) {
    // The BIOS clears the text screen to blanks: space (plane 0) in attribute 07h (plane 1),
    // so the cursor shows light grey on black wherever nothing was written.
    for (uint32_t cell = 0; cell < TEXT_BUFFER_CELLS; ++cell) {
      vram_.set_plane(0, uint16_t(2 * cell), BLANK_CHARACTER);
      vram_.set_plane(1, uint16_t(2 * cell), BLANK_ATTRIBUTE);
    }
  }
  if (table->text) {
    // The BIOS loads its 8x16 character set into font bank 0 of plane 2, 32 bytes per code.
    for (size_t code = 0; code < FONT_8X16_GLYPHS; ++code)
      for (size_t line = 0; line < FONT_8X16_LINES; ++line)
        vram_.set_plane(2, uint16_t(code * GLYPH_STRIDE + line), FONT_8X16[code * FONT_8X16_LINES + line]);
  }
  renderer_.invalidate_colors();
  ++writes_;
  vertical_interrupt_ = false;
  timing_dirty_ = false;

  // The frame in progress is dropped; the new mode's first frame starts now.
  latched_start_ = regs_.crtc.start_address();
  latched_byte_panning_ = regs_.crtc.byte_panning();
  latched_in_frame_ = true;
  beam_.restart(clock_.now(), vga::LineTiming::derive(regs_.misc, regs_.seq, regs_.crtc));
  line_drawn_ = false;
  frame_open_ = false;
  begin_line();
  start_frame();
  next_boundary_ = beam_.display_end();
  reschedule();
  return true;
}

// ---------------------------------------------------------------------------------------------
// The beam

void Vga::advance(Picoseconds now) {
  for (;;) {
    if (!line_drawn_) {
      if (beam_.display_end() > now) break;
      draw_current_line();
      line_drawn_ = true;
    }
    if (beam_.line_end() > now) break;
    if (!skip_quiet_lines(now)) end_line();
  }
  next_boundary_ = line_drawn_ ? beam_.line_end() : beam_.display_end();
}

bool Vga::skip_quiet_lines(Picoseconds now) {
  // Lines of a frame nobody takes need only the beam itself: the scan-out's counters matter
  // only to drawing (start_frame sets them anew), so between the lines where something
  // happens (a retrace or blanking edge, the frame's last visible line, the end of the count,
  // a top border that may open the next frame, a timing change) the beam goes on at once.
  // Those lines themselves are handled one by one.
  if (drawing_frame_ || timing_dirty_) return false;
  const bool in_frame = frame_open_;
  const bool in_blank_between_frames = !frame_open_ && frame_done_ && beam_.in_vertical_blank();
  if (!in_frame && !in_blank_between_frames) return false;
  const Crtc& crtc = regs_.crtc;
  const int v = beam_.line();
  int last = crtc.vertical_total() + 1;  // the count's last line: its end starts a frame
  if (!frame_done_ && v < shape_.last_line()) last = std::min(last, shape_.last_line());
  last = int(std::min<int64_t>(last, v + beam_.lines_started_by(now)));
  int to = v + 1;
  while (to < last && !beam_.changes_at(to, crtc)) ++to;
  if (to < v + 2) return false;
  // Lines v + 1 .. to - 1 change nothing; line `to` begins as usual.
  beam_.skip_lines(to - v);
  line_drawn_ = false;
  begin_line();
  return true;
}

void Vga::end_line() {
  const Crtc& crtc = regs_.crtc;
  const int v = beam_.line();
  // A line compare match replaces the normal step, so the lower window starts at row scan 0
  // whatever the counters held.
  if (v == crtc.line_compare()) {
    scan_.row_start = 0;
    scan_.row_scan = 0;
    scan_.second_scan = false;
    scan_.split = true;
  } else {
    // With double scan on, the first line of a pair finds second_scan false and only sets it; the
    // second finds it true, clears it and steps.
    bool step = true;
    if (crtc.double_scan()) {
      step = scan_.second_scan;
      scan_.second_scan = !scan_.second_scan;
    }
    if (step) {
      // The test is for equality, so with a maximum of 7 and a preset of 30 the row scan runs 30,
      // 31, 0 and on to 7 before row_start moves.
      if (scan_.row_scan == crtc.max_scan_line()) {
        scan_.row_scan = 0;
        scan_.row_start = uint16_t(scan_.row_start + crtc.row_pitch());
      } else {
        scan_.row_scan = (scan_.row_scan + 1) & 0x1F;
      }
    }
  }

  const int total = crtc.vertical_total() + 2;
  // Closes a frame that ends before its last display line. This must precede next_line(), because
  // finish_frame() reads the beam's current line to see how far the picture got.
  if (v + 1 >= total && !frame_done_) finish_frame(beam_.line_end());
  vga::LineTiming retimed;
  const bool retime = timing_dirty_;
  if (retime) {
    retimed = vga::LineTiming::derive(regs_.misc, regs_.seq, regs_.crtc);
    timing_dirty_ = false;
  }
  const bool new_frame = beam_.next_line(total, retime ? &retimed : nullptr);
  line_drawn_ = false;
  // begin_line() goes before start_frame(): if a retrace ends as this line begins, the new frame
  // takes the start address it latches.
  begin_line();
  if (new_frame) start_frame();
}

void Vga::begin_line() {
  const vga::BeamEvents e = beam_.begin_line(regs_.crtc);
  // Once raised, the flag stays until write_crtc() sees this bit written as 0 or a mode is set.
  if (e.retrace_started && (regs_.crtc.reg[Crtc::RETRACE_END] & Crtc::RETRACE_END_KEEP_IRQ))
    vertical_interrupt_ = true;
  if (e.retrace_ended) {
    latched_start_ = regs_.crtc.start_address();
    latched_byte_panning_ = regs_.crtc.byte_panning();
    latched_in_frame_ = true;
  }
  scan_.panning = regs_.attr.panning();
}

void Vga::start_frame() {
  if (!latched_in_frame_) {
    latched_start_ = regs_.crtc.start_address();
    latched_byte_panning_ = regs_.crtc.byte_panning();
  }
  latched_in_frame_ = false;
  scan_.row_start = uint16_t(latched_start_ + latched_byte_panning_);
  scan_.row_scan = regs_.crtc.preset_row_scan();
  scan_.second_scan = false;
  scan_.split = false;

  frame_done_ = false;
  last_drawn_row_ = -1;
  // A frame without top border (or whose top border the beam never passed) begins here.
  if (!frame_open_) open_frame(0);
  in_top_border_ = false;
}

void Vga::open_frame(int first_row) {
  shape_ = vga::RasterShape::of(regs_);
  frame_open_ = true;
  in_top_border_ = first_row < shape_.top_lines && beam_.line() != 0;
  top_base_line_ = beam_.line() - first_row;
  next_row_ = 0;
  last_drawn_row_ = -1;
  drawing_frame_ = sink_ && sink_->takes_frame(frame_number_);
  if (!drawing_frame_) return;
  // A frame of another shape lays its rows out anew: nothing drawn before stays in place.
  if (frame_.width != shape_.width() || frame_.height != shape_.height() || frame_.display_x != shape_.left_px ||
      frame_.display_y != shape_.top_lines || frame_.display_width != shape_.display_px)
    row_memo_.assign(size_t(shape_.height()), RowMemo{});
  frame_.width = shape_.width();
  frame_.height = shape_.height();
  frame_.display_x = shape_.left_px;
  frame_.display_y = shape_.top_lines;
  frame_.display_width = shape_.display_px;
  frame_.display_height = shape_.display_lines;
  frame_.rgb.resize(size_t(frame_.width) * size_t(frame_.height));
}

int Vga::frame_last_line() const {
  // The open frame's own shape; before the next frame opens, its shape from the registers.
  if (frame_open_) return shape_.last_line();
  return vga::RasterShape::of(regs_).last_line();
}

void Vga::draw_current_line() {
  const int v = beam_.line();
  if (frame_done_) {
    // After the frame's last visible line: the lines after the vertical blanking, up to the
    // end of the count, are the top border of the next frame.
    if (!frame_open_) {
      if (beam_.in_vertical_blank() || v <= regs_.crtc.display_end()) return;
      const vga::RasterShape next = vga::RasterShape::of(regs_);
      if (next.top_lines == 0 || v < next.first_top_line()) return;
      open_frame(v - next.first_top_line());
    }
    if (drawing_frame_) draw_row(v - top_base_line_);
    return;
  }
  if (drawing_frame_) draw_row(shape_.top_lines + v);
  if (v == shape_.last_line()) finish_frame(beam_.display_end());
}

void Vga::draw_row(int r) {
  if (r < next_row_ || r >= frame_.height) return;
  const int width = frame_.width;
  uint32_t* const frame_row = frame_.rgb.data() + size_t(r) * size_t(width);
  // Rows the beam skipped (a top border cut short) are black.
  std::fill(frame_.rgb.data() + size_t(next_row_) * size_t(width), frame_row, vga::BLACK);
  forget_rows(next_row_, r);
  next_row_ = r + 1;

  const int v = beam_.line();
  const bool blanked = beam_.in_vertical_blank();
  const bool display_line = !in_top_border_ && v <= regs_.crtc.display_end() && r >= shape_.top_lines;
  if (!display_line || blanked || regs_.seq.screen_off() || !regs_.attr.pas) {
    // Border, blanking, or no video data: one colour across the raster (which the row may
    // still hold).
    const uint32_t color = renderer_.solid_color(regs_, blanked);
    RowMemo& memo = row_memo_[size_t(r)];
    if (!(memo.solid && memo.solid_rgb == color)) {
      std::fill(frame_row, frame_row + width, color);
      forget_rows(r, r + 1);
      memo.solid = true;
      memo.solid_rgb = color;
    }
    last_drawn_row_ = -1;
    return;
  }
  const uint8_t mode = regs_.crtc.reg[Crtc::MODE_CONTROL];
  const bool row_scan_matters = !regs_.attr.graphics() || (mode & Crtc::MODE_NO_CGA_BIT13) == 0 ||
                                (mode & Crtc::MODE_NO_CGA_BIT14) == 0;
  const LineKey key{scan_.row_start, row_scan_matters ? scan_.row_scan : 0, scan_.panning, scan_.split, writes_};
  if (last_drawn_row_ == r - 1 && key == last_line_) {
    // A copy of the row above; none is needed if this row still holds the same picture, and
    // only the changed columns if it holds the one the row above was redrawn from.
    const RowMemo& above = row_memo_[size_t(r - 1)];
    RowMemo& memo = row_memo_[size_t(r)];
    if (!(above.valid && memo.valid && memo.picture == above.picture)) {
      if (above.valid && memo.valid && above.base_picture != 0 && memo.picture == above.base_picture)
        std::copy(frame_row - width + above.changed.begin, frame_row - width + above.changed.end,
                  frame_row + above.changed.begin);
      else
        std::copy_n(frame_row - width, width, frame_row);
      memo.valid = above.valid;
      memo.solid = false;
      memo.copied = true;
      memo.picture = above.picture;
      memo.base_picture = above.base_picture;
      memo.changed = above.changed;
    }
  } else {
    const int count = renderer_.fetch_line(regs_, vram_, scan_);
    const uint32_t* cells = renderer_.cells();
    RowMemo& memo = row_memo_[size_t(r)];
    const RowSource source = row_source();
    bool same_source = memo.valid && !memo.copied && memo.cells.size() == size_t(count) && memo.source == source;
    if (!same_source && memo.valid && !memo.copied && memo.cells.size() == size_t(count) &&
        memo.source.colors != source.colors && std::equal(cells, cells + count, memo.cells.begin())) {
      // The same cells in other colours, but perhaps none that the row's picture shows.
      RowSource other_colors = source;
      other_colors.colors = memo.source.colors;
      if (other_colors == memo.source && renderer_.draws_dac_bytes(regs_, scan_, shape_.display_px)) {
        if (!memo.colors_known) {
          memo.colors = vga::Renderer::shown_colors(regs_, memo.cells.data(), count);
          memo.colors_known = true;
        }
        if (!renderer_.colors_changed_since(regs_, memo.colors, memo.source.colors)) {
          memo.source.colors = source.colors;
          same_source = true;
        }
      }
    }
    if (!same_source || !redraw_changed_cells(memo, frame_row + shape_.left_px, cells, count)) {
      const uint32_t border = renderer_.solid_color(regs_, false);
      std::fill(frame_row, frame_row + shape_.left_px, border);
      renderer_.draw_fetched(regs_, vram_, scan_, frame_number_, frame_row + shape_.left_px, shape_.display_px);
      std::fill(frame_row + shape_.left_px + shape_.display_px, frame_row + width, border);
      memo.valid = true;
      memo.solid = false;
      memo.copied = false;
      memo.picture = ++pictures_drawn_;
      memo.base_picture = 0;
      memo.source = source;
      memo.cells.assign(cells, cells + count);
      memo.colors_known = false;
    }
  }
  last_line_ = key;
  last_drawn_row_ = r;
}

bool Vga::redraw_changed_cells(RowMemo& memo, uint32_t* display, const uint32_t* cells, int count) {
  // The row still holds its last picture, drawn from the same registers, colours and
  // counters: where its cells are those of that picture, so are their pixels. Cells that
  // differ are redrawn alone where each cell's pixels are its own.
  uint32_t* const old_cells = memo.cells.data();
  // (std::equal compares the words as memory, much faster than a search for the first
  // difference, and most rows are unchanged.)
  if (std::equal(cells, cells + count, old_cells)) return true;
  // A row that changed in more than a quarter of its cells is drawn whole, at less cost.
  constexpr int WHOLE_ROW_SHARE = 4;
  int differing = 0;
  for (int k = 0; k < count; ++k) differing += cells[k] != old_cells[k];
  if (WHOLE_ROW_SHARE * differing > count) return false;
  if (!renderer_.draws_cells_apart(regs_, scan_, shape_.display_px)) return false;
  const vga::PixelSpan changed =
      renderer_.draw_changed_cells(regs_, vram_, scan_, frame_number_, display, shape_.display_px, old_cells);
  std::copy(cells, cells + count, old_cells);
  memo.colors_known = false;
  if (changed.begin < changed.end) {
    // A new picture, which differs from the one before only in these columns of the frame.
    memo.base_picture = memo.picture;
    memo.picture = ++pictures_drawn_;
    memo.changed = {shape_.left_px + changed.begin, shape_.left_px + changed.end};
  }
  return true;
}

Vga::RowSource Vga::row_source() const {
  RowSource s;
  s.misc = regs_.misc;
  s.clocking = regs_.seq.reg[Sequencer::CLOCKING_MODE];
  s.font_select = regs_.seq.reg[Sequencer::CHARACTER_MAP];
  s.shift_256 = regs_.gc.shift_256();
  s.crtc = regs_.crtc.reg;
  // The start address and the preset row scan are taken at frame start into the row start and
  // row scan (a flipped page shows through its cells), and graphics show no cursor.
  for (uint8_t i : {Crtc::PRESET_ROW_SCAN, Crtc::START_HIGH, Crtc::START_LOW}) s.crtc[i] = 0;
  if (regs_.attr.graphics())
    for (uint8_t i : {Crtc::CURSOR_HIGH, Crtc::CURSOR_LOW}) s.crtc[i] = 0;
  s.attr = regs_.attr.reg;
  s.pas = regs_.attr.pas;
  s.colors = renderer_.color_generation();
  s.panning = scan_.panning;
  s.split = scan_.split;
  if (!regs_.attr.graphics()) {
    // Text draws from the row scan (the glyph line) and the row start (the cursor's cell);
    // graphics only fetch by them, so equal cells from another row start (a page flipped in)
    // make equal pixels.
    s.row_start = scan_.row_start;
    s.row_scan = scan_.row_scan;
    s.text_blink = renderer_.text_blink_phases(regs_, scan_, frame_number_);
    s.font = vram_.plane2_writes();
  }
  return s;
}

void Vga::forget_rows(int first, int end) {
  for (int r = first; r < end; ++r) {
    row_memo_[size_t(r)].valid = false;
    row_memo_[size_t(r)].solid = false;
  }
}

void Vga::finish_frame(Picoseconds at) {
  if (drawing_frame_) {
    // Rows the beam never reached in this frame are black.
    std::fill(frame_.rgb.begin() + ptrdiff_t(std::min(next_row_, frame_.height)) * frame_.width, frame_.rgb.end(),
              vga::BLACK);
    forget_rows(std::min(next_row_, frame_.height), frame_.height);
    frame_.number = frame_number_;
    frame_.time = at;
    sink_->on_frame(frame_);
  }
  ++frame_number_;
  frame_done_ = true;
  frame_open_ = false;
  drawing_frame_ = false;
}

void Vga::on_event(int, Picoseconds) {
  sync();
  reschedule();
}

void Vga::reschedule() {
  // The next frame end: the display period of the frame's last visible line, or the end of the
  // count if the frame is shorter than that.
  const int total = regs_.crtc.vertical_total() + 2;
  const int last = std::min(frame_last_line(), total - 1);
  const int v = beam_.line();
  int64_t ahead;
  if (!frame_done_)
    ahead = v < last || (v == last && !line_drawn_) ? last - v : std::max(1, total - v);
  else
    ahead = int64_t(total - v) + last;
  Picoseconds at = beam_.line_start_after(ahead) + beam_.timing().display_ps;
  if (at <= clock_.now()) at = beam_.line_end();
  clock_.schedule(source_, at);
}

void Vga::horizontal_timing_changed() {
  // Only a mark: end_line() derives the new timing once, when the current line ends, however many
  // of these registers were written during it.
  timing_dirty_ = true;
  reschedule();
}

double Vga::line_rate_hz() const {
  return double(beam_.timing().master_hz) / double(beam_.timing().line_clocks);
}

double Vga::frame_rate_hz() const { return line_rate_hz() / double(regs_.crtc.vertical_total() + 2); }

// ---------------------------------------------------------------------------------------------
// Ports

uint16_t Vga::crtc_base() const { return (regs_.misc & vga::MISC_COLOR_IO) ? COLOR_CRTC_BASE : MONO_CRTC_BASE; }

uint8_t Vga::port_in(uint16_t port) {
  sync();
  vga::Registers& r = regs_;
  switch (port) {
    case ATTR_PORT: return r.attr.read_index();
    case ATTR_DATA_READ: return r.attr.read_data();
    case MISC_WRITE_STATUS0: return vertical_interrupt_ ? STATUS0_VERTICAL_INTERRUPT : 0;
    case SUBSYSTEM_ENABLE: return r.subsystem_enable;
    case SEQ_INDEX: return r.seq.index;
    case SEQ_DATA: return r.seq.index < Sequencer::REGISTER_COUNT ? r.seq.reg[r.seq.index] : UNDECODED;
    case DAC_MASK: return r.dac.pel_mask;
    case DAC_READ_INDEX_STATE: return r.dac.state;
    case DAC_WRITE_INDEX: return r.dac.write_index;
    case DAC_DATA: return r.dac.read_data();
    case FEATURE_READ: return r.feature_control;
    case MISC_READ: return r.misc;
    case GC_INDEX: return r.gc.index;
    case GC_DATA: return r.gc.index < vga::GraphicsController::REGISTER_COUNT ? r.gc.reg[r.gc.index] : UNDECODED;
    default: break;
  }
  const uint16_t base = crtc_base();
  if (port == base + CRTC_INDEX_OFFSET) return r.crtc.index;
  if (port == base + CRTC_DATA_OFFSET) return r.crtc.index < Crtc::REGISTER_COUNT ? r.crtc.reg[r.crtc.index] : UNDECODED;
  if (port == base + STATUS1_OFFSET) {
    r.attr.reset_flip_flop();
    return beam_.status(clock_.now(), r.crtc.display_end());
  }
  return UNDECODED;
}

Picoseconds Vga::port_stable_until(uint16_t port, uint8_t mask, Picoseconds now) {
  if (port != crtc_base() + STATUS1_OFFSET) return now;
  // port_in has brought the beam to `now`. The display-enable bit changes at the end of the
  // line's display period and at line starts.
  if (mask & vga::STATUS_DISPLAY_DISABLED) return now < beam_.display_end() ? beam_.display_end() : beam_.line_end();
  if (!(mask & vga::STATUS_RETRACE)) return PortMap::NEVER_CHANGES;
  if (timing_dirty_) return beam_.line_end();  // the line timing changes at the next line start
  // The retrace bit: the first line ahead whose start changes it, evaluated as begin_line does
  // from the registers as they stand (nothing writes them while a poll skips). Within one
  // frame and one 16-line retrace width every case is met. A poll skips no further than the
  // next event, so neither need the search.
  constexpr int RETRACE_END_PERIOD_LINES = 16;
  const Crtc& crtc = regs_.crtc;
  const int total = crtc.vertical_total() + 2;
  bool retrace = beam_.in_retrace();
  int line = beam_.line();
  for (int64_t k = 1; k <= total + RETRACE_END_PERIOD_LINES; ++k) {
    const Picoseconds start = beam_.line_start_after(k);
    if (start >= clock_.next_event()) return start;
    line = line + 1 >= total ? 0 : line + 1;
    if (retrace && (line & 0x0F) == crtc.retrace_end_bits()) return start;
    if (line == crtc.retrace_start() && crtc.syncs_on()) return start;
  }
  return PortMap::NEVER_CHANGES;
}

void Vga::port_out(uint16_t port, uint8_t value) {
  sync();
  ++writes_;
  vga::Registers& r = regs_;
  switch (port) {
    case ATTR_PORT:
      if (r.attr.write(value)) renderer_.invalidate_colors();
      return;
    case MISC_WRITE_STATUS0:
      r.misc = value;
      data_path_changed();
      horizontal_timing_changed();
      return;
    case SUBSYSTEM_ENABLE: r.subsystem_enable = value; return;
    case SEQ_INDEX: r.seq.index = value & Sequencer::INDEX_MASK; return;
    case SEQ_DATA:
      if (r.seq.index >= Sequencer::REGISTER_COUNT) return;
      r.seq.reg[r.seq.index] = value;
      if (r.seq.index == Sequencer::MAP_MASK) vram_.set_map_mask(r.seq.map_mask());
      if (r.seq.index == Sequencer::MEMORY_MODE) data_path_changed();
      if (r.seq.index == Sequencer::CLOCKING_MODE) horizontal_timing_changed();
      return;
    case DAC_MASK:
      r.dac.pel_mask = value;
      renderer_.invalidate_colors();
      return;
    case DAC_READ_INDEX_STATE: r.dac.set_read_index(value); return;
    case DAC_WRITE_INDEX: r.dac.set_write_index(value); return;
    case DAC_DATA:
      if (r.dac.write_data(value)) renderer_.invalidate_colors();
      return;
    case GC_INDEX: r.gc.index = value & vga::GraphicsController::INDEX_MASK; return;
    case GC_DATA:
      if (r.gc.index < vga::GraphicsController::REGISTER_COUNT) {
        r.gc.reg[r.gc.index] = value;
        gc_written(r.gc.index);
      }
      return;
    default: break;
  }
  const uint16_t base = crtc_base();
  if (port == base + CRTC_INDEX_OFFSET)
    r.crtc.index = value & Crtc::INDEX_MASK;
  else if (port == base + CRTC_DATA_OFFSET)
    write_crtc(value);
  else if (port == base + STATUS1_OFFSET)
    r.feature_control = value;
}

void Vga::write_crtc(uint8_t value) {
  Crtc& crtc = regs_.crtc;
  const uint8_t i = crtc.index;
  crtc.write(i, value);
  if (i == Crtc::RETRACE_END && !(value & Crtc::RETRACE_END_KEEP_IRQ)) vertical_interrupt_ = false;
  if (changes_horizontal_timing(i))
    horizontal_timing_changed();
  else if (changes_frame_shape(i))
    reschedule();
}

// ---------------------------------------------------------------------------------------------
// Video memory window

void Vga::gc_written(uint8_t index) {
  using vga::GraphicsController;
  switch (index) {
    case GraphicsController::MISC: data_path_changed(); return;
    case GraphicsController::READ_MAP: vram_.set_reads(regs_.seq, regs_.gc); return;
    case GraphicsController::MODE:
      vram_.set_reads(regs_.seq, regs_.gc);
      vram_.set_write_function(regs_.gc);
      return;
    case GraphicsController::ENABLE_SET_RESET:
    case GraphicsController::DATA_ROTATE:
    case GraphicsController::BIT_MASK: vram_.set_write_function(regs_.gc); return;
    default: return;  // set/reset and the colour compare registers are read as each access uses them
  }
}

void Vga::data_path_changed() {
  vram_.set_data_path(regs_.seq, regs_.gc);
  // The addresses the window decodes (MISC bit 1, GC 06h bits 3-2). In the 128 KiB map plane
  // addresses are 16 bits, so its upper half aliases the lower: offsets are taken modulo 64 KiB.
  if (!(regs_.misc & vga::MISC_RAM_ENABLE)) {
    window_first_ = WINDOW_A0000;
    window_bytes_ = 0;
    return;
  }
  switch (regs_.gc.memory_map()) {
    case 0: window_first_ = WINDOW_A0000; window_bytes_ = 2 * WINDOW_64K; break;
    case 1: window_first_ = WINDOW_A0000; window_bytes_ = WINDOW_64K; break;
    case 2: window_first_ = WINDOW_B0000; window_bytes_ = WINDOW_32K; break;
    default: window_first_ = WINDOW_B8000; window_bytes_ = WINDOW_32K; break;
  }
}

uint8_t Vga::window_read(uint32_t linear) {
  // Reads change only the latches, which the picture does not show: no need to catch up.
  const uint32_t from_first = linear - window_first_;
  if (from_first >= window_bytes_) return UNDECODED;
  return vram_.cpu_read(uint16_t(from_first), regs_.gc);
}

void Vga::window_write(uint32_t linear, uint8_t value) {
  const uint32_t from_first = linear - window_first_;
  if (from_first >= window_bytes_) return;
  // Catching up is rare (once a line at most); apart, the common write needs no stack frame.
  if (clock_.now() >= next_boundary_) [[unlikely]]
    return catch_up_and_store(uint16_t(from_first), value);
  store(uint16_t(from_first), value);
}

[[gnu::noinline]] void Vga::catch_up_and_store(uint16_t offset, uint8_t value) {
  advance(clock_.now());
  store(offset, value);
}

size_t Vga::writes_before_boundary(size_t count, Picoseconds first_write_ps, Picoseconds write_spacing_ps) {
  sync();
  // Write i lands at now + first_write_ps + i x write_spacing_ps; those before the next
  // boundary find the beam where sync() left it, so none of them needs it to catch up.
  const Picoseconds quiet = next_boundary_ - clock_.now() - first_write_ps;
  if (quiet <= 0) return 0;
  if (write_spacing_ps <= 0) return count;  // no time: all at once
  return std::min(count, size_t(quiet / write_spacing_ps + (quiet % write_spacing_ps != 0)));
}

size_t Vga::window_copy_run(uint32_t to, uint32_t from, size_t count, Picoseconds access_ps) {
  // Move i's write lands at now + (2 i + 1) x access_ps; reads need no catching up.
  const size_t n = writes_before_boundary(count, access_ps, 2 * access_ps);
  if (n == 0) return 0;
  const uint32_t from_first = from - window_first_, to_first = to - window_first_;
  if (from_first < window_bytes_ && from_first + n <= window_bytes_ && to_first < window_bytes_ &&
      to_first + n <= window_bytes_) {
    // Every read and write decoded.
    writes_ += n;
    vram_.cpu_move_run(uint16_t(from_first), uint16_t(to_first), n, regs_.gc);
    return n;
  }
  for (size_t i = 0; i < n; ++i) {
    const uint8_t value = window_read(uint32_t(from + i));
    const uint32_t target = uint32_t(to + i) - window_first_;
    if (target < window_bytes_) store(uint16_t(target), value);
  }
  return n;
}

size_t Vga::window_or_run(uint32_t base, const uint16_t* offsets, const uint8_t* values, size_t count,
                          Picoseconds access_ps) {
  // OR i's write lands at now + (2 i + 1) x access_ps; reads need no catching up.
  const size_t n = writes_before_boundary(count, access_ps, 2 * access_ps);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t linear = base + offsets[i];
    const uint8_t value = Vga::window_read(linear);
    const uint32_t target = linear - window_first_;
    if (target < window_bytes_) store(uint16_t(target), uint8_t(value | values[i]));
  }
  return n;
}

size_t Vga::window_write_run(const WindowWrites& writes, size_t count, Picoseconds access_ps) {
  if (count == 0) return 0;
  // Write i lands at now + i x access_ps; the first always comes before the boundary.
  const size_t n = writes_before_boundary(count, 0, access_ps);
  // Everything the loop reads, in locals: the stores into the planes cannot change them.
  const uint32_t base = writes.linear - window_first_, decoded_bytes = window_bytes_;
  const uint8_t* const values = writes.values;
  const size_t repeat_mask = writes.repeat_mask, first = writes.first;
  const uint16_t* const offsets = writes.offsets;
  auto decode = [&](uint32_t from_first, size_t i, uint16_t& offset, uint8_t& data) {
    if (from_first >= decoded_bytes) return false;
    offset = uint16_t(from_first);
    data = values[(first + i) & repeat_mask];
    return true;
  };
  if (!offsets && repeat_mask == 0) {
    // One byte at consecutive addresses: the window decodes one stretch of them.
    const int64_t decoded_end = int64_t(decoded_bytes) - int64_t(int32_t(base));
    const size_t lo = int32_t(base) < 0 ? size_t(std::min<int64_t>(-int64_t(int32_t(base)), int64_t(n))) : 0;
    const size_t hi = size_t(std::clamp<int64_t>(decoded_end, int64_t(lo), int64_t(n)));
    writes_ += hi - lo;
    vram_.cpu_fill(uint16_t(base + lo), values[0], hi - lo, regs_.gc);
    return n;
  }
  if (offsets)
    writes_ += vram_.cpu_write_each(
        n, [&](size_t i, uint16_t& offset, uint8_t& data) { return decode(base + offsets[i], i, offset, data); },
        regs_.gc);
  else
    writes_ += vram_.cpu_write_each(
        n, [&](size_t i, uint16_t& offset, uint8_t& data) { return decode(base + uint32_t(i), i, offset, data); },
        regs_.gc);
  return n;
}

}  // namespace pc
