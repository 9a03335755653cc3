// vector_pages OUT_DIR            writes OUT_DIR/<symbol>.bin for the four pieces of artwork
// vector_pages --preview OUT_DIR  writes PNG previews: the balls on black, the font with its
//                                 colours, and the wipe masks
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tools/generator/generator.h"
#include "util/png_io/png_io.h"
#include "tools/vector_pages/vector_pages_art.h"
#include "parts/vector/data/vector_pages_layout.h"

namespace {

using namespace vector_pages;

// 6-bit DAC components to 8 bits.
uint8_t to8(uint8_t c) { return uint8_t(c << 2 | c >> 4); }

// A canvas in 8-bit RGB that starts black. `put` takes x and y in unscaled pixels and fills a
// scale by scale block, so callers size the sheet as scale times their grid and keep x and y
// inside it.
struct Sheet {
  png_io::RgbImage frame;
  Sheet(int w, int h) {
    frame.width = w;
    frame.height = h;
    frame.rgb.assign(size_t(w) * size_t(h) * 3, 0);
  }
  void write(const std::filesystem::path& file) const { png_io::write_rgb(file, frame.width, frame.height, frame.rgb.data()); }
  void put(int x, int y, const uint8_t* rgb6, int scale) {
    for (int dy = 0; dy < scale; ++dy)
      for (int dx = 0; dx < scale; ++dx) {
        // With scale 4, x = 3 and dx = 2 the block's pixel lies in column 14, 42 bytes into its
        // row.
        const size_t at = (size_t(y * scale + dy) * size_t(frame.width) + size_t(x * scale + dx)) * 3;
        for (int c = 0; c < 3; ++c) frame.rgb[at + size_t(c)] = to8(rgb6[c]);
      }
  }
};

void preview(const std::filesystem::path& folder) {
  constexpr int SCALE = 4;
  // Each image byte is a DAC colour number, so three times it is the offset of its colour in the
  // palette; 0, outside the disc, comes out black.
  const auto palette = draw_ball_palette();
  const auto images = draw_ball_images();
  // The height is a blank row, the small balls, two blank rows, the large balls and a last blank
  // row: hence the 4, and the large balls' top at SMALL_BALL_SIZE + 3 below.
  Sheet balls(SCALE * (BALL_RAMPS * (LARGE_BALL_SIZE + 2)), SCALE * (SMALL_BALL_SIZE + LARGE_BALL_SIZE + 4));
  for (size_t k = 0; k < BALL_IMAGE_COUNT; ++k) {
    const int side = int(ball_image_side(k));
    // The small balls come first and the large ones follow in the same ramp order, so the
    // remainder puts both sizes of a ramp in one column.
    const int left = int(k % BALL_RAMPS) * (LARGE_BALL_SIZE + 2);
    const int top = k < BALL_RAMPS ? 1 : SMALL_BALL_SIZE + 3;
    for (int r = 0; r < side; ++r)
      for (int c = 0; c < side; ++c)
        balls.put(left + c, top + r, &palette[3 * images[ball_image_offset(k) + size_t(r * side + c)]], SCALE);
  }
  balls.write(folder / "ball_images.png");

  const auto font = draw_page_font();
  constexpr int COLUMNS = 17;
  // Rounded up, so a last row that is not full still gets its space: 18 glyphs would take (18 +
  // 16) / 17 = 2 rows.
  const int rows = int((PAGE_FONT_ORDER.size() + COLUMNS - 1) / COLUMNS);
  Sheet glyphs(SCALE * COLUMNS * 17, SCALE * rows * 17);
  for (size_t g = 0; g < PAGE_FONT_ORDER.size(); ++g) {
    const uint8_t* bytes = font.data() + PAGE_FONT_GLYPHS_OFFSET + g * PAGE_GLYPH_BYTES;
    for (size_t r = 0; r < PAGE_GLYPH_ROWS; ++r)
      for (size_t c = 0; c < 16; ++c) {
        // Undoes `store_glyph`: the planes follow one another, two bytes a row with the leftmost
        // pixel in the top bit, and plane p gives bit p of v. Column 10, for example, is bit 5 of
        // the row's second byte.
        int v = 0;
        for (size_t p = 0; p < 3; ++p)
          v |= ((bytes[p * 2 * PAGE_GLYPH_ROWS + 2 * r + c / 8] >> (7 - c % 8)) & 1) << p;
        // Shown as with the mask bit set: colour 8 + v, the gold ramp.
        glyphs.put(int(g % COLUMNS) * 17 + int(c), int(g / COLUMNS) * 17 + int(r), &font[3 * size_t(v)], SCALE);
      }
  }
  glyphs.write(folder / "page_font.png");

  const auto masks = draw_wipe_masks();
  // Six-bit components, as `put` expects. Clear pixels are dark grey, not black, which sets each
  // cell off from the black gaps between them.
  const uint8_t on[3] = {63, 62, 0}, off[3] = {8, 8, 8};
  // Ten masks across and six down, room for 60. Mask 0 has no pixel set and shows as a plain grey
  // cell.
  Sheet sweep(SCALE * 10 * 17, SCALE * 6 * 16);
  for (size_t k = 0; k < WIPE_MASK_COUNT; ++k)
    for (size_t r = 0; r < PAGE_GLYPH_ROWS; ++r)
      for (size_t c = 0; c < 16; ++c) {
        const bool set = (masks[k * WIPE_MASK_BYTES + 2 * r + c / 8] >> (7 - c % 8)) & 1;
        sweep.put(int(k % 10) * 17 + int(c), int(k / 10) * 16 + int(r), set ? on : off, SCALE);
      }
  sweep.write(folder / "wipe_masks.png");
}

}  // namespace

int main(int argc, char** argv) {
  // Each size is the constant its generator allocates its vector with, so a change of layout
  // reaches both through the shared header.
  const std::vector<generator::Piece> pieces = {
      {"ball_palette", draw_ball_palette, BALL_PALETTE_BYTES},
      {"ball_images", draw_ball_images, BALL_IMAGES_BYTES},
      {"vector_page_font", draw_page_font, PAGE_FONT_BYTES},
      {"wipe_masks", draw_wipe_masks, WIPE_MASKS_BYTES},
  };
  return generator::run("vector_pages", argc, argv, pieces, preview);
}
