/*
 * Turns shape parameters into integer vertices and faces that name their corners by index. The
 * solid generators append vertices first, then hand index lists and a rough outward direction to
 * add_face, which settles the corner order. assign_shading_colours has to run after them, because
 * it reads each outward normal back from that order and replaces the colours the generators gave.
 * Up is negative y and the viewer is on the negative z side. Corner indices are 8 bits wide, so an
 * object may have at most 256 vertices. extrude, icosahedron, open_cup and flat_star count corners
 * from 0 and need an empty vertex list on entry.
 */
#include "parts/vector/object_shapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace parts::vector {

namespace {

struct Dir {
  double x = 0, y = 0, z = 0;
};

// Halves round away from zero, so mirrored coordinates stay exact mirrors after rounding. The
// value must fit 16 bits.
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
  // Only the sign of the dot product counts, so outward need not have unit length or be the exact
  // normal. Corner 0 stays put and the rest turn round: {0, 1, 2, 3} becomes {0, 3, 2, 1}. The
  // first three corners must not lie in one line, or the product is zero and the order stays as
  // given.
  if (n.x * outward.x + n.y * outward.y + n.z * outward.z > 0) std::reverse(corners.begin() + 1, corners.end());
  fl.faces.push_back(Face{0, colour, std::move(corners)});
}

// For a face of a convex solid round the origin, the mean of its corners points outward, which is
// all add_face needs.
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

constexpr uint8_t FIRST_SHADED_COLOUR = 1;
constexpr uint8_t LAST_SHADED_COLOUR = 13;
constexpr int SHADED_COLOURS = LAST_SHADED_COLOUR - FIRST_SHADED_COLOUR + 1;
// About 1.8 degrees of tolerance: corners are rounded to whole units, so faces meant to be
// parallel can have slightly different normals.
constexpr double SAME_WAY = 0.9995;  // cosine between outward normals of faces lit alike

}  // namespace

void revolve(VertexList& vl, FaceList& fl, int n, const std::vector<Ring>& rings, double phase, const BandColour& colours) {
  std::vector<int> first;  // first vertex of each ring
  for (const Ring& r : rings) {
    // Taken from the current list size, so the surface can be appended after other vertices.
    first.push_back(int(vl.vertices.size()));
    if (r.radius == 0) {
      vl.vertices.push_back(Vertex{0, round16(r.y), 0});
      continue;
    }
    for (int i = 0; i < n; ++i) {
      const double a = 2 * std::numbers::pi * i / n + phase;
      vl.vertices.push_back(Vertex{round16(r.radius * std::cos(a)), round16(r.y), round16(r.radius * std::sin(a))});
    }
  }
  // An apex ring yields its single vertex for every i. Elsewhere i wraps, so i + 1 closes the
  // ring: with n = 4 and radii 0, 62, 62, 0, first is {0, 1, 5, 9} and at(1, 4) is vertex 1 again.
  auto at = [&](size_t ring, int i) { return uint8_t(rings[ring].radius == 0 ? first[ring] : first[ring] + (i % n)); };
  const auto& v = vl.vertices;
  // Dropping y leaves the direction away from the axis, which has the right sign for sloping bands
  // as well as upright ones.
  auto radial = [&](const std::vector<uint8_t>& k) {
    const Dir c = centroid(v, k);
    return Dir{c.x, 0, c.z};
  };
  for (size_t r = 0; r + 1 < rings.size(); ++r)
    for (int i = 0; i < n; ++i) {
      std::vector<uint8_t> k;
      // A band that touches an apex gives triangles, since a quadrilateral there would name the
      // apex twice.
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
  // Bands -1 and -2 tell the colour callback which cap it is colouring; an apex end gets no cap.
  cap(0, -1, -1);
  cap(rings.size() - 1, -2, 1);
}

void extrude(VertexList& vl, FaceList& fl, const std::vector<std::pair<int, int>>& outline, int depth,
             const std::vector<std::vector<int>>& cap_parts, uint8_t side_colour, uint8_t cap_colour) {
  const int n = int(outline.size());
  // The front outline takes indices 0 to n - 1 and the back n to 2n - 1, so outline point i has
  // its partner at n + i.
  for (int side : {-1, 1})
    for (const auto& [x, y] : outline) vl.vertices.push_back(Vertex{int16_t(x), int16_t(y), int16_t(side * depth)});
  // The sum is twice the signed area, and its sign tells which way round the outline runs. The
  // side normals below use it, so an outline may be listed in either direction.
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
    // The edge (ex, ey) turned by a right angle gives its normal. For the edge (-10, -70) after
    // (-60, -70) in an outline with positive area, ex = 50 and ey = 0 give (0, -50), which points
    // up and out of the shape.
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
  // Corners are (0, a, b) with all signs and the axes rotated. a is about 52.6 and b about 85.1,
  // so a² + b² is 100² and the shortest distance between corners is 2a.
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
  // Rounding moves the squared edge length by under 2 per cent, while the next distance between
  // corners is over 2.5 times as large when squared, so 5 per cent separates them clearly.
  auto adjacent = [&](int i, int j) { return std::abs(dist2(i, j) - edge2) < edge2 * 0.05; };
  int face = 0;
  // Any three mutually adjacent corners of an icosahedron form a face, and i < j < k finds each of
  // the 20 once.
  for (int i = 0; i < 12; ++i)
    for (int j = i + 1; j < 12; ++j)
      for (int k = j + 1; k < 12; ++k)
        if (adjacent(i, j) && adjacent(j, k) && adjacent(i, k)) {
          std::vector<uint8_t> c = {uint8_t(i), uint8_t(j), uint8_t(k)};
          add_face(fl, v, uint8_t(1 + face % 3), c, centroid(v, c));
          ++face;
        }
}

void ringed_prism(VertexList& vl, FaceList& fl, int n, double top_radius, double bottom_radius,
                  const std::vector<double>& ys, const JoinedSides& joined, uint8_t colour) {
  const int rings = int(ys.size());
  // True where a side has an edge across it at this ring. Both end rings count as cut whatever
  // joined says, so each side's pieces start and end there.
  auto cut = [&](int ring, int side) { return ring == 0 || ring == rings - 1 || !joined(ring, side); };
  // Corner k of a ring lies on the edge between sides k - 1 and k.
  std::vector<std::vector<int>> at(size_t(rings), std::vector<int>(size_t(n), -1));
  for (int r = 0; r < rings; ++r) {
    // t runs from 0 at the first ring to 1 at the last, so those two heights must differ. For
    // radii 88 to 52 and heights -70 to 70, the ring at -35 has t = 0.25 and radius 79.
    const double t = (ys[size_t(r)] - ys.front()) / (ys.back() - ys.front());
    const double radius = top_radius + (bottom_radius - top_radius) * t;
    for (int k = 0; k < n; ++k) {
      // A corner is needed if either side meeting at it is cut here. With five sides and sides 3
      // and 4 joined at the middle ring, only corner 4 is dropped there and its entry stays -1.
      if (!cut(r, k) && !cut(r, (k + n - 1) % n)) continue;
      const double a = 2 * std::numbers::pi * k / n;
      at[size_t(r)][size_t(k)] = int(vl.vertices.size());
      vl.vertices.push_back(Vertex{round16(radius * std::cos(a)), round16(ys[size_t(r)]), round16(radius * std::sin(a))});
    }
  }
  const auto& v = vl.vertices;
  for (int side = 0; side < n; ++side) {
    const int next = (side + 1) % n;
    int from = 0;
    for (int r = 1; r < rings; ++r) {
      // A joined ring is passed over and the piece grows to the next cut one. A cut side has both
      // its corners stored by the loop above, so no -1 is read here.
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

void box(VertexList& vl, FaceList& fl, Vertex lo, Vertex hi, uint8_t hidden, uint8_t colour) {
  const uint8_t first = uint8_t(vl.vertices.size());
  // Bit 0 of i picks hi.x, bit 1 hi.y and bit 2 hi.z, so corner 5 is (hi.x, lo.y, hi.z). All eight
  // are stored even when faces are hidden, and framed_hub relies on that numbering.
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
  // Corners 1 and 5 of a box are its right-hand top corners, front and back; here they lie at x =
  // inner, on the frame bar's inner edge.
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

void open_cup(VertexList& vl, FaceList& fl, double top_half, double bottom_half, double height, uint8_t colour) {
  for (const auto& [half, y] : {std::pair{top_half, -height}, std::pair{bottom_half, height}})
    for (int k = 0; k < 4; ++k) {
      // The corners sit at odd multiples of 45 degrees, so a radius of half * sqrt(2) puts them at
      // x and z of plus or minus half. Vertices 0 to 3 are the rim, 4 to 7 the floor.
      const double a = std::numbers::pi / 2 * k + std::numbers::pi / 4;
      vl.vertices.push_back(Vertex{round16(half * std::sqrt(2.0) * std::cos(a)), round16(y),
                                   round16(half * std::sqrt(2.0) * std::sin(a))});
    }
  const auto& v = vl.vertices;
  for (int k = 0; k < 4; ++k) {
    const int j = (k + 1) % 4;
    const std::vector<uint8_t> side = {uint8_t(k), uint8_t(j), uint8_t(4 + j), uint8_t(4 + k)};
    const Dir c = centroid(v, side);
    add_face(fl, v, colour, side, Dir{c.x, 0, c.z});
    // The same corners with the opposite direction get the opposite order, so one copy of the wall
    // faces out and the other in.
    add_face(fl, v, colour, side, Dir{-c.x, 0, -c.z});
  }
  add_face(fl, v, colour, {4, 5, 6, 7}, Dir{0, 1, 0});
  add_face(fl, v, colour, {4, 5, 6, 7}, Dir{0, -1, 0});
}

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
      const double a = 2 * std::numbers::pi * i / spikes;
      vl.vertices.push_back(Vertex{round16(inner * std::sin(a)), round16(-inner * std::cos(a)), 0});
    }
    for (int i = 0; i < spikes; ++i) {
      // The half step sets tip i midway between inner corners i and i + 1.
      const double a = 2 * std::numbers::pi * (i + 0.5) / spikes;
      vl.vertices.push_back(Vertex{round16(outer * std::sin(a)), round16(-outer * std::cos(a)), 0});
    }
    for (int i = 0; i < spikes; ++i) {
      const uint8_t in0 = uint8_t(first + i), in1 = uint8_t(first + (i + 1) % spikes), tip = uint8_t(first + spikes + i);
      // With an odd number of spikes the last centre triangle would match the first, its
      // neighbour, so it takes the third colour: seven spikes use 0, 1, 0, 1, 0, 1, 2. An even
      // number alternates without it.
      const uint8_t centre_colour = i == spikes - 1 && spikes % 2 ? side.colours[2] : side.colours[size_t(i % 2)];
      add_face(fl, vl.vertices, centre_colour, {0, in0, in1}, side.outward);
      add_face(fl, vl.vertices, side.colours[2], {in0, tip, in1}, side.outward);
    }
  }
}

VertexList ball_grid(int columns, int rows, int spacing, int left, int top) {
  VertexList vl;
  // Row by row is also the order in which ball_picture fills its colours, so ball and colour share
  // an index.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      vl.vertices.push_back(Vertex{int16_t(left + spacing * c), int16_t(top + spacing * r), 0});
  return vl;
}

std::vector<Vertex> sphere_points(int count, double radius) {
  std::vector<Vertex> out;
  const double golden = std::numbers::pi * (3 - std::sqrt(5.0));
  for (int i = 0; i < count; ++i) {
    // Equal steps in y cut a sphere into bands of equal area, which keeps the spread even. The
    // half step keeps points off the poles: for 120 points y runs from 119/120 to -119/120.
    const double y = 1 - 2 * (i + 0.5) / count;
    const double r = std::sqrt(1 - y * y);
    const double a = golden * i;
    out.push_back(Vertex{round16(radius * r * std::cos(a)), round16(radius * y), round16(radius * r * std::sin(a))});
  }
  return out;
}

std::vector<Vertex> onto_cube(const std::vector<Vertex>& points, double half) {
  std::vector<Vertex> out;
  for (const Vertex& p : points) {
    const double m = std::max({std::abs(double(p.x)), std::abs(double(p.y)), std::abs(double(p.z))});
    // Scaling by the largest coordinate puts that one on a cube face: with half 70, (92, 46, 0)
    // becomes (70, 35, 0). A point at the centre stays there. Order and count are kept, so point i
    // here matches point i of the input.
    const double s = m == 0 ? 0 : half / m;
    out.push_back(Vertex{round16(p.x * s), round16(p.y * s), round16(p.z * s)});
  }
  return out;
}

std::vector<Vertex> ball_star(double reach, double twist, double lift) {
  std::vector<Vertex> out = {Vertex{0, 0, 0}};
  for (int arm = 0; arm < 8; ++arm)
    for (int k = 1; k <= 3; ++k) {
      const double r = reach * k / 3;
      const double a = 2 * std::numbers::pi * arm / 8 + twist * k;
      // The bend grows with the square of k: a lift of 60 gives z of -7, -27 and -60 along an arm.
      // Ball k of an arm has index 1 + arm * 3 + (k - 1), which build_objects uses to colour it.
      out.push_back(Vertex{round16(r * std::cos(a)), round16(r * std::sin(a)), round16(-lift * k * k / 9)});
    }
  return out;
}

void assign_shading_colours(const VertexList& vl, FaceList& fl) {
  std::vector<Dir> outward;
  for (const Face& f : fl.faces) {
    const Vertex& a = vl.vertices[f.corners[0]];
    const Vertex& b = vl.vertices[f.corners[1]];
    const Vertex& c = vl.vertices[f.corners[2]];
    const Dir u{double(b.x - a.x), double(b.y - a.y), double(b.z - a.z)};
    const Dir w{double(c.x - a.x), double(c.y - a.y), double(c.z - a.z)};
    // add_face leaves the cross product pointing inward, hence the minus signs. The first three
    // corners must span a triangle, or the length below is zero.
    Dir n{-(u.y * w.z - u.z * w.y), -(u.z * w.x - u.x * w.z), -(u.x * w.y - u.y * w.x)};
    const double len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    outward.push_back(Dir{n.x / len, n.y / len, n.z / len});
  }
  auto dot = [](const Dir& p, const Dir& q) { return p.x * q.x + p.y * q.y + p.z * q.z; };
  // Directions, each with the faces that face it.
  std::vector<Dir> directions;
  std::vector<int> direction_of(fl.faces.size());
  // Each face joins the first direction that matches it, and a new direction is represented by the
  // normal of the face that opened it.
  for (size_t f = 0; f < fl.faces.size(); ++f) {
    size_t d = 0;
    while (d < directions.size() && dot(directions[d], outward[f]) < SAME_WAY) ++d;
    if (d == directions.size()) directions.push_back(outward[f]);
    direction_of[f] = int(d);
  }
  // Colours of the directions: one each, or opposite directions paired.
  std::vector<int> colour_of(directions.size(), -1);
  int colours = 0;
  // Pairing happens only when the directions outnumber the 13 colours. An icosahedron has 20,
  // which pair into 10 colours; a stepped tower of boxes has 6 and needs no pairing.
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
  // Indexed by colour number directly, so entry 0 stays unused.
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

}  // namespace parts::vector
