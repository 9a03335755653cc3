// The 3-D transform of the VECTOR PART, in the 16-bit fixed point of the part: the cosine
// table, rotation by three angles (1/256 turn each, low 8 bits of the angle words), the
// perspective projection, the face normals computed at start-up and rotated per frame, the
// face records with their back-face flags, the depth sort by buckets and the morph.
//
// Where a step takes a product or a sum as 16-bit it keeps the low 16 bits (two's complement)
// and >> is an arithmetic shift (floored). The objects' limits (objects.h) keep every
// intermediate value inside its width.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "parts/vector/objects.h"
#include "parts/vector/vector_context.h"

namespace parts::vector {

// COS_TABLE[i] = trunc(256 cos(2 pi i / 256) + 0.5), except entry 219 (158, one above).
const std::array<int16_t, 256>& cos_table();

// Rotation about z, then y, then x, without projection.
Vec3 rotate_point(const Vec3& p, const std::array<int16_t, 3>& angles);
void rotate_points(std::span<const Vec3> source, const std::array<int16_t, 3>& angles, Vec3* destination);

// Rotation by object_angles and projection with view_distance, centre_x and centre_y.
void rotate_and_project(const VectorContext& ctx, const std::vector<Vertex>& source, ProjectedVertex* destination);

// Integer square root by Newton's iteration from x = S; it stops when the estimate no longer
// decreases, which gives floor(sqrt(S)) for every S (also S = k^2 - 1, on which the plain
// iteration alternates between k - 1 and k); 0 for S = 0.
uint16_t isqrt32(uint32_t s);

// One normal of length about 64 from three vertices (u = A - B, v = A - C, n = u x v). A
// degenerate face (n = 0) gets the normal (0, 0, 0).
Vec3 face_normal(const Vec3& a, const Vec3& b, const Vec3& c);

// Fills the NormalList of every flagged object's face list (once per shared list).
void compute_face_normals(ObjectSet& objects);

// (sx1 - sx0)(sy2 - sy0) - (sx2 - sx0)(sy1 - sy0), 16-bit.
uint16_t screen_cross_product(const ScreenPoint& p0, const ScreenPoint& p1, const ScreenPoint& p2);

// The back-face test on a screen cross product b: visible when b read as an unsigned number
// is below 7FFFh (clockwise on the screen, y down, or edge-on); 7FFFh itself counts as hidden.
constexpr bool face_visible(uint16_t b) { return b < 0x7FFF; }

// One morph step into `out`: out.c = current.c + ((target.c - current.c) * morph_t) >> 8
// (16-bit product); morph_t += morph_speed; at 256 or more the morph ends and the target
// becomes the shown list.
void morph_step(VectorContext& ctx, std::vector<Vertex>& out);

// The light's three points: the first, (0, 80, 80), is the light direction before rotation.
constexpr std::array<Vec3, 3> LIGHT_POINTS = {Vec3{0, 80, 80}, Vec3{80, -80, 80}, Vec3{-80, -80, 80}};

class Transform {
 public:
  explicit Transform(const ObjectSet& objects) : objects_(objects) {}

  void transform_polygon_object(VectorContext& ctx);
  void transform_ball_object(VectorContext& ctx);

 private:
  const std::vector<Vertex>& source(VectorContext& ctx);

  const ObjectSet& objects_;
  std::vector<Vertex> morph_vertices_;
  std::array<int16_t, MAX_FACES> face_depths_{};
};

}  // namespace parts::vector
