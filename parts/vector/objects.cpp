#include "parts/vector/objects.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>

namespace parts::vector {

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr int MAX_RADIUS = 127;
constexpr int MORPH_REACH = 128;
constexpr int MIN_CORNERS = 3;
constexpr size_t FACE_RECORD_FIXED_BYTES = 7;   // 4n + 7 bytes per face record
constexpr size_t FACE_RECORD_AREA_BYTES = 1538;

struct Dir {
  double x = 0, y = 0, z = 0;
};

int16_t round16(double v) { return int16_t(std::lround(v)); }

// Appends a face whose corners appear clockwise on the screen when it faces the viewer: the
// corner order is reversed when the cross product of its first edges points outward.
void add_face(FaceList& fl, const std::vector<Vertex>& v, uint8_t colour, std::vector<uint8_t> corners, Dir outward) {
  const Vertex& a = v[corners[0]];
  const Vertex& b = v[corners[1]];
  const Vertex& c = v[corners[2]];
  const Dir u{double(b.x - a.x), double(b.y - a.y), double(b.z - a.z)};
  const Dir w{double(c.x - a.x), double(c.y - a.y), double(c.z - a.z)};
  const Dir n{u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x};
  if (n.x * outward.x + n.y * outward.y + n.z * outward.z > 0) std::reverse(corners.begin() + 1, corners.end());
  fl.faces.push_back(Face{0, colour, std::move(corners)});
}

Dir centroid(const std::vector<Vertex>& v, const std::vector<uint8_t>& corners) {
  Dir c;
  for (uint8_t k : corners) {
    c.x += v[k].x;
    c.y += v[k].y;
    c.z += v[k].z;
  }
  const double n = double(corners.size());
  return Dir{c.x / n, c.y / n, c.z / n};
}

struct Ring {
  double radius;  // 0: a single apex vertex on the axis
  double y;
};

// A surface of revolution about the y axis: n corners per ring, rings from the top down, an
// n-gon cap on a first or last ring that is not an apex. Colours by band: `colours(band, i)`,
// the caps as bands -1 (top) and -2 (bottom).
template <class Colour>
void revolve(VertexList& vl, FaceList& fl, int n, const std::vector<Ring>& rings, double phase, Colour colours) {
  std::vector<int> first;  // first vertex of each ring
  for (const Ring& r : rings) {
    first.push_back(int(vl.vertices.size()));
    if (r.radius == 0) {
      vl.vertices.push_back(Vertex{0, round16(r.y), 0});
      continue;
    }
    for (int i = 0; i < n; ++i) {
      const double a = 2 * PI * i / n + phase;
      vl.vertices.push_back(Vertex{round16(r.radius * std::cos(a)), round16(r.y), round16(r.radius * std::sin(a))});
    }
  }
  auto at = [&](size_t ring, int i) { return uint8_t(rings[ring].radius == 0 ? first[ring] : first[ring] + (i % n)); };
  const auto& v = vl.vertices;
  auto radial = [&](const std::vector<uint8_t>& k) {
    const Dir c = centroid(v, k);
    return Dir{c.x, 0, c.z};
  };
  for (size_t r = 0; r + 1 < rings.size(); ++r)
    for (int i = 0; i < n; ++i) {
      std::vector<uint8_t> k;
      if (rings[r].radius == 0) k = {at(r, 0), at(r + 1, i + 1), at(r + 1, i)};
      else if (rings[r + 1].radius == 0) k = {at(r, i), at(r, i + 1), at(r + 1, 0)};
      else k = {at(r, i), at(r, i + 1), at(r + 1, i + 1), at(r + 1, i)};
      add_face(fl, v, colours(int(r), i), k, radial(k));
    }
  auto cap = [&](size_t ring, int band, double dir) {
    if (rings[ring].radius == 0) return;
    std::vector<uint8_t> k;
    for (int i = 0; i < n; ++i) k.push_back(at(ring, i));
    add_face(fl, v, colours(band, 0), k, Dir{0, dir, 0});
  };
  cap(0, -1, -1);
  cap(rings.size() - 1, -2, 1);
}

// A flat outline extruded along z from -depth to +depth. `cap_parts` split the outline's cap
// into convex pieces (outline indices); sides take `side_colour`, caps `cap_colour`.
void extrude(VertexList& vl, FaceList& fl, const std::vector<std::pair<int, int>>& outline, int depth,
             const std::vector<std::vector<int>>& cap_parts, uint8_t side_colour, uint8_t cap_colour) {
  const int n = int(outline.size());
  for (int side : {-1, 1})
    for (const auto& [x, y] : outline) vl.vertices.push_back(Vertex{int16_t(x), int16_t(y), int16_t(side * depth)});
  double area = 0;
  for (int i = 0; i < n; ++i) {
    const auto& p = outline[size_t(i)];
    const auto& q = outline[size_t((i + 1) % n)];
    area += double(p.first) * q.second - double(q.first) * p.second;
  }
  const double turn = area > 0 ? 1 : -1;
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    const double ex = outline[size_t(j)].first - outline[size_t(i)].first;
    const double ey = outline[size_t(j)].second - outline[size_t(i)].second;
    add_face(fl, vl.vertices, side_colour, {uint8_t(i), uint8_t(j), uint8_t(n + j), uint8_t(n + i)},
             Dir{turn * ey, -turn * ex, 0});
  }
  for (int side : {0, 1})
    for (const auto& part : cap_parts) {
      std::vector<uint8_t> k;
      for (int i : part) k.push_back(uint8_t(side * n + i));
      add_face(fl, vl.vertices, cap_colour, k, Dir{0, 0, side == 0 ? -1.0 : 1.0});
    }
}

void icosahedron(VertexList& vl, FaceList& fl) {
  const double phi = (1 + std::sqrt(5.0)) / 2;
  const double a = 100 / std::sqrt(1 + phi * phi);
  const double b = a * phi;
  for (int s1 : {-1, 1})
    for (int s2 : {-1, 1}) {
      vl.vertices.push_back(Vertex{0, round16(s1 * a), round16(s2 * b)});
      vl.vertices.push_back(Vertex{round16(s1 * a), round16(s2 * b), 0});
      vl.vertices.push_back(Vertex{round16(s2 * b), 0, round16(s1 * a)});
    }
  const auto& v = vl.vertices;
  auto dist2 = [&](int i, int j) {
    const double dx = v[size_t(i)].x - v[size_t(j)].x, dy = v[size_t(i)].y - v[size_t(j)].y, dz = v[size_t(i)].z - v[size_t(j)].z;
    return dx * dx + dy * dy + dz * dz;
  };
  const double edge2 = 4 * a * a;
  auto adjacent = [&](int i, int j) { return std::abs(dist2(i, j) - edge2) < edge2 * 0.05; };
  int face = 0;
  for (int i = 0; i < 12; ++i)
    for (int j = i + 1; j < 12; ++j)
      for (int k = j + 1; k < 12; ++k)
        if (adjacent(i, j) && adjacent(j, k) && adjacent(i, k)) {
          std::vector<uint8_t> c = {uint8_t(i), uint8_t(j), uint8_t(k)};
          add_face(fl, v, uint8_t(1 + face % 3), c, centroid(v, c));
          ++face;
        }
}

// A prism or frustum of `n` sides about the y axis whose sides are cut by rings at `ys` (top
// first; the radius runs straight from `top_radius` to `bottom_radius`, so every side stays
// one plane), capped by an n-gon at both ends. A side's pieces between two rings are separate
// faces unless `joined(ring, side)` joins them across that inner ring; a ring corner that no
// face uses is left out, and one that only the pieces of one side use lies on the edge of the
// joined neighbour (it stays a quadrilateral: the corner is in line with its edge).
template <class Joined>
void ringed_prism(VertexList& vl, FaceList& fl, int n, double top_radius, double bottom_radius,
                  const std::vector<double>& ys, Joined joined, uint8_t colour) {
  const int rings = int(ys.size());
  auto cut = [&](int ring, int side) { return ring == 0 || ring == rings - 1 || !joined(ring, side); };
  // Corner k of a ring lies on the edge between sides k - 1 and k.
  std::vector<std::vector<int>> at(size_t(rings), std::vector<int>(size_t(n), -1));
  for (int r = 0; r < rings; ++r) {
    const double t = (ys[size_t(r)] - ys.front()) / (ys.back() - ys.front());
    const double radius = top_radius + (bottom_radius - top_radius) * t;
    for (int k = 0; k < n; ++k) {
      if (!cut(r, k) && !cut(r, (k + n - 1) % n)) continue;
      const double a = 2 * PI * k / n;
      at[size_t(r)][size_t(k)] = int(vl.vertices.size());
      vl.vertices.push_back(Vertex{round16(radius * std::cos(a)), round16(ys[size_t(r)]), round16(radius * std::sin(a))});
    }
  }
  const auto& v = vl.vertices;
  for (int side = 0; side < n; ++side) {
    const int next = (side + 1) % n;
    int from = 0;
    for (int r = 1; r < rings; ++r) {
      if (!cut(r, side)) continue;
      std::vector<uint8_t> k = {uint8_t(at[size_t(from)][size_t(side)]), uint8_t(at[size_t(from)][size_t(next)]),
                                uint8_t(at[size_t(r)][size_t(next)]), uint8_t(at[size_t(r)][size_t(side)])};
      const Dir c = centroid(v, k);
      add_face(fl, v, colour, k, Dir{c.x, 0, c.z});
      from = r;
    }
  }
  for (int end : {0, rings - 1}) {
    std::vector<uint8_t> k;
    for (int i = 0; i < n; ++i) k.push_back(uint8_t(at[size_t(end)][size_t(i)]));
    add_face(fl, v, colour, k, Dir{0, end == 0 ? -1.0 : 1.0, 0});
  }
}

// An axis-aligned box from `lo` to `hi`; `hidden` names the faces left out (where the box
// touches another part of the object), as the direction of their outward normal.
enum BoxFace : uint8_t { BOX_LEFT = 1, BOX_RIGHT = 2, BOX_TOP = 4, BOX_BOTTOM = 8, BOX_FRONT = 16, BOX_BACK = 32 };

void box(VertexList& vl, FaceList& fl, Vertex lo, Vertex hi, uint8_t hidden, uint8_t colour) {
  const uint8_t first = uint8_t(vl.vertices.size());
  for (int i = 0; i < 8; ++i)
    vl.vertices.push_back(Vertex{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
  struct Side {
    BoxFace name;
    std::array<uint8_t, 4> corners;  // bits of the corner index: x 1, y 2, z 4
    Dir outward;
  };
  const Side sides[] = {{BOX_LEFT, {0, 2, 6, 4}, {-1, 0, 0}},  {BOX_RIGHT, {1, 3, 7, 5}, {1, 0, 0}},
                        {BOX_TOP, {0, 1, 5, 4}, {0, -1, 0}},   {BOX_BOTTOM, {2, 3, 7, 6}, {0, 1, 0}},
                        {BOX_FRONT, {0, 1, 3, 2}, {0, 0, -1}}, {BOX_BACK, {4, 5, 7, 6}, {0, 0, 1}}};
  for (const Side& side : sides) {
    if (hidden & side.name) continue;
    std::vector<uint8_t> k;
    for (uint8_t c : side.corners) k.push_back(uint8_t(first + c));
    add_face(fl, vl.vertices, colour, k, side.outward);
  }
}

// A square frame in the plane z = 0 from four mitred bars (each its own eight corners, the
// mitred ends hidden against the neighbours), `outer` and `inner` half-widths, `depth` half
// the thickness; a bar as thick as the frame runs from a block at the centre to the right-hand
// bar, whose front and back faces take one end corner of the centre bar each on their inner
// edge (the corner lies on it), so they have five corners. The block at the centre is as high
// as the bar, which hides its right face.
void framed_hub(VertexList& vl, FaceList& fl, int16_t outer, int16_t inner, int16_t depth, int16_t hub,
                uint8_t colour) {
  const int16_t o = outer, i = inner, d = depth;
  // The right-hand bar's corners, front then back: outer top, outer bottom, inner bottom, inner top.
  struct Bar {
    std::array<std::pair<int16_t, int16_t>, 4> corners;  // outer end a, outer end b, inner b, inner a
    Dir outer_normal;
  };
  const Bar bars[] = {{{{{o, -o}, {o, o}, {i, i}, {i, -i}}}, {1, 0, 0}},
                      {{{{o, o}, {-o, o}, {-i, i}, {i, i}}}, {0, 1, 0}},
                      {{{{-o, o}, {-o, -o}, {-i, -i}, {-i, i}}}, {-1, 0, 0}},
                      {{{{-o, -o}, {o, -o}, {i, -i}, {-i, -i}}}, {0, -1, 0}}};
  std::vector<std::array<uint8_t, 8>> corner_index;
  for (const Bar& b : bars) {
    std::array<uint8_t, 8> k{};
    for (int side = 0; side < 2; ++side)
      for (int c = 0; c < 4; ++c) {
        k[size_t(side * 4 + c)] = uint8_t(vl.vertices.size());
        vl.vertices.push_back(Vertex{b.corners[size_t(c)].first, b.corners[size_t(c)].second, int16_t(side ? d : -d)});
      }
    corner_index.push_back(k);
  }
  // Hub block and bar: the bar hides the block's right face and its own two ends.
  box(vl, fl, Vertex{int16_t(-hub), int16_t(-hub), int16_t(-d)}, Vertex{hub, hub, d}, BOX_RIGHT, colour);
  const uint8_t bar_first = uint8_t(vl.vertices.size());
  box(vl, fl, Vertex{hub, int16_t(-hub), int16_t(-d)}, Vertex{i, hub, d}, BOX_LEFT | BOX_RIGHT, colour);
  const uint8_t bar_end_top_front = uint8_t(bar_first + 1), bar_end_top_back = uint8_t(bar_first + 5);
  const auto& v = vl.vertices;
  for (size_t n = 0; n < 4; ++n) {
    const auto& k = corner_index[n];
    const Bar& b = bars[n];
    std::vector<uint8_t> front = {k[0], k[1], k[2], k[3]};
    std::vector<uint8_t> back = {k[4], k[5], k[6], k[7]};
    if (n == 0) {
      // The inner edge runs from corner 2 to corner 3; the bar's top end corner lies on it.
      front.push_back(bar_end_top_front);
      std::swap(front[3], front[4]);
      back.push_back(bar_end_top_back);
      std::swap(back[3], back[4]);
    }
    add_face(fl, v, colour, front, Dir{0, 0, -1});
    add_face(fl, v, colour, back, Dir{0, 0, 1});
    add_face(fl, v, colour, {k[0], k[1], k[5], k[4]}, b.outer_normal);
    add_face(fl, v, colour, {k[3], k[2], k[6], k[7]}, Dir{-b.outer_normal.x, -b.outer_normal.y, 0});
  }
}

// An open square cup (a frustum without its top) seen from outside and from inside: four
// sides and the floor each twice, facing out and facing in.
void open_cup(VertexList& vl, FaceList& fl, double top_half, double bottom_half, double height, uint8_t colour) {
  for (const auto& [half, y] : {std::pair{top_half, -height}, std::pair{bottom_half, height}})
    for (int k = 0; k < 4; ++k) {
      const double a = PI / 2 * k + PI / 4;
      vl.vertices.push_back(Vertex{round16(half * std::sqrt(2.0) * std::cos(a)), round16(y),
                                   round16(half * std::sqrt(2.0) * std::sin(a))});
    }
  const auto& v = vl.vertices;
  for (int k = 0; k < 4; ++k) {
    const int j = (k + 1) % 4;
    const std::vector<uint8_t> side = {uint8_t(k), uint8_t(j), uint8_t(4 + j), uint8_t(4 + k)};
    const Dir c = centroid(v, side);
    add_face(fl, v, colour, side, Dir{c.x, 0, c.z});
    add_face(fl, v, colour, side, Dir{-c.x, 0, -c.z});
  }
  add_face(fl, v, colour, {4, 5, 6, 7}, Dir{0, 1, 0});
  add_face(fl, v, colour, {4, 5, 6, 7}, Dir{0, -1, 0});
}

// A star of `spikes` points round a centre (at depth `centre_z`), seen from both sides: an
// inner ring and the tips in the plane z = 0, two triangles per spike facing the viewer and two
// facing away, on a ring of their own at the same places (the centre is shared). Colours: the
// centre triangles alternate `colour_a` and `colour_b` (the last, next to the first, takes
// `colour_c`), the tips take `colour_c`; the back the same with the colours turned round.
void flat_star(VertexList& vl, FaceList& fl, int spikes, double inner, double outer, int16_t centre_z,
               uint8_t colour_a, uint8_t colour_b, uint8_t colour_c) {
  vl.vertices.push_back(Vertex{0, 0, centre_z});
  struct Side {
    Dir outward;
    std::array<uint8_t, 3> colours;
  };
  for (const Side& side : {Side{{0, 0, -1}, {colour_a, colour_b, colour_c}}, Side{{0, 0, 1}, {colour_b, colour_c, colour_a}}}) {
    const uint8_t first = uint8_t(vl.vertices.size());
    for (int i = 0; i < spikes; ++i) {
      const double a = 2 * PI * i / spikes;
      vl.vertices.push_back(Vertex{round16(inner * std::sin(a)), round16(-inner * std::cos(a)), 0});
    }
    for (int i = 0; i < spikes; ++i) {
      const double a = 2 * PI * (i + 0.5) / spikes;
      vl.vertices.push_back(Vertex{round16(outer * std::sin(a)), round16(-outer * std::cos(a)), 0});
    }
    for (int i = 0; i < spikes; ++i) {
      const uint8_t in0 = uint8_t(first + i), in1 = uint8_t(first + (i + 1) % spikes), tip = uint8_t(first + spikes + i);
      const uint8_t centre_colour = i == spikes - 1 && spikes % 2 ? side.colours[2] : side.colours[size_t(i % 2)];
      add_face(fl, vl.vertices, centre_colour, {0, in0, in1}, side.outward);
      add_face(fl, vl.vertices, side.colours[2], {in0, tip, in1}, side.outward);
    }
  }
}

// A flat grid of balls in the plane z = 0, row by row from the top-left.
VertexList ball_grid(int columns, int rows, int spacing, int left, int top) {
  VertexList vl;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      vl.vertices.push_back(Vertex{int16_t(left + spacing * c), int16_t(top + spacing * r), 0});
  return vl;
}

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

// Points on a sphere, spread evenly (a golden-angle spiral), top to bottom.
std::vector<Vertex> sphere_points(int count, double radius) {
  std::vector<Vertex> out;
  const double golden = PI * (3 - std::sqrt(5.0));
  for (int i = 0; i < count; ++i) {
    const double y = 1 - 2 * (i + 0.5) / count;
    const double r = std::sqrt(1 - y * y);
    const double a = golden * i;
    out.push_back(Vertex{round16(radius * r * std::cos(a)), round16(radius * y), round16(radius * r * std::sin(a))});
  }
  return out;
}

// The same directions pushed out to the faces of a cube of half-side `half`.
std::vector<Vertex> onto_cube(const std::vector<Vertex>& points, double half) {
  std::vector<Vertex> out;
  for (const Vertex& p : points) {
    const double m = std::max({std::abs(double(p.x)), std::abs(double(p.y)), std::abs(double(p.z))});
    const double s = m == 0 ? 0 : half / m;
    out.push_back(Vertex{round16(p.x * s), round16(p.y * s), round16(p.z * s)});
  }
  return out;
}

// A star of eight arms of three balls round a centre ball; `twist` curls the arms and `lift`
// bends them toward the viewer.
std::vector<Vertex> ball_star(double reach, double twist, double lift) {
  std::vector<Vertex> out = {Vertex{0, 0, 0}};
  for (int arm = 0; arm < 8; ++arm)
    for (int k = 1; k <= 3; ++k) {
      const double r = reach * k / 3;
      const double a = 2 * PI * arm / 8 + twist * k;
      out.push_back(Vertex{round16(r * std::cos(a)), round16(r * std::sin(a)), round16(-lift * k * k / 9)});
    }
  return out;
}

// The faces of a shaded object take colours 1-13, and faces that share a colour share its lit
// DAC entry, which the last visible of them decides. So faces that face the same way (which
// always take the same light) share a colour; when the object has more such directions than
// colours, two opposite directions (never seen together) share one; past that, a face takes the
// colour whose faces turn most nearly its way, so that the shading errs least.
constexpr uint8_t FIRST_SHADED_COLOUR = 1;
constexpr uint8_t LAST_SHADED_COLOUR = 13;
constexpr int SHADED_COLOURS = LAST_SHADED_COLOUR - FIRST_SHADED_COLOUR + 1;
constexpr double SAME_WAY = 0.9995;  // cosine between outward normals of faces lit alike

void assign_shading_colours(const VertexList& vl, FaceList& fl) {
  std::vector<Dir> outward;
  for (const Face& f : fl.faces) {
    const Vertex& a = vl.vertices[f.corners[0]];
    const Vertex& b = vl.vertices[f.corners[1]];
    const Vertex& c = vl.vertices[f.corners[2]];
    const Dir u{double(b.x - a.x), double(b.y - a.y), double(b.z - a.z)};
    const Dir w{double(c.x - a.x), double(c.y - a.y), double(c.z - a.z)};
    Dir n{-(u.y * w.z - u.z * w.y), -(u.z * w.x - u.x * w.z), -(u.x * w.y - u.y * w.x)};
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    outward.push_back(Dir{n.x / len, n.y / len, n.z / len});
  }
  auto dot = [](const Dir& p, const Dir& q) { return p.x * q.x + p.y * q.y + p.z * q.z; };
  // Directions, each with the faces that face it.
  std::vector<Dir> directions;
  std::vector<int> direction_of(fl.faces.size());
  for (size_t f = 0; f < fl.faces.size(); ++f) {
    size_t d = 0;
    while (d < directions.size() && dot(directions[d], outward[f]) < SAME_WAY) ++d;
    if (d == directions.size()) directions.push_back(outward[f]);
    direction_of[f] = int(d);
  }
  // Colours of the directions: one each, or opposite directions paired.
  std::vector<int> colour_of(directions.size(), -1);
  int colours = 0;
  const bool pair_opposites = directions.size() > size_t(SHADED_COLOURS);
  for (size_t d = 0; d < directions.size(); ++d) {
    if (colour_of[d] >= 0) continue;
    colour_of[d] = colours++;
    if (!pair_opposites) continue;
    for (size_t e = d + 1; e < directions.size(); ++e)
      if (colour_of[e] < 0 && dot(directions[d], directions[e]) < -SAME_WAY) {
        colour_of[e] = colour_of[d];
        break;
      }
  }
  if (colours <= SHADED_COLOURS) {
    for (size_t f = 0; f < fl.faces.size(); ++f)
      fl.faces[f].colour = uint8_t(FIRST_SHADED_COLOUR + colour_of[size_t(direction_of[f])]);
    return;
  }
  std::vector<std::vector<size_t>> members(LAST_SHADED_COLOUR + 1);
  for (size_t f = 0; f < fl.faces.size(); ++f) {
    int best = FIRST_SHADED_COLOUR;
    double best_score = -1e9;
    for (int colour = FIRST_SHADED_COLOUR; colour <= LAST_SHADED_COLOUR; ++colour) {
      // An empty colour is best (2); otherwise the closest agreement with every member.
      double least = 2;
      for (size_t m : members[size_t(colour)]) least = std::min(least, dot(outward[f], outward[m]));
      if (least > best_score) {
        best_score = least;
        best = colour;
      }
    }
    members[size_t(best)].push_back(f);
    fl.faces[f].colour = uint8_t(best);
  }
}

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
    revolve(target, unused, 4, {{0, -50}, {96, -22}, {96, 22}, {0, 50}}, PI / 4, alternate(1, 2, 3));
    set.vertex_lists.push_back(std::move(target));
    set.table[13] = VectorObject{false, int(set.vertex_lists.size() - 1), set.table[0].second};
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
  revolved(20, 1, 8, {{92, -38}, {92, 38}}, PI / 8, by_band({3}, 4, 4));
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
  revolved(23, 1, 4, {{84.85, -60}, {84.85, 60}}, PI / 4, by_band({9}, 10, 10));
  for (const VectorObject& o : set.table)
    if (!o.is_ball && set.vertex_lists[size_t(o.vertex_list)].normals_flag)
      assign_shading_colours(set.vertex_lists[size_t(o.vertex_list)], set.face_lists[size_t(o.second)]);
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
    set.table[24] = VectorObject{true, int(set.vertex_lists.size() - 1), set.table[14].second};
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
    set.table[16] = VectorObject{true, int(set.vertex_lists.size() - 1), set.table[15].second};
  }
  return set;
}

std::string check_objects(const ObjectSet& set) {
  auto fault = [](int object, const std::string& what) { return "object " + std::to_string(object) + ": " + what; };
  for (int o = 0; o < OBJECT_COUNT; ++o) {
    const VectorObject& obj = set.table[size_t(o)];
    const VertexList& vl = set.vertices_of(o);
    if (vl.vertices.empty() || vl.vertices.size() > size_t(MAX_VERTICES)) return fault(o, "vertex count outside 1-256");
    for (const Vertex& v : vl.vertices)
      if (double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z > double(MAX_RADIUS) * MAX_RADIUS)
        return fault(o, "a vertex farther than 127 from the origin");
    if (obj.is_ball) {
      const BallColours& c = set.colours_of(o);
      for (size_t i = 0; i < vl.vertices.size(); ++i)
        if (c[i] > MAX_BALL_SPRITE) return fault(o, "a ball sprite above 19");
      continue;
    }
    const FaceList& fl = set.faces_of(o);
    if (fl.faces.size() > size_t(MAX_FACES)) return fault(o, "more than 128 faces");
    size_t record_bytes = 0;
    for (const Face& f : fl.faces) record_bytes += 4 * f.corners.size() + FACE_RECORD_FIXED_BYTES;
    if (record_bytes > FACE_RECORD_AREA_BYTES) return fault(o, "face records beyond their 1538 bytes");
    for (const Face& f : fl.faces) {
      if (f.corners.size() < size_t(MIN_CORNERS) || f.corners.size() > size_t(MAX_FACE_CORNERS))
        return fault(o, "a face with fewer than 3 or more than 8 corners");
      for (uint8_t k : f.corners)
        if (k >= vl.vertices.size()) return fault(o, "a corner index beyond the vertex list");
      if (f.colour >= FACE_PALETTE_COLOURS) return fault(o, "a face colour above 15");
      if (vl.normals_flag) {
        // The normal divides by the length of the first corners' cross product: not 0.
        const Vertex& a = vl.vertices[f.corners[0]];
        const Vertex& b = vl.vertices[f.corners[1]];
        const Vertex& c = vl.vertices[f.corners[2]];
        const long ux = a.x - b.x, uy = a.y - b.y, uz = a.z - b.z, vx = a.x - c.x, vy = a.y - c.y, vz = a.z - c.z;
        if (uy * vz - uz * vy == 0 && uz * vx - ux * vz == 0 && ux * vy - uy * vx == 0)
          return fault(o, "a face whose first three corners lie on one line");
      }
    }
  }
  // Morph pairs of the shipped script.
  for (auto [from, to] : {std::pair{0, 13}, {13, 0}, {14, 24}, {15, 16}, {16, 15}}) {
    const auto& a = set.vertices_of(from).vertices;
    const auto& b = set.vertices_of(to).vertices;
    if (a.size() != b.size()) return fault(to, "a morph target with another vertex count");
    for (size_t i = 0; i < a.size(); ++i)
      if (std::abs(a[i].x - b[i].x) > MORPH_REACH || std::abs(a[i].y - b[i].y) > MORPH_REACH ||
          std::abs(a[i].z - b[i].z) > MORPH_REACH)
        return fault(to, "a morph target more than 128 away");
  }
  return {};
}

}  // namespace parts::vector
