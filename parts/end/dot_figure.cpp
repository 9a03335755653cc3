#include "parts/end/dot_figure.h"

#include <span>

#include "parts/common/preshift.h"
#include "parts/common/vga_ports.h"
#include "parts/end/end_video.h"

namespace parts::end {

namespace {
// Phases and offsets count bytes in tables of two-byte entries, so 32 means 16 entries, a
// sixteenth of a turn, and 64 means an eighth.
constexpr uint16_t DEPTH_PHASE_OFFSET = 32;  // a := phase_depth + 32
constexpr uint16_t Y_PHASE_OFFSET = 64;      // b := phase_y + 64
constexpr uint16_t PHASE_MASK = 0x1FF;
constexpr uint16_t DEPTH_PHASE_STEP = 2;
constexpr uint16_t X_PHASE_STEP = 1;
constexpr uint16_t Y_PHASE_STEP = 2;
constexpr int DEPTH_TO_SIZE_SHIFT = 5;  // eight sizes of 32 depth steps each
constexpr int FADE_SHIFT = 6;           // the fade is in 64ths
constexpr int PERSPECTIVE_SHIFT = 8;    // the perspective scales are in 256ths
constexpr uint8_t LOW_BYTE = 0xFF;
constexpr size_t SPRITE_BYTES_PER_SIZE = DOT_SHIFTS * DOT_ROWS * 2;
}  // namespace

// dot_count is a divisor, so it must not be zero. 128 gives steps of 4 and 64 gives steps of 8,
// both ending at 512. loop_end_ is computed from loop_step_, which must stay declared before it.
DotFigure::DotFigure(pc::Cpu& cpu, uint16_t dot_count)
    : cpu_(cpu),
      dot_count_(dot_count),
      loop_step_(uint16_t(2 * (256 / dot_count))),
      loop_end_(uint16_t(loop_step_ * dot_count)) {
  // A page is erased before its first drawing, so its list needs a valid address from the start.
  for (auto& list : erase_lists_) list.fill(ERASE_LIST_INITIAL);
  build_dot_sprites();
  build_perspective_tables();
}

void DotFigure::build_dot_sprites() {
  // Each size takes 8 shifts x 8 rows x 2 bytes = 128 bytes, the layout sprite_row relies on.
  for (int j = 0; j < DOT_SIZES; ++j)
    common::preshift_bitmap(std::span<const uint8_t, DOT_ROWS>(DOT_BITMAPS[size_t(j)]),
                            std::span<uint8_t, SPRITE_BYTES_PER_SIZE>(dot_sprites_.data() + j * SPRITE_BYTES_PER_SIZE,
                                                                      SPRITE_BYTES_PER_SIZE));
}

// Entry k is the scale at depth k: 256 (full size) at 0, 145 at 127 and 101 at 255, the division
// dropping the fraction.
void DotFigure::build_perspective_tables() {
  for (int k = 0; k < PERIODIC_ENTRIES; ++k)
    perspective_y_[size_t(k)] = int16_t(PERSPECTIVE_NUMERATOR / (PERSPECTIVE_DISTANCE + PERSPECTIVE_DEPTH_STEP * k));
  for (int k = 0; k < PERIODIC_ENTRIES; ++k)
    perspective_x_[size_t(k)] = int16_t(PERSPECTIVE_NUMERATOR / (PERSPECTIVE_DISTANCE + PERSPECTIVE_DEPTH_STEP * k));
}

uint16_t DotFigure::sprite_row(int j, int s, int r) const {
  const size_t at = size_t(j) * SPRITE_BYTES_PER_SIZE + size_t(s) * DOT_ROWS * 2 + size_t(r) * 2;
  return uint16_t((dot_sprites_[at] << 8) | dot_sprites_[at + 1]);
}

void DotFigure::load_next_figure() {
  // An equality test: call this for each counted frame, since a count that slips past 360 loads
  // nothing until the 16-bit counter comes round again.
  if (state_.figure_frame != FIGURE_FRAMES) return;
  state_.figure_frame = 0;
  // The table ends in a record whose first byte is FFh; the cursor past the last figure
  // meets it and starts again from the first record in the same call.
  if (state_.figure_cursor >= FIGURE_COUNT) state_.figure_cursor = 0;
  const FigureRecord& record = FIGURE_TABLE[size_t(state_.figure_cursor)];
  state_.current_figure = state_.figure_cursor;
  ++state_.figure_cursor;
  state_.x_frequency = record.x_frequency;
  state_.y_frequency = record.y_frequency;
  state_.depth_frequency = record.depth_frequency;
  state_.dot_colour = {record.red, record.green, record.blue};
}

void DotFigure::fade_dot_colour() {
  const uint16_t f = state_.figure_frame;
  // k is the distance towards black in 64ths: 63 at frame 0, 0 at frames 63 and 297, 62 at frame
  // 359. Frames between the fades return without touching the DAC, which keeps the full colour
  // written at frame 63.
  int16_t k = 0;
  if (f <= FADE_IN_LAST_FRAME)
    k = int16_t(FADE_IN_LAST_FRAME - f);
  else if (f >= FADE_OUT_FIRST_FRAME && f < FIGURE_FRAMES)
    k = int16_t(f - FADE_OUT_FIRST_FRAME);
  else
    return;
  // c + ((0 - c) x k >> 6): the difference as a signed byte, the product in 16 bits, the shift
  // arithmetic (so it rounds towards minus infinity).
  auto fade = [k](uint8_t c) {
    // With c = 20 and k = 62 the product is -1240 and the shift gives -20, so the result is 0;
    // rounding towards zero would leave 1.
    const int16_t difference = int16_t(int8_t(uint8_t(0 - c)));
    return uint8_t(c + (int16_t(difference * k) >> FADE_SHIFT));
  };
  cpu_.out8(common::DAC_WRITE_INDEX_PORT, DOT_DAC_COLOUR);
  cpu_.out8(common::DAC_DATA_PORT, fade(state_.dot_colour.red));
  cpu_.out8(common::DAC_DATA_PORT, fade(state_.dot_colour.green));
  cpu_.out8(common::DAC_DATA_PORT, fade(state_.dot_colour.blue));
}

void DotFigure::erase_dots(int page) {
  seq_write(cpu_, SEQ_MAP_MASK, PLANE_DOTS);
  const auto& list = erase_lists_[size_t(page)];
  // Each dot's two bytes on each of its rows, in the order the loop stores them.
  size_t n = 0;
  for (uint16_t d = 0; d < dot_count_; ++d) {
    uint16_t address = list[d];
    for (int row = 0; row < DOT_ROWS; ++row) {
      erase_offsets_[n++] = address;
      erase_offsets_[n++] = uint16_t(address + 1);
      address = uint16_t(address + ROW_BYTES);
    }
  }
  cpu_.mem().fill8_at(VIDEO_SEGMENT, erase_offsets_.data(), 0, uint32_t(n));
}

size_t DotFigure::draw_dot(int j, int s, uint16_t address, size_t n) {
  const DotRows rows = DOT_DRAWN_ROWS[size_t(j)];
  for (int i = 0; i < rows.count; ++i) {
    const uint16_t bits = sprite_row(j, s, rows.first + i);
    const uint16_t at = uint16_t(address + ROW_BYTES * i);
    or_offsets_[n] = at;
    or_values_[n++] = uint8_t(bits >> 8);
    or_offsets_[n] = uint16_t(at + 1);
    or_values_[n++] = uint8_t(bits & LOW_BYTE);
  }
  return n;
}

void DotFigure::draw_dot_figure(uint16_t draw_page_offset, int page, uint16_t window_x, uint16_t window_y) {
  seq_write(cpu_, SEQ_MAP_MASK, PLANE_DOTS);
  gc_write(cpu_, GC_READ_MAP_SELECT, DOT_PLANE_NUMBER);
  const uint16_t x_base = uint16_t(DOT_CENTRE_BASE + window_x);
  const uint16_t y_base = uint16_t(DOT_CENTRE_BASE + window_y);
  const uint16_t a = uint16_t(state_.phase_depth + DEPTH_PHASE_OFFSET);
  const uint16_t b = uint16_t(state_.phase_y + Y_PHASE_OFFSET);
  const uint16_t c = state_.phase_x;
  const uint16_t address_base = uint16_t(draw_page_offset + DOT_ADDRESS_BASE);
  // Frequencies as signed 16-bit multipliers; the products wrap in 16 bits, and only their low
  // nine bits survive the lookup's mask.
  const uint16_t fx = uint16_t(int16_t(state_.x_frequency));
  const uint16_t fy = uint16_t(int16_t(state_.y_frequency));
  const uint16_t fz = uint16_t(int16_t(state_.depth_frequency));
  auto& list = erase_lists_[size_t(page)];
  size_t erase = 0;
  // The dots' positions need no memory: every dot's ORs go to video memory as one run, in the
  // order the loop makes them (a later dot over an earlier one reads what the earlier wrote).
  size_t ors = 0;
  for (uint16_t t = 0; t != loop_end_; t = uint16_t(t + loop_step_)) {
    const uint16_t depth = entry_at(cosine_z(), uint16_t(t * fz + a));
    const int16_t dy =
        int16_t(int16_t((int16_t(entry_at(cosine_y(), uint16_t(t * fy + b))) - TABLE_CENTRE) * perspective_y_[depth]) >> PERSPECTIVE_SHIFT);
    const uint16_t row = uint16_t(y_base + dy);
    const int16_t dx =
        int16_t(int16_t((int16_t(entry_at(sine_x(), uint16_t(t * fx + c))) - TABLE_CENTRE) * perspective_x_[depth]) >> PERSPECTIVE_SHIFT);
    const uint16_t column = uint16_t(x_base + dx);
    const uint16_t address = uint16_t(row * ROW_BYTES + (column >> 3) + address_base);
    list[erase++] = address;
    ors = draw_dot(depth >> DEPTH_TO_SIZE_SHIFT, column & 7, address, ors);
  }
  cpu_.mem().or8_at(VIDEO_SEGMENT, or_offsets_.data(), or_values_.data(), uint32_t(ors));
  state_.phase_depth = uint16_t((state_.phase_depth + DEPTH_PHASE_STEP) & PHASE_MASK);
  state_.phase_x = uint16_t((state_.phase_x + X_PHASE_STEP) & PHASE_MASK);
  state_.phase_y = uint16_t((state_.phase_y + Y_PHASE_STEP) & PHASE_MASK);
  gc_write(cpu_, GC_ROTATE_FUNCTION, 0);
}

}  // namespace parts::end
