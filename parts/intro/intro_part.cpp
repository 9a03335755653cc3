/*
 * Builds the intro program's memory image and runs its three scenes from start-up to exit. The
 * segments at which the image pieces were placed go into one IntroRun on main's stack, and
 * start-up and scenes all work on that object. The order is binding: segments first, then the
 * canvas mode and the fade palettes, then the scenes. The two retrace helpers at the top also pace
 * code outside this file, such as the presents scene.
 */
#include "parts/intro/intro_part.h"

#include <memory>
#include <vector>

#include "embedded/comeback_picture.h"
#include "embedded/group_logo_picture.h"
#include "embedded/presents_strip.h"
#include "embedded/title_picture.h"
#include "parts/common/crtc.h"
#include "parts/common/dac.h"
#include "parts/common/image_pieces.h"
#include "parts/common/paletted_picture.h"
#include "parts/common/part_music.h"
#include "parts/common/retrace.h"
#include "parts/common/vga_ports.h"
#include "parts/intro/intro_run.h"
#include "parts/intro/presents.h"
#include "parts/intro/zoom.h"
#include "pc/program.h"
#include "pc/services.h"

namespace parts::intro {

// Returns just after a retrace has ended, so the caller resumes as the next picture begins; a
// count of 0 does not wait at all.
void wait_retraces_start_end(pc::Cpu& cpu, int count) {
  for (int i = 0; i < count; ++i) {
    common::wait_retrace_start(cpu);
    common::wait_retrace_end(cpu);
  }
}

// Returns as a retrace begins, which leaves the caller the blanking time for register writes; the
// presents scene sets its split line and start address right after such a wait.
void wait_retraces_end_start(pc::Cpu& cpu, int count) {
  for (int i = 0; i < count; ++i) {
    common::wait_retrace_end(cpu);
    common::wait_retrace_start(cpu);
  }
}

namespace {

using pc::MODE_PLANAR_16;
using pc::MODE_CHAINED_256;
using common::SEQ_MAP_MASK;
using common::ALL_PLANES;
constexpr uint32_t PLANE_BYTES = 0x10000;
using common::CRTC_OFFSET;
constexpr uint8_t CANVAS_ROW_OFFSET = 0x20;  // 256 bytes per row in the chained mode's units of 8
// 25.175 MHz clock, colour addresses, memory enabled, negative horizontal and vertical sync.
// `INTRO_CRTC_TABLE`: horizontal display end 45h, 70 character clocks of 4 pixels (280 shown).
constexpr common::CrtcPair INTRO_CRTC_TABLE[] = {{0x01, 0x45}};
// Together with the scenes' 186, 189 and 246 retraces these make up the 635 that the whole-run
// test expects.
constexpr int START_RETRACES = 14;

// The start-up's screen: every byte of all four planes cleared, then the canvas mode.
void set_canvas_mode(pc::Cpu& cpu) {
  common::set_video_mode(cpu, MODE_PLANAR_16);
  cpu.out8(common::SEQ_INDEX_PORT, SEQ_MAP_MASK);
  cpu.out8(common::SEQ_INDEX_PORT + 1, ALL_PLANES);
  // With all planes enabled each byte written lands in four planes, so 10000h writes clear 256
  // KiB; the chained mode's 64 KiB window would reach only a quarter of that.
  cpu.mem().fill8(common::VIDEO_SEGMENT, 0, 0, PLANE_BYTES);
  // A mode set reloads the CRTC and the miscellaneous output, so the changes below have to come
  // after it.
  common::set_video_mode(cpu, MODE_CHAINED_256);
  common::write_crtc(cpu, CRTC_OFFSET, CANVAS_ROW_OFFSET);
  cpu.out8(common::MISC_OUTPUT_PORT, common::MISC_25MHZ_480_LINE_SYNC);
  common::load_crtc_table(cpu, INTRO_CRTC_TABLE, std::size(INTRO_CRTC_TABLE));
}

class IntroPart : public pc::Program {
 public:
  explicit IntroPart(IntroObserver observer) : observer_(std::move(observer)) {}

  std::vector<pc::ImagePiece> image() const override {
    std::vector<pc::ImagePiece> pieces;
    // No initial bytes, only room for 32 x 768 = 24576 bytes, which build_fade_palettes fills.
    pieces.push_back({"data", {}, FADE_PALETTES_BYTES});
    pieces.push_back(common::embedded_piece("comeback_picture", comeback_picture, comeback_picture_size));
    pieces.push_back(common::embedded_piece("group_logo_picture", group_logo_picture, group_logo_picture_size));
    pieces.push_back(common::embedded_piece("presents_strip", presents_strip, presents_strip_size));
    pieces.push_back(common::embedded_piece("title_picture", title_picture, title_picture_size));
    return pieces;
  }

  // intro_main.
  void main(pc::ProgramContext& context) override {
    pc::Cpu& cpu = context.cpu;
    IntroRun run(cpu, observer_);
    run.data_segment = context.piece_segments.at(PIECE_DATA);
    run.comeback = {context.piece_segments.at(PIECE_COMEBACK), 0, PICTURE_WIDTH_PX, COMEBACK_ROWS};
    run.logo = {context.piece_segments.at(PIECE_LOGO), 0, PICTURE_WIDTH_PX, LOGO_ROWS};
    run.strip_segment = context.piece_segments.at(PIECE_STRIP);
    run.title = {context.piece_segments.at(PIECE_TITLE), 0, PICTURE_WIDTH_PX, TITLE_ROWS};

    common::shrink_program_block(cpu, context.psp_segment, INTRO_BLOCK_PARAGRAPHS);
    set_canvas_mode(cpu);
    // Reads the logo's palette through run.logo and writes to run.data_segment, so both must be
    // set by now; fade_from_white later loads the result.
    build_fade_palettes(run);
    wait_retraces_end_start(cpu, START_RETRACES);

    play_comeback_scene(run);
    // Calling an empty std::function throws, hence the test before each call.
    if (run.observer.on_scene_end) run.observer.on_scene_end(SceneId::comeback);
    play_presents_scene(run);
    if (run.observer.on_scene_end) run.observer.on_scene_end(SceneId::presents);
    play_title_scene(run);
    if (run.observer.on_scene_end) run.observer.on_scene_end(SceneId::title);

    common::blacken_dac(cpu);
    if (run.observer.on_exit) run.observer.on_exit();
    common::dos_exit(cpu, EXIT_CODE_OK);
  }

 private:
  // Indices into piece_segments, which have to match the order of the push_back calls in image().
  static constexpr size_t PIECE_DATA = 0;
  static constexpr size_t PIECE_COMEBACK = 1;
  static constexpr size_t PIECE_LOGO = 2;
  static constexpr size_t PIECE_STRIP = 3;
  static constexpr size_t PIECE_TITLE = 4;

  IntroObserver observer_;
};

}  // namespace

void install(pc::Dos& dos) { install(dos, IntroObserver{}); }

void install(pc::Dos& dos, IntroObserver observer) {
  // The lambda keeps its own copy of the observer and builds a new IntroPart on each call;
  // whatever the callbacks refer to must outlive the runs.
  dos.install_program(INTRO_PROGRAM_NAME,
                      [observer]() -> std::unique_ptr<pc::Program> { return std::make_unique<IntroPart>(observer); });
}

}  // namespace parts::intro
