// Shape generators for the part's objects: each appends the vertices and faces of one kind of
// solid (or one arrangement of balls) to a vertex list and a face list, in the object units and
// with the corner order that objects.h sets out. `build_objects` (objects.cpp) puts them together
// into the object table.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "parts/vector/objects.h"

namespace parts::vector {

struct Ring {
  double radius;  // 0: a single apex vertex on the axis
  double y;
};

// A band's face colour: `colours(band, i)` for the i-th face of band `band`.
using BandColour = std::function<uint8_t(int band, int i)>;

// A surface of revolution about the y axis: n corners per ring, rings from the top down, an
// n-gon cap on a first or last ring that is not an apex. Colours by band: `colours(band, i)`,
// the caps as bands -1 (top) and -2 (bottom).
void revolve(VertexList& vl, FaceList& fl, int n, const std::vector<Ring>& rings, double phase, const BandColour& colours);

// A flat outline extruded along z from -depth to +depth. `cap_parts` split the outline's cap
// into convex pieces (outline indices); sides take `side_colour`, caps `cap_colour`.
void extrude(VertexList& vl, FaceList& fl, const std::vector<std::pair<int, int>>& outline, int depth,
             const std::vector<std::vector<int>>& cap_parts, uint8_t side_colour, uint8_t cap_colour);

// A regular icosahedron whose corners lie 100 from the centre, its faces coloured 1, 2 and 3
// in turn.
void icosahedron(VertexList& vl, FaceList& fl);

// Whether a side's pieces are one face across an inner ring: `joined(ring, side)`.
using JoinedSides = std::function<bool(int ring, int side)>;

// A prism or frustum of `n` sides about the y axis whose sides are cut by rings at `ys` (top
// first; the radius runs straight from `top_radius` to `bottom_radius`, so every side stays
// one plane), capped by an n-gon at both ends. A side's pieces between two rings are separate
// faces unless `joined(ring, side)` joins them across that inner ring; a ring corner that no
// face uses is left out, and one that only the pieces of one side use lies on the edge of the
// joined neighbour (it stays a quadrilateral: the corner is in line with its edge).
void ringed_prism(VertexList& vl, FaceList& fl, int n, double top_radius, double bottom_radius,
                  const std::vector<double>& ys, const JoinedSides& joined, uint8_t colour);

// An axis-aligned box from `lo` to `hi`; `hidden` names the faces left out (where the box
// touches another part of the object), as the direction of their outward normal.
enum BoxFace : uint8_t { BOX_LEFT = 1, BOX_RIGHT = 2, BOX_TOP = 4, BOX_BOTTOM = 8, BOX_FRONT = 16, BOX_BACK = 32 };

void box(VertexList& vl, FaceList& fl, Vertex lo, Vertex hi, uint8_t hidden, uint8_t colour);

// A square frame in the plane z = 0 from four mitred bars (each its own eight corners, the
// mitred ends hidden against the neighbours), `outer` and `inner` half-widths, `depth` half
// the thickness; a bar as thick as the frame runs from a block at the centre to the right-hand
// bar, whose front and back faces take one end corner of the centre bar each on their inner
// edge (the corner lies on it), so they have five corners. The block at the centre is as high
// as the bar, which hides its right face.
void framed_hub(VertexList& vl, FaceList& fl, int16_t outer, int16_t inner, int16_t depth, int16_t hub,
                uint8_t colour);

// An open square cup (a frustum without its top) seen from outside and from inside: four
// sides and the floor each twice, facing out and facing in.
void open_cup(VertexList& vl, FaceList& fl, double top_half, double bottom_half, double height, uint8_t colour);

// A star of `spikes` points round a centre (at depth `centre_z`), seen from both sides: an
// inner ring and the tips in the plane z = 0, two triangles per spike facing the viewer and two
// facing away, on a ring of their own at the same places (the centre is shared). Colours: the
// centre triangles alternate `colour_a` and `colour_b` (the last, next to the first, takes
// `colour_c`), the tips take `colour_c`; the back the same with the colours turned round.
void flat_star(VertexList& vl, FaceList& fl, int spikes, double inner, double outer, int16_t centre_z,
               uint8_t colour_a, uint8_t colour_b, uint8_t colour_c);

// A flat grid of balls in the plane z = 0, row by row from the top-left.
VertexList ball_grid(int columns, int rows, int spacing, int left, int top);

// Points on a sphere, spread evenly (a golden-angle spiral), top to bottom.
std::vector<Vertex> sphere_points(int count, double radius);

// The same directions pushed out to the faces of a cube of half-side `half`.
std::vector<Vertex> onto_cube(const std::vector<Vertex>& points, double half);

// A star of eight arms of three balls round a centre ball; `twist` curls the arms and `lift`
// bends them toward the viewer.
std::vector<Vertex> ball_star(double reach, double twist, double lift);

// The faces of a shaded object take colours 1-13, and faces that share a colour share its lit
// DAC entry, which the last visible of them decides. So faces that face the same way (which
// always take the same light) share a colour; when the object has more such directions than
// colours, two opposite directions (never seen together) share one; past that, a face takes the
// colour whose faces turn most nearly its way, so that the shading errs least.
void assign_shading_colours(const VertexList& vl, FaceList& fl);

}  // namespace parts::vector
