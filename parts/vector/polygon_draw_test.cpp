// Drawing a polygon scene: filled faces against hand-worked pixels, the box clear, the light
// marker and its place before or after the faces, the standing graphics state on return, and
// the captions typed into the strip.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "parts/vector/polygon_draw.h"
#include "parts/common/dac.h"
#include "parts/common/retrace.h"
#include "parts/vector/polygon_mode_test_rig.h"

namespace parts::vector {
namespace {

using test::PolygonRig;

constexpr uint16_t PAGE = 32000;  // draw into page 1, so that page offsets are exercised

struct DrawRig : PolygonRig {
  PolygonDrawRenderer draw;
  DrawRig() {
    mode.set_polygon_video_mode(ctx);
    draw.start_up(ctx);
    ctx.vector_draw_page = PAGE;
  }
  // Colour of drawing point (x, y): page row y + 100.
  int at(int x, int y) { return pixel(PAGE, y + POLY_ROW_OFFSET, x); }
  int count(int colour, int y0, int y1, int x0, int x1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += at(x, y) == colour;
    return n;
  }
  static FaceRecord face(uint8_t colour, std::initializer_list<ScreenPoint> corners) {
    FaceRecord f;
    f.visible = 1;
    f.colour = colour;
    f.corner_count = uint8_t(corners.size());
    size_t k = 0;
    for (const ScreenPoint& p : corners) f.points[k++] = p;
    f.points[k] = *corners.begin();
    return f;
  }
  void expect_standing_state() {
    const auto& r = machine.vga.registers();
    EXPECT_EQ(r.gc.reg[GC_MODE] & 0x0B, GC_WRITE_MODE_3);
    EXPECT_EQ(r.gc.reg[GC_ENABLE_SET_RESET], ALL_PLANES);
    EXPECT_EQ(r.gc.reg[GC_BIT_MASK], ALL_BITS);
    EXPECT_EQ(r.seq.reg[SEQ_MAP_MASK], ALL_PLANES);
  }
};

TEST(FillPolygon, RectangleIncludesBothEdgesAndKeepsTheNeighbours) {
  DrawRig rig;
  // Colour 6 around the rectangle, to see that the masked writes keep the other pixels.
  for (int y = 49; y <= 59; ++y) rig.fill_plane_bytes(uint16_t(PAGE + (y + 100) * 80 + 49), 4, 6);
  rig.draw.fill_polygon(rig.ctx, DrawRig::face(9, {{400, 50}, {410, 50}, {410, 58}, {400, 58}}));
  EXPECT_EQ(rig.count(9, 40, 70, 380, 430), 99);
  EXPECT_EQ(rig.count(9, 50, 58, 400, 410), 99);
  EXPECT_EQ(rig.at(399, 54), 6);
  EXPECT_EQ(rig.at(411, 54), 6);
  EXPECT_EQ(rig.at(405, 49), 6);
  EXPECT_EQ(rig.at(405, 59), 6);
  rig.expect_standing_state();
  EXPECT_EQ(rig.machine.vga.registers().gc.reg[GC_SET_RESET], 9) << "only the set/reset colour varies";
}

TEST(FillPolygon, TriangleRowsAsTheEdgeWalkEntersThem) {
  DrawRig rig;
  rig.draw.fill_polygon(rig.ctx, DrawRig::face(3, {{410, 50}, {420, 55}, {405, 60}}));
  EXPECT_EQ(rig.count(3, 40, 70, 380, 440), 77);
  const auto row = [&](int y) {
    std::string s;
    for (int x = 400; x <= 421; ++x) s += rig.at(x, y) == 3 ? '#' : '.';
    return s;
  };
  //                  400       410       420
  EXPECT_EQ(row(50), "..........#...........");
  EXPECT_EQ(row(55), ".......##############.");
  EXPECT_EQ(row(60), ".....##...............");
}

TEST(FillPolygon, FacesThatDrawNothingOrOnlyTheirTop) {
  struct {
    const char* what;
    FaceRecord face;
    int pixels;
  } cases[] = {
      {"one row", DrawRig::face(5, {{400, 80}, {420, 80}, {410, 80}}), 0},
      {"nine corners", DrawRig::face(5, {{400, 50}, {410, 50}, {420, 55}, {420, 60}, {415, 65}, {410, 66}, {405, 65}, {400, 60}, {398, 55}}), 0},
      {"triangle reversed", DrawRig::face(5, {{405, 60}, {420, 55}, {410, 50}}), 1},
      {"rectangle reversed", DrawRig::face(5, {{400, 58}, {410, 58}, {410, 50}, {400, 50}}), 0},
  };
  for (const auto& c : cases) {
    DrawRig rig;
    rig.draw.fill_polygon(rig.ctx, c.face);
    EXPECT_EQ(rig.count(5, 40, 90, 380, 440), c.pixels) << c.what;
    if (c.pixels == 1) {
      EXPECT_EQ(rig.at(410, 50), 5) << c.what;
    }
    rig.expect_standing_state();
  }
}

TEST(FillPolygon, SpanAcrossManyBytesAndOneStraddlingTwo) {
  DrawRig rig;
  // Rows 10-11 from 323 to 377: masked first and last byte, whole bytes between.
  rig.draw.fill_polygon(rig.ctx, DrawRig::face(12, {{323, 10}, {377, 10}, {377, 11}, {323, 11}}));
  EXPECT_EQ(rig.count(12, 9, 12, 300, 400), 2 * 55);
  // Row 20-21 from 606 to 611: a short span over two bytes.
  rig.draw.fill_polygon(rig.ctx, DrawRig::face(13, {{606, 20}, {611, 20}, {611, 21}, {606, 21}}));
  EXPECT_EQ(rig.count(13, 19, 22, 590, 630), 2 * 6);
  EXPECT_EQ(rig.at(605, 20), 0);
  EXPECT_EQ(rig.at(612, 20), 0);
}

// The light at (0, 0, 0): f = 128000 / 700 = 182, the marker's corner at the centre.
// At (40, 20, 0): mx = 480 - (7280 >> 8) = 452, my = (-(3640 >> 8) * 187) >> 8 = -11 rows; at
// (-40, -20, 0) the shifts round down: -7280 >> 8 = -29, so mx = 509, and my = 2805 >> 8 = 10.
TEST(LightMarker, PositionAndShape) {
  struct {
    Vec3 light;
    int mx, my;
  } cases[] = {{{0, 0, 0}, 480, 120}, {{40, 20, 0}, 452, 109}, {{-40, -20, 0}, 509, 130}};
  for (const auto& c : cases) {
    DrawRig rig;
    rig.ctx.light_vector = c.light;
    rig.draw.draw_light_marker(rig.ctx);
    EXPECT_EQ(rig.count(15, 90, 150, 420, 540), 21) << "3 + 5 + 5 + 5 + 3 pixels";
    for (int k = 0; k < 5; ++k)
      for (int x = 0; x < 8; ++x)
        EXPECT_EQ(rig.at(c.mx + x, c.my + k), ((MARKER_IMAGE[size_t(k)] >> (7 - x)) & 1) ? 15 : 0)
            << c.light.x << " row " << k << " x " << x;
    rig.expect_standing_state();
  }
}

TEST(LightMarker, AtAByteBoundaryChangesOnlyTheFirstByteOfEachRow) {
  DrawRig rig;
  rig.ctx.light_vector = {0, 0, 0};  // mx = 480, a multiple of 8
  rig.fill_plane_bytes(uint16_t(PAGE + 220 * 80 + 60), 2, 2);
  rig.fill_plane_bytes(uint16_t(PAGE + 221 * 80 + 60), 2, 2);
  rig.draw.draw_light_marker(rig.ctx);
  for (int x = 488; x < 496; ++x) EXPECT_EQ(rig.at(x, 120), 2) << x;
  EXPECT_EQ(rig.at(480, 121), 15);
  EXPECT_EQ(rig.at(485, 121), 2) << "clear marker bits keep the old colour";
}

struct FrameCase : DrawRig {
  FrameCase(int16_t light_z) {
    ctx.light_marker_on = 1;
    ctx.light_vector = {0, 0, light_z};
    // A square over the marker's place (480, 120) and round it.
    ctx.face_records[0] = face(4, {{470, 110}, {500, 110}, {500, 135}, {470, 135}});
    ctx.face_records[1] = face(7, {{300, 100}, {310, 100}, {310, 105}});
    ctx.face_records[1].visible = 0;
    ctx.face_count = 2;
    ctx.depth_list.reset();
    ctx.depth_list.file(10, 0);
    ctx.depth_list.file(20, 1);
  }
};

TEST(DrawPolygonFrame, MarkerBehindOrInFrontOfTheFacesByTheLightsDepth) {
  for (int16_t z : {int16_t(-1), int16_t(0), int16_t(5)}) {
    FrameCase rig(z);
    rig.draw.draw_polygon_frame(rig.ctx);
    const int marker_pixels = rig.count(15, 110, 135, 470, 500);
    EXPECT_EQ(marker_pixels, z < 0 ? 0 : 21) << "z " << z;
    EXPECT_EQ(rig.count(4, 110, 135, 470, 500), 31 * 26 - marker_pixels) << "z " << z;
    EXPECT_EQ(rig.count(7, 95, 110, 295, 315), 0) << "invisible faces are not drawn";
    rig.expect_standing_state();
  }
}

TEST(DrawPolygonFrame, ClearsTheBoxRoundTheCentreOnly) {
  DrawRig rig;
  rig.ctx.centre_x = 452;  // byte 56: the box spans bytes 43 to 70, pixels 344 to 567
  rig.ctx.centre_y = 90;   // y 14 to 164
  rig.fill_plane_bytes(PAGE, 32000, 11);
  rig.ctx.depth_list.reset();
  rig.draw.draw_polygon_frame(rig.ctx);
  EXPECT_EQ(rig.count(0, 0, 199, 0, 639), 224 * 151);
  EXPECT_EQ(rig.count(0, 14, 164, 344, 567), 224 * 151);
  EXPECT_EQ(rig.at(343, 14), 11);
  EXPECT_EQ(rig.at(568, 14), 11);
  EXPECT_EQ(rig.at(400, 13), 11);
  EXPECT_EQ(rig.at(400, 165), 11);
  EXPECT_EQ(rig.pixel(0, 114, 400), 0) << "page 0 untouched (cleared by the mode set)";
}

struct CaptionRig : DrawRig {
  std::string text;
  CaptionRig() {
    for (int i = 0; i < 80; ++i) text += char('A' + i % 26);
    ctx.script.assign(3, 0);
    ctx.script.insert(ctx.script.end(), text.begin(), text.end());
    ctx.script.push_back('!');
    ctx.caption_ptr = 3;
    ctx.caption_state = CAPTION_START;
  }
  // The 8 video bytes of a character cell at `pos`, in plane `plane`.
  bool cell_is(uint16_t pos, char c) {
    const uint8_t* glyph = vector_caption_font().data() + CAPTION_GLYPH_ROWS * size_t(c - CAPTION_FIRST_CODE);
    for (int k = 0; k < 8; ++k)
      for (int p = 0; p < 4; ++p)
        if (machine.vga.plane_byte(p, uint16_t(pos + 80 * k)) != glyph[k]) return false;
    return true;
  }
};

TEST(Captions, TypedOneCharacterPerCallOverTwoLines) {
  CaptionRig rig;
  rig.draw.type_caption_char(rig.ctx);
  EXPECT_EQ(rig.ctx.caption_state, CAPTION_TYPING);
  EXPECT_TRUE(rig.cell_is(0, 'A'));
  EXPECT_EQ(rig.draw.caption_pos(), 1);
  for (int i = 1; i < 40; ++i) rig.draw.type_caption_char(rig.ctx);
  EXPECT_EQ(rig.draw.caption_pos(), CAPTION_SECOND_LINE);
  rig.draw.type_caption_char(rig.ctx);  // the 41st character
  EXPECT_TRUE(rig.cell_is(640, rig.text[40]));
  for (int i = 41; i < 80; ++i) rig.draw.type_caption_char(rig.ctx);
  EXPECT_EQ(rig.ctx.caption_state, CAPTION_IDLE);
  for (int i = 0; i < 80; ++i) EXPECT_TRUE(rig.cell_is(uint16_t(i < 40 ? i : 640 + i - 40), rig.text[size_t(i)])) << i;
  EXPECT_EQ(rig.ctx.caption_ptr, 83);
  // After the 80th nothing more is typed until the next caption operation.
  rig.draw.type_caption_char(rig.ctx);
  EXPECT_EQ(rig.ctx.caption_ptr, 83);
  EXPECT_EQ(rig.machine.vga.plane_byte(0, 680), 0);
  rig.expect_standing_state();
}

TEST(Captions, ANewCaptionRestartsAtTheStart) {
  CaptionRig rig;
  for (int i = 0; i < 50; ++i) rig.draw.type_caption_char(rig.ctx);
  rig.ctx.caption_ptr = 3 + 26;  // a caption starting with 'A' again
  rig.ctx.caption_state = CAPTION_START;
  rig.draw.type_caption_char(rig.ctx);
  EXPECT_EQ(rig.draw.caption_pos(), 1);
  EXPECT_TRUE(rig.cell_is(0, 'A'));
}

TEST(CaptionFont, EveryCodeHasItsGlyphAndTheSpaceIsBlank) {
  const auto& font = vector_caption_font();
  for (size_t k = 0; k < 8; ++k) EXPECT_EQ(font[k], 0) << "space row " << k;
  for (char c : std::string("09AZ!?.,:abc")) {
    int bits = 0;
    for (size_t k = 0; k < 8; ++k) bits += __builtin_popcount(font[8 * size_t(c - 0x20) + k]);
    EXPECT_GT(bits, 0) << c;
  }
}

}  // namespace
}  // namespace parts::vector

namespace parts::vector {
namespace {

// The frame loop's order: the flip shows the page drawn during the previous frame (from the
// refresh after the flip returns), then the new geometry goes into the other page.
TEST(PolygonPageFlip, ThePageDrawnLastShowsFromTheNextRefresh) {
  DrawRig rig;
  rig.ctx.display_mode = MODE_BALLS;  // no lighting: DAC colours stay as set here
  common::set_dac_colour(rig.machine.cpu, 9, 0x3F, 0x00, 0x00);
  const uint32_t red = pc::vga::Dac::rgb({0x3F, 0x00, 0x00});
  rig.ctx.vector_draw_page = 0;
  rig.draw.fill_polygon(rig.ctx, DrawRig::face(9, {{400, 50}, {410, 50}, {410, 58}, {400, 58}}));
  // Drawing (400, 50) lies at page row 150, pixel 400: screen line (150 - 105) x 2, x 80.
  const auto shows_face = [&] {
    const pc::Frame& f = *rig.frames.last;
    return f.at(80, 90) == red && f.at(90, 107) == red && f.at(79, 90) != red && f.at(80, 108) != red;
  };
  rig.set_counter(0x7000);
  rig.mode.flip_polygon_page_and_shade(rig.ctx);
  ASSERT_TRUE(rig.frames.last);
  EXPECT_FALSE(shows_face()) << "the refresh that ends as the flip returns still shows the old page";
  EXPECT_EQ(rig.ctx.vector_draw_page, POLY_PAGE_SIZE);
  rig.draw.fill_polygon(rig.ctx, DrawRig::face(9, {{400, 70}, {410, 70}, {410, 78}, {400, 78}}));
  common::wait_next_retrace(rig.machine.cpu);
  EXPECT_TRUE(shows_face());
  EXPECT_NE(rig.frames.last->at(80, 130), red) << "the page being drawn does not show";
}

}  // namespace
}  // namespace parts::vector
