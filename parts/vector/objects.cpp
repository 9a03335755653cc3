#include "parts/vector/objects.h"

#include <numbers>
#include <string_view>
#include <vector>

#include "parts/vector/object_shapes.h"

namespace parts::vector {

namespace {

// Ball colours from a picture: one character per ball, row by row; `sprite_of(char)`.
template <class SpriteOf>
BallColours ball_picture(const std::vector<std::string_view>& rows, SpriteOf sprite_of) {
  BallColours colours{};
  size_t i = 0;
  for (std::string_view row : rows)
    for (char c : row) colours[i++] = sprite_of(c);
  return colours;
}

// Small ball images (8 x 8): 0 grey, 1 red, 2 orange, 3 yellow, 4 green, 5 flesh, 6 cyan,
// 7 magenta, 8 blue, 9 violet; large ones (16 x 16) the same ramps from 10.
constexpr uint8_t BALL_GREY = 0, BALL_RED = 1, BALL_YELLOW = 3, BALL_BLUE = 8, BALL_VIOLET = 9;
constexpr uint8_t BIG_RED = 11, BIG_YELLOW = 13, BIG_CYAN = 16, BIG_BLUE = 18;

// The 16 x 10 pictures of the ball scenes.
const std::vector<std::string_view> PICTURE_SUN = {
    "................", "......#..#......", "...#..####..#...", "....########....", "..############..",
    "..############..", "....########....", "...#..####..#...", "......#..#......", "................",
};
const std::vector<std::string_view> PICTURE_HEART = {
    "................", "...oo......oo...", "..o##o....o##o..", ".o####o..o####o.", ".o#####oo#####o.",
    "..o##########o..", "...o########o...", ".....o####o.....", ".......oo.......", "................",
};
const std::vector<std::string_view> PICTURE_WAVE = {
    "................", "#......#.......#", "##....###.....##", ".##..##.##...##.", "..####...##.##..",
    "...##.....###...", "...........#....", "................", "################", "................",
};

}  // namespace

ObjectSet build_objects() {
  ObjectSet set;
  auto polygon = [&set](int object, VertexList vl, FaceList fl) {
    set.vertex_lists.push_back(std::move(vl));
    set.face_lists.push_back(std::move(fl));
    set.table[size_t(object)] = VectorObject{false, int(set.vertex_lists.size() - 1), int(set.face_lists.size() - 1)};
  };
  auto revolved = [&](int object, uint8_t normals, int n, std::vector<Ring> rings, double phase, auto colours) {
    VertexList vl;
    vl.normals_flag = normals;
    FaceList fl;
    revolve(vl, fl, n, rings, phase, colours);
    polygon(object, std::move(vl), std::move(fl));
  };
  auto alternate = [](uint8_t a, uint8_t b, uint8_t cap) {
    return [=](int band, int i) -> uint8_t { return band < 0 ? cap : uint8_t((band + i) % 2 ? a : b); };
  };
  auto by_band = [](std::vector<uint8_t> bands, uint8_t top, uint8_t bottom) {
    return [=](int band, int) -> uint8_t { return band == -1 ? top : band == -2 ? bottom : bands[size_t(band)]; };
  };

  // 0 and 13: a stretched double pyramid and its flattened, quarter-turned morph target.
  revolved(0, 0, 4, {{0, -100}, {62, -35}, {62, 35}, {0, 100}}, 0, alternate(1, 2, 3));
  {
    VertexList target;
    FaceList unused;
    revolve(target, unused, 4, {{0, -50}, {96, -22}, {96, 22}, {0, 50}}, std::numbers::pi / 4, alternate(1, 2, 3));
    set.vertex_lists.push_back(std::move(target));
    set.table[13] = VectorObject{false, int(set.vertex_lists.size() - 1), set.table[0].surface};
  }
  // Shaded objects built from flat-sided pieces: faces that face the same way take the same
  // light, so they can share a colour (see assign_shading_colours).
  auto shaded = [&](int object, auto build) {
    VertexList vl;
    vl.normals_flag = 1;
    FaceList fl;
    build(vl, fl);
    polygon(object, std::move(vl), std::move(fl));
  };
  // 1: a stepped tower of four blocks; each block above hides its floor on the one below.
  shaded(1, [](VertexList& vl, FaceList& fl) {
    constexpr int16_t HALVES[] = {64, 50, 36, 22};
    constexpr int16_t STEP = 35, BASE = 70;
    for (int k = 0; k < 4; ++k) {
      const int16_t h = HALVES[k];
      box(vl, fl, Vertex{int16_t(-h), int16_t(BASE - STEP * (k + 1)), int16_t(-h)},
          Vertex{h, int16_t(BASE - STEP * k), h}, k == 0 ? 0 : BOX_BOTTOM, 1);
    }
  });
  // 2: a hexagonal column cut by two rings; on every other side the upper two pieces are one.
  shaded(2, [](VertexList& vl, FaceList& fl) {
    ringed_prism(vl, fl, 6, 60, 60, {-90, -30, 30, 90}, [](int ring, int side) { return ring == 1 && side % 2 == 0; }, 1);
  });
  // 3: a pentagonal gem with a belt round three of its sides.
  shaded(3, [](VertexList& vl, FaceList& fl) {
    ringed_prism(vl, fl, 5, 85, 85, {-50, 0, 50}, [](int, int side) { return side >= 3; }, 1);
  });
  // 8: a square frame with a block at its centre and a bar to its right-hand side.
  shaded(8, [](VertexList& vl, FaceList& fl) { framed_hub(vl, fl, 80, 58, 14, 16, 1); });
  // 10 and 11: flat stars of seven points, seen from both sides; 11 with its centre raised
  // toward the viewer.
  {
    VertexList vl;
    FaceList fl;
    flat_star(vl, fl, 7, 44, 112, 0, 1, 2, 3);
    polygon(10, std::move(vl), std::move(fl));
  }
  {
    VertexList vl;
    FaceList fl;
    flat_star(vl, fl, 7, 56, 104, -45, 4, 5, 6);
    polygon(11, std::move(vl), std::move(fl));
  }
  // 12: a hexagonal vase narrowing downwards, cut by three rings; pieces joined across
  // alternate sides of each ring.
  shaded(12, [](VertexList& vl, FaceList& fl) {
    ringed_prism(vl, fl, 6, 88, 52, {-70, -35, 0, 35, 70}, [](int ring, int side) {
      return ring == 2 ? side == 1 || side == 3 : side % 2 == 0;
    }, 1);
  });
  // 17: an icosahedron.
  {
    VertexList vl;
    vl.normals_flag = 1;
    FaceList fl;
    icosahedron(vl, fl);
    polygon(17, std::move(vl), std::move(fl));
  }
  // 18: a striped globe.
  revolved(18, 0, 8, {{0, -92}, {65, -65}, {92, 0}, {65, 65}, {0, 92}}, 0,
           [](int band, int i) -> uint8_t { return uint8_t(band < 0 ? 1 : 1 + 3 * ((i + band) % 4)); });
  // 19 and 20: a hexagonal and an octagonal prism.
  revolved(19, 1, 6, {{88, -45}, {88, 45}}, 0, by_band({1}, 2, 2));
  revolved(20, 1, 8, {{92, -38}, {92, 38}}, std::numbers::pi / 8, by_band({3}, 4, 4));
  // 21: an L-shaped beam, its two caps split into convex pieces.
  {
    VertexList vl;
    vl.normals_flag = 1;
    FaceList fl;
    extrude(vl, fl, {{-60, -70}, {-10, -70}, {-10, 30}, {60, 30}, {60, 70}, {-60, 70}}, 35, {{0, 1, 2, 5}, {2, 3, 4, 5}},
            5, 6);
    polygon(21, std::move(vl), std::move(fl));
  }
  // 22: an open square cup, seen from outside and inside; 23: a cube with corners at (+-60, +-60, +-60).
  shaded(22, [](VertexList& vl, FaceList& fl) { open_cup(vl, fl, 70, 45, 55, 1); });
  revolved(23, 1, 4, {{84.85, -60}, {84.85, 60}}, std::numbers::pi / 4, by_band({9}, 10, 10));
  for (const VectorObject& o : set.table)
    if (!o.is_ball && set.vertex_lists[size_t(o.vertex_list)].normals_flag)
      assign_shading_colours(set.vertex_lists[size_t(o.vertex_list)], set.face_lists[size_t(o.surface)]);
  // 9 is not used: it shows object 0.
  set.table[9] = set.table[0];

  // Ball objects. 4, 5 and 6 share one 16 x 10 grid at spacing 9.
  auto balls = [&set](int object, int vertex_list, BallColours colours) {
    set.ball_colours.push_back(colours);
    set.table[size_t(object)] = VectorObject{true, vertex_list, int(set.ball_colours.size() - 1)};
  };
  set.vertex_lists.push_back(ball_grid(16, 10, 9, -68, -41));
  const int picture_grid = int(set.vertex_lists.size() - 1);
  balls(4, picture_grid, ball_picture(PICTURE_SUN, [](char c) { return c == '#' ? BALL_YELLOW : BALL_BLUE; }));
  balls(5, picture_grid, ball_picture(PICTURE_HEART, [](char c) {
          return c == '#' ? BALL_RED : c == 'o' ? BALL_GREY : BALL_BLUE;
        }));
  balls(6, picture_grid, ball_picture(PICTURE_WAVE, [](char c) { return c == '#' ? BALL_GREY : BALL_BLUE; }));
  // 7: the cob scroll's 13 x 7 grid at spacing 12, every ball sprite 0 until the scroll feeds it.
  set.vertex_lists.push_back(ball_grid(13, 7, 12, -78, -42));
  balls(7, int(set.vertex_lists.size() - 1), BallColours{});
  // 14 and 24: 120 balls on a sphere, and the same balls on a cube.
  {
    VertexList sphere;
    sphere.vertices = sphere_points(120, 92);
    BallColours colours{};
    for (size_t i = 0; i < sphere.vertices.size(); ++i) colours[i] = (i / 10) % 2 ? BALL_BLUE : BALL_YELLOW;
    VertexList cube;
    cube.vertices = onto_cube(sphere.vertices, 70);
    set.vertex_lists.push_back(std::move(sphere));
    balls(14, int(set.vertex_lists.size() - 1), colours);
    set.vertex_lists.push_back(std::move(cube));
    set.table[24] = VectorObject{true, int(set.vertex_lists.size() - 1), set.table[14].surface};
  }
  // 15 and 16: a star of 25 balls, and the star curled and bent toward the viewer.
  {
    VertexList star;
    star.vertices = ball_star(96, 0, 0);
    BallColours colours{};
    colours[0] = BIG_YELLOW;
    for (int arm = 0; arm < 8; ++arm)
      for (int k = 1; k <= 3; ++k)
        colours[size_t(1 + arm * 3 + (k - 1))] = k == 3 ? BALL_VIOLET : k == 2 ? (arm % 2 ? BIG_CYAN : BIG_BLUE) : BIG_RED;
    VertexList curled;
    curled.vertices = ball_star(80, 0.5, 60);
    set.vertex_lists.push_back(std::move(star));
    balls(15, int(set.vertex_lists.size() - 1), colours);
    set.vertex_lists.push_back(std::move(curled));
    set.table[16] = VectorObject{true, int(set.vertex_lists.size() - 1), set.table[15].surface};
  }
  return set;
}

}  // namespace parts::vector
