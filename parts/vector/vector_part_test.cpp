// VECTOR.EXE started by the loader with the music system playing: the start-up state, the
// pacing of object frames by the music's counter, the Esc fade, the closing fade of the
// script and the exit, and the shipped show run from its first op to its exit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

#include "loader/loader.h"
#include "music/music.h"
#include "parts/common/part_test_support.h"
#include "parts/vector/objects.h"
#include "parts/vector/polygon_mode.h"
#include "parts/vector/scene_script.h"
#include "parts/vector/script.h"
#include "parts/vector/vector_part.h"
#include "pc/machine.h"
#include "pc/services.h"

namespace parts::vector {
namespace {

using test_support::ms;
using test_support::seconds;

double ms_of(pc::Picoseconds t) { return double(t) / double(pc::PS_PER_MS); }

struct FrameSeen {
  pc::Picoseconds time;
  uint16_t script_pc;
  uint8_t display_mode;
  uint16_t view_distance;
  int16_t centre_x;
  std::array<int16_t, 3> object_angles;
  uint16_t frame_samples;
  int red_balls;  // colour words 2 (sprite 1) among the first 91
  int shown_object;
  // The cob scroll's grid as last drawn (ball mode 3): the smallest gaps between neighbouring
  // balls across and down, and how far a ball reaches beyond the 144 x 110 box cleared round
  // the centre (0 when none does).
  int cob_column_gap_px = 0;
  int cob_row_gap_px = 0;
  int cob_box_overrun_px = 0;
  // Polygon frames as last transformed: visible faces, and how many of them show another
  // face's light (the DAC entry of a colour takes the light of its last visible face).
  int visible_faces = 0;
  int wrongly_lit_faces = 0;
};

// A visible face is wrongly lit when the face that decides its colour's DAC entry takes a
// light more than one step away from its own (faces facing the same way may differ by one
// step through the rounding of their normals).
void measure_lighting(const VectorContext& ctx, FrameSeen& seen) {
  std::map<uint8_t, uint16_t> entry;  // colour -> light of its last visible face
  std::vector<std::pair<uint8_t, uint16_t>> visible;
  for (size_t f = 0; f < ctx.face_count; ++f) {
    if (!ctx.face_records[f].visible) continue;
    const uint16_t light = face_light_intensity(ctx.rotated_normals[f], ctx.light_vector);
    entry[ctx.face_records[f].colour] = light;
    visible.emplace_back(ctx.face_records[f].colour, light);
  }
  seen.visible_faces = int(visible.size());
  for (const auto& [colour, light] : visible)
    if (std::abs(int(entry[colour]) - int(light)) > 1) ++seen.wrongly_lit_faces;
}

constexpr int COB_COLUMNS = 13, COB_ROWS = 7, SMALL_BALL_HALF_PX = 4;

void measure_cob_grid(const VectorContext& ctx, FrameSeen& seen) {
  int column_gap = INT16_MAX, row_gap = INT16_MAX, overrun = 0;
  const int box_left = 4 * ((ctx.centre_x >> 2) - 18), box_top = ctx.centre_y - 55;
  for (int r = 0; r < COB_ROWS; ++r)
    for (int c = 0; c < COB_COLUMNS; ++c) {
      const ProjectedVertex& v = ctx.projected_vertices[size_t(r * COB_COLUMNS + c)];
      if (c + 1 < COB_COLUMNS) column_gap = std::min(column_gap, std::abs(ctx.projected_vertices[size_t(r * COB_COLUMNS + c + 1)].sx - v.sx));
      if (r + 1 < COB_ROWS) row_gap = std::min(row_gap, std::abs(ctx.projected_vertices[size_t((r + 1) * COB_COLUMNS + c)].sy - v.sy));
      overrun = std::max({overrun, box_left - (v.sx - SMALL_BALL_HALF_PX), (v.sx + SMALL_BALL_HALF_PX) - (box_left + 144),
                          box_top - (v.sy - SMALL_BALL_HALF_PX), (v.sy + SMALL_BALL_HALF_PX) - (box_top + 110)});
    }
  seen.cob_column_gap_px = column_gap;
  seen.cob_row_gap_px = row_gap;
  seen.cob_box_overrun_px = overrun;
}

struct PartRun {
  explicit PartRun(pc::MachineConfig config = {}) : machine(std::move(config)) {
    bios_int8 = machine.cpu.vector(8);
  }

  pc::Machine machine;
  std::vector<FrameSeen> frames;
  // One entry per fade step, at the same index as its time in fade_times.
  std::vector<uint8_t> fade_levels;
  std::vector<pc::Picoseconds> fade_times;
  bool exit_seen = false;
  // Means something only when exit_seen is true; it is false as well when the exit was never
  // reached.
  bool dac_black_at_exit = false;
  pc::FarPtr int8_at_exit{};
  pc::FarPtr bios_int8{};
  uint16_t workspace = 0;

  pc::RunResult run(pc::Picoseconds until, std::vector<uint8_t> script = {}, uint8_t quality = 0,
                    uint8_t device = music::DEVICE_SOUND_BLASTER) {
    VectorPartOptions options;
    options.script = std::move(script);
    options.observer.on_frame = [this](const VectorContext& ctx) {
      workspace = ctx.workspace_segment;
      frames.push_back({machine.clock.now(), ctx.script_pc, ctx.display_mode, ctx.view_distance, ctx.centre_x,
                        ctx.object_angles, ctx.frame_samples,
                        int(std::count(ctx.ball_colour_words.begin(), ctx.ball_colour_words.begin() + 91, 2)),
                        ctx.shown_object});
      if (ctx.display_mode == MODE_COB_SCROLL && ctx.vertex_count == COB_COLUMNS * COB_ROWS)
        measure_cob_grid(ctx, frames.back());
      if (ctx.display_mode == MODE_POLYGONS) {
        if (ctx.shading_on) measure_lighting(ctx, frames.back());
        else frames.back().visible_faces = int(std::count_if(ctx.face_records.begin(), ctx.face_records.begin() + ctx.face_count,
                                                              [](const FaceRecord& r) { return r.visible != 0; }));
      }
    };
    options.observer.on_fade_step = [this](uint8_t level) {
      fade_levels.push_back(level);
      fade_times.push_back(machine.clock.now());
    };
    options.observer.on_exit = [this] {
      exit_seen = true;
      int8_at_exit = machine.cpu.vector(8);
      dac_black_at_exit = true;
      for (const auto& c : machine.vga.registers().dac.color)
        dac_black_at_exit = dac_black_at_exit && c == std::array<uint8_t, 3>{0, 0, 0};
    };
    install(machine.dos, options);
    loader::install(machine.dos);
    loader::LoaderOptions lo;
    lo.device = device;
    lo.quality = quality;
    lo.programs = {VECTOR_PROGRAM_NAME};
    return machine.run(loader::PROGRAM_NAME, loader::command_tail(lo), until);
  }
};

TEST(VectorPart, ShippedDataKeepsTheInterpretersLimits) {
  const ObjectSet objects = build_objects();
  EXPECT_EQ(check_objects(objects), "");
  EXPECT_EQ(check_script(build_scene_script(), objects), "");
}

// The object table's counts: vertices, and faces by their number of corners.
TEST(VectorPart, ShippedPolygonObjectsHaveTheTablesCounts) {
  struct Case {
    int object;
    size_t vertices;
    std::map<int, int> faces;  // corners -> faces
  };
  const Case cases[] = {
      {0, 10, {{3, 8}, {4, 4}}},   {1, 32, {{4, 21}}},          {2, 24, {{4, 15}, {6, 2}}},  {3, 14, {{4, 8}, {5, 2}}},
      {8, 48, {{4, 23}, {5, 2}}},  {10, 29, {{3, 28}}},         {11, 29, {{3, 28}}},         {12, 30, {{4, 16}, {6, 2}}},
      {13, 10, {{3, 8}, {4, 4}}},  {17, 12, {{3, 20}}},         {18, 26, {{3, 16}, {4, 16}}}, {19, 12, {{4, 6}, {6, 2}}},
      {20, 16, {{4, 8}, {8, 2}}},  {21, 12, {{4, 10}}},         {22, 8, {{4, 10}}},          {23, 8, {{4, 6}}},
  };
  const ObjectSet objects = build_objects();
  for (const Case& c : cases) {
    std::map<int, int> faces;
    for (const Face& f : objects.faces_of(c.object).faces) ++faces[f.corner_count()];
    EXPECT_EQ(objects.vertices_of(c.object).vertices.size(), c.vertices) << "object " << c.object;
    EXPECT_EQ(faces, c.faces) << "object " << c.object;
  }
}

TEST(VectorPart, ShippedShowRunsToItsClosingFadeAndExitsWithCodeZero) {
  PartRun part;
  const pc::RunResult result = part.run(seconds(900));
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(part.exit_seen);
  EXPECT_TRUE(part.dac_black_at_exit);
  EXPECT_EQ(part.int8_at_exit, part.bios_int8) << "the music was stopped";
  ASSERT_EQ(part.fade_levels.size(), 63u);
  for (size_t i = 0; i < part.fade_levels.size(); ++i) EXPECT_EQ(part.fade_levels[i], 0xFC - 4 * i);
  // Every scene and page ran: the script reached its end after about eight minutes.
  EXPECT_GT(ms_of(part.fade_times.front()), 400000.0);

  // Each scene shows an object of its own, so a scene starts in the object frame whose batch
  // changes the shown object (the observer sees it at the start of the next frame); the last
  // one lasts until the frame that reaches the end op. Lengths in object frames: text pages
  // run inside one of them.
  std::vector<int> starts;
  for (size_t f = 1; f < part.frames.size(); ++f)
    if (part.frames[f].shown_object != part.frames[f - 1].shown_object || f == 1) starts.push_back(int(f));
  starts.push_back(int(part.frames.size()));
  std::vector<int> lengths;
  for (size_t i = 0; i + 1 < starts.size(); ++i) lengths.push_back(starts[i + 1] - starts[i]);
  const std::vector<int> outline = {1539, 897, 784, 328, 598, 512, 512, 482, 452, 250, 310,
                                    801,  933, 128, 128, 256, 512, 521, 801, 919, 1050};
  EXPECT_EQ(lengths, outline);

  // The cob scroll reads as letters: while the text runs through the grid facing the viewer
  // (the first scene until it starts to leave), balls lie at least a ball's width (8 pixels)
  // apart across and their rows more than 6 apart, and no ball ever leaves the cleared box,
  // where it would leave a trail.
  int scroll_frames = 0, narrowest = INT16_MAX, flattest = INT16_MAX, overrun = 0;
  for (size_t f = 1; f < size_t(starts[1]); ++f) {
    const FrameSeen& seen = part.frames[f];
    if (seen.display_mode != MODE_COB_SCROLL) continue;
    overrun = std::max(overrun, seen.cob_box_overrun_px);
    if (seen.object_angles != std::array<int16_t, 3>{0, 0, 0}) continue;
    ++scroll_frames;
    narrowest = std::min(narrowest, seen.cob_column_gap_px);
    flattest = std::min(flattest, seen.cob_row_gap_px);
  }
  EXPECT_GT(scroll_frames, 1400);
  EXPECT_GE(narrowest, 8);
  EXPECT_GE(flattest, 6);
  EXPECT_EQ(overrun, 0);

  // Per shown polygon object: frames, visible faces and wrongly lit ones over the show.
  struct Lighting {
    int frames = 0, visible = 0, wrong = 0, frames_wrong = 0, frames_without_faces = 0;
  };
  std::map<int, Lighting> lighting;
  for (size_t f = 1; f < part.frames.size(); ++f) {
    const FrameSeen& seen = part.frames[f];
    if (seen.display_mode != MODE_POLYGONS || part.frames[f - 1].shown_object != seen.shown_object) continue;
    Lighting& l = lighting[seen.shown_object];
    ++l.frames;
    l.visible += seen.visible_faces;
    l.wrong += seen.wrongly_lit_faces;
    if (seen.wrongly_lit_faces) ++l.frames_wrong;
    if (seen.visible_faces == 0) ++l.frames_without_faces;
  }
  // Faces share a colour only where they take the same light or are never seen together: at
  // most one visible face in 200 shows another's light (rounding of nearly equal normals).
  for (const auto& [object, l] : lighting) {
    SCOPED_TRACE("object " + std::to_string(object));
    EXPECT_LE(l.wrong * 200, l.visible) << l.wrong << " wrongly lit of " << l.visible << " visible, over " << l.frames
                                        << " frames";
    // Every object shows faces from every side: the stars too, which turn about x and y.
    EXPECT_EQ(l.frames_without_faces, 0);
  }
  EXPECT_EQ(lighting.size(), 15u) << "every polygon object of the show was seen";
}

// A polygon scene that only waits, then the end.
std::vector<uint8_t> waiting_script(uint16_t frames) {
  ScriptBuilder s;
  // The first frame() closes the set-up batch, so the mode, object and spin are in force before
  // the wait begins.
  s.mode(MODE_POLYGONS).palette({}).object(23).shade_on().distance(800).centre(480, 120).spin(1, 2, 3).frame();
  s.wait(frames).frame().end();
  return s.bytes();
}


TEST(VectorPartPacing, FrameSamplesIsTheRateOverThirtyFive) {
  struct Case {
    uint8_t device, quality;
    uint16_t frame_samples;
  };
  // The division drops the remainder: 4000 / 35 is 114.3 and gives 114, 10000 / 35 is 285.7 and
  // gives 285, while 14000 / 35 is exactly 400.
  for (const Case& c : {Case{music::DEVICE_SOUND_BLASTER, 0, 114}, Case{music::DEVICE_SOUND_BLASTER, 5, 400},
                        Case{music::DEVICE_LPT_DAC, 5, 457}, Case{music::DEVICE_LPT_DAC, 2, 285}}) {
    PartRun part;
    // A wait of 100 frames takes over three seconds, so the part is still in its loop when the 300
    // ms are up.
    part.run(ms(300), waiting_script(100), c.quality, c.device);
    ASSERT_FALSE(part.frames.empty());
    EXPECT_EQ(part.frames.back().frame_samples, c.frame_samples) << int(c.device) << "/" << int(c.quality);
  }
}

TEST(VectorPartPacing, ObjectFramesLastTwoRefreshesAtEveryRate) {
  // The counter must pass rate / 35 samples (28.5-28.6 ms at every rate of the table) and the
  // frame then ends at the next retrace: two refreshes of the 527-line mode, 33.5 ms.
  for (uint8_t quality : {uint8_t(0), uint8_t(5)}) {
    PartRun part;
    part.run(seconds(2), waiting_script(1000), quality);
    ASSERT_GT(part.frames.size(), 40u);
    // Starting at 3 leaves out the first two intervals, where start-up work and the mode set by
    // the script could lengthen a frame.
    for (size_t i = 3; i < part.frames.size(); ++i) {
      const double frame_ms = ms_of(part.frames[i].time - part.frames[i - 1].time);
      EXPECT_GT(frame_ms, 33.0) << "frame " << i << " quality " << int(quality);
      EXPECT_LT(frame_ms, 34.0) << "frame " << i << " quality " << int(quality);
    }
  }
}

TEST(VectorPartFrame, SpinsAreAddedToTheAnglesOnEveryFrameWrappingFreely) {
  ScriptBuilder s;
  s.mode(MODE_POLYGONS).object(0).distance(800).spin(30000, -3, 0).frame().wait(500).frame().end();
  PartRun part;
  part.run(seconds(1), s.bytes());
  ASSERT_GT(part.frames.size(), 10u);
  // Frame 0 is recorded before the script has set the spin. From then on each pass adds it once at
  // its end, so record k holds exactly k additions.
  for (size_t k = 1; k < part.frames.size(); ++k) {
    // The expected value wraps the same way as the part's sum: for k = 2, 60000 becomes -5536, and
    // for k = 3, 90000 becomes 24464.
    EXPECT_EQ(part.frames[k].object_angles[0], int16_t(uint16_t(30000 * k))) << k;
    EXPECT_EQ(part.frames[k].object_angles[1], int16_t(-3 * int(k))) << k;
    EXPECT_EQ(part.frames[k].object_angles[2], 0) << k;
  }
}

TEST(VectorPartEsc, HeldEscFadesOverSixtyThreeFramesThenExitsWithCodeZero) {
  PartRun part;
  part.machine.keyboard.queue_key_press(seconds(1), pc::SCAN_ESC, ms(400));
  part.machine.keyboard.queue_key_press(seconds(2), pc::SCAN_ESC, ms(400));  // during the fade: no restart
  const pc::RunResult result = part.run(seconds(10), waiting_script(5000));
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(part.exit_seen);
  EXPECT_TRUE(part.dac_black_at_exit);
  EXPECT_EQ(part.int8_at_exit, part.bios_int8) << "the music was stopped";
  ASSERT_EQ(part.fade_levels.size(), 63u);
  for (size_t i = 0; i < part.fade_levels.size(); ++i) EXPECT_EQ(part.fade_levels[i], 0xFC - 4 * i) << i;
  EXPECT_EQ(part.machine.mem.read8(part.workspace, music::workspace::MASTER_VOLUME), 0x04) << "the fade never writes 0";
  // One step per object frame, the show going on meanwhile.
  for (size_t i = 1; i < part.fade_times.size(); ++i) EXPECT_GT(ms_of(part.fade_times[i] - part.fade_times[i - 1]), 33.0);
  EXPECT_LT(ms_of(part.fade_times.front()), 1000 + 3 * 34) << "the first poll while Esc is down starts it";
}

TEST(VectorPartEsc, EscDuringATextPageFadesAtThePagesPaceAndEndsFromInsideIt) {
  ScriptBuilder s;
  s.text_page(TEXT_EFFECT_FORWARD, {"A PAGE"}, 2000, TEXT_EFFECT_FROM_ENDS).mode(MODE_POLYGONS).object(0).frame();
  s.wait(10).frame().end();
  PartRun part;
  part.machine.keyboard.queue_key_press(seconds(2), pc::SCAN_ESC, ms(200));
  const pc::RunResult result = part.run(seconds(10), s.bytes());
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(part.frames.size(), 1u) << "the part ended inside the first frame's page";
  ASSERT_EQ(part.fade_levels.size(), 63u);
  for (size_t i = 1; i < part.fade_times.size(); ++i) {
    EXPECT_GT(ms_of(part.fade_times[i] - part.fade_times[i - 1]), 16.0) << i;
    EXPECT_LT(ms_of(part.fade_times[i] - part.fade_times[i - 1]), 17.5) << i;
  }
}

TEST(VectorPartEnd, EndInTheMiddleOfABatchFadesOverSixtyThreeRetracesIgnoringEsc) {
  ScriptBuilder s;
  s.mode(MODE_POLYGONS).object(0).distance(800).end();
  PartRun part;
  part.machine.keyboard.queue_key_press(ms(1), pc::SCAN_ESC, seconds(3));
  const pc::RunResult result = part.run(seconds(10), s.bytes());
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(part.frames.size(), 1u);
  ASSERT_EQ(part.fade_levels.size(), 63u);
  for (size_t i = 0; i < part.fade_levels.size(); ++i) EXPECT_EQ(part.fade_levels[i], 0xFC - 4 * i) << i;
  for (size_t i = 1; i < part.fade_times.size(); ++i) {
    EXPECT_GT(ms_of(part.fade_times[i] - part.fade_times[i - 1]), 16.0) << i;
    EXPECT_LT(ms_of(part.fade_times[i] - part.fade_times[i - 1]), 17.5) << i;
  }
  // The word store: the level, then 0 in the byte after master_volume.
  EXPECT_EQ(part.machine.mem.read8(part.workspace, music::workspace::MASTER_VOLUME + 1), 0);
  EXPECT_TRUE(part.exit_seen);
}

TEST(VectorPartStartUp, BlockCommandRateAndVolumeThenTheScriptSetsTheMode) {
  struct Case {
    uint8_t device, quality;
    uint16_t rate_hz;
  };
  // Three different rows of the rate table, so a mistake in either the device or the quality
  // offset shows: row 0 column 5, row 1 column 1 and row 5 column 3.
  for (const Case& c : {Case{music::DEVICE_SPEAKER, 5, 14000}, Case{music::DEVICE_LPT_DAC, 1, 8000},
                        Case{music::DEVICE_SOUND_BLASTER, 3, 10000}}) {
    PartRun part;
    const pc::RunResult result = part.run(ms(300), waiting_script(100), c.quality, c.device);
    // The part must still be running, because the checks below read its memory block and its
    // workspace.
    ASSERT_FALSE(result.exited);
    pc::Memory& mem = part.machine.mem;
    // The part's own block, shrunk to the paragraphs it keeps.
    bool own_block = false;
    // A program's own block is owned by its own segment; this tells it from other blocks that the
    // program may own.
    for (const pc::Dos::Block& b : part.machine.dos.blocks())
      own_block = own_block || (b.owner == b.segment && b.paragraphs == VECTOR_BLOCK_PARAGRAPHS);
    EXPECT_TRUE(own_block);
    // The service's far pointer gives the segment in which the loader keeps the last command it
    // received.
    const pc::FarPtr service = mem.read_far(music::loader_link::SEGMENT, music::loader_link::SERVICE);
    EXPECT_EQ(mem.read8(service.segment, loader::SERVICE_LAST_COMMAND), VECTOR_LOADER_COMMAND);
    ASSERT_NE(part.workspace, 0);
    EXPECT_EQ(mem.read16(part.workspace, music::workspace::PARAMS + music::player_params::RATE), c.rate_hz);
    EXPECT_EQ(mem.read8(part.workspace, music::workspace::MASTER_VOLUME), 0xFF);
    // The first record is made before the script's first op, so these are the values set by
    // start-up and not those of waiting_script.
    EXPECT_EQ(part.frames.front().display_mode, MODE_POLYGONS) << "the start-up value";
    EXPECT_EQ(part.frames.front().view_distance, 16000);
    EXPECT_EQ(part.frames.front().centre_x, 480);
  }
}

TEST(VectorPartFrame, BallModesTwoAndThreeDifferOnlyInTheCobScrollFeedingTheGrid) {
  // The cob text begins with spaces: its first set pixel reaches the grid after some 150 frames.
  for (uint16_t mode : {MODE_BALLS, MODE_COB_SCROLL}) {
    ScriptBuilder s;
    s.mode(mode).object(7).distance(800).centre(480, 120).frame().wait(400).frame().end();
    PartRun part;
    // 12 s is about 350 object frames, well past the 150 the text needs and still within the wait
    // of 400.
    part.run(seconds(12), s.bytes());
    ASSERT_GT(part.frames.size(), 300u);
    int most_red = 0;
    // The maximum over the whole run is taken because the number of red balls changes as the text
    // scrolls.
    for (const FrameSeen& f : part.frames) most_red = std::max(most_red, f.red_balls);
    if (mode == MODE_BALLS) EXPECT_EQ(most_red, 0);
    else EXPECT_GT(most_red, 0);
  }
}

TEST(VectorPartStartUp, ScriptDataThatBreaksTheLimitsEndsThePartAtOnceWithCodeZero) {
  ScriptBuilder s;
  s.mode(MODE_POLYGONS).object(4).frame().end();  // a ball object in the polygon mode
  PartRun part;
  const pc::RunResult result = part.run(seconds(2), s.bytes());
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_TRUE(part.frames.empty());
  // The refusal ends the program directly, without going through the exit that reports to on_exit.
  EXPECT_FALSE(part.exit_seen) << "no music was started, so there is nothing to stop";
}

TEST(VectorPartWithoutMusic, TheShowRunsPacedByTheRetraceAndEndsWithCodeZero) {
  // A Sound Blaster chosen but absent: music_start fails (its DSP never becomes ready).
  pc::MachineConfig config;
  config.blaster_present = false;
  PartRun part(config);
  const pc::RunResult result = part.run(seconds(20), waiting_script(60));
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(part.workspace, 0) << "no workspace is kept after a failed start";
  // The 60 frames of the wait, plus one for the set-up batch and one for the batch that holds the
  // end.
  ASSERT_GE(part.frames.size(), 62u);
  for (size_t i = 3; i < part.frames.size(); ++i) {
    const double frame_ms = ms_of(part.frames[i].time - part.frames[i - 1].time);
    // The same bounds as with music: two refreshes per frame, though here no sample counter is
    // advancing.
    EXPECT_GT(frame_ms, 33.0) << i;
    EXPECT_LT(frame_ms, 34.0) << i;
  }
  EXPECT_EQ(part.fade_levels.size(), 63u) << "the closing fade still runs its 63 retraces";
  EXPECT_TRUE(part.exit_seen);
}

}  // namespace
}  // namespace parts::vector
