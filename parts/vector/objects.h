// The part's three-dimensional objects: OBJECT_TABLE's 25 entries, each a vertex list and
// either a face list (polygon objects) or a ball colour list (ball objects).
//
// Coordinates: x to the right, y down the screen, z away from the viewer, in object units; the
// origin is the centre of rotation. Every vertex lies within 121.25 of it (the transform's
// 16-bit sums rely on at most 127). A face's corners appear clockwise on the screen when it
// faces the viewer (the transform's back-face test). Objects are built once per run by
// `build_objects` (objects.cpp: the object table, from the shape generators of
// object_shapes.h) and checked by `check_objects` (object_checks.cpp); vertex lists, face lists
// and colour lists that the table shares are one list, referred to by index.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "parts/vector/vector_context.h"

namespace parts::vector {

constexpr int OBJECT_COUNT = 25;
constexpr uint8_t MAX_BALL_SPRITE = 19;

struct Face {
  uint8_t visible = 0;  // 0 in the data
  uint8_t colour = 0;   // face_palette index
  std::vector<uint8_t> corners;  // n vertex indices; the list closes on the first
  uint8_t corner_count() const { return uint8_t(corners.size()); }
};

struct VertexList {
  uint8_t normals_flag = 0;  // 1: the faces' normals are computed at start-up
  std::vector<Vertex> vertices;
};

struct FaceList {
  std::vector<Face> faces;
  std::vector<Vec3> normals;  // the NormalList: filled by compute_face_normals when flagged
};

using BallColours = std::array<uint8_t, BALL_COLOUR_WORDS>;  // sprite number per ball

struct VectorObject {
  bool is_ball = false;
  int vertex_list = 0;  // index into ObjectSet::vertex_lists
  // What covers the vertices: an index into face_lists for a polygon object, into
  // ball_colours for a ball object.
  int surface = 0;
};

struct ObjectSet {
  std::vector<VertexList> vertex_lists;
  std::vector<FaceList> face_lists;
  std::vector<BallColours> ball_colours;
  std::array<VectorObject, OBJECT_COUNT> table{};

  const VertexList& vertices_of(int object) const { return vertex_lists[size_t(table[size_t(object)].vertex_list)]; }
  const FaceList& faces_of(int object) const { return face_lists[size_t(table[size_t(object)].surface)]; }
  const BallColours& colours_of(int object) const { return ball_colours[size_t(table[size_t(object)].surface)]; }
};

// The shipped objects.
ObjectSet build_objects();

// Checks the limits the transform relies on: vertex counts 1-256, radii at most 127, faces at
// most 128 of 3 to 8 corners with indices below the vertex count and records within 1538 bytes,
// faces of shaded objects whose first three corners span a plane, ball sprites 0-19, the
// script's morph targets of the same vertex count within 128 per coordinate. Returns an empty string when all
// hold, else what is wrong.
std::string check_objects(const ObjectSet& objects);

}  // namespace parts::vector
