#include "parts/presentation/presentation_part.h"

#include <memory>
#include <string>

#include "embedded/logo_picture.h"
#include "embedded/portrait_frames.h"
#include "embedded/presentation_module.h"
#include "embedded/scroll_text.h"
#include "embedded/scroller_font.h"
#include "music/music.h"
#include "parts/common/crtc.h"
#include "parts/common/dac.h"
#include "parts/common/image_pieces.h"
#include "parts/common/paletted_picture.h"
#include "parts/common/part_music.h"
#include "parts/common/vga_ports.h"
#include "parts/presentation/data/presentation_layout.h"
#include "parts/presentation/presentation_tables.h"
#include "pc/services.h"

namespace parts::presentation {

namespace {

using pc::MODE_TEXT;
using pc::KEYBOARD_DATA_PORT;
constexpr uint8_t ATTR_MODE_INDEX = 0x30;  // register 10h with the palette-address-source bit
// Graphics, line graphics, pixel panning mode (the split area ignores the panning), 8-bit
// colour.
constexpr uint8_t ATTR_MODE_WIDE = 0x65;
constexpr uint16_t FONT_PALETTE_OFFSET = 3 * FONT_FIRST_COLOUR;  // logo palette entries F0h-FFh
constexpr uint16_t FONT_PALETTE_BYTES = 3 * FONT_COLOURS;

std::string stored_message() { return std::string(MUSIC_FAILURE_MESSAGE) + "\r\n$"; }

class PresentationPart : public pc::Program {
 public:
  PresentationPart(PresentationObserver observer, PresentationOptions options)
      : observer_(std::move(observer)), options_(std::move(options)) {}

  std::vector<pc::ImagePiece> image() const override {
    const std::vector<uint8_t> text =
        options_.scroll_text ? *options_.scroll_text : std::vector<uint8_t>(scroll_text, scroll_text + scroll_text_size);
    std::vector<pc::ImagePiece> pieces;
    pieces.push_back(common::CodePiece()
                         .rate_table(RATE_TABLE_OFFSET, PRESENTATION_RATE_TABLE)
                         .text(MESSAGE_OFFSET, stored_message())
                         .bytes(SCROLL_TEXT_OFFSET, text)
                         .piece());
    pieces.push_back(options_.module ? common::data_piece("presentation_module", *options_.module)
                                     : common::embedded_piece("presentation_module", presentation_module,
                                                              presentation_module_size));
    pieces.push_back(common::embedded_piece("logo_picture", logo_picture, logo_picture_size));
    pieces.push_back(common::embedded_piece("scroller_font", scroller_font, scroller_font_size));
    for (int f = 0; f < PORTRAIT_COUNT; ++f) {
      const unsigned char* frame = portrait_frames + size_t(f) * PORTRAIT_BYTES;
      pieces.push_back(common::embedded_piece("portrait_frame_" + std::to_string(f), frame, PORTRAIT_BYTES));
    }
    return pieces;
  }

  // presentation_main: start-up, then the frame loop, which ends only through
  // presentation_exit (or, when the music cannot start, through the failure exit).
  void main(pc::ProgramContext& context) override {
    pc::Cpu& cpu = context.cpu;
    pc::Memory& mem = cpu.mem();
    ScreenData data;
    data.code_segment = context.piece_segments.at(PIECE_CODE);
    data.scroll_text_offset = SCROLL_TEXT_OFFSET;
    data.logo_segment = context.piece_segments.at(PIECE_LOGO);
    data.font_segment = context.piece_segments.at(PIECE_FONT);
    for (int f = 0; f < PORTRAIT_COUNT; ++f)
      data.portrait_segments[size_t(f)] = context.piece_segments.at(size_t(PIECE_FIRST_PORTRAIT + f));
    const uint16_t module_segment = context.piece_segments.at(PIECE_MODULE);
    Screen screen(cpu, data);
    ScreenState& s = screen.state();

    // Room for the music system's workspace; the result is not tested.
    common::shrink_program_block(cpu, context.psp_segment, PRESENTATION_BLOCK_PARAGRAPHS);
    // The spans from frame 1, then every frame reordered once.
    screen.scan_portrait_spans();
    for (uint16_t frame : data.portrait_segments) screen.prepare_portrait(frame);
    // The display, the bar rows, the logo, the first start address, the font copy.
    screen.set_wide_planar_mode();
    common::blacken_dac(cpu);
    screen.set_split_row(SPLIT_ROW);
    screen.draw_bar_rows();
    screen.draw_transparent_picture(data.logo_segment, LOGO_ADDRESS, LOGO_HEIGHT_ROWS, LOGO_ROW_GROUPS, ROW_BYTES);
    common::set_start_address(cpu, s.start_address);
    screen.upload_scroller_font();
    screen.set_map_mask(common::ALL_PLANES);
    // The command byte is written but the loader's service is not called.
    mem.write8(music::loader_link::SEGMENT, music::loader_link::COMMAND, PRESENTATION_LOADER_COMMAND);
    // The music; a failed start leaves no workspace to write to.
    const std::optional<common::PartMusic> music =
        common::start_part_music(cpu, pc::FarPtr{RATE_TABLE_OFFSET, data.code_segment}, module_segment);
    if (!music) {
      common::set_video_mode(cpu, MODE_TEXT);
      common::dos_print(cpu, pc::FarPtr{MESSAGE_OFFSET, data.code_segment});
      if (observer_.on_exit) observer_.on_exit(ExitReason::music_failure);
      common::dos_exit(cpu, EXIT_CODE_OK);
    }
    s.workspace_segment = music->workspace_segment;
    mem.write8(s.workspace_segment, music::workspace::MASTER_VOLUME, music::workspace::FULL_MASTER_VOLUME);
    // Write mode 1 from here on (latched copies).
    screen.set_write_mode(common::GC_MODE_256_WRITE_1);
    // The attribute mode, after resetting the flip-flop.
    cpu.in8(common::INPUT_STATUS_PORT);
    cpu.out8(common::ATTR_PORT, ATTR_MODE_INDEX);
    cpu.out8(common::ATTR_PORT, ATTR_MODE_WIDE);
    // The font's colours: entries F0h-FFh of the logo's palette.
    common::load_picture_dac(cpu, screen.logo(), FONT_FIRST_COLOUR, FONT_PALETTE_OFFSET, FONT_PALETTE_BYTES);

    // The frame loop.
    for (;;) {
      screen.show_frame();
      if (observer_.on_frame) observer_.on_frame(screen);
      screen.swing_step();
      if (!screen.scroller_step()) presentation_exit(cpu, ExitReason::text_end);
      // Esc starts the fade; once it runs it goes on whatever the keys.
      uint8_t volume = mem.read8(s.workspace_segment, music::workspace::MASTER_VOLUME);
      if (volume != music::workspace::FULL_MASTER_VOLUME || cpu.in8(KEYBOARD_DATA_PORT) == SCAN_ESC) {
        volume = uint8_t(volume - FADE_STEP_VOLUME);
        mem.write8(s.workspace_segment, music::workspace::MASTER_VOLUME, volume);
        if (observer_.on_fade) observer_.on_fade(volume);
        if (volume == 0) presentation_exit(cpu, ExitReason::escape_fade);
      }
      screen.run_bar_routine();
      screen.run_effect_routine();
    }
  }

 private:
  [[noreturn]] void presentation_exit(pc::Cpu& cpu, ExitReason reason) {
    common::stop_part_music(cpu);
    common::blacken_dac(cpu);
    if (observer_.on_exit) observer_.on_exit(reason);
    common::dos_exit(cpu, EXIT_CODE_OK);
  }

  static constexpr size_t PIECE_CODE = 0;
  static constexpr size_t PIECE_MODULE = 1;
  static constexpr size_t PIECE_LOGO = 2;
  static constexpr size_t PIECE_FONT = 3;
  static constexpr size_t PIECE_FIRST_PORTRAIT = 4;

  PresentationObserver observer_;
  PresentationOptions options_;
};

}  // namespace

void install(pc::Dos& dos) { install(dos, PresentationObserver{}, PresentationOptions{}); }

void install(pc::Dos& dos, PresentationObserver observer, PresentationOptions options) {
  dos.install_program(PRESENTATION_PROGRAM_NAME, [observer, options]() -> std::unique_ptr<pc::Program> {
    return std::make_unique<PresentationPart>(observer, options);
  });
}

}  // namespace parts::presentation
