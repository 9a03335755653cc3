#include "parts/vector/text_pages_art.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "parts/common/planar_glyph.h"
#include "pc/fonts/rom_fonts.h"

namespace parts::vector {

namespace {

constexpr size_t GLYPH_WIDTH = 16;
constexpr size_t PLANES = 3;
// Six-bit gold ramp for DAC colours 8 to 15 (8 is black: a hidden pixel).
constexpr std::array<uint8_t, PAGE_FONT_PALETTE_BYTES> PAGE_FONT_PALETTE = {
    0, 0, 0, 28, 28, 0, 34, 33, 0, 39, 39, 0, 45, 45, 0, 51, 50, 0, 57, 56, 0, 63, 62, 0};

constexpr uint8_t SHADOW_VALUE = 1;
// The first row of the 8 x 16 set that the 15 rows take (its row 0 is blank in every letter).
constexpr size_t SOURCE_FIRST_ROW = 1;

using Pixels = std::array<std::array<uint8_t, GLYPH_WIDTH>, PAGE_GLYPH_ROWS>;

// Letter pixels: bright at the top, darker toward the bottom (values 7 down to 3).
uint8_t body_value(size_t row) { return uint8_t(7 - (row * 5) / PAGE_GLYPH_ROWS); }

Pixels letter(uint8_t code) {
  Pixels px{};
  for (size_t r = 0; r < PAGE_GLYPH_ROWS; ++r) {
    const uint8_t bits = pc::FONT_8X16[code * pc::FONT_8X16_LINES + SOURCE_FIRST_ROW + r];
    for (size_t c = 0; c < GLYPH_WIDTH; ++c)
      if (bits & (0x80 >> (c / 2))) px[r][c] = body_value(r);
  }
  // A shadow one pixel right and down, where the letter leaves the pixel clear.
  Pixels out = px;
  for (size_t r = 1; r < PAGE_GLYPH_ROWS; ++r)
    for (size_t c = 1; c < GLYPH_WIDTH; ++c)
      if (px[r][c] == 0 && px[r - 1][c - 1] != 0) out[r][c] = SHADOW_VALUE;
  return out;
}

// The three pictures: a diamond, a heart and a five-pointed star, shaded from the centre.
Pixels picture(char which) {
  Pixels px{};
  const double cx = 7.5, cy = 7.0;
  for (size_t r = 0; r < PAGE_GLYPH_ROWS; ++r) {
    for (size_t c = 0; c < GLYPH_WIDTH; ++c) {
      const double x = (double(c) + 0.5 - cx) / 7.0, y = (double(r) + 0.5 - cy) / 7.0;
      bool inside = false;
      if (which == '#') {
        inside = std::abs(x) + std::abs(y) <= 1.0;
      } else if (which == '%') {
        const double hx = x * 1.15, hy = -y * 1.15 + 0.25;
        const double a = hx * hx + hy * hy - 0.55;
        inside = a * a * a - hx * hx * hy * hy * hy <= 0.0;
      } else {
        const double rr = std::sqrt(x * x + y * y);
        const double ang = std::atan2(x, -y);
        const double k = std::cos(5.0 * ang);
        inside = rr <= 0.45 + 0.5 * std::max(0.0, k) * std::max(0.0, k);
      }
      if (!inside) continue;
      const double d = std::sqrt(x * x + y * y);
      px[r][c] = uint8_t(std::clamp(7L - std::lround(d * 4.5), 2L, 7L));
    }
  }
  return px;
}

void store_glyph(const Pixels& px, uint8_t* out) {
  for (size_t p = 0; p < PLANES; ++p) {
    for (size_t r = 0; r < PAGE_GLYPH_ROWS; ++r) {
      uint16_t row = 0;
      for (size_t c = 0; c < GLYPH_WIDTH; ++c)
        if (px[r][c] & (1 << p)) row = uint16_t(row | (0x8000 >> c));
      out[p * 2 * PAGE_GLYPH_ROWS + 2 * r] = uint8_t(row >> 8);
      out[p * 2 * PAGE_GLYPH_ROWS + 2 * r + 1] = uint8_t(row);
    }
  }
}

// Page ops (the engine's byte codes).
constexpr uint8_t PAGE_OP_EFFECT = TEXT_OP_EFFECT, PAGE_OP_WAIT = TEXT_OP_WAIT, PAGE_OP_CLEAR = TEXT_OP_CLEAR,
                  PAGE_OP_GO = TEXT_OP_GO;
constexpr uint8_t UNREAD = 0x00;
constexpr uint8_t REVEAL = 0x01, HIDE = 0x00;

struct PagePlan {
  uint16_t reveal_effect;
  uint16_t wait_frames;
  uint16_t hide_effect;
};
constexpr std::array<PagePlan, TEXT_PAGE_COUNT> PAGE_PLANS = {{
    {2, 420, 1}, {3, 600, 1}, {2, 600, 3}, {2, 600, 3}}};

const std::array<std::vector<std::string_view>, TEXT_PAGE_COUNT> PAGE_LINES = {{
    {
        "                    ",
        " THE LATTICE GUILD  ",
        "                    ",
        "      PRESENTS      ",
        "                    ",
        "  # PRISM GARDEN #  ",
        "                    ",
        "  A VECTOR JOURNEY  ",
    },
    {
        "CODE, SOLIDS, BALLS ",
        "                    ",
        "     NIB TALLOW     ",
        "                    ",
        "MUSIC AND SOUNDWORK ",
        "                    ",
        "    ORLA QUENBY     ",
        "                    ",
        "GRAPHICS - PIM FEARN",
    },
    {
        "     GREETINGS      ",
        "                    ",
        " THE MOSS ENGINE    ",
        " QUARTZ COLLECTIVE  ",
        " PAPER TIGERS       ",
        " THE NIGHT BAKERY   ",
        " FLUX WEAVERS       ",
        " ^ ALL OF YOU ^     ",
        "                    ",
    },
    {
        "                    ",
        " 100% FLAT SHADING  ",
        " NO FLOATS WERE HURT",
        "                    ",
        "WRITE TO THE GUILD -",
        " BOX 42, OLD DOCKS  ",
        "                    ",
        "  % STAY CURIOUS %  ",
        "                    ",
    },
}};

void put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}

void put_effect(std::vector<uint8_t>& out, uint16_t effect, uint8_t direction) {
  out.push_back(PAGE_OP_EFFECT);
  out.push_back(UNREAD);
  put16(out, effect);
  out.push_back(direction);
  out.push_back(UNREAD);
}

}  // namespace

const std::array<uint8_t, PAGE_FONT_BYTES>& vector_page_font() {
  static const std::array<uint8_t, PAGE_FONT_BYTES> font = [] {
    std::array<uint8_t, PAGE_FONT_BYTES> f{};
    std::copy(PAGE_FONT_PALETTE.begin(), PAGE_FONT_PALETTE.end(), f.begin());
    for (size_t i = 0; i < VECTOR_FONT_ORDER.size(); ++i) {
      const char ch = VECTOR_FONT_ORDER[i];
      const Pixels px = (ch == '#' || ch == '%' || ch == '^') ? picture(ch)
                        : ch == ' '                          ? Pixels{}
                                                             : letter(uint8_t(ch));
      store_glyph(px, f.data() + PAGE_FONT_GLYPHS_OFFSET + i * PAGE_GLYPH_BYTES);
    }
    return f;
  }();
  return font;
}

const std::array<uint8_t, WIPE_MASKS_BYTES>& wipe_masks() {
  static const std::array<uint8_t, WIPE_MASKS_BYTES> masks = [] {
    std::array<uint8_t, WIPE_MASKS_BYTES> m{};
    // Mask k (1-57) holds the pixels whose angle, clockwise from twelve o'clock about the
    // cell's centre, is below k / 58 of a turn; mask 58 holds all.
    const double cx = 8.0, cy = 7.5;
    for (size_t k = 1; k < WIPE_MASK_COUNT; ++k) {
      const double limit = 2.0 * std::numbers::pi * double(k) / double(WIPE_FULL_MASK);
      for (size_t r = 0; r < PAGE_GLYPH_ROWS; ++r) {
        for (size_t c = 0; c < GLYPH_WIDTH; ++c) {
          double a = std::atan2(double(c) + 0.5 - cx, -(double(r) + 0.5 - cy));
          if (a < 0) a += 2.0 * std::numbers::pi;
          if (k == WIPE_FULL_MASK || a < limit)
            m[k * WIPE_MASK_BYTES + 2 * r + c / 8] |= uint8_t(0x80 >> (c % 8));
        }
      }
    }
    return m;
  }();
  return masks;
}

const std::vector<std::string_view>& text_page_lines(int page) {
  if (page < 1 || page > TEXT_PAGE_COUNT) throw std::out_of_range("text page " + std::to_string(page));
  return PAGE_LINES[size_t(page - 1)];
}

std::vector<uint8_t> text_page_bytes(int page) {
  const PagePlan& plan = PAGE_PLANS.at(size_t(page - 1));
  std::vector<uint8_t> out;
  put_effect(out, plan.reveal_effect, REVEAL);
  out.push_back(PAGE_OP_CLEAR);
  for (std::string_view line : text_page_lines(page)) {
    if (line.size() != size_t(TEXT_PAGE_COLUMNS))
      throw std::logic_error("text page " + std::to_string(page) + ": a line is not 20 characters");
    for (char ch : line) {
      if (VECTOR_FONT_ORDER.find(ch) == std::string_view::npos)
        throw std::logic_error(std::string("text page: no glyph for '") + ch + "'");
      out.push_back(uint8_t(ch));
    }
  }
  out.push_back(PAGE_OP_GO);
  out.push_back(PAGE_OP_WAIT);
  out.push_back(UNREAD);
  put16(out, plan.wait_frames);
  put_effect(out, plan.hide_effect, HIDE);
  out.push_back(PAGE_OP_GO);
  return out;
}

}  // namespace parts::vector
