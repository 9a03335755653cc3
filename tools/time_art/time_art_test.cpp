// Checks the embedded TIME pictures against the layouts and the promises the scenes rely
// on: sizes, colour ranges, black where the scenes show colour 0 around a picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <stdexcept>

#include "embedded/blast_pictures.h"
#include "embedded/dial_face.h"
#include "embedded/globe_frames.h"
#include "embedded/portrait_picture.h"
#include "embedded/time_strip.h"
#include "embedded/vu_texture.h"
#include "embedded/zoom_images.h"
#include "tools/time_art/art_canvas.h"
#include "parts/time/data/time_art_layout.h"

namespace time_art {
namespace {

// The weights add up to 1, so on 6-bit palette components the result stays on the same 0-63 scale;
// pure green at 63 gives about 37. Brightness margins in the tests are measured on that scale.
double luminance(const Rgb6& c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

bool is_black(const Rgb6& c) { return c.r == 0 && c.g == 0 && c.b == 0; }

// Every pixel on the outer edge of the picture has value 0.
bool border_is_zero(const IndexImage& image) {
  for (int x = 0; x < image.width_px(); ++x)
    if (image.at(x, 0) != 0 || image.at(x, image.height_rows() - 1) != 0) return false;
  for (int y = 0; y < image.height_rows(); ++y)
    if (image.at(0, y) != 0 || image.at(image.width_px() - 1, y) != 0) return false;
  return true;
}

// Gives the fraction of pixels with a nonzero value. The image must have at least one pixel, as
// the division is by the pixel count, and two shares compare covered area only if both images have
// the same size.
double lit_share(const IndexImage& image) {
  std::size_t lit = 0;
  for (std::uint8_t v : image.pixels()) lit += v != 0;
  return static_cast<double>(lit) / static_cast<double>(image.pixels().size());
}

// The other picture tests address the embedded data through offsets and sizes from the layout
// header and hand over a bare pointer without a length. A mismatch here therefore means that their
// results cannot be relied on either.
TEST(TimeArtLayout, EmbeddedSizesMatchTheLayouts) {
  EXPECT_EQ(vu_texture_size, VU_TEXTURE_BYTES);
  EXPECT_EQ(time_strip_size, TIME_STRIP_BYTES);
  EXPECT_EQ(dial_face_size, DIAL_FACE_BYTES);
  EXPECT_EQ(globe_frames_size, GLOBE_BYTES);
  EXPECT_EQ(portrait_picture_size, PORTRAIT_BYTES);
  EXPECT_EQ(zoom_images_size, ZOOM_IMAGES_BYTES);
  EXPECT_EQ(blast_pictures_size, BLAST_PICTURES_BYTES);
}

TEST(TimeArtPacking, PlanarAndInterleavedBitOrder) {
  IndexImage image(16, 2, 0);
  image.at(0, 0) = 1;   // plane 0, byte 0, bit 7
  image.at(9, 1) = 12;  // planes 2 and 3, row 1, byte 1, bit 6
  const auto planar = pack_planar(image, 4);
  // 2 bytes a row x 2 rows x 4 planes. This is an ASSERT because the lines below index up to byte
  // 15.
  ASSERT_EQ(planar.size(), 16u);
  EXPECT_EQ(planar[0], 0x80);
  EXPECT_EQ(planar[2 * 4 + 3], 0x40);  // plane 2 starts at 2 x (2 rows x 2 bytes)
  EXPECT_EQ(planar[3 * 4 + 3], 0x40);
  EXPECT_EQ(unpack_planar(planar.data(), 16, 2, 4).pixels(), image.pixels());
  EXPECT_THROW(pack_planar(image, 3), std::invalid_argument);  // 12 needs plane 3
  // A width of 12 is not a multiple of 8, so a row would not fill whole bytes.
  EXPECT_THROW(pack_planar(IndexImage(12, 1), 1), std::invalid_argument);

  IndexImage screen(320, 200, 0);
  // Value 8 sets plane 3 alone, and value 3 in the last pixel sets planes 0 and 1, so the two
  // pixels touch three different planes at both ends of a row.
  screen.at(0, 1) = 8;
  screen.at(319, 199) = 3;
  const auto interleaved = pack_interleaved(screen);
  EXPECT_EQ(interleaved[160 + 120], 0x80);            // row 1, plane 3's 40 bytes
  EXPECT_EQ(interleaved[199 * 160 + 39], 0x01);       // row 199, plane 0, last pixel
  EXPECT_EQ(interleaved[199 * 160 + 40 + 39], 0x01);  // plane 1
  EXPECT_EQ(unpack_interleaved(interleaved.data()).pixels(), screen.pixels());
  EXPECT_THROW(pack_interleaved(IndexImage(320, 100)), std::invalid_argument);
}

TEST(TimeArtVuTexture, RepeatsPerBarWithBlackEdgesAndLitInside) {
  // Unpacks just the three shown planes, the first 5760 bytes, so the values compared here are the
  // 0-7 that the scene displays.
  const IndexImage t = unpack_planar(vu_texture, VU_TEXTURE_WIDTH_PX, VU_TEXTURE_HEIGHT_ROWS, VU_TEXTURE_SHOWN_PLANES);
  const int bar = static_cast<int>(VU_BAR_WIDTH_PX);
  for (int y = 0; y < t.height_rows(); ++y) {
    for (int x = 0; x < t.width_px(); ++x) {
      // Each pixel is compared with the same column of the first bar: x = 37 is checked against x
      // = 5. ASSERT ends the test at the first mismatch instead of reporting up to 15360 pixels.
      ASSERT_EQ(t.at(x, y), t.at(x % bar, y)) << "x " << x << " row " << y;
      const int column = x % bar;
      if (column == 0 || column == bar - 1) {
        ASSERT_EQ(t.at(x, y), 0) << "edge pixel " << x << " row " << y;
      } else {
        ASSERT_GE(t.at(x, y), 1) << "a lit bar must show across its width, pixel " << x << " row " << y;
      }
    }
  }
  // The set also holds the 0 of the edge columns, so six values mean at least five different
  // shades out of 1-7.
  std::set<int> values(t.pixels().begin(), t.pixels().end());
  EXPECT_GE(values.size(), 6u) << "the shading should use most of the 7 shades";
}

// A bar is a column of segments: each row's brightest pixel, read up from the base, gives
// two lit rows and a darker groove in turn, and the segments near the top glow brighter.
TEST(TimeArtVuTexture, SegmentsWithGroovesBrighterTowardsTheTop) {
  const IndexImage t = unpack_planar(vu_texture, VU_TEXTURE_WIDTH_PX, VU_TEXTURE_HEIGHT_ROWS, VU_TEXTURE_SHOWN_PLANES);
  auto brightest = [&](int y) {
    int m = 0;
    for (int x = 0; x < static_cast<int>(VU_BAR_WIDTH_PX); ++x) m = std::max(m, static_cast<int>(t.at(x, y)));
    return m;
  };
  const int base = static_cast<int>(VU_BASE_LINE_ROW);
  for (int y = base - 3; y >= 0; y -= 3) {
    SCOPED_TRACE(y);
    EXPECT_LT(brightest(y), brightest(y + 1)) << "a groove above the segment below";
    if (y >= 2) {
      EXPECT_LT(brightest(y), brightest(y - 2)) << "a groove below the segment above";
    }
  }
  EXPECT_GT(brightest(1), brightest(base - 2)) << "the top segments outshine the lowest";
}

TEST(TimeArtStrip, EveryWordPixelCarriesItsColumnBand) {
  const IndexImage s = unpack_planar(time_strip, TIME_STRIP_WIDTH_PX, TIME_STRIP_HEIGHT_ROWS, TIME_STRIP_PLANES);
  std::set<int> bands;
  for (int y = 0; y < s.height_rows(); ++y)
    for (int x = 0; x < s.width_px(); ++x) {
      const int v = s.at(x, y);
      // Band values start at 1, so 0 can only be background. A lit pixel at x = 45 must hold 45 /
      // 22 + 1 = 3.
      if (v == 0) continue;
      ASSERT_EQ(v, static_cast<int>(time_strip_band_value(x))) << "pixel " << x << " row " << y;
      bands.insert(v);
    }
  // Each inserted value has passed the check against its column and lies in 1-15, so a count of 15
  // proves that no band is missing.
  EXPECT_EQ(bands.size(), 15u) << "the word should reach into every band the pulse sweeps";
  const double share = lit_share(s);
  EXPECT_GT(share, 0.2);
  EXPECT_LT(share, 0.7);
}

TEST(TimeArtDial, PaletteFaceAndHub) {
  const Palette palette = read_palette(dial_face + DIAL_FACE_PALETTE_OFFSET, PALETTE_COLOURS);
  EXPECT_TRUE(is_black(palette[0])) << "the clock page around the face is colour 0";
  for (std::size_t c = 0; c < PALETTE_COLOURS; ++c) {
    EXPECT_LE(palette[c].r, DAC_COMPONENT_MAX);
    EXPECT_LE(palette[c].g, DAC_COMPONENT_MAX);
    EXPECT_LE(palette[c].b, DAC_COMPONENT_MAX);
  }
  const IndexImage top = unpack_planar(dial_face + DIAL_FACE_TOP_OFFSET, DIAL_FACE_WIDTH_PX, DIAL_FACE_HALF_ROWS, DIAL_FACE_PLANES);
  const IndexImage bottom = unpack_planar(dial_face + DIAL_FACE_BOTTOM_OFFSET, DIAL_FACE_WIDTH_PX, DIAL_FACE_HALF_ROWS, DIAL_FACE_PLANES);
  for (int x = 0; x < bottom.width_px(); ++x) EXPECT_EQ(bottom.at(x, bottom.height_rows() - 1), 0) << "last face row is blank";
  // The corners lie outside the round face and blend with the page.
  EXPECT_EQ(top.at(0, 0), 0);
  EXPECT_EQ(top.at(top.width_px() - 1, 0), 0);
  // Uses the row above the last one, because the last row is blank across its whole width and
  // would pass whatever the shape of the face.
  EXPECT_EQ(bottom.at(0, bottom.height_rows() - 2), 0);
  EXPECT_EQ(bottom.at(bottom.width_px() - 1, bottom.height_rows() - 2), 0);
  // The hub, where the hands turn, stands out from the dial around it.
  auto mean_luminance = [&](double r0, double r1) {
    double sum = 0;
    int n = 0;
    for (int y = 0; y < static_cast<int>(DIAL_FACE_ROWS) - 1; ++y)
      for (int x = 0; x < static_cast<int>(DIAL_FACE_WIDTH_PX); ++x) {
        // Row distances are scaled by the pixel aspect so that the ring is measured in pixel
        // widths in both directions. Face pixel (108, 78) gives dx = 15 and dy = 0, which falls
        // just inside the 15-25 ring.
        const double dx = x - static_cast<double>(DIAL_HUB_X_PX), dy = (y - static_cast<double>(DIAL_HUB_Y_ROWS)) * PIXEL_ASPECT;
        const double r = std::sqrt(dx * dx + dy * dy);
        if (r < r0 || r > r1) continue;
        // The face is stored as two halves, so face row 100 is read from row 22 of the bottom one.
        const IndexImage& half = y < static_cast<int>(DIAL_FACE_HALF_ROWS) ? top : bottom;
        sum += luminance(palette[half.at(x, y % static_cast<int>(DIAL_FACE_HALF_ROWS))]);
        ++n;
      }
    return sum / n;
  };
  EXPECT_GT(mean_luminance(0.0, 5.0), mean_luminance(15.0, 25.0) + 15.0);
}

TEST(TimeArtGlobe, ThreeValuesBlackCornersAndATurningSurface) {
  for (std::size_t f = 0; f < GLOBE_FRAME_COUNT; ++f) {
    const IndexImage g = unpack_planar(globe_frames + f * GLOBE_FRAME_BYTES, GLOBE_WIDTH_PX, GLOBE_HEIGHT_ROWS, GLOBE_PLANES);
    // Two planes can yield the values 0-3, so four counters keep the index in range even for the
    // forbidden value 3.
    std::size_t counts[4] = {};
    for (std::uint8_t v : g.pixels()) ++counts[v];
    EXPECT_EQ(counts[3], 0u) << "frame " << f << ": the globe scene leaves colour 3 unset";
    EXPECT_GT(counts[GLOBE_SEA], 500u) << "frame " << f;
    EXPECT_GT(counts[GLOBE_LAND], 200u) << "frame " << f;
    EXPECT_TRUE(border_is_zero(g)) << "frame " << f;
    // The modulo pairs frame 23 with frame 0, so the step where the turn starts over is checked
    // too.
    const IndexImage next = unpack_planar(globe_frames + ((f + 1) % GLOBE_FRAME_COUNT) * GLOBE_FRAME_BYTES, GLOBE_WIDTH_PX, GLOBE_HEIGHT_ROWS,
                                          GLOBE_PLANES);
    EXPECT_NE(g.pixels(), next.pixels()) << "frame " << f << " and the next are the same";
  }
}

// The globe is a solid disc with a crisp limb: nothing outside it, no black inside it but the
// night checker, and coasts that are shapes rather than scattered pixels.
TEST(TimeArtGlobe, SolidDiscCrispLimbAndCoastsWithoutSpecks) {
  const double centre_px = GLOBE_WIDTH_PX / 2.0;
  // The limb: 46.5 pixels from the centre; rows are 1.2 pixels tall.
  auto inside = [centre_px](int x, int y) {
    const double dx = x + 0.5 - centre_px, dy = (y + 0.5 - centre_px) * PIXEL_ASPECT;
    return std::sqrt(dx * dx + dy * dy) < 46.5;
  };
  for (std::size_t f = 0; f < GLOBE_FRAME_COUNT; ++f) {
    SCOPED_TRACE(f);
    const IndexImage g = unpack_planar(globe_frames + f * GLOBE_FRAME_BYTES, GLOBE_WIDTH_PX, GLOBE_HEIGHT_ROWS, GLOBE_PLANES);
    std::size_t disc = 0, specks = 0, black_inside = 0;
    for (int y = 0; y < g.height_rows(); ++y)
      for (int x = 0; x < g.width_px(); ++x) {
        if (!inside(x, y)) {
          ASSERT_EQ(g.at(x, y), GLOBE_BLACK) << "outside the disc at " << x << "," << y;
          continue;
        }
        ++disc;
        const int v = g.at(x, y);
        if (v == static_cast<int>(GLOBE_BLACK)) {
          ++black_inside;
          // Night is a checker: its black pixels have lit neighbours left and right.
          ASSERT_TRUE(g.at(x - 1, y) != GLOBE_BLACK || !inside(x - 1, y)) << x << "," << y;
          ASSERT_TRUE(g.at(x + 1, y) != GLOBE_BLACK || !inside(x + 1, y)) << x << "," << y;
          continue;
        }
        // A lit pixel whose four neighbours all show the other surface is a speck.
        int other = 0;
        const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
        for (int k = 0; k < 4; ++k) {
          const int n = g.at(nx[k], ny[k]);
          other += n != v && n != static_cast<int>(GLOBE_BLACK);
        }
        specks += other == 4;
      }
    EXPECT_LT(black_inside, disc / 5) << "the night covers a crescent, not the disc";
    EXPECT_LT(specks, disc / 200) << "continents are shapes";
  }
}

TEST(TimeArtPortrait, PaletteRisesInBrightnessAndTheFigureStandsOnBlack) {
  const Palette palette = read_palette(portrait_picture + PORTRAIT_PALETTE_OFFSET, PALETTE_COLOURS);
  EXPECT_TRUE(is_black(palette[0]));
  // The green ramp and the fades brighten by value, so the own palette must rise too.
  for (std::size_t c = 1; c < PALETTE_COLOURS; ++c) EXPECT_GT(luminance(palette[c]), luminance(palette[c - 1])) << "colour " << c;
  const IndexImage p = unpack_planar(portrait_picture + PORTRAIT_PICTURE_OFFSET, PORTRAIT_WIDTH_PX, PORTRAIT_HEIGHT_ROWS, PORTRAIT_PLANES);
  // The top, left and right edges must be background; the bottom row is not checked, so the figure
  // may reach it.
  for (int x = 0; x < p.width_px(); ++x) EXPECT_EQ(p.at(x, 0), 0) << "top row " << x;
  for (int y = 0; y < p.height_rows(); ++y) {
    EXPECT_EQ(p.at(0, y), 0) << "left column " << y;
    EXPECT_EQ(p.at(p.width_px() - 1, y), 0) << "right column " << y;
  }
  std::set<int> values(p.pixels().begin(), p.pixels().end());
  // Four planes hold at most 16 different values, so this count means that every palette colour
  // occurs.
  EXPECT_EQ(values.size(), PALETTE_COLOURS) << "a portrait dithered to 16 colours uses them all";
}

TEST(TimeArtZoom, BlackAroundTheSpritesAndAFireballThatGrows) {
  const Palette palette = read_palette(zoom_images + ZOOM_PALETTE_OFFSET, PALETTE_COLOURS);
  EXPECT_TRUE(is_black(palette[0])) << "the zoom screens are colour 0 around the sprites";
  std::vector<IndexImage> screens;
  for (const ZoomSprite& s : ZOOM_SPRITES) {
    const IndexImage sprite = unpack_planar(zoom_images + s.offset, s.width_px, s.height_rows, ZOOM_SPRITE_PLANES);
    EXPECT_TRUE(border_is_zero(sprite)) << "sprite " << s.width_px << " x " << s.height_rows;
    // Pasting each sprite at its place on a full black screen gives all seven images the same
    // 64000 pixels, so their lit shares can be compared directly. The 48 x 32 sprite can cover at
    // most 1536 of them, 2.4 percent.
    IndexImage screen(320, 200, 0);
    for (int y = 0; y < sprite.height_rows(); ++y)
      for (int x = 0; x < sprite.width_px(); ++x) screen.at(s.screen_x_px + x, s.screen_y_rows + y) = sprite.at(x, y);
    screens.push_back(screen);
  }
  screens.push_back(unpack_interleaved(zoom_images + ZOOM_PICTURE_OFFSET));
  for (std::size_t offset : BLAST_PICTURE_OFFSETS) screens.push_back(unpack_interleaved(blast_pictures + offset));
  // The order in which the screens were pushed is the order of growth: four sprites, the full
  // picture of zoom_images, then the two blast pictures. Equal coverage fails as well.
  for (std::size_t i = 1; i < screens.size(); ++i) {
    EXPECT_GT(lit_share(screens[i]), lit_share(screens[i - 1])) << "image " << i << " should cover more of the screen";
  }
  // The last picture turns into a white silhouette: it needs a shape, not a full screen.
  const double last = lit_share(screens.back());
  // The bounds allow between 25600 and 60800 lit pixels out of 64000.
  EXPECT_GT(last, 0.4);
  EXPECT_LT(last, 0.95);
}

}  // namespace
}  // namespace time_art
