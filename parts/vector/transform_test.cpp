// The transform's 16-bit arithmetic against hand-worked values: the cosine table, rotation
// and projection, normals and the square root, back faces, average depths, the depth buckets'
// order and the morph's steps.
#include <gtest/gtest.h>

#include <vector>

#include "parts/vector/objects.h"
#include "parts/vector/transform.h"
#include "pc/machine.h"

namespace parts::vector {
namespace {

TEST(CosTable, FollowsTheRuleWithItsOneOddEntry) {
  const auto& t = cos_table();
  for (int i : {0, 1, 2, 254, 255}) EXPECT_EQ(t[size_t(i)], 256) << i;
  for (int i = 126; i <= 130; ++i) EXPECT_EQ(t[size_t(i)], -255) << i;
  EXPECT_EQ(t[64], 0);
  EXPECT_EQ(t[219], 158);
  EXPECT_EQ(t[256 - 219], 157) << "its mirror entry follows the rule";
}

struct RotationCase {
  Vec3 in;
  std::array<int16_t, 3> angles;
  Vec3 out;
};

TEST(Rotation, SixteenBitProductsAndFlooringShifts) {
  const std::vector<RotationCase> cases = {
      {{100, -50, 27}, {0, 0, 0}, {100, -50, 27}},   // C = 256, N = 0
      {{100, 0, 0}, {0, 0, 64}, {0, -100, 0}},       // (100 x -255) >> 8 = -100
      {{0, 100, 0}, {0, 0, 64}, {99, 0, 0}},         // (100 x 255) >> 8 = 99
      {{0, 100, 0}, {0, 0, 256 + 64}, {99, 0, 0}},   // only the low 8 bits of an angle count
      {{100, 0, 0}, {0, 64, 0}, {0, 0, -100}},       // about y: x2 = x C - z N, z1 = x N + z C
      {{0, 100, 0}, {64, 0, 0}, {0, 0, -100}},       // about x: y2 = y C - z N, z2 = y N + z C
  };
  for (const RotationCase& c : cases) EXPECT_EQ(rotate_point(c.in, c.angles), c.out) << c.in.x << "," << c.in.y;
}

TEST(Projection, PerspectiveFactorAndAspect) {
  pc::Machine machine;
  VectorContext ctx(machine.cpu);
  ctx.view_distance = 800;  // f = 128000 / 800 = 160
  ctx.centre_x = 480;
  ctx.centre_y = 120;
  const std::vector<Vertex> v = {{100, 100, 0}, {-100, -100, 0}, {50, 0, 100}};
  std::array<ProjectedVertex, 3> out{};
  rotate_and_project(ctx, v, out.data());
  EXPECT_EQ(out[0], (ProjectedVertex{480 + 62, 120 + 45, 0}));  // (16000 >> 8) x 187 >> 8 = 45
  EXPECT_EQ(out[1], (ProjectedVertex{480 - 63, 120 - 47, 0}));  // the shifts floor: -63 x 187 >> 8
  EXPECT_EQ(out[2], (ProjectedVertex{480 + 27, 120, 100}));     // f = 128000 / 900 = 142; z before the distance
}

TEST(Isqrt32, FloorOfTheRootAlsoWhereThePlainIterationAlternates) {
  const std::vector<std::pair<uint32_t, uint16_t>> cases = {
      {0, 0}, {1, 1}, {3, 1}, {4, 2}, {15, 3}, {16, 4}, {17, 4}, {99, 9}, {10000, 100}, {0xFFFFFFFFu, 65535}};
  for (auto [s, root] : cases) EXPECT_EQ(isqrt32(s), root) << s;
}

TEST(FaceNormal, LengthAboutSixtyFourFromTheFirstThreeCorners) {
  EXPECT_EQ(face_normal({0, 0, 0}, {100, 0, 0}, {0, 100, 0}), (Vec3{0, 0, 64}));
  EXPECT_EQ(face_normal({0, 0, 0}, {0, 100, 0}, {100, 0, 0}), (Vec3{0, 0, -64}));
  const Vec3 n = face_normal({0, 0, 0}, {30, 0, 0}, {0, 30, 30});  // (0, -900, 900) / 1272
  EXPECT_EQ(n, (Vec3{0, -46, 45}));  // (-900 x 256 / 1272) = -181 >> 2 = -46; 181 >> 2 = 45
  EXPECT_EQ(face_normal({1, 1, 1}, {1, 1, 1}, {2, 2, 2}), (Vec3{}));  // degenerate: no normal
}

TEST(ShippedObjects, NormalsOfEveryFlaggedFaceAreAboutSixtyFourLong) {
  ObjectSet objects = build_objects();
  compute_face_normals(objects);
  for (int o = 0; o < OBJECT_COUNT; ++o) {
    const VectorObject& obj = objects.table[size_t(o)];
    if (obj.is_ball || objects.vertices_of(o).normals_flag == 0) continue;
    const FaceList& fl = objects.faces_of(o);
    ASSERT_EQ(fl.normals.size(), fl.faces.size()) << o;
    for (const Vec3& n : fl.normals) {
      const int len2 = n.x * n.x + n.y * n.y + n.z * n.z;
      EXPECT_GT(len2, 60 * 60) << "object " << o;
      EXPECT_LE(len2, 66 * 66) << "object " << o;
    }
  }
}

TEST(BackFaces, EdgeOnIsVisibleAnd7FFFhIsHidden) {
  EXPECT_TRUE(face_visible(0));
  EXPECT_TRUE(face_visible(0x7FFE));
  EXPECT_FALSE(face_visible(0x7FFF));
  EXPECT_FALSE(face_visible(0xFFFF));  // anticlockwise: negative
  // Clockwise on the screen with y down: right, then down.
  EXPECT_EQ(screen_cross_product({0, 0}, {10, 0}, {0, 10}), 100);
  EXPECT_EQ(screen_cross_product({0, 0}, {0, 10}, {10, 0}), uint16_t(-100));
  EXPECT_EQ(screen_cross_product({0, 0}, {1, 0}, {0, 0x7FFF}), 0x7FFF);
  EXPECT_EQ(screen_cross_product({0, 0}, {300, 0}, {0, 300}), uint16_t(90000 & 0xFFFF));  // 16-bit
}

std::vector<uint16_t> walk(const DepthList& d) {
  std::vector<uint16_t> out;
  d.walk([&out](uint16_t i) { out.push_back(i); });
  return out;
}

TEST(DepthBuckets, FarToNearAndTheOrderWithinABucket) {
  DepthList d;
  d.reset();
  d.file(5, 0);
  d.file(5, 1);
  EXPECT_EQ(walk(d), (std::vector<uint16_t>{0, 1}));
  d.reset();
  for (uint16_t i = 0; i < 3; ++i) d.file(5, i);  // A, B, C at one depth: A, C, B
  EXPECT_EQ(walk(d), (std::vector<uint16_t>{0, 2, 1}));
  d.reset();
  d.file(-127, 0);  // nearest, head 255
  d.file(128, 1);   // farthest, head 0
  d.file(0, 2);
  EXPECT_EQ(walk(d), (std::vector<uint16_t>{1, 2, 0}));
  EXPECT_EQ(d.node(255).item, 1);
  EXPECT_EQ(d.node(0).item, 2);
  EXPECT_EQ(d.node(DepthList::END_NODE).next, DEPTH_END_MARKER);
}

// One polygon object with the given vertices and faces (corner lists), for the transform.
ObjectSet single_object(std::vector<Vertex> vertices, std::vector<std::vector<uint8_t>> faces) {
  ObjectSet set;
  set.vertex_lists.push_back(VertexList{0, std::move(vertices)});
  FaceList fl;
  for (auto& f : faces) fl.faces.push_back(Face{0, 3, std::move(f)});
  set.face_lists.push_back(std::move(fl));
  for (auto& e : set.table) e = VectorObject{false, 0, 0};
  return set;
}

TEST(PolygonTransform, FaceRecordsAverageDepthsAndVisibility) {
  pc::Machine machine;
  VectorContext ctx(machine.cpu);
  ctx.view_distance = 800;
  // Triangle 0 at depths 1, 2, 2 (average (1 + 2 + 2 + 1) / 4 = 1), clockwise on the screen;
  // triangle 1 at -1, -2, -2 (average -6 / 4 = -1, truncated toward zero), anticlockwise.
  ObjectSet set = single_object({{0, 0, 1}, {50, 0, 2}, {0, 50, 2}, {0, 0, -1}, {50, 0, -2}, {0, 50, -2}},
                                {{0, 1, 2}, {3, 5, 4}});
  ctx.shown_vertex_list = &set.vertex_lists[0].vertices;
  Transform t(set);
  t.transform_polygon_object(ctx);
  ASSERT_EQ(ctx.face_count, 2);
  EXPECT_EQ(ctx.face_records[0].visible, 1);
  EXPECT_EQ(ctx.face_records[1].visible, 0);
  EXPECT_EQ(ctx.face_records[0].corner_count, 3);
  EXPECT_EQ(ctx.face_records[0].colour, 3);
  EXPECT_EQ(ctx.face_records[0].points[3], ctx.face_records[0].points[0]) << "the list closes on the first corner";
  EXPECT_EQ(ctx.depth_list.node(128 - 1).item, 1) << "face 0 filed at depth 1";
  EXPECT_EQ(ctx.depth_list.node(128 + 1).item, 2) << "face 1 filed at depth -1";
}

TEST(Morph, StepsAtSpeedsFourAndTenThenTheTarget) {
  pc::Machine machine;
  VectorContext ctx(machine.cpu);
  const std::vector<Vertex> from = {{0, 0, 0}, {-100, 100, 20}};
  const std::vector<Vertex> to = {{128, -128, 0}, {0, 0, 20}};
  for (int8_t speed : {int8_t(4), int8_t(10)}) {
    ctx.shown_vertex_list = &from;
    ctx.morph_target = &to;
    ctx.morph_t = 1;
    ctx.morph_speed = speed;
    std::vector<Vertex> out;
    std::vector<uint16_t> ts;
    while (ctx.morph_t != 0) {
      ts.push_back(ctx.morph_t);
      morph_step(ctx, out);
      const int16_t t = int16_t(ts.back());
      EXPECT_EQ(out[0].x, int16_t((128 * t) >> 8));
      EXPECT_EQ(out[0].y, int16_t((-128 * t) >> 8));  // the product with t up to 255 fits 16 bits
      EXPECT_EQ(out[1].x, int16_t(-100 + ((100 * t) >> 8)));
    }
    EXPECT_EQ(ts.size(), speed == 4 ? 64u : 26u);
    EXPECT_EQ(ts.back(), speed == 4 ? 253 : 251);
    EXPECT_EQ(ctx.shown_vertex_list, &to) << "the target becomes the shown list";
  }
}

}  // namespace
}  // namespace parts::vector
