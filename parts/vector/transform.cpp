/*
 * Turns an object's model vertices into screen points, face records and depth buckets, using
 * wrapping 16-bit arithmetic throughout. The two transform methods drive the rest: each takes the
 * frame's vertices from source, which may first advance a morph, projects them into the
 * VectorContext and then refills its depth list. The polygon path also rotates the light and the
 * face normals when shading is on, so compute_face_normals has to run before the first shaded
 * frame. Results pass to the caller through the context; Transform itself keeps only the morph
 * buffer and the per-face depths.
 */
#include "parts/vector/transform.h"

#include <cmath>

namespace parts::vector {

namespace {

constexpr int ANGLE_STEPS = 256;
constexpr int QUARTER_TURN = 64;
constexpr int FIXED_SHIFT = 8;      // the cosines are in 256ths
constexpr int COS_ODD_ENTRY = 219;  // the one entry one above the rounding rule
constexpr int16_t COS_ODD_VALUE = 158;
constexpr int MORPH_END = 256;
constexpr int NORMAL_SHIFT = 2;     // (n x 256 / L) >> 2: normals of length about 64

int16_t wrap16(int32_t v) { return int16_t(uint16_t(uint32_t(v))); }
int16_t mul16(int16_t a, int16_t b) { return wrap16(int32_t(a) * int32_t(b)); }
int16_t sub16(int16_t a, int16_t b) { return wrap16(int32_t(a) - int32_t(b)); }
int16_t add16(int16_t a, int16_t b) { return wrap16(int32_t(a) + int32_t(b)); }
int16_t sar16(int16_t v, int n) { return int16_t(v >> n); }  // arithmetic on every target of C++20

struct Trig {
  int16_t c, n;  // C = cos, N = -256 sin
};

Trig trig(int16_t angle) {
  const auto& t = cos_table();
  const uint8_t a = uint8_t(angle);
  // A quarter turn ahead, the cosine equals minus the sine, so one table serves both. The uint8_t
  // cast wraps the index: angle 200 reads entry 264 - 256 = 8.
  return Trig{t[a], t[uint8_t(a + QUARTER_TURN)]};
}

struct Rotation {
  Trig z, y, x;
  explicit Rotation(const std::array<int16_t, 3>& angles) : z(trig(angles[2])), y(trig(angles[1])), x(trig(angles[0])) {}

  // Each turn feeds its rounded result to the next, so the z, y, x order matters. Products and
  // sums wrap modulo 65536, so a single product may overflow as long as the final sum or
  // difference fits 16 bits before the shift.
  Vec3 apply(const Vec3& p) const {
    const int16_t x1 = sar16(sub16(mul16(p.x, z.c), mul16(p.y, z.n)), FIXED_SHIFT);
    const int16_t y1 = sar16(add16(mul16(p.x, z.n), mul16(p.y, z.c)), FIXED_SHIFT);
    const int16_t x2 = sar16(sub16(mul16(x1, y.c), mul16(p.z, y.n)), FIXED_SHIFT);
    const int16_t z1 = sar16(add16(mul16(x1, y.n), mul16(p.z, y.c)), FIXED_SHIFT);
    const int16_t y2 = sar16(sub16(mul16(y1, x.c), mul16(z1, x.n)), FIXED_SHIFT);
    const int16_t z2 = sar16(add16(mul16(y1, x.n), mul16(z1, x.c)), FIXED_SHIFT);
    return Vec3{x2, y2, z2};
  }
};

}  // namespace

const std::array<int16_t, 256>& cos_table() {
  static const std::array<int16_t, 256> TABLE = [] {
    std::array<int16_t, 256> t{};
    const double pi = std::acos(-1.0);
    // Truncation goes toward zero, so negative values are not rounded like positive ones: entry
    // 128 is -256 + 0.5 = -255.5, stored as -255.
    for (int i = 0; i < ANGLE_STEPS; ++i) t[size_t(i)] = int16_t(std::trunc(256.0 * std::cos(2.0 * pi * i / ANGLE_STEPS) + 0.5));
    t[COS_ODD_ENTRY] = COS_ODD_VALUE;
    return t;
  }();
  return TABLE;
}

Vec3 rotate_point(const Vec3& p, const std::array<int16_t, 3>& angles) { return Rotation(angles).apply(p); }

void rotate_points(std::span<const Vec3> source, const std::array<int16_t, 3>& angles, Vec3* destination) {
  const Rotation r(angles);  // the sines and cosines once per call
  for (size_t i = 0; i < source.size(); ++i) destination[i] = r.apply(source[i]);
}

void rotate_and_project(const VectorContext& ctx, const std::vector<Vertex>& source, ProjectedVertex* destination) {
  const Rotation r(ctx.object_angles);
  for (size_t i = 0; i < source.size(); ++i) {
    const Vec3 p = r.apply(source[i]);
    const int16_t depth = add16(p.z, int16_t(ctx.view_distance));
    // Signed 32-by-16 division; the data keeps the sum at 4 or more, so the quotient fits.
    const int16_t f = wrap16(PROJECTION_NUMERATOR / int32_t(depth));
    const int16_t sx = add16(sar16(mul16(p.x, f), FIXED_SHIFT), ctx.centre_x);
    // y is scaled twice, with a floor after each product. With y = 50 and f = 160: 8000 >> 8 = 31,
    // then 31 x 187 = 5797 >> 8 = 22. The second product fits 16 bits only up to a scaled y of
    // 175.
    const int16_t sy = add16(sar16(mul16(sar16(mul16(p.y, f), FIXED_SHIFT), ASPECT_Y), FIXED_SHIFT), ctx.centre_y);
    destination[i] = ProjectedVertex{sx, sy, p.z};
  }
}

uint16_t isqrt32(uint32_t s) {
  if (s == 0) return 0;
  uint32_t x = s;
  for (;;) {
    const uint32_t q = s / x;
    // The sum needs 64 bits: for s = FFFFFFFFh the first x + q is already 2^32. For s = 15 the
    // estimates run 15, 8, 4, 3; the next would be 4, so 3 is returned.
    const uint32_t next = uint32_t((uint64_t(x) + q) >> 1);
    if (next >= x) return uint16_t(x);
    x = next;
  }
}

Vec3 face_normal(const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 u{sub16(a.x, b.x), sub16(a.y, b.y), sub16(a.z, b.z)};
  const Vec3 v{sub16(a.x, c.x), sub16(a.y, c.y), sub16(a.z, c.z)};
  const Vec3 n{sub16(mul16(u.y, v.z), mul16(u.z, v.y)), sub16(mul16(u.z, v.x), mul16(u.x, v.z)),
               sub16(mul16(u.x, v.y), mul16(u.y, v.x))};
  // Each square is at most 2^30, but three of them can pass the signed 32-bit range, hence the
  // unsigned sum.
  const uint32_t s = uint32_t(int32_t(n.x) * n.x) + uint32_t(int32_t(n.y) * n.y) + uint32_t(int32_t(n.z) * n.z);
  const int16_t length = int16_t(isqrt32(s));
  if (length == 0) return Vec3{};
  auto component = [length](int16_t c) {
    return sar16(wrap16((int32_t(c) * 256) / length), NORMAL_SHIFT);
  };
  return Vec3{component(n.x), component(n.y), component(n.z)};
}

void compute_face_normals(ObjectSet& objects) {
  std::vector<bool> done(objects.face_lists.size(), false);
  for (const VectorObject& o : objects.table) {
    if (o.is_ball) continue;
    const VertexList& vl = objects.vertex_lists[size_t(o.vertex_list)];
    if (vl.normals_flag == 0 || done[size_t(o.surface)]) continue;
    // The first flagged object to use a face list supplies the vertices for its normals; later
    // objects sharing that list keep them.
    done[size_t(o.surface)] = true;
    FaceList& fl = objects.face_lists[size_t(o.surface)];
    fl.normals.resize(fl.faces.size());
    for (size_t f = 0; f < fl.faces.size(); ++f) {
      const auto& k = fl.faces[f].corners;
      fl.normals[f] = face_normal(vl.vertices[k[0]], vl.vertices[k[1]], vl.vertices[k[2]]);
    }
  }
}

uint16_t screen_cross_product(const ScreenPoint& p0, const ScreenPoint& p1, const ScreenPoint& p2) {
  return uint16_t(sub16(mul16(sub16(p1.sx, p0.sx), sub16(p2.sy, p0.sy)), mul16(sub16(p2.sx, p0.sx), sub16(p1.sy, p0.sy))));
}

void morph_step(VectorContext& ctx, std::vector<Vertex>& out) {
  const std::vector<Vertex>& current = *ctx.shown_vertex_list;
  const std::vector<Vertex>& target = *ctx.morph_target;
  out.resize(target.size());
  const int16_t t = int16_t(ctx.morph_t);
  // The product fits 16 bits at t = 255 while the difference stays within 128 (128 x 255 = 32640).
  // From 10 to 60 at t = 100: 5000 >> 8 = 19, giving 29.
  auto blend = [t](int16_t c, int16_t g) { return add16(c, sar16(mul16(sub16(g, c), t), FIXED_SHIFT)); };
  for (size_t i = 0; i < target.size(); ++i)
    out[i] = Vertex{blend(current[i].x, target[i].x), blend(current[i].y, target[i].y), blend(current[i].z, target[i].z)};
  // t advances after the blend, so the last blended frame still falls short of the target; the
  // exact target is shown from the next frame on.
  ctx.morph_t = uint16_t(ctx.morph_t + int16_t(ctx.morph_speed));
  if (ctx.morph_t >= MORPH_END) {
    ctx.morph_t = 0;
    ctx.shown_vertex_list = ctx.morph_target;
  }
}

// Has a side effect: during a morph each call advances it one step, so it must be called once per
// frame. The result may refer to morph_vertices_, which the next step overwrites.
const std::vector<Vertex>& Transform::source(VectorContext& ctx) {
  if (ctx.morph_t != 0) {
    morph_step(ctx, morph_vertices_);
    return morph_vertices_;
  }
  return *ctx.shown_vertex_list;
}

void Transform::transform_ball_object(VectorContext& ctx) {
  const std::vector<Vertex>& src = source(ctx);
  rotate_and_project(ctx, src, ctx.projected_vertices.data());
  ctx.vertex_count = uint16_t(src.size());
  // The count comes from the shown list, which a morph's last step has just made the target.
  ctx.depth_list.reset();
  const uint16_t count = uint16_t(ctx.shown_vertex_list->size());
  for (uint16_t i = 0; i < count; ++i) ctx.depth_list.file(ctx.projected_vertices[i].z, i);
}

void Transform::transform_polygon_object(VectorContext& ctx) {
  const FaceList& faces = objects_.faces_of(ctx.shown_object);
  if (ctx.shading_on) {
    std::array<Vec3, LIGHT_POINTS.size()> light{};
    rotate_points(LIGHT_POINTS, ctx.light_angles, light.data());
    ctx.light_vector = light[0];
    rotate_points(faces.normals, ctx.object_angles, ctx.rotated_normals.data());
  }
  const std::vector<Vertex>& src = source(ctx);
  rotate_and_project(ctx, src, ctx.projected_vertices.data());
  ctx.vertex_count = uint16_t(src.size());

  ctx.face_count = uint16_t(faces.faces.size());
  for (size_t f = 0; f < faces.faces.size(); ++f) {
    const Face& face = faces.faces[f];
    FaceRecord& rec = ctx.face_records[f];
    rec.visible = face.visible;
    rec.corner_count = face.corner_count();
    rec.colour = face.colour;
    int16_t sum = 0;
    const size_t n = face.corners.size();
    // The extra turn wraps to corner 0 and closes the outline. It also counts that corner's depth
    // twice: depths 10, 20, 30 average (10 + 20 + 30 + 10) / 4 = 17, not 20.
    for (size_t c = 0; c <= n; ++c) {
      const ProjectedVertex& p = ctx.projected_vertices[face.corners[c % n]];
      rec.points[c] = ScreenPoint{p.sx, p.sy};
      sum = add16(sum, p.z);
    }
    face_depths_[f] = int16_t(sum / int16_t(n + 1));  // truncated toward zero
  }
  for (size_t f = 0; f < faces.faces.size(); ++f) {
    FaceRecord& rec = ctx.face_records[f];
    rec.visible = face_visible(screen_cross_product(rec.points[0], rec.points[1], rec.points[2])) ? 1 : 0;
  }
  ctx.depth_list.reset();
  // Hidden faces are filed as well, so whoever walks the list has to check each record's visible
  // flag.
  for (uint16_t f = 0; f < ctx.face_count; ++f) ctx.depth_list.file(face_depths_[f], f);
}

}  // namespace parts::vector
