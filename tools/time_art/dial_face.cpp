#include "tools/time_art/art_canvas.h"
#include "tools/time_art/pictures.h"
#include "tools/time_art/time_art_layout.h"

namespace time_art {

std::vector<std::uint8_t> make_dial_face() {
  Palette palette(PALETTE_COLOURS, Rgb6{DIAL_HAND_GREY, DIAL_HAND_GREY, DIAL_HAND_GREY});
  for (unsigned i = 0; i < DIAL_HAND_FIRST_COLOUR; ++i) palette[i] = {static_cast<std::uint8_t>(i * 9), static_cast<std::uint8_t>(i * 9), static_cast<std::uint8_t>(i * 9)};
  IndexImage face(DIAL_FACE_WIDTH_PX, DIAL_FACE_ROWS, 0);
  for (int y = 0; y + 1 < face.height_rows(); ++y)
    for (int x = 0; x < face.width_px(); ++x) {
      const double dx = x - 93.0, dy = (y - 78.0) * PIXEL_ASPECT;
      if (dx * dx + dy * dy < 88.0 * 88.0) face.at(x, y) = 3;
    }
  std::vector<std::uint8_t> out;
  append_palette(out, palette);
  for (int half = 0; half < 2; ++half) {
    IndexImage part(DIAL_FACE_WIDTH_PX, DIAL_FACE_HALF_ROWS);
    for (int y = 0; y < part.height_rows(); ++y)
      for (int x = 0; x < part.width_px(); ++x) part.at(x, y) = face.at(x, y + half * DIAL_FACE_HALF_ROWS);
    const auto bytes = pack_planar(part, DIAL_FACE_PLANES);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  out.resize(DIAL_FACE_BYTES, 0);
  return out;
}

}  // namespace time_art
