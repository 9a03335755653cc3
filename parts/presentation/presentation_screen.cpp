/*
 * Keeps one screen animated through a shared state block: show_frame puts on the display what the
 * previous frame computed, and the swing, scroller, bar and effect steps then compute the next
 * values. The bars move by palette writes alone, and portraits are packed into undisplayed video
 * memory before they are copied into the logo's window. Codes in the scroll text steer the other
 * steps by changing speeds, routines and effect sequences in that state. Set-up order matters:
 * spans are scanned before a portrait is prepared, and bar rows are drawn before the picture that
 * lets them show through. Between frames the VGA must stand in write mode 1 with all planes on,
 * because the scroller and the reveals copy through the latches.
 */
#include "parts/presentation/presentation_screen.h"

#include <algorithm>

#include "music/music.h"
#include "parts/common/crtc.h"
#include "parts/common/dac.h"
#include "parts/common/paletted_picture.h"
#include "parts/common/part_music.h"
#include "parts/common/retrace.h"
#include "parts/common/vga_ports.h"
#include "parts/presentation/data/presentation_layout.h"
#include "pc/services.h"
#include "parts/presentation/presentation_tables.h"

namespace parts::presentation {

namespace {

// Colour I/O at 3Dxh, RAM on, 25.175 MHz dots, line sync negative and frame sync positive:
// the polarities of the 400-line modes.
constexpr uint8_t MISC_OUTPUT_WIDE = 0x43;
constexpr uint16_t GROUP_PIXELS = 4;
constexpr uint16_t PLANES = 4;
constexpr uint16_t PORTRAIT_PLANE_RUN = 50;  // a prepared row: four runs of 50 bytes
constexpr uint16_t UPLOAD_ROWS_PER_FRAME = 10;
constexpr uint16_t REVEAL_ROWS_PER_FRAME = 25;
constexpr uint16_t INTERLACE_ROWS_PER_FRAME = 3;
constexpr uint16_t INTERLACE_STEP_ROWS = 4;
constexpr uint16_t INTERLACE_LAST_ROW = 96;  // rows 96-99 are never copied by the passes
constexpr uint16_t INTERLACE_PASSES_AFTER_FIRST = 3;
// Offsets into the bar palette are in bytes, three to a colour: 45 is colour 15 and 51 is 17
// colours. Channels 0 to 3 so start at colours 15, 32, 49 and 66, and a 16-colour bar leaves one
// colour free before the next.
constexpr int MUSIC_BAR_FIRST_OFFSET = 45;
constexpr int MUSIC_BAR_SPACING = 51;
constexpr uint16_t STEP_WORD_PERIOD_BITS = 0x0FFF;
constexpr int CHANNELS = 4;
constexpr uint16_t CELL_BYTES = 4;
constexpr uint16_t BAR_OFFSET_STEP = 30;  // 15 table entries between bars

}  // namespace

// One word write reaches both registers of the pair: the low byte selects the index and the high
// byte goes to the data port above it.
void Screen::write_seq(uint8_t index, uint8_t value) { cpu_.out16(common::SEQ_INDEX_PORT, uint16_t(index | value << 8)); }
void Screen::write_gc(uint8_t index, uint8_t value) { cpu_.out16(common::GC_INDEX_PORT, uint16_t(index | value << 8)); }

// Builds the mode on top of BIOS mode 13h, so the BIOS data area goes on reporting 13h although
// the memory is planar and the frame is longer.
void Screen::set_wide_planar_mode() {
  // Mode 12h first, then 13h: the BIOS clears the video memory of both layouts, which leaves
  // every plane's 64 KiB at colour 0 (the rows that the part never draws must read as 0).
  common::set_video_mode(cpu_, pc::MODE_PLANAR_16_640);
  common::set_video_mode(cpu_, pc::MODE_CHAINED_256);
  // With chaining off, the map mask selects the planes and one address covers four neighbouring
  // pixels, which the latch copies rely on.
  write_seq(common::SEQ_MEMORY_MODE, common::SEQ_MEMORY_UNCHAINED);
  // The sequencer is held in reset while the miscellaneous output register changes, since that
  // register also selects the dot clock.
  write_seq(common::SEQ_RESET, common::SEQ_RESET_SYNC);
  cpu_.out8(common::MISC_OUTPUT_PORT, MISC_OUTPUT_WIDE);
  write_seq(common::SEQ_RESET, common::SEQ_RESET_RUN);
  // CRTC registers 00h to 07h ignore writes while protected, so the table would be applied only in
  // part without this.
  common::unlock_crtc(cpu_);
  for (const common::CrtcPair& p : WIDE_PLANAR_CRTC_TABLE) common::write_crtc(cpu_, p.index, p.value);
}

// The line compare counts scan lines, and every row is scanned twice.
void Screen::set_split_row(uint16_t row) { common::set_line_compare(cpu_, uint16_t(2 * row)); }

void Screen::show_frame() {
  // The CRTC takes over a new start address at the retrace, but panning acts at once. The address
  // therefore goes out before the wait and the panning after it, or a frame would show one without
  // the other.
  common::set_start_address(cpu_, s_.start_address);
  // The frame's drawing outlasts the 10-line retrace pulse, so the wait never starts inside
  // one: every frame shows one refresh.
  common::wait_retrace_start(cpu_);
  // The attribute index/data flip-flop must not be disturbed between the two writes.
  cpu_.cli();
  // The first byte is the register index, with the bit that keeps the display enabled, and the
  // second is its value. This holds only if the flip-flop expects an index, the state that a read
  // of the input status register leaves.
  cpu_.out8(common::ATTR_PORT, common::ATTR_PANNING_SCREEN_ON);
  cpu_.out8(common::ATTR_PORT, s_.pel_pan);
  cpu_.sti();
  // The upper area's top row moves down by wave_y_rows, and so does the first colour loaded. The
  // two shifts cancel, and the bars stay on the same display rows while the logo swings.
  common::load_dac(cpu_, uint8_t(BAR_FIRST_COLOUR + s_.wave_y_rows), s_.bar_palette.data(), s_.bar_palette.size());
  common::load_dac(cpu_, GREY_FIRST_COLOUR, s_.grey_palette.data(), s_.grey_palette.size());
  if (s_.mirror_bytes) common::load_dac(cpu_, 0, s_.grey_palette.data(), s_.mirror_bytes);
}

// Computes the position that the next show_frame will use, then moves both indexes on. The indexes
// count bytes in a table of words, hence the halving, and must stay even.
void Screen::swing_step() {
  const auto& wave = wave_table();
  // x: the left edge at virtual pixel w = 0..318: four pixels a byte, the rest by panning
  // (twice the pixel shift in this mode).
  const uint16_t w = uint16_t(wave[s_.wave_x_index / 2] + WAVE_OFFSET);
  // At rest w is 159, which gives byte 39 and a shift of 3 pixels, so panning 6.
  s_.start_address = uint16_t(w >> 2);
  s_.pel_pan = uint8_t((w & 3) * 2);
  s_.wave_x_index = uint16_t((s_.wave_x_index + s_.wave_x_speed) & WAVE_INDEX_MASK);
  // A requested stop waits until the index lands exactly on 0, so the swing comes to rest at its
  // starting position instead of jumping there. A speed that steps over 0 goes on for another
  // round.
  if (s_.wave_x_index == 0 && (s_.wave_x_stop & 1)) {
    s_.wave_x_speed = 0;
    s_.wave_x_stop = 0;
  }
  // y: the top row 28 + v, v = 0..79; the bar colours move with it.
  const uint16_t v = uint16_t(uint16_t(wave[s_.wave_y_index / 2] + WAVE_OFFSET) >> 2);
  s_.wave_y_rows = uint8_t(v);
  // At rest v is 159 >> 2 = 39, and the address becomes 39 + 160 x 39 + 160 x 28 = 10759. The x
  // part must already be in start_address, because this adds to it.
  s_.start_address = uint16_t(s_.start_address + ROW_BYTES * v + UPPER_AREA_OFFSET);
  s_.wave_y_index = uint16_t((s_.wave_y_index + s_.wave_y_speed) & WAVE_INDEX_MASK);
  if (s_.wave_y_index == 0 && (s_.wave_y_stop & 1)) {
    s_.wave_y_speed = 0;
    s_.wave_y_stop = 0;
  }
}

// --- scroller -----------------------------------------------------------------------------

void Screen::upload_scroller_font() {
  // The bytes come from the CPU, so write mode 0 is needed here. The loop ends with just the last
  // plane enabled, and all planes must be enabled again before a latch copy.
  set_write_mode(common::GC_MODE_256_WRITE_0);
  constexpr uint16_t FONT_COPY_BYTES = GLYPH_COUNT * GLYPH_BYTES;  // 7680
  for (uint16_t k = 0; k < FONT_COPY_BYTES; ++k)
    for (uint16_t p = 0; p < PLANES; ++p) {
      // The source holds pixels in reading order after its palette: pixel 4k + p goes to plane p
      // at address k.
      set_map_mask(uint8_t(1 << p));
      vwrite(uint16_t(FONT_COPY_ADDRESS + k),
             cpu_.mem().read8(data_.font_segment, uint16_t(PALETTE_BYTES + PLANES * k + p)));
    }
}

// Speeds are doubled to step through word tables and are kept to 8 bits: 3 becomes 6, while 128
// becomes 0 and counts as a stop for the swings.
void Screen::apply_code(uint8_t code, uint8_t a, uint8_t b) {
  const uint16_t doubled = uint16_t((2 * a) & 0xFF);
  switch (code) {
    case SCROLL_BAR_SPEED:
      s_.bar_speed = doubled;
      break;
    case SCROLL_WAVE_X:
      // A zero is just a request, which swing_step carries out when the index reaches 0. For the
      // bars above, zero takes effect at once.
      if (doubled == 0)
        s_.wave_x_stop = 1;
      else
        s_.wave_x_speed = doubled;
      break;
    case SCROLL_WAVE_Y:
      if (doubled == 0)
        s_.wave_y_stop = 1;
      else
        s_.wave_y_speed = doubled;
      break;
    case SCROLL_BAR_MODE:
      // The argument is cast unchecked, so the text must hold a BarRoutine value: 0 selects the
      // sine bars and 1 the music bars.
      s_.bar_routine = BarRoutine(a);
      break;
    case SCROLL_MIRROR:
      s_.mirror_bytes = a ? MIRROR_ON_BYTES : 0;
      break;
    case SCROLL_PICTURE:
      // Both arguments index tables directly: a must be a portrait number from 0 to 7 and b an
      // existing effect sequence. A sequence still running is replaced at whatever step it has
      // reached.
      s_.portrait_segment = data_.portrait_segments[a];
      start_sequence(b);
      break;
    default:
      break;
  }
}

// Moves the text by four pixels a call and reads a new character when the column wraps to 0, every
// eighth call. Returns false on the end code, before anything is drawn in that call and with
// text_position still on the code.
bool Screen::scroller_step() {
  pc::Memory& mem = cpu_.mem();
  s_.scroller_column = uint16_t((s_.scroller_column + 1) & 7);
  if (s_.scroller_column == 0) {
    // Codes take no screen time: the loop applies them until it meets a character, so all codes
    // ahead of a character act in the same frame, in text order.
    for (;;) {
      const uint16_t at = uint16_t(data_.scroll_text_offset + s_.text_position);
      const uint8_t c = mem.read8(data_.code_segment, at);
      if (c == SCROLL_END) return false;
      if (c == SCROLL_BAR_SPEED || c == SCROLL_WAVE_X || c == SCROLL_WAVE_Y || c == SCROLL_BAR_MODE ||
          c == SCROLL_MIRROR) {
        apply_code(c, mem.read8(data_.code_segment, uint16_t(at + 1)), 0);
        s_.text_position = uint16_t(s_.text_position + 2);
        continue;
      }
      if (c == SCROLL_PICTURE) {
        apply_code(c, mem.read8(data_.code_segment, uint16_t(at + 1)), mem.read8(data_.code_segment, uint16_t(at + 2)));
        s_.text_position = uint16_t(s_.text_position + 3);
        continue;
      }
      s_.text_position = uint16_t(s_.text_position + 1);
      // A byte that is no code is taken as a character and must be at least FIRST_TEXT_CODE, since
      // the difference indexes the glyph table.
      s_.glyph_pointer = uint16_t(FONT_COPY_ADDRESS + scroller_glyphs()[size_t(c - FIRST_TEXT_CODE)]);
      break;
    }
  }
  // Four pixels to the left, lowest address first, then the glyph's new column at byte 79.
  for (uint16_t r = 0; r < SCROLLER_ROWS; ++r) {
    const uint16_t row = uint16_t(r * ROW_BYTES);
    // The run also brings byte 80 into byte 79, but the glyph column written below replaces it.
    vcopy_run(uint16_t(row + 1), row, SCROLLER_BYTES);
  }
  constexpr uint16_t GLYPH_ROW_BYTES = GLYPH_WIDTH_PX / 4;
  for (uint16_t r = 0; r < SCROLLER_ROWS; ++r)
    vcopy(uint16_t(s_.glyph_pointer + s_.scroller_column + GLYPH_ROW_BYTES * r),
          uint16_t(r * ROW_BYTES + SCROLLER_BYTES - 1));
  return true;
}

// --- bars and logo ------------------------------------------------------------------------

void Screen::draw_bar_rows() {
  set_write_mode(common::GC_MODE_256_WRITE_0);
  set_map_mask(common::ALL_PLANES);
  for (uint16_t i = 0; i < BAR_ROW_COUNT; ++i) {
    const uint16_t row = uint16_t((BAR_FIRST_ROW + i) * ROW_BYTES);
    cpu_.mem().fill8(VIDEO_SEGMENT, row, uint8_t(BAR_FIRST_COLOUR + i), ROW_BYTES);
  }
  // Black until the first palette load, so the rows do not show in the colours left in the DAC.
  const std::array<uint8_t, 3 * (common::DAC_COLOURS - BAR_FIRST_COLOUR)> black{};
  common::load_dac(cpu_, BAR_FIRST_COLOUR, black.data(), black.size());
}

// Colour 0 is skipped, which leaves what is already in memory visible, so the background has to be
// drawn first. On return write mode 0 and a single-plane mask are still set.
void Screen::draw_transparent_picture(uint16_t picture_segment, uint16_t address, uint16_t rows, uint16_t groups,
                                      uint16_t stride) {
  set_write_mode(common::GC_MODE_256_WRITE_0);
  uint16_t source = PALETTE_BYTES;
  for (uint16_t r = 0; r < rows; ++r) {
    for (uint16_t g = 0; g < groups; ++g) {
      for (uint16_t p = 0; p < PLANES; ++p) {
        set_map_mask(uint8_t(1 << p));
        const uint8_t c = cpu_.mem().read8(picture_segment, source);
        // The source moves on for transparent pixels too, or the following pixels would land in
        // the wrong planes.
        source = uint16_t(source + 1);
        if (c != 0) vwrite(address, c);
      }
      address = uint16_t(address + 1);
    }
    // The address has already advanced by groups, so only the rest of the stride is added to reach
    // the next row.
    address = uint16_t(address + stride - groups);
  }
}

void Screen::run_bar_routine() {
  if (s_.bar_routine == BarRoutine::sine)
    update_sine_bars();
  else
    update_music_bars();
}

void Screen::copy_bar(int bar, int offset) {
  std::copy(BAR_COLOURS[size_t(bar)].begin(), BAR_COLOURS[size_t(bar)].end(), s_.bar_palette.begin() + offset);
}

// Rebuilds the palette from black. Bars are copied in ascending order, so where two overlap the
// higher number covers the lower, its black edge colours included.
void Screen::update_sine_bars() {
  s_.bar_angle = uint16_t((s_.bar_angle + s_.bar_speed) & WAVE_INDEX_MASK);
  s_.bar_palette.fill(0);
  for (int b = 0; b < BAR_COUNT; ++b) {
    const uint16_t index = uint16_t((s_.bar_angle + BAR_OFFSET_STEP * b) & WAVE_INDEX_MASK);
    // The position is used as a byte offset and must fall on the start of a colour triple.
    copy_bar(b, bar_positions()[index / 2]);
  }
}

// Bars flash up when a channel plays a note and then sink by one level a frame; a component at 3Fh
// is black after 63 frames.
void Screen::update_music_bars() {
  for (uint8_t& c : s_.bar_palette)
    if (c != 0) --c;
  pc::Memory& mem = cpu_.mem();
  const uint16_t row = mem.read16(s_.workspace_segment, music::workspace::ROW_POINTER);
  // The row pointer stays the same for several frames, so notes are taken just once, when it
  // changes. The fading above must come before this return to go on in between.
  if (row == s_.last_row_seen) return;
  s_.last_row_seen = row;
  const uint16_t module = mem.read16(s_.workspace_segment, music::workspace::PARAMS + music::player_params::MODULE_SEGMENT);
  for (int c = 0; c < CHANNELS; ++c)
    if (mem.read16(module, uint16_t(row + CELL_BYTES * c)) & STEP_WORD_PERIOD_BITS)
      copy_bar(c, MUSIC_BAR_FIRST_OFFSET + MUSIC_BAR_SPACING * c);
}

// --- portraits ----------------------------------------------------------------------------

common::PalettedPicture Screen::logo() const {
  return {data_.logo_segment, 0, uint16_t(LOGO_WIDTH_PX), uint16_t(LOGO_HEIGHT_ROWS)};
}

uint8_t Screen::logo_pixel(int x, int y) { return common::read_picture_pixel(cpu_.mem(), logo(), uint16_t(x), uint16_t(y)); }

// Frame 1 supplies the silhouette for all portraits. It must still be in pixel order here, because
// prepare_portrait rearranges the rows in place. Only the first unbroken run of nonzero pixels in
// a row counts.
void Screen::scan_portrait_spans() {
  const uint16_t frame = data_.portrait_segments[1];
  pc::Memory& mem = cpu_.mem();
  for (int r = 0; r < PORTRAIT_ROWS; ++r) {
    const uint16_t row = uint16_t(r * PORTRAIT_WIDTH_PX);
    int x0 = 0;
    while (x0 < PORTRAIT_WIDTH_PX && mem.read8(frame, uint16_t(row + x0)) == 0) ++x0;
    PortraitRowSpan& span = s_.portrait_spans[size_t(r)];
    if (x0 == PORTRAIT_WIDTH_PX) {
      span.start_group = EMPTY_ROW;
      continue;
    }
    int x1 = x0 + 1;
    while (x1 < PORTRAIT_WIDTH_PX && mem.read8(frame, uint16_t(row + x1)) != 0) ++x1;
    // A run from pixel 13 up to but not including 50 gives start group 3, lead 1, ((50 - 12) >> 2)
    // + 1 = 10 groups and tail 2. An end at 48 also gives 10 groups but tail 0: the last group is
    // then wholly transparent.
    span.start_group = uint8_t(x0 >> 2);
    span.lead = uint8_t(x0 & 3);
    span.group_count = uint8_t(((x1 - 4 * span.start_group) >> 2) + 1);
    span.tail = uint8_t(x1 & 3);
    // A run that reaches the row's last pixel would count a group past the row's end: the
    // span then stops at the row's last group, which is opaque to its end (tail 4).
    const int groups_in_row = PORTRAIT_WIDTH_PX / GROUP_PIXELS;
    if (span.start_group + span.group_count > groups_in_row) {
      span.group_count = uint8_t(groups_in_row - span.start_group);
      span.tail = uint8_t(GROUP_PIXELS);
    }
  }
}

// Must run once per frame: a second pass would shuffle bytes that already stand in plane runs.
void Screen::prepare_portrait(uint16_t frame_segment) {
  pc::Memory& mem = cpu_.mem();
  for (int r = 0; r < PORTRAIT_ROWS; ++r) {
    const PortraitRowSpan& span = s_.portrait_spans[size_t(r)];
    const uint16_t row = uint16_t(r * PORTRAIT_WIDTH_PX);
    if (span.start_group != EMPTY_ROW) {
      // The span's edge groups take the logo's pixels where the silhouette leaves them
      // transparent, so whole groups can be copied into the window.
      const int first = GROUP_PIXELS * span.start_group;
      const int x0 = first + span.lead;
      const int end = GROUP_PIXELS * (span.start_group + span.group_count);
      // For the span 3, 1, 10, 2 this gives first 12, x0 13, end 52 and x1 50, so pixels 12, 50
      // and 51 come from the logo.
      const int x1 = end - GROUP_PIXELS + span.tail;
      for (int x = first; x < x0; ++x)
        mem.write8(frame_segment, uint16_t(row + x), logo_pixel(x + PORTRAIT_LOGO_X, r + PORTRAIT_LOGO_Y));
      for (int x = x1; x < end && x < PORTRAIT_WIDTH_PX; ++x)
        mem.write8(frame_segment, uint16_t(row + x), logo_pixel(x + PORTRAIT_LOGO_X, r + PORTRAIT_LOGO_Y));
    }
    // Plane runs: byte 50 p + j := pixel 4 j + p.
    std::array<uint8_t, PORTRAIT_WIDTH_PX> row_buffer{};
    // Pixel 13 is 4 x 3 + 1 and moves to byte 50 + 3 = 53. The row buffer is needed because the
    // reordering would overwrite pixels not yet read.
    for (uint16_t p = 0; p < PLANES; ++p)
      for (uint16_t j = 0; j < PORTRAIT_PLANE_RUN; ++j)
        row_buffer[PORTRAIT_PLANE_RUN * p + j] = mem.read8(frame_segment, uint16_t(row + GROUP_PIXELS * j + p));
    for (int x = 0; x < PORTRAIT_WIDTH_PX; ++x) mem.write8(frame_segment, uint16_t(row + x), row_buffer[size_t(x)]);
  }
}

// Setting bit 0 of effect_started makes the routine initialise its counters on its first call and
// clear the bit itself.
void Screen::start_sequence(int sequence) {
  s_.sequence = sequence;
  s_.sequence_step = 0;
  s_.effect_routine = EFFECT_SEQUENCES[size_t(sequence)][0];
  s_.effect_started |= 1;
}

// There is no bounds check, so a sequence has to end with idle, which does not call this.
void Screen::advance_sequence() {
  s_.sequence_step += 1;
  s_.effect_routine = EFFECT_SEQUENCES[size_t(s_.sequence)][size_t(s_.sequence_step)];
  s_.effect_started |= 1;
}

void Screen::run_effect_routine() {
  switch (s_.effect_routine) {
    case EffectRoutine::idle:
      break;
    case EffectRoutine::upload:
      upload_portrait();
      break;
    case EffectRoutine::reveal:
      reveal_portrait();
      break;
    case EffectRoutine::reveal_interlaced:
      reveal_portrait_interlaced();
      break;
    case EffectRoutine::fade_in:
      fade_greys_in();
      break;
    case EffectRoutine::fade_out:
      fade_greys_out();
      break;
  }
}

// Packs the opaque spans one after another in undisplayed memory, ten rows a call, and notes where
// each one starts for the reveals.
void Screen::upload_portrait() {
  set_write_mode(common::GC_MODE_256_WRITE_0);
  if (s_.effect_started & 1) {
    s_.upload_source_offset = 0;
    s_.effect_row = 0;
    s_.effect_vram_address = PACKED_PORTRAIT_ADDRESS;
    s_.effect_started &= uint8_t(~1);
  }
  pc::Memory& mem = cpu_.mem();
  for (uint16_t i = 0; i < UPLOAD_ROWS_PER_FRAME; ++i) {
    const PortraitRowSpan& span = s_.portrait_spans[s_.effect_row];
    if (span.start_group != EMPTY_ROW) {
      const uint16_t n = span.group_count;
      for (uint16_t p = 0; p < PLANES; ++p) {
        set_map_mask(uint8_t(1 << p));
        const uint16_t from = uint16_t(s_.upload_source_offset + PORTRAIT_PLANE_RUN * p + span.start_group);
        // The four plane runs go to the same address under different map masks, so the address
        // advances once per row, by the group count.
        mem.copy8(VIDEO_SEGMENT, s_.effect_vram_address, s_.portrait_segment, from, n);
      }
      s_.packed_rows[s_.effect_row] = s_.effect_vram_address;
      s_.effect_vram_address = uint16_t(s_.effect_vram_address + n);
    }
    s_.upload_source_offset = uint16_t(s_.upload_source_offset + PORTRAIT_WIDTH_PX);
    s_.effect_row = uint16_t(s_.effect_row + 1);
  }
  set_map_mask(common::ALL_PLANES);
  // The scroller copies through the latches on the next frame and would fail in write mode 0.
  set_write_mode(common::GC_MODE_256_WRITE_1);
  // The row limit is tested after a whole batch, so the batch size must divide the number of rows.
  if (s_.effect_row >= PORTRAIT_ROWS) advance_sequence();
}

// Copies the packed spans into the logo's window from top to bottom, so an upload of the same
// portrait must have filled packed_rows first.
void Screen::reveal_portrait() {
  if (s_.effect_started & 1) {
    s_.effect_vram_address = WINDOW_ADDRESS;
    s_.effect_row = 0;
    s_.effect_started &= uint8_t(~1);
  }
  for (uint16_t i = 0; i < REVEAL_ROWS_PER_FRAME; ++i) {
    const PortraitRowSpan& span = s_.portrait_spans[s_.effect_row];
    const uint16_t packed = s_.packed_rows[s_.effect_row];
    vcopy_run(packed, uint16_t(s_.effect_vram_address + span.start_group), span.group_count);
    s_.effect_vram_address = uint16_t(s_.effect_vram_address + ROW_BYTES);
    s_.effect_row = uint16_t(s_.effect_row + 1);
  }
  if (s_.effect_row >= PORTRAIT_ROWS) advance_sequence();
}

void Screen::reveal_portrait_interlaced() {
  if (s_.effect_started & 1) {
    s_.effect_vram_address = WINDOW_ADDRESS;
    s_.effect_row = 0;
    s_.interlace_passes_left = INTERLACE_PASSES_AFTER_FIRST;
    s_.effect_started &= uint8_t(~1);
  }
  // Three rows, four apart, advance 12 rows a call, so a pass takes 8 calls and the four passes
  // 32.
  for (uint16_t i = 0; i < INTERLACE_ROWS_PER_FRAME; ++i) {
    const PortraitRowSpan& span = s_.portrait_spans[s_.effect_row];
    const uint16_t packed = s_.packed_rows[s_.effect_row];
    vcopy_run(packed, uint16_t(s_.effect_vram_address + span.start_group), span.group_count);
    s_.effect_vram_address = uint16_t(s_.effect_vram_address + INTERLACE_STEP_ROWS * ROW_BYTES);
    s_.effect_row = uint16_t(s_.effect_row + INTERLACE_STEP_ROWS);
  }
  if (s_.effect_row < INTERLACE_LAST_ROW) return;
  if (s_.interlace_passes_left != 0) {
    // The passes left also give the next starting row: after row 0 the passes begin at rows 3, 2
    // and 1.
    s_.effect_row = s_.interlace_passes_left;
    s_.effect_vram_address = uint16_t(WINDOW_ADDRESS + ROW_BYTES * s_.effect_row);
    s_.interlace_passes_left = uint16_t(s_.interlace_passes_left - 1);
  } else {
    advance_sequence();
  }
}

// The accumulators hold levels with 8 fraction bits, and the DAC gets the high byte: 1F80h shows
// as 1Fh. They are not reset at the start, so a fade out must follow a complete fade in, whose
// steps it takes back exactly.
void Screen::fade_greys(bool in) {
  if (s_.effect_started & 1) {
    s_.fade_frame = 0;
    s_.effect_started &= uint8_t(~1);
  }
  for (int i = 0; i < GREY_LEVELS; ++i) {
    // A palette component is 6 bits wide.
    const uint8_t level = cpu_.mem().read8(data_.logo_segment, uint16_t(3 * i)) & 0x3F;
    uint16_t& acc = s_.fade_accumulators[size_t(i)];
    acc = uint16_t(in ? acc + FADE_STEPS[level] : acc - FADE_STEPS[level]);
    const uint8_t high = uint8_t(acc >> 8);
    s_.grey_palette[size_t(3 * i)] = s_.grey_palette[size_t(3 * i + 1)] = s_.grey_palette[size_t(3 * i + 2)] = high;
  }
  s_.fade_frame = uint8_t(s_.fade_frame + 1);
  // The count ends the fade, not the levels reached, so dark and bright greys finish in the same
  // frame.
  if (s_.fade_frame == FADE_FRAMES) advance_sequence();
}

}  // namespace parts::presentation
