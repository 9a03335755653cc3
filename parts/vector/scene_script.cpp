// The shipped show. Times are in object frames (at most 35 a second); text pages count display
// frames. Screen x runs 320-639 on the shown half (centre_x 480 is its middle), y 0-199.
#include "parts/vector/scene_script.h"

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "parts/vector/script.h"

namespace parts::vector {

namespace {

using Palette = std::array<uint8_t, PALETTE_BYTES>;

struct Rgb {
  uint8_t r, g, b;
};

// Colour 0 is the background, 1-13 the faces, 14 spare, 15 the captions and the light marker.
Palette palette(Rgb background, std::initializer_list<Rgb> faces) {
  Palette p{};
  auto put = [&p](int i, Rgb c) {
    p[size_t(3 * i)] = c.r;
    p[size_t(3 * i + 1)] = c.g;
    p[size_t(3 * i + 2)] = c.b;
  };
  put(0, background);
  int i = 1;
  for (Rgb c : faces) put(i++, c);
  put(14, Rgb{40, 40, 48});
  put(15, Rgb{63, 63, 0});
  return p;
}

// Every palette shares the background: DAC colour 0 is loaded only when the polygon mode is
// entered, so a palette changed within a mode keeps the old background.
constexpr Rgb NIGHT{0, 0, 8};

// Unshaded objects: a face colour per hue.
const Palette WARM = palette(NIGHT, {{63, 20, 10}, {63, 45, 0}, {50, 10, 40}, {63, 40, 20}, {60, 10, 10},
                                     {40, 30, 63}, {63, 55, 30}, {30, 20, 60}, {63, 30, 40}, {10, 50, 63},
                                     {50, 63, 20}, {63, 63, 63}, {20, 63, 40}});
const Palette JEWEL = palette(NIGHT, {{63, 10, 30}, {30, 63, 20}, {20, 30, 63}, {63, 50, 0}, {50, 20, 63},
                                      {0, 50, 63}, {63, 63, 50}, {60, 30, 10}, {20, 63, 63}, {63, 20, 63},
                                      {40, 63, 0}, {63, 40, 40}, {20, 20, 63}});

// Shaded objects: colours 1-13 run from one hue to a neighbouring one, and the light does the
// rest (a face turned away from it shows half its colour).
Palette gradient(Rgb first, Rgb last) {
  std::vector<Rgb> faces;
  constexpr int SHADED_COLOURS = 13;
  for (int k = 0; k < SHADED_COLOURS; ++k) {
    auto mix = [k](uint8_t a, uint8_t b) { return uint8_t(a + (int(b) - int(a)) * k / (SHADED_COLOURS - 1)); };
    faces.push_back(Rgb{mix(first.r, last.r), mix(first.g, last.g), mix(first.b, last.b)});
  }
  Palette p = palette(NIGHT, {});
  for (int k = 0; k < SHADED_COLOURS; ++k) {
    p[size_t(3 * (k + 1))] = faces[size_t(k)].r;
    p[size_t(3 * (k + 1) + 1)] = faces[size_t(k)].g;
    p[size_t(3 * (k + 1) + 2)] = faces[size_t(k)].b;
  }
  return p;
}

const Palette ICE = gradient({20, 40, 63}, {45, 63, 63});
const Palette ROSE = gradient({63, 10, 30}, {63, 42, 12});
const Palette STEEL = gradient({42, 42, 52}, {63, 63, 63});
const Palette EMERALD = gradient({0, 50, 22}, {32, 63, 50});
const Palette GOLD = gradient({63, 32, 0}, {63, 63, 16});
const Palette VIOLET = gradient({40, 12, 63}, {63, 32, 63});
const Palette SPECTRUM = gradient({63, 8, 24}, {8, 40, 63});

const std::string BLANK;

// A scene of one shaded or unshaded polygon object that glides in, turns and glides out.
struct PolygonScene {
  uint16_t object;
  bool shaded;
  bool marker;
  uint16_t distance;
  int16_t from_x, to_x;
  uint16_t in_speed;
};

void enter_polygon(ScriptBuilder& s, const PolygonScene& p) {
  s.object(p.object);
  if (p.shaded) s.shade_on().light_angles(0, 0, 0).light_spin(0, 0, 0);
  else s.shade_off();
  s.light_marker(p.marker ? 1 : 0).distance(p.distance).centre(p.from_x, 120).move_speed(p.in_speed).move_to(p.to_x, 120);
}

}  // namespace

std::vector<uint8_t> build_scene_script() {
  ScriptBuilder s;

  // 1. The cob scroll: the ball grid glides in with the scroll text running through it.
  s.mode(MODE_COB_SCROLL).object(7).distance(800).centre(240, 120).angles(232, 12, 0).spin(0, 0, 0)
      .move_speed(2).move_to(480, 120).wait(1410).frame();
  s.spin(1, 2, 1).move_speed(4).move_to(720, 120).wait_move().frame();

  // 2. The double pyramid breathes into its flat twin and back, five times.
  s.palette(WARM).mode(MODE_POLYGONS);
  enter_polygon(s, {0, false, false, 800, 220, 480, 2});
  s.angles(0, 0, 0).spin(1, 3, 0).morph_speed(4).caption("   A SHOW OF LINES, FACES AND LIGHT", "      BY THE LATTICE GUILD").morph_to(13)
      .wait_morph().frame();
  for (int i = 0; i < 5; ++i) {
    if (i > 0) s.morph_to(13).wait_morph().frame();
    s.morph_to(0).wait_morph().frame();
  }
  s.caption(BLANK, BLANK).move_speed(3).move_to(740, 120).wait(2).frame();
  s.wait_move().frame();

  // 3. A hexagonal prism in the light; it backs away into the distance.
  s.palette(ICE);
  enter_polygon(s, {19, true, false, 800, 250, 480, 1});
  s.angles(0, 0, 0).spin(2, 1, 0).light_angles(16, 0, 0).caption("     FLAT FACES, LIT BY THE PALETTE", BLANK)
      .wait_move().frame();
  s.spin(1, 3, 2).caption(BLANK, BLANK).wait(180).frame();
  s.zoom_to(16000).wait(90).frame();

  // 4. An octagonal prism comes back out of the distance.
  s.object(20).zoom_to(700).spin(3, 1, 1).caption("   EIGHT SIDES, TEN FACES, ONE LIGHT", BLANK).wait(60).frame();
  s.spin(1, 2, 3).caption(BLANK, BLANK).wait(180).frame();
  s.move_speed(6).move_to(230, 120).wait_move().frame();

  // 5. The L beam crosses to the right.
  enter_polygon(s, {21, true, false, 700, 240, 640, 1});
  s.angles(0, 0, 0).spin(2, 3, 1).caption("      SIXTEEN BITS ARE ENOUGH", BLANK).wait_move().frame();
  s.caption(BLANK, BLANK).move_speed(6).move_to(730, 120).wait_move().frame();

  // 6. The frustum drifts back to the left; 7. the cube follows under a circling light.
  s.palette(ROSE);
  enter_polygon(s, {22, true, false, 1200, 700, 260, 1});
  s.angles(0, 0, 0).spin(1, 2, 0).wait_move().frame();
  enter_polygon(s, {23, true, true, 700, 730, 230, 1});
  s.angles(0, 0, 0).spin(1, 1, 2).light_spin(0, 2, 1).wait_move().frame();

  // 8. The column; 9. the gem.
  s.palette(STEEL);
  enter_polygon(s, {2, true, false, 600, 260, 480, 8});
  s.angles(0, 0, 0).spin(1, 2, 0).caption("     EVERY FACE IS FILLED IN ONE", "      COLOUR, ROW BY ROW").wait_move().frame();
  s.wait(150).frame();
  s.spin(2, 1, 3).caption("  AND SHADED ONCE PER FRAME BY THE DAC", BLANK).wait(180).frame();
  s.caption(BLANK, BLANK).move_speed(6).move_to(800, 120).wait_move().frame();
  s.palette(EMERALD);
  enter_polygon(s, {3, true, false, 800, 700, 480, 8});
  s.angles(0, 0, 0).spin(2, 2, 1).caption("        FIVE SIDES OF A GEM", BLANK).wait_move().frame();
  s.wait(150).frame();
  s.spin(3, 1, 2).caption("    DRAWN FAR TO NEAR FROM BUCKETS", BLANK).wait(150).frame();
  s.caption(BLANK, BLANK).move_speed(6).move_to(160, 120).wait_move().frame();

  // 10, 11. Two stars, unshaded.
  s.palette(JEWEL);
  enter_polygon(s, {11, false, false, 1000, 740, 480, 8});
  s.angles(0, 0, 0).spin(0, 0, 3).caption("          A STAR WITH A PEAK", BLANK).wait_move().frame();
  s.wait(60).frame();
  s.spin(1, 0, 4).wait(60).frame();
  s.caption(BLANK, BLANK).move_to(260, 120).wait_move().frame();
  enter_polygon(s, {10, false, false, 800, 220, 480, 8});
  s.angles(0, 0, 0).spin(0, 0, 252).caption("         AND A FLAT ONE TURNING", BLANK).wait_move().frame();
  s.wait(120).frame();
  s.spin(0, 1, 250).wait(60).frame();
  s.caption(BLANK, BLANK).move_to(780, 120).wait_move().frame();

  // 12. The ring under a circling light.
  s.palette(GOLD);
  enter_polygon(s, {8, true, true, 700, 220, 480, 2});
  s.angles(0, 0, 0).spin(1, 2, 0).light_spin(1, 3, 0).wait_move().frame();
  s.spin(2, 1, 1).wait(480).frame();
  s.move_speed(8).move_to(780, 120).wait_move().frame();

  // 13. The vase.
  s.palette(VIOLET);
  enter_polygon(s, {12, true, false, 800, 220, 480, 2});
  s.angles(0, 0, 0).spin(2, 1, 0).light_angles(240, 0, 0).caption("   THIRTY CORNERS AND TWENTY SIX FACES", BLANK)
      .wait_move().frame();
  s.spin(1, 3, 1).caption(BLANK, BLANK).wait(420).frame();
  s.move_speed(2).move_to(740, 120).wait_move().frame();

  // 14-16. Three text pages, each followed by a ball picture that turns to face the viewer as
  // it crosses the middle of the screen (frame 64 of its 128).
  s.text_page(TEXT_EFFECT_FROM_MIDDLE,
              {"", " THE LATTICE GUILD", "", "  BRINGS YOU A FEW", " MINUTES OF TURNING", "  SHAPES, FLAT FACES",
               " AND BOUNCING BALLS", ""},
              420, TEXT_EFFECT_FROM_ENDS);
  s.mode(MODE_BALLS).object(6).distance(800).centre(220, 120).angles(0, 192, 0).spin(0, 1, 0).move_speed(4)
      .move_to(740, 120).wait_move().frame();
  s.text_page(TEXT_EFFECT_FORWARD,
              {"BALLS ARE DRAWN BY", "CODE THAT WAS BUILT", "AT THE START - ONE", "STORE PER PIXEL, NO",
               "TEST, NO LOOP.", "", "TWENTY PICTURES IN", "TEN RAMPS OF COLOUR", "FILL THE SCREEN."},
              600, TEXT_EFFECT_FROM_ENDS);
  s.mode(MODE_BALLS).object(5).distance(800).centre(220, 120).angles(192, 0, 0).spin(1, 0, 0).move_speed(4)
      .move_to(740, 120).wait_move().frame();
  s.text_page(TEXT_EFFECT_FROM_MIDDLE,
              {"EVERY FRAME WAITS", "FOR THE MUSIC - THE", "PLAYER COUNTS ITS", "SAMPLES AND WE TURN",
               "THE PAGE AT MOST", "35 TIMES A SECOND.", "", "(THE SOUND CARD IS", "THE CLOCK.)"},
              600, TEXT_EFFECT_FORWARD);
  s.mode(MODE_BALLS).object(4).distance(800).centre(220, 120).angles(0, 0, 0).spin(0, 0, 1).move_speed(2)
      .move_to(740, 120).wait_move().frame();

  // 17. A fourth page, then the octagonal barrel.
  s.palette(ICE).text_page(TEXT_EFFECT_FROM_MIDDLE,
              {"GREETINGS TO ALL", "WHO STILL COUNT", "CYCLES BY HAND -", "", "THE PIXEL PUSHERS", "ORBIT NINE",
               "HALF PAST MIDNIGHT", "THE TAPE LOOPERS", "AND YOU."},
              600, TEXT_EFFECT_FORWARD);
  s.mode(MODE_POLYGONS);
  enter_polygon(s, {1, true, false, 800, 220, 740, 1});
  s.angles(0, 0, 0).spin(2, 1, 1).light_angles(0, 0, 0).caption("      A BARREL OF TWENTY SIX FACES", BLANK)
      .wait(100).frame();
  s.caption(BLANK, BLANK).wait_move().frame();

  // 18. The ball star curls and opens, ten times.
  s.mode(MODE_BALLS).object(15).distance(1000).centre(700, 120).angles(0, 0, 0).spin(0, 0, 2).move_speed(1)
      .move_to(260, 120).morph_speed(10).morph_to(16).wait_morph().frame();
  for (int i = 0; i < 10; ++i) {
    if (i > 0) s.morph_to(16).wait_morph().frame();
    s.morph_to(15).wait_morph().frame();
  }

  // 19. The icosahedron under a circling light.
  s.palette(SPECTRUM).mode(MODE_POLYGONS);
  enter_polygon(s, {17, true, true, 700, 220, 480, 2});
  s.angles(0, 0, 0).spin(1, 2, 1).light_spin(2, 1, 0).wait_move().frame();
  s.spin(3, 2, 1).wait(480).frame();
  s.move_speed(8).move_to(780, 120).wait_move().frame();

  // 20. The striped globe, unshaded.
  s.palette(WARM);
  enter_polygon(s, {18, false, false, 1000, 250, 480, 1});
  s.angles(0, 0, 0).spin(1, 3, 0).caption("      THAT WAS ALL. THANK YOU FOR", "       WATCHING THE LATTICE GUILD")
      .wait_move().frame();
  s.caption(BLANK, BLANK).wait(150).frame();
  s.move_speed(2).move_to(700, 120).wait_move().frame();

  // 21. The ball sphere becomes a cube and drifts away.
  s.mode(MODE_BALLS).object(14).distance(800).centre(700, 120).angles(0, 0, 0).spin(1, 2, 0).move_speed(2)
      .move_to(480, 120).wait_move().frame();
  s.wait(210).frame();
  s.morph_to(24).wait_morph().frame();
  s.wait(300).frame();
  s.move_to(250, 120).zoom_to(16000).wait_move().frame();

  s.end();
  return s.bytes();
}

}  // namespace parts::vector
