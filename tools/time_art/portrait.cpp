#include "tools/time_art/art_canvas.h"
#include "tools/time_art/pictures.h"
#include "tools/time_art/time_art_layout.h"

namespace time_art {

std::vector<std::uint8_t> make_portrait_picture() {
  Palette palette(PALETTE_COLOURS);
  for (unsigned i = 0; i < PALETTE_COLOURS; ++i) palette[i] = {static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(i * 4)};
  IndexImage picture(PORTRAIT_WIDTH_PX, PORTRAIT_HEIGHT_ROWS, 0);
  for (int y = 0; y < picture.height_rows(); ++y)
    for (int x = 0; x < picture.width_px(); ++x) if (x > 0 && y > 0 && x < 191) picture.at(x, y) = static_cast<std::uint8_t>((x / 12) & 15);
  std::vector<std::uint8_t> out;
  append_palette(out, palette);
  const auto bytes = pack_planar(picture, PORTRAIT_PLANES);
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

}  // namespace time_art
