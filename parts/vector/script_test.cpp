// The scene script interpreter frame by frame, with renderers that only record their calls:
// batches and waits, zoom and move arithmetic, objects in both kinds of mode, morph and move
// waits, text pages inside one frame; and the checker's refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parts/vector/objects.h"
#include "parts/vector/script.h"
#include "parts/vector/script_text.h"
#include "parts/vector/transform.h"
#include "pc/machine.h"

namespace parts::vector {
namespace {

// One list is shared by all three recorders, so a test can check the order of calls between
// different renderers as well as the calls themselves.
struct Log {
  std::vector<std::string> calls;
};

// The entry holds the display mode at the moment of the call, which shows whether the interpreter
// had already stored the new mode when it called the renderer.
struct RecordingPolygonMode : PolygonMode {
  explicit RecordingPolygonMode(Log& l) : log(l) {}
  void set_polygon_video_mode(VectorContext& ctx) override {
    log.calls.push_back("polygon mode (display " + std::to_string(ctx.display_mode) + ")");
  }
  Log& log;
};

struct RecordingBallMode : BallMode {
  explicit RecordingBallMode(Log& l) : log(l) {}
  void enter_ball_mode(VectorContext& ctx) override {
    log.calls.push_back("ball mode (display " + std::to_string(ctx.display_mode) + ")");
  }
  Log& log;
};

// Shows nothing: skips the page's bytes, its ops' arguments by their sizes, so that an
// argument byte equal to the end byte does not end the page early.
struct RecordingTextPages : TextPages {
  explicit RecordingTextPages(Log& l) : log(l) {}
  uint16_t run_text_page(VectorContext& ctx, uint16_t page_offset) override {
    log.calls.push_back("text page (display " + std::to_string(ctx.display_mode) + ")");
    // The sizes match how far TextPageEngine::read_page advances for these two ops. Clear, go and
    // characters take one byte each and fall to the last branch.
    constexpr uint16_t EFFECT_BYTES = 6, WAIT_BYTES = 4;
    uint16_t p = page_offset;
    while (p < ctx.script.size() && ctx.script[p] != TEXT_OP_END) {
      if (ctx.script[p] == TEXT_OP_EFFECT) p = uint16_t(p + EFFECT_BYTES);
      else if (ctx.script[p] == TEXT_OP_WAIT) p = uint16_t(p + WAIT_BYTES);
      else ++p;
    }
    // The result is the offset of the end byte itself, not the one after it, as the real engine
    // returns it: that byte is also the low byte of the OP_MODE that follows the page.
    return p;
  }
  Log& log;
};

struct ScriptRig {
  explicit ScriptRig(const ScriptBuilder& s)
      : ctx(machine.cpu),
        objects(build_objects()),
        polygon_mode(log),
        ball_mode(log),
        text_pages(log),
        script(objects, Renderers{&polygon_mode, &ball_mode, &text_pages}),
        transform(objects) {
    compute_face_normals(objects);
    ctx.script = s.bytes();
    // Many scripts here select no object, yet frame() runs a transform every time, so the context
    // starts out with the vertices of object 0 shown.
    ctx.shown_vertex_list = &objects.vertices_of(0).vertices;
  }

  // One object frame as the frame loop runs it, without drawing.
  void frame() {
    // The script runs first, so a mode or object it sets already applies to this frame's
    // transform. The spin is added last: a spin set in this frame changes the angles only after
    // the transform has run.
    script.run_script_frame(ctx);
    if (ctx.display_mode == MODE_POLYGONS) transform.transform_polygon_object(ctx);
    else transform.transform_ball_object(ctx);
    // The sum is formed as an int and narrowed to 16 bits, so a turning angle wraps round instead
    // of growing without limit.
    for (size_t i = 0; i < 3; ++i) ctx.object_angles[i] = int16_t(ctx.object_angles[i] + ctx.object_spin[i]);
  }

  // Members are constructed in the order declared here, whatever the initialiser list says. What
  // others refer to therefore stands first: the machine before the context, the objects and the
  // log before the recorders, the interpreter and the transform.
  pc::Machine machine;
  VectorContext ctx;
  ObjectSet objects;
  Log log;
  RecordingPolygonMode polygon_mode;
  RecordingBallMode ball_mode;
  RecordingTextPages text_pages;
  ScriptInterpreter script;
  Transform transform;
};

TEST(ScriptBatches, WaitsSleepWholeFramesAndOpsAfterAWaitStillRun) {
  ScriptBuilder s;
  s.centre(1, 0).frame();
  s.wait(3).centre(2, 0).frame();  // frame 2: the centre too; frames 3-5 sleep
  s.centre(3, 0).frame();          // frame 6
  s.wait(0).centre(4, 0).frame();  // frame 7: a wait of 0 sleeps no frame
  s.centre(5, 0).frame();          // frame 8
  s.centre(6, 0).end();
  ScriptRig rig(s);
  std::vector<int16_t> centres;
  // Eight frames stop just before the batch with centre 6. The value 2 is expected four times:
  // once from frame 2, where the batch runs, and three times from the frames asleep.
  for (int f = 1; f <= 8; ++f) {
    rig.frame();
    centres.push_back(rig.ctx.centre_x);
  }
  EXPECT_EQ(centres, (std::vector<int16_t>{1, 2, 2, 2, 2, 3, 4, 5}));
}

TEST(ScriptZoom, OneThirtySecondOfTheDistancePerFrameLandingOnTheTarget) {
  struct Case {
    uint16_t from, to;
    int frames;
  };
  // The step follows the current distance, so the zoom grows geometrically: from 800 the first
  // step is 800 / 32 = 25. Without rounding, 97 steps reach about 15800 and the 98th would pass
  // 16000, where the zoom lands on its target instead.
  for (const Case& c : {Case{800, 16000, 98}, Case{16000, 700, 100}}) {
    ScriptRig rig(ScriptBuilder{});
    rig.ctx.view_distance = c.from;
    rig.ctx.zoom_target = c.to;
    int changed = 0;
    // 200 rounds are more than either case needs, so a distance that went on changing after it
    // reached the target would raise the count.
    for (int f = 0; f < 200; ++f) {
      const uint16_t before = rig.ctx.view_distance;
      rig.script.update_zoom_and_move(rig.ctx);
      if (rig.ctx.view_distance != before) ++changed;
    }
    EXPECT_EQ(changed, c.frames) << c.from << " to " << c.to;
    EXPECT_EQ(rig.ctx.view_distance, c.to);
    EXPECT_EQ(rig.ctx.zoom_target, 0);
  }
  // OP_DISTANCE sets the zoom target to the same value: nothing moves and the target stays.
  ScriptBuilder s;
  s.distance(900).frame().wait(5).frame().end();
  ScriptRig rig(s);
  for (int f = 0; f < 4; ++f) rig.frame();
  EXPECT_EQ(rig.ctx.view_distance, 900);
  EXPECT_EQ(rig.ctx.zoom_target, 900);
}

TEST(ScriptMove, FlooredStepsEndShortTowardLargerCoordinates) {
  struct Case {
    int16_t from, to;
    uint16_t speed;
    int frames;
    int16_t end;
  };
  for (const Case& c : {Case{240, 480, 2, 256, 479}, Case{480, 240, 2, 256, 240}, Case{220, 480, 8, 64, 475},
                        Case{240, 500, 8, 64, 495}}) {
    ScriptBuilder s;
    s.centre(c.from, 120).move_speed(c.speed).move_to(c.to, 120).wait_move().frame().centre(1, 1).frame().end();
    ScriptRig rig(s);
    rig.frame();  // the batch runs after this frame's update: the move starts with the next
    int frames = 0;
    // move_t grows by the speed until it reaches 512: speed 256 takes 512 / 256 = 2 frames, speed
    // 64 takes 8. The limit of 1000 ends the loop if move_t stops advancing.
    while (rig.ctx.move_t < 512 && frames < 1000) {
      rig.frame();
      ++frames;
    }
    EXPECT_EQ(frames, c.frames) << c.from << " to " << c.to;
    // The batch after OP_WAIT_MOVE ran in the frame whose update ended the move.
    EXPECT_EQ(rig.ctx.centre_x, 1) << c.from << " to " << c.to;
    // The batch after the wait has replaced the centre with 1, so the end position can no longer
    // be read. The move is rewound and repeated by direct updates, with no script batch in
    // between; the target and the speed are still those the script set.
    rig.ctx.move_t = 0;
    rig.ctx.move_start_x = c.from;
    for (uint16_t t = 0; t < 512; t = uint16_t(t + c.speed)) rig.script.update_zoom_and_move(rig.ctx);
    EXPECT_EQ(rig.ctx.centre_x, c.end) << c.from << " to " << c.to;
    EXPECT_EQ(frames, c.frames) << c.from << " to " << c.to;
  }
}

TEST(ScriptMove, CentreDuringAMoveIsOverwrittenAndANewMoveStartsWhereTheCentreStands) {
  ScriptBuilder s;
  s.centre(0, 0).move_speed(256).move_to(512, 0).frame();  // move_t 0, then 256: two updates
  s.centre(100, 100).frame();                              // overwritten by the update of frame 3
  s.move_to(0, 0).frame();
  s.wait(10).frame().end();
  ScriptRig rig(s);
  // The move is set up after this frame's update, so the centre still has the 0 that OP_CENTRE
  // gave it.
  rig.frame();
  EXPECT_EQ(rig.ctx.centre_x, 0);
  rig.frame();
  EXPECT_EQ(rig.ctx.centre_x, 100) << "OP_CENTRE after this frame's update";
  rig.frame();  // update: move_t 256 -> 0 + (512 x 256) >> 9 = 256; then the new move from 256
  EXPECT_EQ(rig.ctx.move_start_x, 256);
  // The first update of the new move has move_t 0 and so gives the start itself, 256. The next has
  // move_t 256, half of 512: 256 + ((0 - 256) x 256 >> 9) = 128.
  rig.frame();
  EXPECT_EQ(rig.ctx.centre_x, 256);
  rig.frame();
  EXPECT_EQ(rig.ctx.centre_x, 128);
}

TEST(ScriptObjects, BallModeFillsAllColourWordsPolygonModeShowsTheFaceList) {
  ScriptBuilder s;
  s.mode(MODE_BALLS).object(15).frame().mode(MODE_POLYGONS).object(3).frame().end();
  ScriptRig rig(s);
  // A word that the object op leaves alone keeps this value instead of twice its colour, and the
  // loop below reports its index.
  rig.ctx.ball_colour_words.fill(0x1234);
  rig.frame();
  const BallColours& colours = rig.objects.colours_of(15);
  for (size_t i = 0; i < BALL_COLOUR_WORDS; ++i) EXPECT_EQ(rig.ctx.ball_colour_words[i], uint16_t(colours[i] * 2)) << i;
  EXPECT_TRUE(rig.ctx.shown_faces_are_balls);
  EXPECT_EQ(rig.ctx.shown_vertex_list, &rig.objects.vertices_of(15).vertices);
  // One entry is expected, and it shows display 2: the mode was stored before the renderer was
  // called.
  EXPECT_EQ(rig.log.calls, (std::vector<std::string>{"ball mode (display 2)"}));
  rig.frame();
  EXPECT_FALSE(rig.ctx.shown_faces_are_balls);
  EXPECT_EQ(rig.ctx.shown_object, 3);
  EXPECT_EQ(rig.ctx.face_count, rig.objects.faces_of(3).faces.size());
}

TEST(ScriptModes, ATextPageAndTheModeAfterItRunInOneFrame) {
  ScriptBuilder s;
  s.mode(MODE_BALLS).object(4).frame();
  s.text_page(TEXT_EFFECT_FORWARD, {"AB", "C"}, 12, TEXT_EFFECT_FROM_ENDS).mode(MODE_POLYGONS).object(1).frame();
  s.wait(1).frame().end();
  ScriptRig rig(s);
  rig.frame();
  // Drops the ball mode entry of the first frame, so that the list below holds the calls of the
  // second frame alone.
  rig.log.calls.clear();
  rig.frame();
  // The page needs the polygon video mode, which is entered while display_mode still holds the
  // balls' 2. The page leaves that value alone as well; only the mode op after it stores 1 and
  // enters the polygon mode again.
  EXPECT_EQ(rig.log.calls, (std::vector<std::string>{"polygon mode (display 2)", "text page (display 2)",
                                                     "polygon mode (display 1)"}));
  EXPECT_EQ(rig.ctx.display_mode, MODE_POLYGONS);
  EXPECT_EQ(rig.ctx.shown_object, 1);
}

TEST(ScriptMorph, TheBatchAfterAMorphWaitRunsInTheFirstFrameThatFindsTheMorphOver) {
  ScriptBuilder s;
  s.mode(MODE_POLYGONS).object(0).morph_speed(10).morph_to(13).wait_morph().frame();
  s.centre(7, 7).frame();
  s.wait(100).frame().end();
  ScriptRig rig(s);
  int frame = 0;
  while (rig.ctx.centre_x != 7 && frame < 100) {
    rig.frame();
    ++frame;
  }
  // The first morph step falls in the same frame as the batch that starts it, unlike a move, whose
  // first update comes one frame later. After step 26, the script part of frame 27 finds the morph
  // over and runs the next batch.
  EXPECT_EQ(frame, 27) << "26 morph steps in frames 1-26";
  EXPECT_EQ(rig.ctx.shown_vertex_list, &rig.objects.vertices_of(13).vertices);
}

TEST(ScriptCaptions, TheCaptionPointsAtItsEightyInlineCharacters) {
  ScriptBuilder s;
  s.caption("HELLO", "WORLD").frame().end();
  ScriptRig rig(s);
  rig.frame();
  EXPECT_EQ(rig.ctx.caption_state, 1);
  // The op word takes bytes 0 and 1, so the characters begin at 2. They form two lines of 40
  // padded with spaces: HELLO fills 0 to 4, 39 is padding and WORLD begins at 40.
  ASSERT_EQ(rig.ctx.caption_ptr, 2);
  const std::string text(rig.ctx.script.begin() + 2, rig.ctx.script.begin() + 2 + 80);
  EXPECT_EQ(text.substr(0, 5), "HELLO");
  EXPECT_EQ(text.substr(40, 5), "WORLD");
  EXPECT_EQ(text[39], ' ');
}

TEST(ScriptChecker, RefusesWhatWouldCrashOrHangTheInterpreter) {
  const ObjectSet objects = build_objects();
  // The text is a part of the expected message, so a script refused for some other reason fails
  // the test too.
  struct Case {
    const char* what;
    std::vector<uint8_t> script;
  };
  // The parameter is auto because every lambda has a type of its own. The plain return type yields
  // a value, so the bytes outlive the local builder.
  auto bytes = [](auto build) {
    ScriptBuilder s;
    build(s);
    return s.bytes();
  };
  // Both mismatches of object and mode are covered: object 4 with no mode op before it, and object
  // 0 after MODE_BALLS. The page followed by mode 0 is refused because a page has to lead into a
  // mode from 1 to 3.
  const std::vector<Case> cases = {
      {"not an op", bytes([](ScriptBuilder& s) { s.op(1, {}).frame().end(); })},
      {"not an op", bytes([](ScriptBuilder& s) { s.op(21, {}).frame().end(); })},
      {"outside 0-24", bytes([](ScriptBuilder& s) { s.object(25).frame().end(); })},
      {"does not suit", bytes([](ScriptBuilder& s) { s.object(4).frame().end(); })},
      {"does not suit", bytes([](ScriptBuilder& s) { s.mode(MODE_BALLS).object(0).frame().end(); })},
      {"begins with the word 0", bytes([](ScriptBuilder& s) { s.wait(1).frame().frame().end(); })},
      {"without OP_END", bytes([](ScriptBuilder& s) { s.wait(1).frame(); })},
      {"display mode", bytes([](ScriptBuilder& s) { s.mode(4).frame().end(); })},
      {"neither an op", bytes([](ScriptBuilder& s) { s.text_page(2, {"lower"}, 1, 1).mode(1).frame().end(); })},
      {"not followed by OP_MODE 1-3", bytes([](ScriptBuilder& s) { s.text_page(2, {"A"}, 1, 1).mode(0).frame().end(); })},
      {"effect outside 0-4", bytes([](ScriptBuilder& s) { s.text_page(5, {"A"}, 1, 1).mode(1).frame().end(); })},
  };
  for (const Case& c : cases) {
    const std::string fault = check_script(c.script, objects);
    EXPECT_NE(fault.find(c.what), std::string::npos) << c.what << ": " << fault;
  }
  // A caption character outside the caption font.
  ScriptBuilder s;
  s.caption("lower case", "").frame().end();
  EXPECT_NE(check_script(s.bytes(), objects).find("caption character"), std::string::npos);
}

TEST(ScriptText, AssemblesOpsPalettesCaptionsAndPagesAsTheBuilderDoes) {
  const std::string text =
      "# a comment\n"
      "gradient G background 0,0,8 from 0,0,0 to 60,60,12\n"
      "palette G ; mode polygons ; object 3 ; spin 1 -2 255 ; frame\n"
      "caption \"TWO LINES\" \"\" # after a comment\n"
      "page reveal forward hide from_ends wait 12\n"
      "  \"AB\"\n"
      "endpage\n"
      "mode balls ; object 4 ; wait_move ; frame\n"
      "end\n";
  // The palette G worked out by hand, three bytes to a colour. Colour 0 is the background 0,0,8;
  // its two zeros come from the initialiser.
  std::array<uint8_t, PALETTE_BYTES> g{};
  g[2] = 8;
  // Colours 1 to 13 run from the first end of the gradient to the other in twelve equal steps. k =
  // 1 gives 5,5,1 in bytes 6 to 8, and k = 12 gives 60,60,12 in bytes 39 to 41.
  for (int k = 0; k < 13; ++k) {
    g[size_t(3 * (k + 1))] = uint8_t(60 * k / 12);
    g[size_t(3 * (k + 1) + 1)] = uint8_t(60 * k / 12);
    g[size_t(3 * (k + 1) + 2)] = uint8_t(12 * k / 12);
  }
  // Colours 14 and 15 do not appear in the gradient line of the text; the assembler adds them
  // itself.
  g[42] = 40, g[43] = 40, g[44] = 48, g[45] = 63, g[46] = 63, g[47] = 0;
  ScriptBuilder b;
  b.palette(g).mode(MODE_POLYGONS).object(3).spin(1, -2, 255).frame();
  b.caption("TWO LINES", "");
  b.text_page(TEXT_EFFECT_FORWARD, {"AB"}, 12, TEXT_EFFECT_FROM_ENDS);
  b.mode(MODE_BALLS).object(4).wait_move().frame().end();
  EXPECT_EQ(assemble_script(text), b.bytes());
}

TEST(ScriptText, FaultsNameTheirLine) {
  struct Case {
    std::string text, what;
  };
  const std::vector<Case> cases = {
      {"wait 1 ; frame\nspin 1 2\nend\n", "line 2: `spin` takes 3 arguments"},
      {"object 25\nend\n", "line 1: 25 is outside 0 to 24"},
      {"palette NOPE\nend\n", "no palette named NOPE"},
      {"frobnicate\nend\n", "unknown op `frobnicate`"},
      {"wait 1 ; frame\n", "has no `end`"},
      {"page reveal forward hide none wait 5\n\"lower\"\nendpage\nend\n", "line 2: 'l' is not a character"},
      {"page reveal sideways hide none wait 5\n", "not a text page effect"},
      {"caption \"UNCLOSED\nend\n", "closing quote"},
      {"wait x\nend\n", "'x' is not a number"},
      {"end\nwait 1\n", "ops after `end`"},
  };
  for (const Case& c : cases) {
    try {
      assemble_script(c.text);
      // Reached only if nothing was thrown. It marks the test as failed but lets the remaining
      // cases run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const ScriptTextError& e) {
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace parts::vector
