/*
 * Walks the whole object table and returns a message for the first fault it meets, or an empty
 * string when nothing fails. Within an object the vertex list is checked first, since the colour
 * and face checks index by it. Morph pairs are compared only once every object has passed by
 * itself.
 */
#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "parts/vector/objects.h"

namespace parts::vector {

namespace {

constexpr int MAX_RADIUS = 127;
constexpr int MORPH_REACH = 128;
constexpr int MIN_CORNERS = 3;
constexpr size_t FACE_RECORD_FIXED_BYTES = 7;   // 4n + 7 bytes per face record
// This limit can bind before the face count does: triangles take 19 bytes each, so 80 of them fit
// (1520 bytes) and 81 do not.
constexpr size_t FACE_RECORD_AREA_BYTES = 1538;

}  // namespace

std::string check_objects(const ObjectSet& set) {
  auto fault = [](int object, const std::string& what) { return "object " + std::to_string(object) + ": " + what; };
  for (int o = 0; o < OBJECT_COUNT; ++o) {
    const VectorObject& obj = set.table[size_t(o)];
    const VertexList& vl = set.vertices_of(o);
    if (vl.vertices.empty() || vl.vertices.size() > size_t(MAX_VERTICES)) return fault(o, "vertex count outside 1-256");
    // Compares squares, so no root is needed and the limit itself passes: (127, 0, 0) gives 16129
    // and is accepted, (90, 90, 0) gives 16200 and is refused.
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
      // Must precede the normal check below, which reads corners 0 to 2 unconditionally.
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
        // All three components are also zero when two of these corners coincide.
        if (uy * vz - uz * vy == 0 && uz * vx - ux * vz == 0 && ux * vy - uy * vx == 0)
          return fault(o, "a face whose first three corners lie on one line");
      }
    }
  }
  // Morph pairs of the shipped script.
  for (auto [from, to] : {std::pair{0, 13}, {13, 0}, {14, 24}, {15, 16}, {16, 15}}) {
    const auto& a = set.vertices_of(from).vertices;
    const auto& b = set.vertices_of(to).vertices;
    // Equal counts let one index serve both lists in the loop below.
    if (a.size() != b.size()) return fault(to, "a morph target with another vertex count");
    // Measured per axis, not as a distance: x from 64 to -64 is just allowed, 100 to -100 is not,
    // though both ends are within the radius.
    for (size_t i = 0; i < a.size(); ++i)
      if (std::abs(a[i].x - b[i].x) > MORPH_REACH || std::abs(a[i].y - b[i].y) > MORPH_REACH ||
          std::abs(a[i].z - b[i].z) > MORPH_REACH)
        return fault(to, "a morph target more than 128 away");
  }
  return {};
}

}  // namespace parts::vector
