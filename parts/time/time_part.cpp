#include "parts/time/time_part.h"

#include <memory>
#include <string>
#include <vector>

#include "embedded/blast_pictures.h"
#include "embedded/dial_face.h"
#include "embedded/globe_frames.h"
#include "embedded/portrait_picture.h"
#include "embedded/time_caption_font.h"
#include "embedded/time_captions.h"
#include "embedded/time_module.h"
#include "embedded/time_strip.h"
#include "embedded/vu_texture.h"
#include "embedded/zoom_images.h"
#include "music/music.h"
#include "parts/common/crtc.h"
#include "parts/common/dac.h"
#include "parts/common/image_pieces.h"
#include "parts/common/part_music.h"
#include "parts/common/retrace.h"
#include "parts/time/key_handler.h"
#include "parts/time/noise_buffer.h"
#include "parts/time/scene.h"
#include "parts/time/scene_caption.h"
#include "parts/time/scene_table.h"
#include "pc/services.h"

namespace parts::time {

namespace {

using pc::KEYBOARD_VECTOR;
using pc::MODE_PLANAR_16;
using pc::MODE_TEXT;

using pc::PIC_MASK_PORT;
// ANDed with the current mask, this clears bits 0 and 1 and keeps the other six. A set bit in this
// port blocks its IRQ line, so clearing opens it.
constexpr uint8_t IRQ0_IRQ1_UNMASK = 0xFC;
constexpr uint8_t IRQ1_MASK_BIT = 0x02;

constexpr uint16_t VIDEO_CLEAR_END = 0xFFFE;  // the start-up clear leaves offset FFFFh alone

// The three values fix the length of the fade: 255 - 63 * 4 = 3, so the loop in ExitScene runs 63
// times and stops exactly on the end value.
constexpr uint16_t EXIT_FADE_START = 0x00FF;
constexpr uint16_t EXIT_FADE_STEP = 4;
constexpr int16_t EXIT_FADE_END = 3;

// Failure messages, '$'-terminated for DOS function 09h, laid end to end in the code piece.
constexpr uint16_t MESSAGE_OFFSET = RATE_TABLE_OFFSET + 2 * TIME_RATE_TABLE.size();
const std::array<std::string, 3> MESSAGES = {
    "TIME: the program image does not fit in its memory block.\r\n$",
    "TIME: not enough memory for the noise buffer.\r\n$",
    "TIME: the music system did not start.\r\n$",
};
// The values index MESSAGES, so both lists must keep the same order.
enum Message { MESSAGE_IMAGE_TOO_LARGE, MESSAGE_NO_NOISE_MEMORY, MESSAGE_NO_MUSIC };

uint16_t message_offset(Message message) { return common::message_offset(MESSAGE_OFFSET, MESSAGES, message); }

// Everything one run of the part keeps. Shared with the routines registered at the part's
// addresses, so that they never outlive what they use.
struct RunState {
  RunState(pc::Cpu& cpu, TimePartObserver obs) : cpu(cpu), observer(std::move(obs)), ctx(cpu, frame), keys(frame) {}

  pc::Cpu& cpu;
  TimePartObserver observer;
  FrameState frame;
  SceneContext ctx;
  KeyHandler keys;
  uint16_t psp_segment = 0;
  uint16_t code_segment = 0;
  // Filled by main before the part's own handler goes in; ExitScene puts it back.
  pc::FarPtr old_int9{};
  // Either 0 or 02h, kept in its bit position so that it can be ORed straight into the mask port
  // on exit.
  uint8_t irq1_mask_at_start = 0;
};

[[noreturn]] void fail(RunState& run, Message message) {
  common::dos_print(run.cpu, pc::FarPtr{message_offset(message), run.code_segment});
  common::dos_exit(run.cpu, EXIT_CODE_OK);
}

// start_part_music with TIME's rate table and module. Returns false when music_start reports
// failure.
bool start_music(RunState& run, uint16_t module_segment) {
  const std::optional<common::PartMusic> music =
      common::start_part_music(run.cpu, pc::FarPtr{RATE_TABLE_OFFSET, run.code_segment}, module_segment);
  if (!music) return false;
  // The master volume is written as the low byte of a word; 675Bh is free for it.
  run.cpu.mem().write16(music->workspace_segment, music::workspace::MASTER_VOLUME,
                        music::workspace::FULL_MASTER_VOLUME);
  run.frame.workspace_segment = music->workspace_segment;
  run.frame.cached_module_segment = music->module_segment;
  return true;
}

// timepart_exit: slot 31 and the end of every exit request.
class ExitScene : public Scene {
 public:
  explicit ExitScene(RunState& run) : run_(run) {}

  [[noreturn]] void enter(SceneContext& ctx, int) override {
    pc::Cpu& cpu = run_.cpu;
    pc::Memory& mem = cpu.mem();
    // The keyboard line is closed before the vector changes and stays closed during the fade. IRQ0
    // is left as it is, so the music can go on while its volume falls.
    cpu.out8(PIC_MASK_PORT, uint8_t(cpu.in8(PIC_MASK_PORT) | IRQ1_MASK_BIT));
    common::set_vector(cpu, KEYBOARD_VECTOR, run_.old_int9);
    const uint16_t ws = run_.frame.workspace_segment;
    int16_t counter = int16_t(EXIT_FADE_START);
    do {
      // Waiting for the start and then the end of the retrace makes each pass last one frame,
      // which sets the pace of the fade.
      ctx.wait_retrace_start();
      ctx.wait_retrace_end();
      mem.write16(ws, music::workspace::MASTER_VOLUME,
                  uint16_t(mem.read16(ws, music::workspace::MASTER_VOLUME) - EXIT_FADE_STEP));
      counter = int16_t(counter - EXIT_FADE_STEP);
      if (run_.observer.on_exit_fade) run_.observer.on_exit_fade(mem.read8(ws, music::workspace::MASTER_VOLUME));
    } while (counter > EXIT_FADE_END);
    common::set_video_mode(cpu, MODE_TEXT);
    // Stopped only after the fade, which still writes into the music's workspace.
    common::stop_part_music(cpu);
    // Comes after the mode change because a BIOS mode set loads default colours into the DAC.
    common::blacken_dac(cpu);
    // The keyboard goes back to the BIOS handler just restored, masked or not as found.
    cpu.out8(PIC_MASK_PORT, uint8_t((cpu.in8(PIC_MASK_PORT) & ~IRQ1_MASK_BIT) | run_.irq1_mask_at_start));
    if (run_.observer.on_exit) run_.observer.on_exit();
    common::dos_exit(cpu, EXIT_CODE_OK);
  }

 private:
  RunState& run_;
};

class TimePart : public pc::Program {
 public:
  explicit TimePart(TimePartObserver observer) : observer_(std::move(observer)) {}

  std::vector<pc::ImagePiece> image() const override {
    std::vector<pc::ImagePiece> pieces;
    pieces.push_back(
        common::CodePiece().rate_table(RATE_TABLE_OFFSET, TIME_RATE_TABLE).messages(MESSAGE_OFFSET, MESSAGES).piece());
    pieces.push_back(common::embedded_piece("time_module", time_module, time_module_size));
    // In Picture order.
    pieces.push_back(common::embedded_piece("vu_texture", vu_texture, vu_texture_size));
    pieces.push_back(common::embedded_piece("time_strip", time_strip, time_strip_size));
    pieces.push_back(common::embedded_piece("dial_face", dial_face, dial_face_size));
    pieces.push_back(common::embedded_piece("globe_frames", globe_frames, globe_frames_size));
    pieces.push_back(common::embedded_piece("portrait_picture", portrait_picture, portrait_picture_size));
    pieces.push_back(common::embedded_piece("zoom_images", zoom_images, zoom_images_size));
    pieces.push_back(common::embedded_piece("blast_pictures", blast_pictures, blast_pictures_size));
    pieces.push_back(common::embedded_piece("time_caption_font", time_caption_font, time_caption_font_size));
    pieces.push_back(common::embedded_piece("time_captions", time_captions, time_captions_size));
    return pieces;
  }

  void main(pc::ProgramContext& context) override {
    pc::Cpu& cpu = context.cpu;
    auto run = std::make_shared<RunState>(cpu, observer_);
    run->psp_segment = context.psp_segment;
    run->code_segment = context.piece_segments.at(PIECE_CODE);
    const uint16_t module_segment = context.piece_segments.at(PIECE_MODULE);
    for (int p = 0; p < PICTURE_COUNT; ++p)
      run->frame.picture_segments[size_t(p)] = context.piece_segments.at(size_t(PIECE_FIRST_PICTURE + p));
    if (run->observer.on_dispatch) run->ctx.set_dispatch_hook(run->observer.on_dispatch);

    // The whole image must lie inside the block the part keeps.
    if (!common::image_fits_block(context, image(), TIME_BLOCK_PARAGRAPHS)) fail(*run, MESSAGE_IMAGE_TOO_LARGE);

    // The block shrunk, then the loader's service with TIME's command byte.
    common::shrink_program_block(cpu, context.psp_segment, TIME_BLOCK_PARAGRAPHS);
    common::call_loader_service(cpu, TIME_LOADER_COMMAND, context.psp_segment);
    // The noise buffer, before the music's workspace.
    run->frame.noise_segment = make_noise_buffer(cpu);
    if (run->frame.noise_segment == 0) fail(*run, MESSAGE_NO_NOISE_MEMORY);
    // The planar mode, the identity attribute palette, all planes cleared.
    common::set_video_mode(cpu, MODE_PLANAR_16);
    common::set_identity_attribute_palette(cpu);
    run->ctx.set_map_mask(common::ALL_PLANES);
    run->ctx.video_fill(0, 0, VIDEO_CLEAR_END + 1);
    // The music.
    if (!start_music(*run, module_segment)) {
      common::set_video_mode(cpu, MODE_TEXT);
      fail(*run, MESSAGE_NO_MUSIC);
    }
    // key_irq_handler on INT 9, at its address in the part's code.
    run->old_int9 = common::get_vector(cpu, KEYBOARD_VECTOR);
    const pc::FarPtr handler{KEY_HANDLER_OFFSET, run->code_segment};
    cpu.register_routine(handler, "TIME key_irq_handler", [run](pc::Regs&) { run->keys.on_interrupt(run->cpu); });
    common::set_vector(cpu, KEYBOARD_VECTOR, handler);
    // IRQ0 (the music) and IRQ1 (the keyboard) enabled.
    const uint8_t mask = cpu.in8(PIC_MASK_PORT);
    run->irq1_mask_at_start = mask & IRQ1_MASK_BIT;
    cpu.out8(PIC_MASK_PORT, mask & IRQ0_IRQ1_UNMASK);
    // The caption font's lookup.
    CaptionScene captions;
    captions.build_glyph_table();
    ExitScene exit_scene(*run);
    SceneTable table(captions, exit_scene);
    // Slot 19 first, without dispatch_cue; from then on the cues decide.
    int slot = START_SLOT;
    for (;;) {
      try {
        if (run->observer.on_scene_enter) run->observer.on_scene_enter(slot);
        table.scene(slot).enter(run->ctx, slot);
      } catch (const SceneChange& change) {
        slot = change.slot;
      }
    }
  }

 private:
  // Indexes into piece_segments, which must match the push_back order in image().
  static constexpr size_t PIECE_CODE = 0;
  static constexpr size_t PIECE_MODULE = 1;
  static constexpr size_t PIECE_FIRST_PICTURE = 2;

  TimePartObserver observer_;
};

}  // namespace

void install(pc::Dos& dos) { install(dos, TimePartObserver{}); }

std::unique_ptr<pc::Program> make_time_part(TimePartObserver observer) {
  return std::make_unique<TimePart>(std::move(observer));
}

void install(pc::Dos& dos, TimePartObserver observer) {
  dos.install_program(TIME_PROGRAM_NAME, [observer]() { return make_time_part(observer); });
}

}  // namespace parts::time
