// Binary layouts of the TIME part's pictures, shared by the generator that draws them,
// the scenes that show them and the tests that check them.
//
// Two picture formats are used (all in the 16-colour planar mode 0Dh):
// - PlanarPicture: W x H pixels (W a multiple of 8) stored plane after plane, each plane all
//   H rows of W / 8 bytes, leftmost pixel of a byte in bit 7; a pixel's value is the sum of
//   its bit in plane p times 2^p.
// - InterleavedPicture: 320 x 200 pixels, 4 planes, stored row by row; a row is plane 0's
//   40 bytes, then plane 1's, plane 2's and plane 3's (160 bytes); 32000 bytes.
// A palette is 16 colours of red, green, blue, each a 6-bit DAC value (48 bytes).
#pragma once

#include <array>
#include <cstddef>

namespace time_art {

inline constexpr std::size_t PALETTE_COLOURS = 16;
inline constexpr std::size_t PALETTE_BYTES = 48;
inline constexpr unsigned DAC_COMPONENT_MAX = 63;
inline constexpr unsigned PIXELS_PER_BYTE = 8;

// Bytes of one plane of a PlanarPicture.
constexpr std::size_t planar_plane_bytes(std::size_t width_px, std::size_t height_rows) {
  return width_px / PIXELS_PER_BYTE * height_rows;
}
constexpr std::size_t planar_bytes(std::size_t width_px, std::size_t height_rows, std::size_t planes) {
  return planar_plane_bytes(width_px, height_rows) * planes;
}

// InterleavedPicture: a full screen.
inline constexpr std::size_t INTERLEAVED_WIDTH_PX = 320;
inline constexpr std::size_t INTERLEAVED_HEIGHT_ROWS = 200;
inline constexpr std::size_t INTERLEAVED_PLANES = 4;
inline constexpr std::size_t INTERLEAVED_PLANE_ROW_BYTES = INTERLEAVED_WIDTH_PX / PIXELS_PER_BYTE;
inline constexpr std::size_t INTERLEAVED_ROW_BYTES = INTERLEAVED_PLANE_ROW_BYTES * INTERLEAVED_PLANES;
inline constexpr std::size_t INTERLEAVED_BYTES = INTERLEAVED_ROW_BYTES * INTERLEAVED_HEIGHT_ROWS;
static_assert(INTERLEAVED_BYTES == 32000);

// vu_texture: PlanarPicture 320 x 48, 4 planes, no palette. The bar scene shows planes 0-2
// (texture values 0-7) under the bars it lights in plane 3; plane 3 of the picture is unused.
// The texture repeats every 16 pixels (one bar) and is 0 at each bar's two edge pixels.
inline constexpr std::size_t VU_TEXTURE_WIDTH_PX = 320;
inline constexpr std::size_t VU_TEXTURE_HEIGHT_ROWS = 48;
inline constexpr std::size_t VU_TEXTURE_PLANES = 4;
inline constexpr std::size_t VU_TEXTURE_SHOWN_PLANES = 3;
inline constexpr std::size_t VU_TEXTURE_BYTES = planar_bytes(VU_TEXTURE_WIDTH_PX, VU_TEXTURE_HEIGHT_ROWS, VU_TEXTURE_PLANES);
inline constexpr std::size_t VU_TEXTURE_SHOWN_BYTES = planar_bytes(VU_TEXTURE_WIDTH_PX, VU_TEXTURE_HEIGHT_ROWS, VU_TEXTURE_SHOWN_PLANES);
inline constexpr std::size_t VU_BAR_WIDTH_PX = 16;
inline constexpr std::size_t VU_BAR_COUNT = 18;
inline constexpr std::size_t VU_BASE_LINE_ROW = 47;
inline constexpr unsigned VU_TEXTURE_MAX_VALUE = 7;
static_assert(VU_TEXTURE_BYTES == 7680 && VU_TEXTURE_SHOWN_BYTES == 5760);

// time_strip: PlanarPicture 320 x 32, 4 planes, no palette: the word TIME, every pixel of it
// valued by its 22-pixel column band (value v covers pixels 22(v - 1) to 22v - 1, value 15
// pixels 308-319), background 0. Shown with every row ten scan lines high.
inline constexpr std::size_t TIME_STRIP_WIDTH_PX = 320;
inline constexpr std::size_t TIME_STRIP_HEIGHT_ROWS = 32;
inline constexpr std::size_t TIME_STRIP_PLANES = 4;
inline constexpr std::size_t TIME_STRIP_BYTES = planar_bytes(TIME_STRIP_WIDTH_PX, TIME_STRIP_HEIGHT_ROWS, TIME_STRIP_PLANES);
inline constexpr std::size_t TIME_STRIP_BAND_WIDTH_PX = 22;
inline constexpr std::size_t TIME_STRIP_SCAN_LINES_PER_ROW = 10;
static_assert(TIME_STRIP_BYTES == 5120);

// Band value of a word pixel in column x of the strip.
constexpr unsigned time_strip_band_value(std::size_t x_px) {
  return static_cast<unsigned>(x_px / TIME_STRIP_BAND_WIDTH_PX + 1);
}
static_assert(time_strip_band_value(0) == 1 && time_strip_band_value(307) == 14 && time_strip_band_value(319) == 15);

// dial_face: palette, then the face in two PlanarPicture halves of 184 x 78, 3 planes
// (values 0-7), then 4 unused bytes. The last row of the bottom half is blank. Colours 8-15
// of the palette are set to grey by the clock scene (the hands); colours 0-7 are the face.
inline constexpr std::size_t DIAL_FACE_WIDTH_PX = 184;
inline constexpr std::size_t DIAL_FACE_HALF_ROWS = 78;
inline constexpr std::size_t DIAL_FACE_ROWS = 2 * DIAL_FACE_HALF_ROWS;
inline constexpr std::size_t DIAL_FACE_PLANES = 3;
inline constexpr std::size_t DIAL_FACE_ROW_BYTES = DIAL_FACE_WIDTH_PX / PIXELS_PER_BYTE;
inline constexpr std::size_t DIAL_FACE_PALETTE_OFFSET = 0;
inline constexpr std::size_t DIAL_FACE_HALF_BYTES = planar_bytes(DIAL_FACE_WIDTH_PX, DIAL_FACE_HALF_ROWS, DIAL_FACE_PLANES);
inline constexpr std::size_t DIAL_FACE_TOP_OFFSET = PALETTE_BYTES;
inline constexpr std::size_t DIAL_FACE_BOTTOM_OFFSET = DIAL_FACE_TOP_OFFSET + DIAL_FACE_HALF_BYTES;
inline constexpr std::size_t DIAL_FACE_UNUSED_OFFSET = DIAL_FACE_BOTTOM_OFFSET + DIAL_FACE_HALF_BYTES;
inline constexpr std::size_t DIAL_FACE_UNUSED_BYTES = 4;
inline constexpr std::size_t DIAL_FACE_BYTES = DIAL_FACE_UNUSED_OFFSET + DIAL_FACE_UNUSED_BYTES;
inline constexpr unsigned DIAL_FACE_MAX_VALUE = 7;
inline constexpr std::size_t DIAL_HAND_FIRST_COLOUR = 8;
inline constexpr unsigned DIAL_HAND_GREY = 42;
// The face lies at pixels 64-247, rows 22-177 of the clock page; the hands turn about page
// pixel (157, 100), which is face pixel (93, 78).
inline constexpr std::size_t DIAL_FACE_PAGE_X_PX = 64;
inline constexpr std::size_t DIAL_FACE_PAGE_Y_ROWS = 22;
inline constexpr std::size_t DIAL_HUB_X_PX = 157 - DIAL_FACE_PAGE_X_PX;
inline constexpr std::size_t DIAL_HUB_Y_ROWS = 100 - DIAL_FACE_PAGE_Y_ROWS;
// Reach of the hands from the hub, in pixels across and rows down (the scene's factors 145
// and 120, 108 and 80 on a table of amplitude 128, shifted right by 8).
inline constexpr unsigned DIAL_LONG_HAND_REACH_PX = 72;
inline constexpr unsigned DIAL_LONG_HAND_REACH_ROWS = 60;
inline constexpr unsigned DIAL_SHORT_HAND_REACH_PX = 54;
inline constexpr unsigned DIAL_SHORT_HAND_REACH_ROWS = 40;
static_assert(DIAL_FACE_HALF_BYTES == 5382 && DIAL_FACE_BOTTOM_OFFSET == 5430 && DIAL_FACE_BYTES == 10816);

// globe_frames: 24 frames, each a PlanarPicture 96 x 96 with 2 planes, values 0-2 (black,
// blue, green in the globe scene's palette); frame f at f x 2304. One turn is 24 frames.
inline constexpr std::size_t GLOBE_FRAME_COUNT = 24;
inline constexpr std::size_t GLOBE_WIDTH_PX = 96;
inline constexpr std::size_t GLOBE_HEIGHT_ROWS = 96;
inline constexpr std::size_t GLOBE_PLANES = 2;
inline constexpr std::size_t GLOBE_FRAME_BYTES = planar_bytes(GLOBE_WIDTH_PX, GLOBE_HEIGHT_ROWS, GLOBE_PLANES);
inline constexpr std::size_t GLOBE_BYTES = GLOBE_FRAME_BYTES * GLOBE_FRAME_COUNT;
inline constexpr unsigned GLOBE_MAX_VALUE = 2;
inline constexpr unsigned GLOBE_BLACK = 0;
inline constexpr unsigned GLOBE_SEA = 1;
inline constexpr unsigned GLOBE_LAND = 2;
static_assert(GLOBE_FRAME_BYTES == 2304 && GLOBE_BYTES == 55296);

// portrait_picture: palette, then a PlanarPicture 192 x 133, 4 planes. Its values are ordered
// by brightness (0 darkest, 15 brightest) because the scenes also show it with a green ramp
// and fade it through ramps that brighten it from colour 15 downward; 0 is the background.
inline constexpr std::size_t PORTRAIT_WIDTH_PX = 192;
inline constexpr std::size_t PORTRAIT_HEIGHT_ROWS = 133;
inline constexpr std::size_t PORTRAIT_PLANES = 4;
inline constexpr std::size_t PORTRAIT_PALETTE_OFFSET = 0;
inline constexpr std::size_t PORTRAIT_PICTURE_OFFSET = PALETTE_BYTES;
inline constexpr std::size_t PORTRAIT_BYTES =
    PORTRAIT_PICTURE_OFFSET + planar_bytes(PORTRAIT_WIDTH_PX, PORTRAIT_HEIGHT_ROWS, PORTRAIT_PLANES);
static_assert(PORTRAIT_BYTES == 12816);

// zoom_images: palette (for all seven zoom screens), four sprites (PlanarPictures of 4
// planes), one InterleavedPicture. blast_pictures: two InterleavedPictures. Together the
// seven images of a fireball that grows towards the viewer.
struct ZoomSprite {
  std::size_t width_px;
  std::size_t height_rows;
  std::size_t offset;        // in zoom_images
  std::size_t screen_x_px;   // where the zoom scene places it on its 320 x 200 screen
  std::size_t screen_y_rows;
};
inline constexpr std::size_t ZOOM_SPRITE_COUNT = 4;
inline constexpr std::size_t ZOOM_SPRITE_PLANES = 4;
inline constexpr std::array<ZoomSprite, ZOOM_SPRITE_COUNT> ZOOM_SPRITES{{
    {48, 32, 48, 136, 83},
    {80, 70, 816, 112, 68},
    {128, 116, 3616, 96, 39},
    {192, 168, 11040, 64, 20},
}};
inline constexpr std::size_t ZOOM_PALETTE_OFFSET = 0;
inline constexpr std::size_t ZOOM_PICTURE_OFFSET = 27168;
inline constexpr std::size_t ZOOM_IMAGES_BYTES = ZOOM_PICTURE_OFFSET + INTERLEAVED_BYTES;
inline constexpr std::size_t BLAST_PICTURE_COUNT = 2;
inline constexpr std::array<std::size_t, BLAST_PICTURE_COUNT> BLAST_PICTURE_OFFSETS{0, INTERLEAVED_BYTES};
inline constexpr std::size_t BLAST_PICTURES_BYTES = INTERLEAVED_BYTES * BLAST_PICTURE_COUNT;
static_assert(ZOOM_SPRITES[0].offset == PALETTE_BYTES);
static_assert(ZOOM_SPRITES[1].offset == ZOOM_SPRITES[0].offset + planar_bytes(48, 32, 4));
static_assert(ZOOM_SPRITES[2].offset == ZOOM_SPRITES[1].offset + planar_bytes(80, 70, 4));
static_assert(ZOOM_SPRITES[3].offset == ZOOM_SPRITES[2].offset + planar_bytes(128, 116, 4));
static_assert(ZOOM_PICTURE_OFFSET == ZOOM_SPRITES[3].offset + planar_bytes(192, 168, 4));
static_assert(ZOOM_IMAGES_BYTES == 59168 && BLAST_PICTURES_BYTES == 64000);

}  // namespace time_art
