#include "pc/vga/render.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define DEMO_WIDE_PLANAR 1
#endif

namespace pc::vga {

namespace {

static_assert(std::endian::native == std::endian::little,
              "the dot expansion tables and the 256-colour path take plane 0 as a location's lowest byte");

constexpr int MAX_CHAR_DOTS = 9;
constexpr int GLYPH_STRIDE = 32;  // bytes of plane 2 per character code
constexpr uint8_t LINE_GRAPHICS_FIRST = 0xC0;
constexpr uint8_t LINE_GRAPHICS_LAST = 0xDF;
constexpr uint8_t UNDERLINE_ATTRIBUTE_MASK = 0x77;
constexpr uint8_t UNDERLINE_ATTRIBUTE = 0x01;
constexpr uint8_t BLINK_ATTRIBUTE = 0x80;
constexpr uint8_t PAN_NONE_9DOT = 8;
// Blinking: the cursor toggles every 8 frames (a period of 16), blinking characters every 16
// frames (a period of 32), both counted from the vertical retraces.
constexpr int CURSOR_BLINK_SHIFT = 3;
constexpr int CHARACTER_BLINK_SHIFT = 4;

// Byte b of a plane becomes eight dots, leftmost (bit 7) in the lowest byte, each dot 0 or 1.
constexpr std::array<uint64_t, 256> PLANE_DOTS = [] {
  // Byte 81h gives 0100000000000001h: bit 7 lands in the lowest byte and bit 0 in the highest.
  std::array<uint64_t, 256> t{};
  for (int b = 0; b < 256; ++b)
    for (int i = 0; i < 8; ++i)
      if (b & (0x80 >> i)) t[b] |= uint64_t(1) << (8 * i);
  return t;
}();

// Byte b of a plane spread over a word of dot pairs: dot 2j (bit 7 - 2j of b) to bit 8j, dot
// 2j + 1 to bit 8j + 4, so that four planes shifted by their number make byte j the two 4-bit
// values of dots 2j and 2j + 1.
constexpr std::array<uint32_t, 256> PLANE_PAIRS = [] {
  std::array<uint32_t, 256> t{};
  for (int b = 0; b < 256; ++b)
    for (int i = 0; i < 8; ++i)
      if (b & (0x80 >> i)) t[b] |= uint32_t(1) << (8 * (i / 2) + 4 * (i % 2));
  return t;
}();

// Glyph byte g as eight masks, leftmost dot first: all ones where the dot is set.
constexpr std::array<std::array<uint32_t, 8>, 256> GLYPH_MASKS = [] {
  std::array<std::array<uint32_t, 8>, 256> t{};
  for (int g = 0; g < 256; ++g)
    for (int i = 0; i < 8; ++i) t[size_t(g)][size_t(i)] = (g & (0x80 >> i)) ? 0xFFFFFFFFu : 0u;
  return t;
}();

enum class Addressing { BYTE, WORD, DOUBLEWORD };

}  // namespace

// Eight-bit colour joins two dots into a pixel, so 80 characters of 8 dots give 640 dots but 320
// pixels.
int Renderer::line_width(const Registers& r) {
  const int chars = std::min(r.crtc.display_chars(), r.crtc.horizontal_total_chars());
  const int dots = chars * r.seq.char_dots();
  return r.attr.eight_bit() ? dots / 2 : dots;
}

void Renderer::invalidate_colors() {
  colors_dirty_ = true;
  pairs_dirty_ = true;
  ++color_generation_;
}

void Renderer::refresh_colors(const Registers& r) {
  const uint8_t mask = r.dac.pel_mask;
  for (int i = 0; i < Dac::COLORS; ++i) {
    const uint32_t rgb = Dac::rgb(r.dac.color[i & mask]);
    if (rgb != dac_rgb_[i]) dac_changed_at_[i] = color_generation_;
    dac_rgb_[i] = rgb;
  }
  identity_nibbles_ = true;
  for (uint8_t c = 0; c < AttributeController::PALETTE_ENTRIES; ++c) {
    attr_rgb_[c] = dac_rgb_[r.attr.dac_index(c)];
    nibble_[c] = r.attr.nibble(c);
    if (nibble_[c] != c) identity_nibbles_ = false;
  }
  colors_dirty_ = false;
}

uint32_t Renderer::solid_color(const Registers& r, bool blanked) {
  if (colors_dirty_) refresh_colors(r);
  if (blanked || r.seq.screen_off()) return BLACK;
  return dac_rgb_[r.attr.reg[AttributeController::OVERSCAN]];
}

int Renderer::fetch(const Registers& r, const VideoMemory& vram, const ScanState& scan, int chars) {
  const uint8_t mode = r.crtc.reg[Crtc::MODE_CONTROL];
  const uint8_t underline = r.crtc.reg[Crtc::UNDERLINE];
  const Addressing addressing = (underline & Crtc::UNDERLINE_DOUBLEWORD) ? Addressing::DOUBLEWORD
                                : (mode & Crtc::MODE_BYTE)                ? Addressing::BYTE
                                                                          : Addressing::WORD;
  const int count_shift = Renderer::count_shift(r.crtc);
  const int word_wrap_bit = (mode & Crtc::MODE_WRAP_MA15) ? 15 : 13;
  // The CGA interleave: row-scan bits replace address bits 13 and 14.
  uint16_t keep = 0xFFFF, put = 0;
  if (!(mode & Crtc::MODE_NO_CGA_BIT13)) {
    keep &= uint16_t(~0x2000);
    put |= uint16_t((scan.row_scan & 1) << 13);
  }
  if (!(mode & Crtc::MODE_NO_CGA_BIT14)) {
    keep &= uint16_t(~0x4000);
    put |= uint16_t((scan.row_scan & 2) << 13);
  }
  if (int(cells_.size()) < chars) cells_.resize(size_t(chars));
  cell_count_ = chars;
  uint32_t* cells = cells_.data();
  const uint16_t start = scan.row_start;
  // One loop per addressing mode keeps the per-character work to a shift and a load.
  auto run = [&](auto address_of) {
    for (int c = 0; c < chars; ++c) {
      const uint16_t ma = uint16_t(start + (c >> count_shift));
      cells[c] = vram.fetch(uint16_t((address_of(ma) & keep) | put));
    }
  };
  if (count_shift == 0 && keep == 0xFFFF) {
    // Without interleave, the locations of a line are evenly spaced (1, 2 or 4 apart) unless
    // the bit that word or doubleword mode moves into the low address bits changes along the
    // line, or the address wraps at 64 KiB: then its last location is not where the spacing
    // puts it, and the general loop below runs.
    auto address_of = [&](uint16_t ma) -> int {
      switch (addressing) {
        case Addressing::BYTE: return ma;
        case Addressing::WORD: return uint16_t((ma << 1) | ((ma >> word_wrap_bit) & 1));
        default: return uint16_t((ma << 2) | ((ma >> 14) & 3));
      }
    };
    const int stride = addressing == Addressing::BYTE ? 1 : addressing == Addressing::WORD ? 2 : 4;
    const int first = address_of(start);
    if (address_of(uint16_t(start + chars - 1)) == first + stride * (chars - 1)) {
      const uint32_t* locations = vram.locations() + first;
      if (stride == 1) {
        std::copy_n(locations, chars, cells);
      } else {
        for (int c = 0; c < chars; ++c) cells[c] = locations[stride * c];
      }
      return chars;
    }
  }
  switch (addressing) {
    case Addressing::BYTE: run([](uint16_t ma) { return ma; }); break;
    case Addressing::WORD:
      run([word_wrap_bit](uint16_t ma) { return uint16_t((ma << 1) | ((ma >> word_wrap_bit) & 1)); });
      break;
    default: run([](uint16_t ma) { return uint16_t((ma << 2) | ((ma >> 14) & 3)); }); break;
  }
  return chars;
}

void Renderer::text_cells(const Registers& r, const VideoMemory& vram, const ScanState& scan, uint64_t frame_number,
                          int first, int end) {
  const int char_dots = r.seq.char_dots();
  const uint16_t font_a = r.seq.font_a_offset(), font_b = r.seq.font_b_offset();
  const bool blink = r.attr.blink();
  const bool line_graphics = r.attr.line_graphics();
  const bool underline_row = scan.row_scan == r.crtc.underline_line();
  const bool blink_phase_on = !((frame_number >> CHARACTER_BLINK_SHIFT) & 1);
  // The cursor: on the lines from its start to its end line of the cell whose MA is the
  // cursor address, while not disabled and in the on phase of its blink.
  const Crtc& crtc = r.crtc;
  const bool cursor_row = !crtc.cursor_off() && !((frame_number >> CURSOR_BLINK_SHIFT) & 1) &&
                          scan.row_scan >= crtc.cursor_start_line() && scan.row_scan <= crtc.cursor_end_line();
  const int cursor_cell = cursor_row ? cell_of_address(r, scan, crtc.cursor_address(), end) : -1;
  if (int(text_cells_.size()) < end) text_cells_.resize(size_t(end));
  for (int c = first; c < end; ++c) {
    const uint32_t cell = cells_[size_t(c)];
    const uint8_t code = uint8_t(cell);
    const uint8_t attribute = uint8_t(cell >> 8);
    const uint16_t font = (attribute & 0x08) ? font_a : font_b;
    TextCell& t = text_cells_[size_t(c)];
    t.glyph = vram.plane(2, uint16_t(font + code * GLYPH_STRIDE + scan.row_scan));
    t.fg = attribute & 0x0F;
    t.bg = attribute >> 4;
    if (blink) {
      t.bg &= 0x07;
      if ((attribute & BLINK_ATTRIBUTE) && !blink_phase_on) t.fg = t.bg;
    }
    if (underline_row && (attribute & UNDERLINE_ATTRIBUTE_MASK) == UNDERLINE_ATTRIBUTE) t.glyph = 0xFF;
    t.ninth = char_dots == MAX_CHAR_DOTS && line_graphics && code >= LINE_GRAPHICS_FIRST &&
              code <= LINE_GRAPHICS_LAST && (t.glyph & 1);
    // The cursor covers the whole cell, the 9th dot included (uncertain on IBM's part), in the
    // cell's foreground colour even while a blinking character is off.
    if (c == cursor_cell) {
      t.fg = attribute & 0x0F;
      t.glyph = 0xFF;
      t.ninth = true;
    }
  }
}

void Renderer::text_dots(int chars, int char_dots) {
  uint8_t* d = dots_.data();
  for (int c = 0; c < chars; ++c, d += char_dots) {
    const TextCell& t = text_cells_[size_t(c)];
    for (int i = 0; i < 8; ++i) d[i] = (t.glyph & (0x80 >> i)) ? t.fg : t.bg;
    if (char_dots == MAX_CHAR_DOTS) d[8] = t.ninth ? t.fg : t.bg;
  }
}

void Renderer::text_pixels(int first, int end, int char_dots, uint32_t* out) {
  // Each cell's dots straight to colours, its foreground where the glyph row has a 1, its
  // background elsewhere.
  for (int c = first; c < end; ++c, out += char_dots) {
    const TextCell& t = text_cells_[size_t(c)];
    const uint32_t fg = attr_rgb_[t.fg], bg = attr_rgb_[t.bg];
    const uint32_t* mask = GLYPH_MASKS[t.glyph].data();
    for (int i = 0; i < 8; ++i) out[i] = bg ^ ((fg ^ bg) & mask[i]);
    if (char_dots == MAX_CHAR_DOTS) out[8] = t.ninth ? fg : bg;
  }
}

void Renderer::planar_pixels(const uint32_t* cells, int count, uint32_t* out) {
  // Unpanned 16-colour graphics, 8-dot characters: each location's four plane bytes give the
  // 4-bit values of its eight dots, two dots a byte, and each byte two colours at once.
  // A location equal to the one before gives the same eight dots (runs of one colour are
  // common), so those are copied rather than expanded again. Where the processor has AVX2, a
  // cell's eight dots go at once instead.
  if (wide_planar_) return expand_planar_cells_wide(cells, count, attr_rgb_, out);
  if (pairs_dirty_) refresh_pairs();
  for (int c = 0; c < count; ++c, out += 8) {
    const uint32_t cell = cells[c];
    if (c > 0 && cell == cells[c - 1]) {
      std::copy(out - 8, out, out);
      continue;
    }
    const uint32_t pairs = PLANE_PAIRS[cell & 0xFF] | PLANE_PAIRS[(cell >> 8) & 0xFF] << 1 |
                           PLANE_PAIRS[(cell >> 16) & 0xFF] << 2 | PLANE_PAIRS[cell >> 24] << 3;
    for (int i = 0; i < 4; ++i) std::memcpy(out + 2 * i, &pair_rgb_[(pairs >> (8 * i)) & 0xFF], sizeof(uint64_t));
  }
}

#ifdef DEMO_WIDE_PLANAR
bool wide_planar_available() { return __builtin_cpu_supports("avx2"); }

__attribute__((target("avx2"))) void expand_planar_cells_wide(const uint32_t* cells, int count,
                                                              const std::array<uint32_t, 16>& colors, uint32_t* out) {
  // Lane i holds dot i: the cell shifted right by 7 - i brings that dot's bit of plane p to bit
  // 8p; one multiplication gathers the four bits into bits 24-27 (no other product reaches
  // them: the ones below sum to less than 2^20, the others start at bit 32 or above 27).
  const __m256i dot_shift = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  const __m256i plane_bits = _mm256_set1_epi32(0x01010101);
  const __m256i gather = _mm256_set1_epi32((1 << 24) | (1 << 17) | (1 << 10) | (1 << 3));
  const __m256i values_0_7 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colors.data()));
  const __m256i values_8_15 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colors.data() + 8));
  const __m256i seven = _mm256_set1_epi32(7);
  for (int c = 0; c < count; ++c, out += 8) {
    const __m256i bits = _mm256_and_si256(_mm256_srlv_epi32(_mm256_set1_epi32(int(cells[c])), dot_shift), plane_bits);
    const __m256i value = _mm256_srli_epi32(_mm256_mullo_epi32(bits, gather), 24);
    // Each half of the colours looked up by the value's low three bits, bit 3 choosing.
    const __m256i rgb = _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(values_0_7, value),
                                           _mm256_permutevar8x32_epi32(values_8_15, value),
                                           _mm256_cmpgt_epi32(value, seven));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), rgb);
  }
}
#else
bool wide_planar_available() { return false; }
void expand_planar_cells_wide(const uint32_t*, int, const std::array<uint32_t, 16>&, uint32_t*) {}
#endif

void Renderer::refresh_pairs() {
  // Byte v of a pair word: the left dot's value in bits 3-0, the right one's in bits 7-4, so
  // the 64-bit entry stored little-endian puts the left dot's colour first.
  for (int v = 0; v < 256; ++v) pair_rgb_[size_t(v)] = uint64_t(attr_rgb_[v & 0x0F]) | uint64_t(attr_rgb_[v >> 4]) << 32;
  pairs_dirty_ = false;
}

int Renderer::text_blink_phases(const Registers& r, const ScanState& scan, uint64_t frame_number) const {
  // The cursor's phase matters on a line that crosses the cursor's cell on its lines; the
  // characters' phase on a line with a blinking attribute while blinking is enabled.
  const Crtc& crtc = r.crtc;
  int phases = 0;
  if (!crtc.cursor_off() && scan.row_scan >= crtc.cursor_start_line() && scan.row_scan <= crtc.cursor_end_line() &&
      cell_of_address(r, scan, crtc.cursor_address(), cell_count_) >= 0)
    phases |= int((frame_number >> CURSOR_BLINK_SHIFT) & 1) | 4;
  if (r.attr.blink()) {
    uint32_t attributes = 0;
    for (int c = 0; c < cell_count_; ++c) attributes |= cells_[size_t(c)];
    if (attributes & (uint32_t(BLINK_ATTRIBUTE) << 8)) phases |= int((frame_number >> CHARACTER_BLINK_SHIFT) & 1) << 1 | 8;
  }
  return phases;
}

int Renderer::cell_of_address(const Registers& r, const ScanState& scan, uint16_t ma, int chars) {
  // MA advances by one every 1, 2 or 4 characters from the row start.
  const int c = int(uint16_t(ma - scan.row_start)) << count_shift(r.crtc);
  return c < chars ? c : -1;
}

int Renderer::count_shift(const Crtc& crtc) {
  return (crtc.reg[Crtc::MODE_CONTROL] & Crtc::MODE_COUNT_BY_2) ? 1
         : (crtc.reg[Crtc::UNDERLINE] & Crtc::UNDERLINE_COUNT_BY_4) ? 2
                                                                     : 0;
}

void Renderer::planar_dots(int chars, int char_dots) {
  uint8_t* d = dots_.data();
  for (int c = 0; c < chars; ++c, d += char_dots) {
    const uint32_t cell = cells_[size_t(c)];
    // Each dot byte holds 0 or 1, so shifting by up to 3 never carries into the neighbouring dot.
    // Planes 0 and 2 both 80h make the first dot 1 + 4 = 5.
    const uint64_t eight = PLANE_DOTS[cell & 0xFF] | PLANE_DOTS[(cell >> 8) & 0xFF] << 1 |
                           PLANE_DOTS[(cell >> 16) & 0xFF] << 2 | PLANE_DOTS[cell >> 24] << 3;
    std::memcpy(d, &eight, 8);
    if (char_dots == MAX_CHAR_DOTS) d[8] = 0;
  }
}

void Renderer::nibble_dots(int chars, int char_dots) {
  uint8_t* d = dots_.data();
  for (int c = 0; c < chars; ++c, d += char_dots) {
    const uint32_t cell = cells_[size_t(c)];
    for (int p = 0; p < VideoMemory::PLANES; ++p) {
      const uint8_t b = uint8_t(cell >> (8 * p));
      d[2 * p] = b >> 4;
      d[2 * p + 1] = b & 0x0F;
    }
    if (char_dots == MAX_CHAR_DOTS) d[8] = 0;
  }
}

int Renderer::fetch_line(const Registers& r, const VideoMemory& vram, const ScanState& scan) {
  // One character more than the display, for the panned-in dots at the right edge.
  const int chars = std::min(r.crtc.display_chars(), r.crtc.horizontal_total_chars());
  return fetch(r, vram, scan, chars + 1);
}

void Renderer::draw_line(const Registers& r, const VideoMemory& vram, const ScanState& scan, uint64_t frame_number,
                         uint32_t* out, int width) {
  fetch_line(r, vram, scan);
  draw_fetched(r, vram, scan, frame_number, out, width);
}

Renderer::LinePlan Renderer::plan_line(const Registers& r, const ScanState& scan, int width) const {
  LinePlan p;
  p.chars = std::min(r.crtc.display_chars(), r.crtc.horizontal_total_chars());
  p.char_dots = r.seq.char_dots();
  const bool eight_bit = r.attr.eight_bit();
  const int line_pixels = eight_bit ? p.chars * p.char_dots / 2 : p.chars * p.char_dots;
  p.pixels = std::min(width, line_pixels);

  const uint8_t pan_value = (scan.split && r.attr.split_resets_panning()) ? 0 : scan.panning;
  if (p.char_dots == MAX_CHAR_DOTS)
    p.shift = pan_value < PAN_NONE_9DOT ? pan_value + 1 : 0;
  else
    p.shift = pan_value & 7;

  p.graphics = r.attr.graphics();
  if (eight_bit && p.graphics && r.gc.shift_256() && identity_nibbles_ && p.char_dots == 8 && !(p.shift & 1))
    p.path = LinePlan::Path::BYTES;
  else if (!eight_bit && (!p.graphics || (!r.gc.shift_256() && p.char_dots == 8)))
    p.path = LinePlan::Path::CELLS;
  else
    p.path = LinePlan::Path::DOTS;

  // Horizontal blanking that starts inside the display area.
  const int blank_char = r.crtc.blank_start_char();
  p.visible = p.pixels;
  if (blank_char < p.chars)
    p.visible = std::min(p.pixels, eight_bit ? blank_char * p.char_dots / 2 : blank_char * p.char_dots);
  return p;
}

void Renderer::byte_pixels(const uint8_t* bytes, int count, uint32_t* out) const {
  // Four DAC indices per load of a location's planes.
  int x = 0;
  for (; x + 4 <= count; x += 4) {
    uint32_t four;
    std::memcpy(&four, bytes + x, 4);
    out[x] = dac_rgb_[four & 0xFF];
    out[x + 1] = dac_rgb_[(four >> 8) & 0xFF];
    out[x + 2] = dac_rgb_[(four >> 16) & 0xFF];
    out[x + 3] = dac_rgb_[four >> 24];
  }
  for (; x < count; ++x) out[x] = dac_rgb_[bytes[x]];
}

void Renderer::draw_fetched(const Registers& r, const VideoMemory& vram, const ScanState& scan, uint64_t frame_number,
                            uint32_t* out, int width) {
  if (colors_dirty_) refresh_colors(r);
  const LinePlan p = plan_line(r, scan, width);
  const int chars = p.chars, char_dots = p.char_dots, pixels = p.pixels, shift = p.shift;
  const int fetched = chars + 1;
  const size_t dot_count = size_t(fetched) * MAX_CHAR_DOTS + 1;
  if (dots_.size() < dot_count) dots_.resize(dot_count);

  if (p.path == LinePlan::Path::BYTES) {
    // The common 256-colour case: each plane byte is a DAC index, four per character, and the
    // fetched locations laid end to end are the pixels in order.
    byte_pixels(reinterpret_cast<const uint8_t*>(cells_.data()) + shift / 2, pixels, out);
  } else if (p.path == LinePlan::Path::CELLS) {
    // Text and 16-colour lines: colours straight from the cells; a panned line is drawn with
    // its extra character and taken from `shift` dots on.
    if (chars > 0 && pixels == chars * char_dots) {
      // The whole line: a panned one shows the last `char_dots - shift` dots of its first cell,
      // the others in full and the first `shift` dots of the extra cell.
      uint32_t edge[MAX_CHAR_DOTS];
      if (shift == 0) {
        cell_pixels(r, vram, scan, frame_number, 0, chars, out);
      } else {
        cell_pixels(r, vram, scan, frame_number, 0, 1, edge);
        std::copy(edge + shift, edge + char_dots, out);
        cell_pixels(r, vram, scan, frame_number, 1, chars, out + char_dots - shift);
        cell_pixels(r, vram, scan, frame_number, chars, fetched, edge);
        std::copy(edge, edge + shift, out + pixels - shift);
      }
    } else {
      if (line_rgb_.size() < size_t(fetched * char_dots)) line_rgb_.resize(size_t(fetched * char_dots));
      cell_pixels(r, vram, scan, frame_number, 0, fetched, line_rgb_.data());
      std::copy_n(line_rgb_.data() + shift, pixels, out);
    }
  } else {
    if (!p.graphics) {
      text_cells(r, vram, scan, frame_number, 0, fetched);
      text_dots(fetched, char_dots);
    } else if (r.gc.shift_256())
      nibble_dots(fetched, char_dots);
    else
      planar_dots(fetched, char_dots);
    const uint8_t* d = dots_.data() + shift;
    if (r.attr.eight_bit()) {
      for (int x = 0; x < pixels; ++x)
        out[x] = dac_rgb_[uint8_t(nibble_[d[2 * x]] << 4 | nibble_[d[2 * x + 1]])];
    } else {
      for (int x = 0; x < pixels; ++x) out[x] = attr_rgb_[d[x]];
    }
  }
  std::fill(out + p.visible, out + width, BLACK);
}

bool Renderer::draws_dac_bytes(const Registers& r, const ScanState& scan, int width) const {
  return plan_line(r, scan, width).path == LinePlan::Path::BYTES;
}

ColorSet Renderer::shown_colors(const Registers& r, const uint32_t* cells, int count) {
  ColorSet set{};
  auto add = [&set](uint8_t index) { set[index >> 6] |= uint64_t(1) << (index & 63); };
  // The border beside the display shows the overscan colour; the display bytes of the cells
  // (all of them: a set of more entries than are shown only redraws more often), a cell equal
  // to the one before adding nothing (runs of one colour).
  add(r.attr.reg[AttributeController::OVERSCAN]);
  for (int c = 0; c < count; ++c) {
    if (c > 0 && cells[c] == cells[c - 1]) continue;
    for (int b = 0; b < VideoMemory::PLANES; ++b) add(uint8_t(cells[c] >> (8 * b)));
  }
  return set;
}

bool Renderer::colors_changed_since(const Registers& r, const ColorSet& set, uint64_t generation) {
  if (colors_dirty_) refresh_colors(r);
  if (generation != changed_mask_since_ || color_generation_ != changed_mask_at_) {
    changed_mask_ = {};
    for (int i = 0; i < Dac::COLORS; ++i)
      if (dac_changed_at_[size_t(i)] > generation) changed_mask_[size_t(i >> 6)] |= uint64_t(1) << (i & 63);
    changed_mask_since_ = generation;
    changed_mask_at_ = color_generation_;
  }
  uint64_t both = 0;
  for (size_t w = 0; w < set.size(); ++w) both |= set[w] & changed_mask_[w];
  return both != 0;
}

void Renderer::cell_pixels(const Registers& r, const VideoMemory& vram, const ScanState& scan, uint64_t frame_number,
                           int first, int end, uint32_t* out) {
  if (r.attr.graphics()) {
    planar_pixels(cells_.data() + first, end - first, out);
  } else {
    text_cells(r, vram, scan, frame_number, first, end);
    text_pixels(first, end, r.seq.char_dots(), out);
  }
}

bool Renderer::draws_cells_apart(const Registers& r, const ScanState& scan, int width) const {
  return plan_line(r, scan, width).path != LinePlan::Path::DOTS;
}

PixelSpan Renderer::draw_changed_cells(const Registers& r, const VideoMemory& vram, const ScanState& scan,
                                       uint64_t frame_number, uint32_t* out, int width, const uint32_t* old_cells) {
  if (colors_dirty_) refresh_colors(r);
  const LinePlan p = plan_line(r, scan, width);
  const uint32_t* const cells = cells_.data();
  const int count = cell_count_;
  // Runs of changed cells, a run taking in up to RUN_GAP_CELLS equal cells between two
  // changes rather than starting again.
  constexpr int RUN_GAP_CELLS = 2;
  constexpr int BYTES_PER_CELL = 4;
  if (p.path == LinePlan::Path::CELLS && line_rgb_.size() < size_t((p.chars + 1) * p.char_dots))
    line_rgb_.resize(size_t((p.chars + 1) * p.char_dots));
  PixelSpan changed{width, 0};
  int c = 0;
  for (;;) {
    while (c < count && cells[c] == old_cells[c]) ++c;
    if (c == count) break;
    int end = c + 1;
    for (int k = end; k < count && k - end <= RUN_GAP_CELLS; ++k)
      if (cells[k] != old_cells[k]) end = k + 1;
    PixelSpan span;
    if (p.path == LinePlan::Path::BYTES) {
      // Pixel x shows byte x + shift / 2 of the cells laid end to end, four bytes a cell.
      span.begin = std::max(0, BYTES_PER_CELL * c - p.shift / 2);
      span.end = std::min(p.visible, BYTES_PER_CELL * end - p.shift / 2);
      if (span.begin < span.end)
        byte_pixels(reinterpret_cast<const uint8_t*>(cells) + span.begin + p.shift / 2, span.end - span.begin,
                    out + span.begin);
    } else {
      // Text and 16 colours: cell c makes dots char_dots x c onwards, pixel x shows dot
      // x + shift. The cell after the display shows only when the line is panned.
      const int last = std::min(end, p.shift == 0 ? p.chars : p.chars + 1);
      span.begin = std::max(0, p.char_dots * c - p.shift);
      span.end = std::min(p.visible, p.char_dots * last - p.shift);
      if (span.begin < span.end) {
        if (p.shift == 0 && span.end == p.char_dots * last) {
          cell_pixels(r, vram, scan, frame_number, c, last, out + span.begin);
        } else {
          uint32_t* const dots = line_rgb_.data();
          cell_pixels(r, vram, scan, frame_number, c, last, dots + p.char_dots * c);
          std::copy(dots + span.begin + p.shift, dots + span.end + p.shift, out + span.begin);
        }
      }
    }
    if (span.begin < span.end) {
      changed.begin = std::min(changed.begin, span.begin);
      changed.end = std::max(changed.end, span.end);
    }
    c = end;
  }
  return changed;
}

}  // namespace pc::vga
