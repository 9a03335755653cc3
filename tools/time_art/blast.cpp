#include "tools/time_art/art_canvas.h"
#include "tools/time_art/pictures.h"
#include "tools/time_art/time_art_layout.h"

namespace time_art {
namespace {
IndexImage disc(int w, int h, double r) {
  IndexImage image(w, h, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = x + 0.5 - w / 2.0, dy = (y + 0.5 - h / 2.0) * PIXEL_ASPECT;
      if (dx * dx + dy * dy < r * r) image.at(x, y) = 12;
    }
  return image;
}
}  // namespace

std::vector<std::uint8_t> make_zoom_images() {
  Palette palette(PALETTE_COLOURS);
  for (unsigned i = 0; i < PALETTE_COLOURS; ++i) palette[i] = {static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(i * 2), 0};
  std::vector<std::uint8_t> out;
  append_palette(out, palette);
  for (const ZoomSprite& s : ZOOM_SPRITES) {
    const auto bytes = pack_planar(disc(s.width_px, s.height_rows, s.height_rows * 0.5), ZOOM_SPRITE_PLANES);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  const auto bytes = pack_interleaved(disc(320, 200, 110));
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

std::vector<std::uint8_t> make_blast_pictures() {
  std::vector<std::uint8_t> out;
  for (double r : {150.0, 170.0}) {
    const auto bytes = pack_interleaved(disc(320, 200, r));
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

}  // namespace time_art
