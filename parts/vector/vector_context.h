// The VECTOR PART's shared state and services: what the frame loop, the scene script, the
// transform and the renderers (polygon mode and drawing, ball mode, cob scroll, text pages)
// hand to each other.
//
// One VectorContext exists per run of the part (no globals: two machines may run side by side).
// It holds the part's variables as plain members, named as the part names them, and the
// services that touch the machine (pacing, the Esc poll, the exit). Every renderer reaches the
// machine only through `cpu` (ports, memory, interrupts), so its accesses cost virtual time as
// the hardware accesses would.
//
// The renderers are polygon_mode.h (PolygonModeRenderer), polygon_draw.h (PolygonDrawRenderer),
// ball_mode.h (CompiledBallMode), cob_scroll.h (CobScroller) and text_pages.h (TextPageEngine),
// all in namespace parts::vector. The frame loop calls them as follows:
//   start-up   ball_mode.compile_ball_sprites, polygon_draw.start_up (preshift the marker)
//   script     OP_MODE 0: polygon_mode.set_polygon_video_mode, then text_pages.run_text_page
//              OP_MODE 1: polygon_mode.set_polygon_video_mode
//              OP_MODE 2, 3: ball_mode.enter_ball_mode
//   mode 1     transform_polygon_object, polygon_mode.flip_polygon_page_and_shade,
//              polygon_draw.draw_polygon_frame, polygon_draw.type_caption_char
//   mode 2, 3  (3 only: cob_scroll.cob_scroll_step), transform_ball_object,
//              ball_mode.flip_ball_page, ball_mode.draw_ball_frame
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "pc/cpu.h"

namespace parts::vector {

// display_mode values.
constexpr uint8_t MODE_TEXT_PAGE = 0;  // never stored in display_mode: a page runs inside one op
constexpr uint8_t MODE_POLYGONS = 1;
constexpr uint8_t MODE_BALLS = 2;
constexpr uint8_t MODE_COB_SCROLL = 3;  // ball mode with the cob scroll running through the grid (cob_scroll.h)

constexpr int MAX_VERTICES = 256;
constexpr int MAX_FACES = 128;
constexpr int MAX_FACE_CORNERS = 8;
constexpr int BALL_COLOUR_WORDS = 256;
constexpr int FACE_PALETTE_COLOURS = 16;
constexpr int DEPTH_BUCKET_HEADS = 256;
constexpr int DEPTH_POOL_NODES = 524;
constexpr uint16_t DEPTH_END_MARKER = 0xFFFF;  // the next link of the node after head 255

constexpr uint16_t POLY_ROW_OFFSET = 100;  // page row of drawing y = 0 in the polygon scenes
constexpr int32_t PROJECTION_NUMERATOR = 128000;
constexpr int16_t ASPECT_Y = 187;           // vertical scale of projected y, in 256ths

struct Vec3 {
  int16_t x = 0, y = 0, z = 0;
  friend bool operator==(const Vec3&, const Vec3&) = default;
};
using Vertex = Vec3;

// A rotated and projected vertex: screen position and rotated depth (before view_distance).
struct ProjectedVertex {
  int16_t sx = 0, sy = 0, z = 0;
  friend bool operator==(const ProjectedVertex&, const ProjectedVertex&) = default;
};

struct ScreenPoint {
  int16_t sx = 0, sy = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

// One face of the shown object as the transform leaves it: visible (1 = facing the viewer),
// corner count n, colour (face_palette index), then n + 1 screen points, the last repeating the
// first. The packed layout of the part takes 4n + 7 bytes; here each record has room for the
// largest face (MAX_FACE_CORNERS + 1 points), and only points[0..n] are meaningful.
struct FaceRecord {
  uint8_t visible = 0;
  uint8_t corner_count = 0;
  uint8_t colour = 0;
  std::array<ScreenPoint, MAX_FACE_CORNERS + 1> points{};
};

// The depth buckets: 256 heads, the end marker node, then the pool. Head k holds depth
// z = 128 - k (head 0 the farthest). A node's item is 0 when empty, else the index + 1 of a
// ProjectedVertex (ball modes) or of a FaceRecord (polygon mode). `next` is a node number.
struct DepthBucket {
  uint16_t next = 0;
  uint16_t item = 0;
};

class DepthList {
 public:
  static constexpr uint16_t END_NODE = DEPTH_BUCKET_HEADS;  // the end marker's node number
  static constexpr uint16_t FIRST_POOL_NODE = DEPTH_BUCKET_HEADS + 1;

  // Step 1 of the sort: every head empty, chained in order, head 255 to the end marker.
  void reset();
  // Files item index `index` (0-based) under depth z (-127 to 128).
  void file(int16_t z, uint16_t index);
  // Visits every filed item far to near, each head followed by the nodes chained after it;
  // `visit(index)` gets the 0-based item index.
  template <class Visit>
  void walk(Visit&& visit) const {
    uint16_t node = 0;
    while (node != END_NODE) {
      const DepthBucket& b = nodes_[node];
      if (b.item != 0) visit(uint16_t(b.item - 1));
      node = b.next;
    }
  }
  const DepthBucket& node(uint16_t n) const { return nodes_[n]; }

 private:
  std::array<DepthBucket, DEPTH_BUCKET_HEADS + 1 + DEPTH_POOL_NODES> nodes_{};
  uint16_t next_free_ = FIRST_POOL_NODE;
};

class VectorContext;

// What the scene script's OP_MODE calls: the part's renderers implement these, and the
// interpreter's tests put renderers in their place that record the calls.
class PolygonMode {
 public:
  virtual ~PolygonMode() = default;
  virtual void set_polygon_video_mode(VectorContext& ctx) = 0;
};

class BallMode {
 public:
  virtual ~BallMode() = default;
  virtual void enter_ball_mode(VectorContext& ctx) = 0;
};

class TextPages {
 public:
  virtual ~TextPages() = default;
  // Runs the page whose first byte is ctx.script[page_offset]; returns the offset of its end
  // byte (12h), from which the script takes its next op. Calls ctx.poll_escape_and_fade once
  // per page frame.
  virtual uint16_t run_text_page(VectorContext& ctx, uint16_t page_offset) = 0;
};

// For tests and diagnostics. Each may be empty.
struct VectorPartObserver {
  // Each object frame, at the start of the frame loop's pass (before run_script_frame).
  std::function<void(const VectorContext&)> on_frame;
  // Each step of either fade, after the master volume was written (the level written).
  std::function<void(uint8_t level)> on_fade_step;
  // The end of vectorpart_exit, right before DOS function 4Ch.
  std::function<void()> on_exit;
};

class VectorContext {
 public:
  explicit VectorContext(pc::Cpu& cpu) : cpu(cpu) {}
  VectorContext(const VectorContext&) = delete;
  VectorContext& operator=(const VectorContext&) = delete;

  pc::Cpu& cpu;

  // --- Frame (the part's frame loop) ---
  // 0 when the music did not start: nothing then advances the pacing counter, frame_pacing
  // waits two refreshes instead, and the fades write no volume.
  uint16_t workspace_segment = 0;
  uint16_t frame_samples = 0;      // rate / 35
  uint8_t fade_volume = 0;
  uint8_t display_mode = MODE_POLYGONS;
  std::array<int16_t, 3> object_angles{}, object_spin{}, light_angles{}, light_spin{};

  // --- Scene script ---
  std::vector<uint8_t> script;  // scene_script; caption_ptr and text pages point into it
  uint16_t script_pc = 0;
  uint16_t wait_frames = 0;
  uint8_t waiting_for_move = 0;
  uint8_t waiting_for_morph = 0;
  uint16_t zoom_target = 0;
  int16_t move_target_x = 0, move_target_y = 0, move_start_x = 0, move_start_y = 0;
  uint16_t move_t = 512;
  uint16_t move_speed = 1;
  std::array<uint8_t, 3 * FACE_PALETTE_COLOURS> face_palette{};  // 16 RGB triples, 6-bit
  uint8_t shading_on = 0;
  uint16_t light_marker_on = 0;
  uint16_t caption_ptr = 0;  // offset into `script` of the next caption character
  uint8_t caption_state = 0;  // 0 idle, 1 start, 2 typing

  // --- Transform ---
  uint16_t view_distance = 16000;
  int16_t centre_x = 480, centre_y = 120;
  // The OBJECT_TABLE entry of the last OP_OBJECT: its face list (or ball colours) is shown.
  // shown_vertex_list starts as its vertex list and becomes the target at a morph's end.
  int shown_object = 0;
  const std::vector<Vertex>* shown_vertex_list = nullptr;
  uint16_t morph_t = 0;
  const std::vector<Vertex>* morph_target = nullptr;
  int8_t morph_speed = 4;
  bool shown_faces_are_balls = false;  // shown_face_list refers to ball_colour_words
  Vec3 light_vector{};
  std::array<Vec3, MAX_FACES> rotated_normals{};
  // Per-frame results.
  std::array<ProjectedVertex, MAX_VERTICES> projected_vertices{};
  uint16_t vertex_count = 0;  // of the source the transform used this frame
  std::array<uint16_t, BALL_COLOUR_WORDS> ball_colour_words{};
  std::array<FaceRecord, MAX_FACES> face_records{};
  uint16_t face_count = 0;  // face count of the shown FaceList (0 in the ball modes)
  DepthList depth_list;

  // --- Shared by the page flips ---
  uint16_t vector_draw_page = 0;

  // --- Services ---
  // The steps both page flips share: wait for the retrace to end, CRTC start address :=
  // start_address (0Ch high, 0Dh low), vector_draw_page ^= page_toggle, wait until the pacing
  // counter (signed) exceeds frame_samples, wait for the retrace to start, counter := 0.
  void frame_pacing(uint16_t start_address, uint16_t page_toggle);
  // Once per object frame and once per text-page frame. Does not return when the fade ends.
  void poll_escape_and_fade();
  // vectorpart_exit: music stop, DAC black, DOS 4Ch with code 0. Never returns.
  [[noreturn]] void exit();

  VectorPartObserver observer;
};

}  // namespace parts::vector
