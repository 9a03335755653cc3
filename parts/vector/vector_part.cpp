/*
 * Registers a DOS program whose main() checks its image and scene data, starts the music and then
 * loops over the scene script. One VectorContext carries the state of the show: the interpreter,
 * the transform and the renderers are handed it in turn. The interpreter runs first in each pass,
 * so the display mode it leaves decides which branch draws that frame. The size and data checks
 * come before the music start, so a refused start leaves no music to stop.
 */
#include "parts/vector/vector_part.h"

#include <memory>
#include <string>
#include <vector>

#include "embedded/vector_module.h"
#include "music/music.h"
#include "parts/common/image_pieces.h"
#include "parts/common/part_music.h"
#include "parts/vector/ball_mode.h"
#include "parts/vector/cob_scroll.h"
#include "parts/vector/objects.h"
#include "parts/vector/polygon_draw.h"
#include "parts/vector/polygon_mode.h"
#include "parts/vector/scene_script.h"
#include "parts/vector/script.h"
#include "parts/vector/script_text.h"
#include "parts/vector/text_pages.h"
#include "parts/vector/transform.h"
#include "pc/services.h"

namespace parts::vector {

namespace {

using pc::EXIT_CODE_OK;
// The texts sit directly behind the rate table, which takes two bytes per rate.
constexpr uint16_t MESSAGE_OFFSET = RATE_TABLE_OFFSET + 2 * VECTOR_RATE_TABLE.size();
// DOS prints a string up to its $, so each text must end in one.
const std::array<std::string, 2> MESSAGES = {
    "VECTOR: the program image does not fit in its memory block.\r\n$",
    "VECTOR: the scene data breaks its limits.\r\n$",
};
// The values index MESSAGES, so both lists must keep the same order.
enum Message { MESSAGE_IMAGE_TOO_LARGE, MESSAGE_BAD_SCENE_DATA };

uint16_t message_offset(Message message) { return common::message_offset(MESSAGE_OFFSET, MESSAGES, message); }

// The part's renderers, one of each for the whole run.
struct RendererSet {
  PolygonModeRenderer polygon_mode;
  PolygonDrawRenderer polygon_draw;
  CompiledBallMode ball_mode;
  CobScroller cob_scroll;
  TextPageEngine text_pages;

  // The pointers lead into this set, which must therefore outlive the interpreter. The other two
  // renderers are called by the frame loop directly.
  Renderers for_script() { return Renderers{&polygon_mode, &ball_mode, &text_pages}; }
};

class VectorPart : public pc::Program {
 public:
  explicit VectorPart(VectorPartOptions options) : options_(std::move(options)) {
    if (!options_.script.empty()) return;
    try {
      options_.script = build_scene_script();
    } catch (const ScriptTextError&) {
      // Left empty: the checker refuses it at start-up, with the part's message.
      options_.script.clear();
    }
  }

  // The push order fixes each piece's index in piece_segments; PIECE_CODE and PIECE_MODULE must
  // follow it.
  std::vector<pc::ImagePiece> image() const override {
    std::vector<pc::ImagePiece> pieces;
    pieces.push_back(
        common::CodePiece().rate_table(RATE_TABLE_OFFSET, VECTOR_RATE_TABLE).messages(MESSAGE_OFFSET, MESSAGES).piece());
    pieces.push_back(common::embedded_piece("vector_module", vector_module, vector_module_size));
    pieces.push_back(common::data_piece("scene_script", options_.script));
    return pieces;
  }

  void main(pc::ProgramContext& context) override {
    pc::Cpu& cpu = context.cpu;
    const uint16_t code_segment = context.piece_segments.at(PIECE_CODE);
    // The code after a call to this carries on as if the check had passed, so it relies on
    // dos_exit not coming back.
    auto fail = [&](Message m) {
      common::dos_print(cpu, pc::FarPtr{message_offset(m), code_segment});
      common::dos_exit(cpu, EXIT_CODE_OK);
    };

    if (!common::image_fits_block(context, image(), VECTOR_BLOCK_PARAGRAPHS)) fail(MESSAGE_IMAGE_TOO_LARGE);

    ObjectSet objects = build_objects();
    // Both checkers return a text, and an empty one means the data is accepted. The script is
    // checked against the object set it will use.
    if (!check_objects(objects).empty() || !check_script(options_.script, objects).empty())
      fail(MESSAGE_BAD_SCENE_DATA);

    VectorContext ctx(cpu);
    ctx.observer = options_.observer;
    ctx.script = options_.script;

    // The block shrunk (result not tested), then the loader's service.
    common::shrink_program_block(cpu, context.psp_segment, VECTOR_BLOCK_PARAGRAPHS);
    common::call_loader_service(cpu, VECTOR_LOADER_COMMAND, context.psp_segment);
    // The music, at the rate the loader's device and quality choose.
    pc::Memory& mem = cpu.mem();
    // Read apart from the music start because the frame threshold is set even when that start
    // fails. A rate of 10000 gives 10000 / 35 = 285 samples, the fraction dropped.
    const uint16_t rate = common::part_rate(cpu, pc::FarPtr{RATE_TABLE_OFFSET, code_segment});
    const std::optional<common::PartMusic> music = common::start_part_music(
        cpu, pc::FarPtr{RATE_TABLE_OFFSET, code_segment}, context.piece_segments.at(PIECE_MODULE));
    if (music) {
      ctx.workspace_segment = music->workspace_segment;
      mem.write8(ctx.workspace_segment, music::workspace::MASTER_VOLUME, music::workspace::FULL_MASTER_VOLUME);
    }
    // The pacing threshold.
    ctx.frame_samples = uint16_t(rate / FRAME_RATE_DIVISOR);
    // Everything that does not change per frame.
    compute_face_normals(objects);
    const auto renderer_set = std::make_unique<RendererSet>();
    RendererSet& renderers = *renderer_set;
    renderers.ball_mode.compile_ball_sprites(ctx);
    renderers.polygon_draw.start_up(ctx);
    // The transform's start values (the first scene overrides most of them).
    ctx.view_distance = 16000;
    ctx.centre_x = 480;
    ctx.centre_y = 120;
    // Points into the local object set and must name the same object as shown_object, here 0.
    ctx.shown_vertex_list = &objects.vertices_of(0).vertices;
    ctx.shown_object = 0;

    Transform transform(objects);
    ScriptInterpreter script(objects, renderers.for_script());
    // The frame loop; it is left only through vectorpart_exit.
    for (;;) {
      if (ctx.observer.on_frame) ctx.observer.on_frame(ctx);
      script.run_script_frame(ctx);
      if (ctx.display_mode == MODE_POLYGONS) {
        transform.transform_polygon_object(ctx);
        renderers.polygon_mode.flip_polygon_page_and_shade(ctx);
        renderers.polygon_draw.draw_polygon_frame(ctx);
        renderers.polygon_draw.type_caption_char(ctx);
      } else {
        // Runs before the drawing so that its change to the grid shows in the same pass.
        if (ctx.display_mode == MODE_COB_SCROLL) renderers.cob_scroll.cob_scroll_step(ctx);
        transform.transform_ball_object(ctx);
        renderers.ball_mode.flip_ball_page(ctx);
        renderers.ball_mode.draw_ball_frame(ctx);
      }
      for (size_t i = 0; i < 3; ++i) {
        // The sum is formed in int and then narrowed, so angles wrap: 30000 + 30000 = 60000
        // becomes -5536. Coming after the drawing, the spin first shows in the next pass.
        ctx.object_angles[i] = int16_t(ctx.object_angles[i] + ctx.object_spin[i]);
      }
      for (size_t i = 0; i < 3; ++i) {
        ctx.light_angles[i] = int16_t(ctx.light_angles[i] + ctx.light_spin[i]);
      }
      ctx.poll_escape_and_fade();
    }
  }

 private:
  static constexpr size_t PIECE_CODE = 0;
  static constexpr size_t PIECE_MODULE = 1;

  VectorPartOptions options_;
};

}  // namespace

void install(pc::Dos& dos) { install(dos, VectorPartOptions{}); }

// The factory keeps its own copy of the options and copies them again for each start, so one run
// cannot alter the next.
void install(pc::Dos& dos, VectorPartOptions options) {
  dos.install_program(VECTOR_PROGRAM_NAME,
                      [options]() -> std::unique_ptr<pc::Program> { return std::make_unique<VectorPart>(options); });
}

}  // namespace parts::vector
