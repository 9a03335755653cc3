// Previews: every picture decoded back from its binary layout and shown the way its scene
// shows it (palette, row height, placement), so that what is looked at is what is stored.
// The scene palettes below are the scenes' own tables, repeated here only for previews.
#include <cmath>
#include <numbers>
#include <string>

#include "tools/time_art/art_canvas.h"
#include "tools/time_art/pictures.h"
#include "parts/time/data/time_art_layout.h"

namespace time_art {
namespace {

// The bar preview adds 8 to lit pixels, so entries 0-7 are unlit texture and stay black whatever
// their shade, while 8-15 are the same shades lit. Shade 5 shows as black when unlit and as entry
// 13, {49, 1, 0}, when lit.
const Palette VU_PREVIEW_PALETTE{{0, 0, 0},  {0, 0, 0},  {0, 0, 0},  {0, 0, 0},  {0, 0, 0},  {0, 0, 0},  {0, 0, 0},  {0, 0, 0},
                                 {0, 0, 0},  {22, 0, 0}, {29, 0, 0}, {36, 0, 0}, {43, 0, 0}, {49, 1, 0}, {56, 1, 0}, {63, 1, 0}};

// Only entries 17-30 are lit, with the peak at 24. The black run on both sides lets a 15-entry
// window slide over the ramp so that the pulse enters and leaves the word.
const Palette PULSE_PREVIEW_RAMP{{0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},
                                 {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},
                                 {0, 0, 0},   {8, 8, 0},   {16, 16, 0}, {24, 23, 0}, {31, 31, 0}, {39, 38, 0}, {47, 46, 0}, {55, 54, 0},
                                 {63, 61, 0}, {54, 52, 0}, {45, 43, 0}, {36, 34, 0}, {27, 26, 0}, {18, 17, 0}, {9, 8, 0},   {0, 0, 0},
                                 {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},
                                 {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0},   {0, 0, 0}};

// There is no entry for value 3, so the globe frames must keep to values 0-2.
const Palette GLOBE_PREVIEW_PALETTE{{0, 0, 0}, {0, 0, 63}, {0, 63, 0}};

// Entry 0 is a very dark green rather than pure black, so the ground around the portrait takes on
// the tint too.
const Palette GREEN_PREVIEW_RAMP{{0, 1, 0},   {0, 5, 0},   {1, 9, 0},   {2, 13, 0},  {4, 17, 0},  {6, 22, 0},  {8, 26, 0},  {11, 30, 0},
                                 {15, 34, 0}, {18, 38, 0}, {23, 42, 0}, {27, 46, 0}, {32, 50, 0}, {37, 55, 0}, {44, 59, 0}, {51, 63, 0}};
// Green reaches its maximum of 63 at entry 8; from there on only red and blue still rise, which
// carries the brighter levels from yellow-green towards white.
const Palette FADE_PREVIEW_MIDDLE{{0, 1, 0},    {0, 5, 0},    {1, 10, 0},   {3, 17, 0},   {8, 26, 0},   {15, 35, 0},
                                  {25, 45, 0},  {37, 54, 0},  {52, 63, 0},  {53, 63, 7},  {55, 63, 13}, {56, 63, 19},
                                  {57, 63, 26}, {58, 63, 32}, {59, 63, 38}, {60, 63, 45}};
// Here even level 1 has full green, so only level 0 stays dark and the figure is close to a flat
// bright shape.
const Palette FADE_PREVIEW_LAST{{0, 1, 0},    {52, 63, 0},  {52, 63, 0},  {53, 63, 4},  {54, 63, 9},  {54, 63, 13},
                                {55, 63, 17}, {56, 63, 21}, {57, 63, 25}, {58, 63, 30}, {59, 63, 34}, {60, 63, 38},
                                {60, 63, 42}, {61, 63, 47}, {61, 63, 51}, {62, 63, 55}};

// 63 is the full 6-bit component, so every colour except 0 becomes the same white and only the
// outline of the picture is left.
Palette silhouette_palette() {
  Palette p(PALETTE_COLOURS, Rgb6{63, 63, 63});
  p[0] = {0, 0, 0};
  return p;
}

constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 200;
constexpr int GAP_PX = 8;

// Copies value 0 like any other, so a picture's black replaces what lay beneath it. Pixels that
// fall outside the target are dropped, which allows negative or overhanging positions.
void paste(IndexImage& into, const IndexImage& picture, int x0, int y0) {
  for (int y = 0; y < picture.height_rows(); ++y)
    for (int x = 0; x < picture.width_px(); ++x) {
      if (x0 + x >= 0 && x0 + x < into.width_px() && y0 + y >= 0 && y0 + y < into.height_rows()) into.at(x0 + x, y0 + y) = picture.at(x, y);
    }
}

// Lays tiles out row by row in a grid whose cell size comes from the first tile. The list must not
// be empty, columns must be positive, and the tiles should share one size or they will not fit
// their cells.
RgbImage sheet(const std::vector<RgbImage>& tiles, int columns) {
  const int tw = tiles.front().width_px(), th = tiles.front().height_px();
  // Rounds up so that a partly filled last row still gets its space: 5 tiles in 3 columns give (5
  // + 2) / 3 = 2 rows.
  const int rows = (static_cast<int>(tiles.size()) + columns - 1) / columns;
  RgbImage out(columns * tw + (columns + 1) * GAP_PX, rows * th + (rows + 1) * GAP_PX);
  for (int y = 0; y < out.height_px(); ++y)
    for (int x = 0; x < out.width_px(); ++x) out.set(x, y, 40, 40, 48);
  for (std::size_t i = 0; i < tiles.size(); ++i) {
    const int c = static_cast<int>(i) % columns, r = static_cast<int>(i) / columns;
    out.blit(tiles[i], GAP_PX + c * (tw + GAP_PX), GAP_PX + r * (th + GAP_PX));
  }
  return out;
}

void preview_vu(const std::string& folder) {
  const auto bytes = make_vu_texture();
  const IndexImage texture = unpack_planar(bytes.data(), VU_TEXTURE_WIDTH_PX, VU_TEXTURE_HEIGHT_ROWS, VU_TEXTURE_SHOWN_PLANES);
  // Bars of assorted heights over the texture, as the scene shows them (colour 8 + value
  // where a bar is lit, the base line always lit).
  IndexImage screen(VU_TEXTURE_WIDTH_PX, VU_TEXTURE_HEIGHT_ROWS, 0);
  for (int y = 0; y < screen.height_rows(); ++y)
    for (int x = 0; x < screen.width_px(); ++x) {
      const int bar = x / static_cast<int>(VU_BAR_WIDTH_PX);
      // The product of sine and cosine stays within -1 to 1, so bars are 2 to 42 rows high and top
      // lies between 44 and 4. Bar 0 has sine 0, hence height 22 and top 24, and lights rows
      // 25-46.
      const int top = 46 - static_cast<int>(std::lround(22 + 20 * std::sin(bar * 0.9) * std::cos(bar * 0.37)));
      const bool lit = y == static_cast<int>(VU_BASE_LINE_ROW) || (bar < static_cast<int>(VU_BAR_COUNT) && y > top);
      // The sum stays inside the 16 palette entries only while texture values are at most 7.
      screen.at(x, y) = static_cast<std::uint8_t>((lit ? 8 : 0) + texture.at(x, y));
    }
  // With the vertical display end at 376, rows 0-46 show 8 scan lines each and the base
  // line row only its first.
  constexpr int SHOWN_SCAN_LINES = 377;
  IndexImage scan_lines(VU_TEXTURE_WIDTH_PX, SHOWN_SCAN_LINES, 0);
  for (int line = 0; line < SHOWN_SCAN_LINES; ++line)
    for (int x = 0; x < scan_lines.width_px(); ++x) scan_lines.at(x, line) = screen.at(x, line / 8);
  write_png(folder + "/vu_bars.png", render_preview(scan_lines, VU_PREVIEW_PALETTE, 1, 3));
}

void preview_strip(const std::string& folder) {
  const auto bytes = make_time_strip();
  const IndexImage strip = unpack_planar(bytes.data(), TIME_STRIP_WIDTH_PX, TIME_STRIP_HEIGHT_ROWS, TIME_STRIP_PLANES);
  std::vector<RgbImage> tiles;
  // The first tile lights every band in the ramp's peak colour, so the whole word can be judged
  // before the pulse tiles show parts of it.
  Palette all_lit(PALETTE_COLOURS, Rgb6{63, 61, 0});
  all_lit[0] = {0, 0, 0};
  tiles.push_back(render_preview(strip, all_lit, static_cast<int>(TIME_STRIP_SCAN_LINES_PER_ROW)));
  for (int frame : {6, 12, 18, 24}) {
    // DAC colour c (1-16) shows ramp colour frame + c - 1.
    Palette p(PALETTE_COLOURS, Rgb6{0, 0, 0});
    // The peak, ramp entry 24, falls on colour 25 - frame: 13 at frame 12, 7 at frame 18 and 1 at
    // frame 24, so the pulse runs towards lower bands. The highest index read is 24 + 15 - 1 = 38,
    // inside the ramp's 48 entries.
    for (int c = 1; c < 16; ++c) p[c] = PULSE_PREVIEW_RAMP[frame + c - 1];
    tiles.push_back(render_preview(strip, p, static_cast<int>(TIME_STRIP_SCAN_LINES_PER_ROW)));
  }
  write_png(folder + "/time_strip.png", sheet(tiles, 1));
}

void preview_dial(const std::string& folder) {
  const auto bytes = make_dial_face();
  Palette palette = read_palette(bytes.data(), PALETTE_COLOURS);
  // The hand colours replace whatever the stored palette holds there. They share one grey, so the
  // face does not show through a hand.
  for (std::size_t c = DIAL_HAND_FIRST_COLOUR; c < PALETTE_COLOURS; ++c) palette[c] = {DIAL_HAND_GREY, DIAL_HAND_GREY, DIAL_HAND_GREY};
  IndexImage page(SCREEN_W, SCREEN_H, 0);
  paste(page, unpack_planar(bytes.data() + DIAL_FACE_TOP_OFFSET, DIAL_FACE_WIDTH_PX, DIAL_FACE_HALF_ROWS, DIAL_FACE_PLANES), DIAL_FACE_PAGE_X_PX,
        DIAL_FACE_PAGE_Y_ROWS);
  // The face is stored as two separately packed halves; the lower one has to land exactly
  // DIAL_FACE_HALF_ROWS below the upper one to join without a seam.
  paste(page, unpack_planar(bytes.data() + DIAL_FACE_BOTTOM_OFFSET, DIAL_FACE_WIDTH_PX, DIAL_FACE_HALF_ROWS, DIAL_FACE_PLANES), DIAL_FACE_PAGE_X_PX,
        DIAL_FACE_PAGE_Y_ROWS + DIAL_FACE_HALF_ROWS);
  // This copy must be taken before the hands are drawn, because they change the page itself.
  IndexImage face_only = page;
  // Two hands at ten past ten, drawn the way the scene reaches them (plane 3 set).
  auto hand = [&](double angle, double reach_px, double reach_rows) {
    const int x1 = 157 + static_cast<int>(std::lround(std::cos(angle) * reach_px));
    const int y1 = 100 - static_cast<int>(std::lround(std::sin(angle) * reach_rows));
    const int steps = 200;
    for (int i = 0; i < steps; ++i) {
      const int x = 157 + static_cast<int>(std::lround((x1 - 157) * i / static_cast<double>(steps)));
      const int y = 100 + static_cast<int>(std::lround((y1 - 100) * i / static_cast<double>(steps)));
      // Setting the bit with OR leaves a pixel unchanged when neighbouring steps round to the same
      // place or the two hands cross; adding 8 would overflow the palette there.
      page.at(x, y) = static_cast<std::uint8_t>(page.at(x, y) | 8);
    }
  };
  // Ten minutes is a sixth of a turn clockwise from twelve: 90 - 60 = 30 degrees above three
  // o'clock.
  hand(std::numbers::pi / 2 - 2 * std::numbers::pi * 10 / 60, DIAL_LONG_HAND_REACH_PX, DIAL_LONG_HAND_REACH_ROWS);
  // 10.17 is ten hours plus ten minutes as a fraction of an hour, so the short hand stands a
  // little past the ten.
  hand(std::numbers::pi / 2 - 2 * std::numbers::pi * 10.17 / 12, DIAL_SHORT_HAND_REACH_PX, DIAL_SHORT_HAND_REACH_ROWS);
  IndexImage face_box(DIAL_FACE_WIDTH_PX, DIAL_FACE_ROWS, 0);
  for (int y = 0; y < face_box.height_rows(); ++y)
    for (int x = 0; x < face_box.width_px(); ++x) face_box.at(x, y) = page.at(x + DIAL_FACE_PAGE_X_PX, y + DIAL_FACE_PAGE_Y_ROWS);
  write_png(folder + "/dial_face_large.png", render_preview(face_box, palette, 2, 5));
  write_png(folder + "/dial_face.png", sheet({render_preview(face_only, palette, 2, 3), render_preview(page, palette, 2, 3)}, 2));
}

void preview_globe(const std::string& folder) {
  const auto bytes = make_globe_frames();
  std::vector<RgbImage> tiles;
  for (std::size_t f = 0; f < GLOBE_FRAME_COUNT; ++f) {
    // Frames lie back to back without headers, so a frame's start is its number times the frame
    // size.
    const IndexImage frame = unpack_planar(bytes.data() + f * GLOBE_FRAME_BYTES, GLOBE_WIDTH_PX, GLOBE_HEIGHT_ROWS, GLOBE_PLANES);
    tiles.push_back(render_preview(frame, GLOBE_PREVIEW_PALETTE, 2));
  }
  write_png(folder + "/globe_frames.png", sheet(tiles, 6));
  const IndexImage first = unpack_planar(bytes.data(), GLOBE_WIDTH_PX, GLOBE_HEIGHT_ROWS, GLOBE_PLANES);
  // A sheet of one tile simply adds the grey margin, which makes the edge of the black frame
  // visible.
  write_png(folder + "/globe_frame_00.png", sheet({render_preview(first, GLOBE_PREVIEW_PALETTE, 2, 5)}, 1));
}

void preview_portrait(const std::string& folder) {
  const auto bytes = make_portrait_picture();
  const Palette own = read_palette(bytes.data(), PALETTE_COLOURS);
  IndexImage screen(SCREEN_W, SCREEN_H, 0);
  // Where slots 21 and 22 show it: screen pixels 40-231, rows 30-162.
  paste(screen, unpack_planar(bytes.data() + PORTRAIT_PICTURE_OFFSET, PORTRAIT_WIDTH_PX, PORTRAIT_HEIGHT_ROWS, PORTRAIT_PLANES), 40, 30);
  write_png(folder + "/portrait.png", render_preview(screen, own, 2));
  write_png(folder + "/portrait_large.png",
            render_preview(unpack_planar(bytes.data() + PORTRAIT_PICTURE_OFFSET, PORTRAIT_WIDTH_PX, PORTRAIT_HEIGHT_ROWS, PORTRAIT_PLANES), own, 2, 4));
  // The same pixel values are shown under three ramps, which only reads well if brightness rises
  // with the value.
  write_png(folder + "/portrait_ramps.png",
            sheet({render_preview(screen, GREEN_PREVIEW_RAMP, 2), render_preview(screen, FADE_PREVIEW_MIDDLE, 2),
                   render_preview(screen, FADE_PREVIEW_LAST, 2)},
                  3));
}

void preview_zoom(const std::string& folder) {
  const auto zoom = make_zoom_images();
  const auto blast = make_blast_pictures();
  // The blast pictures are shown with this palette too; none is read from their own data.
  const Palette palette = read_palette(zoom.data() + ZOOM_PALETTE_OFFSET, PALETTE_COLOURS);
  std::vector<IndexImage> screens;
  for (const ZoomSprite& s : ZOOM_SPRITES) {
    IndexImage screen(SCREEN_W, SCREEN_H, 0);
    paste(screen, unpack_planar(zoom.data() + s.offset, s.width_px, s.height_rows, ZOOM_SPRITE_PLANES), s.screen_x_px, s.screen_y_rows);
    screens.push_back(screen);
  }
  // The order of these pushes is the order of the sequence: sprites, full zoom picture, then blast
  // pictures. The numbered files below index into it from 0, so an insertion here changes what
  // they show.
  screens.push_back(unpack_interleaved(zoom.data() + ZOOM_PICTURE_OFFSET));
  for (std::size_t offset : BLAST_PICTURE_OFFSETS) screens.push_back(unpack_interleaved(blast.data() + offset));
  std::vector<RgbImage> tiles;
  for (const IndexImage& s : screens) tiles.push_back(render_preview(s, palette, 2));
  // The silhouette is made from the last blast picture, so it must follow the loop that adds
  // those.
  tiles.push_back(render_preview(screens.back(), silhouette_palette(), 2));
  write_png(folder + "/zoom_sequence.png", sheet(tiles, 4));
  write_png(folder + "/zoom_screen_5.png", render_preview(screens[5], palette, 2, 3));
  write_png(folder + "/zoom_screen_3.png", render_preview(screens[3], palette, 2, 3));
}

}  // namespace

// Each call generates its pictures afresh and shares nothing with the others, so their order is
// free. An exception ends the run and leaves the PNGs written before it in the folder.
void write_previews(const std::string& folder) {
  preview_vu(folder);
  preview_strip(folder);
  preview_dial(folder);
  preview_globe(folder);
  preview_portrait(folder);
  preview_zoom(folder);
}

}  // namespace time_art
