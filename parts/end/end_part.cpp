#include "parts/end/end_part.h"

#include <memory>
#include <string>

#include "embedded/end_module.h"
#include "embedded/end_page_font.h"
#include "embedded/end_page_text.h"
#include "music/music.h"
#include "parts/common/crtc.h"
#include "parts/common/dac.h"
#include "parts/common/ega_240.h"
#include "parts/common/image_pieces.h"
#include "parts/common/part_music.h"
#include "parts/common/retrace.h"
#include "parts/common/vga_ports.h"
#include "parts/end/end_video.h"
#include "pc/services.h"

namespace parts::end {

namespace {

using common::SEQ_CLOCKING_MODE;
constexpr uint8_t SEQ_CLOCKING_MODE_FULL_CLOCK = 0x09;  // 8-dot characters, the dot clock undivided
using common::CRTC_OFFSET;
constexpr uint8_t CRTC_OFFSET_80_BYTE_ROWS = 0x28;
constexpr uint8_t CRTC_PRESET_ROW_SCAN = 0x08;
constexpr uint8_t ATTR_FIRST_DOT_OVER_TEXT = 9;    // registers 9-15 show the text colours 1-7
constexpr uint8_t ATTR_LAST = 15;
constexpr uint8_t DOT_BIT = 8;
constexpr uint32_t VIDEO_CLEAR_WORDS = 32768;  // all 64 KB of every plane
constexpr uint8_t PANNING_MASK = 7;

// TEXT_GREYS: DAC colours 1 to 7, grey (R = G = B), 6-bit.
constexpr std::array<uint8_t, 7> TEXT_GREYS = {44, 40, 36, 28, 20, 12, 52};
constexpr uint8_t FIRST_TEXT_COLOUR = 1;

constexpr uint16_t WINDOW_Y_BASE = 4;
constexpr int WINDOW_Y_SHIFT = 4;
constexpr uint16_t WINDOW_X_BASE = 270;
constexpr int WINDOW_X_SHIFT = 1;
constexpr uint16_t WINDOW_X_PHASE = 32;

using pc::KEYBOARD_DATA_PORT;
using pc::SYSTEM_CONTROL_PORT;
using pc::KEYBOARD_ACKNOWLEDGE;
using pc::SCAN_ESC;

std::vector<uint8_t> own_module() { return std::vector<uint8_t>(end_module, end_module + end_module_size); }

class EndPart : public pc::Program {
 public:
  explicit EndPart(EndPartOptions options) : options_(std::move(options)) {
    if (options_.module.empty()) options_.module = own_module();
  }

  std::vector<pc::ImagePiece> image() const override {
    std::vector<pc::ImagePiece> pieces;
    pieces.push_back(common::CodePiece().rate_table(RATE_TABLE_OFFSET, END_RATE_TABLE).piece());
    pieces.push_back(common::data_piece("end_module", options_.module));
    pieces.push_back(common::embedded_piece("end_page_font", end_page_font, end_page_font_size));
    pieces.push_back(common::embedded_piece("end_page_text", end_page_text, end_page_text_size));
    return pieces;
  }

  void main(pc::ProgramContext& context) override;

 private:
  static constexpr size_t PIECE_CODE = 0;
  static constexpr size_t PIECE_MODULE = 1;
  static constexpr size_t PIECE_TEXT = 3;

  EndPartOptions options_;
};

// `set_wide_ega_mode`: the re-timed mode, one retrace, then the clocking mode at 09h.
void set_wide_ega_mode(pc::Cpu& cpu) {
  common::retime_ega_mode(cpu, common::EGA_240_CRTC_TABLE);
  common::wait_retrace_start(cpu);
  common::wait_retrace_end(cpu);
  seq_write(cpu, SEQ_CLOCKING_MODE, SEQ_CLOCKING_MODE_FULL_CLOCK);
}

// Everything one run of the part keeps.
struct Run {
  Run(pc::Cpu& cpu, uint16_t dot_count, uint16_t text_segment)
      : dots(cpu, dot_count), text(cpu, text_segment, std::span<const uint8_t>(end_page_font, end_page_font_size)) {}
  FrameVariables frame;
  DotFigure dots;
  TextPages text;
  EndView view() const { return EndView{frame, dots, text}; }
};

[[noreturn]] void endpart_exit(pc::Cpu& cpu, const Run& run, const EndPartObserver& observer) {
  common::blacken_dac(cpu);
  common::stop_part_music(cpu);
  if (observer.on_exit) observer.on_exit(run.view());
  common::dos_exit(cpu, EXIT_CODE_OK);
}

void EndPart::main(pc::ProgramContext& context) {
  pc::Cpu& cpu = context.cpu;
  pc::Memory& mem = cpu.mem();
  const EndPartObserver& observer = options_.observer;
  const uint16_t code_segment = context.piece_segments.at(PIECE_CODE);

  // The block shrunk (the result is not tested), then the loader's service.
  common::shrink_program_block(cpu, context.psp_segment, END_BLOCK_PARAGRAPHS);
  common::call_loader_service(cpu, END_LOADER_COMMAND, context.psp_segment);
  // The music, at the rate of END_RATE_TABLE for the loader's device and quality.
  FrameVariables frame;
  frame.device_offset_copy = mem.read16(music::loader_link::SEGMENT, music::loader_link::DEVICE_OFFSET);
  const std::optional<common::PartMusic> music = common::start_part_music(
      cpu, pc::FarPtr{RATE_TABLE_OFFSET, code_segment}, context.piece_segments.at(PIECE_MODULE));
  if (music) {
    frame.music_started = true;
    frame.workspace_segment = music->workspace_segment;
    mem.write8(frame.workspace_segment, music::workspace::MASTER_VOLUME, uint8_t(music::workspace::FULL_MASTER_VOLUME));
  }
  // Half the dots on the PC speaker, whose mixing leaves the least time per frame.
  const uint16_t dot_count = frame.device_offset_copy <= SPEAKER_DEVICE_OFFSET_MAX ? DOTS_SPEAKER : DOTS_FULL;
  // The screen mode, and all four planes of the whole 64 KB cleared.
  set_wide_ega_mode(cpu);
  seq_write(cpu, SEQ_MAP_MASK, ALL_PLANES);
  mem.fill16(VIDEO_SEGMENT, 0, 0, VIDEO_CLEAR_WORDS);
  // The dot loop for dot_count, the sprites and the perspective tables.
  Run run(cpu, dot_count, context.piece_segments.at(PIECE_TEXT));
  run.frame = frame;
  FrameVariables& f = run.frame;
  // The 25 MHz clock with negative syncs; 80-byte rows.
  cpu.out8(common::MISC_OUTPUT_PORT, common::MISC_25MHZ_480_LINE_SYNC);
  common::write_crtc(cpu, CRTC_OFFSET, CRTC_OFFSET_80_BYTE_ROWS);
  // Text over dots: a pixel with plane 3 and text bits shows the text colour.
  cpu.in8(common::INPUT_STATUS_PORT);
  for (uint8_t reg = ATTR_FIRST_DOT_OVER_TEXT; reg <= ATTR_LAST; ++reg) {
    cpu.out8(common::ATTR_PORT, reg);
    cpu.out8(common::ATTR_PORT, uint8_t(reg - DOT_BIT));
  }
  cpu.out8(common::ATTR_PORT, common::ATTR_PALETTE_SOURCE);
  // The text greys.
  std::array<uint8_t, 3 * TEXT_GREYS.size()> greys{};
  for (size_t i = 0; i < TEXT_GREYS.size(); ++i) greys[3 * i] = greys[3 * i + 1] = greys[3 * i + 2] = TEXT_GREYS[i];
  common::load_dac(cpu, FIRST_TEXT_COLOUR, greys.data(), greys.size());

  // The frame loop.
  for (;;) {
    ++f.frame;
    run.dots.load_next_figure();
    // The page drawn in the previous pass, shown from the next retrace on.
    const uint16_t start = uint16_t(f.window_y * TEXT_ROW_BYTES + (f.window_x >> 3) + f.end_draw_page);
    cpu.cli();
    common::set_start_address(cpu, start);
    cpu.sti();
    if (observer.on_frame) observer.on_frame(run.view());
    common::wait_retrace_start(cpu);
    // The retrace wait's read of 3DAh left the attribute flip-flop at the index.
    cpu.cli();
    common::write_crtc(cpu, CRTC_PRESET_ROW_SCAN, uint8_t(f.window_x >> 8));
    cpu.out8(common::ATTR_PORT, common::ATTR_PANNING_SCREEN_ON);
    cpu.out8(common::ATTR_PORT, uint8_t(f.window_x & PANNING_MASK));
    cpu.sti();
    // Flip.
    f.end_draw_page = uint16_t(f.end_draw_page ^ DISPLAY_PAGE_BYTES);
    f.erase_list = f.end_draw_page == 0 ? 0 : 1;
    run.dots.fade_dot_colour();
    run.dots.erase_dots(f.erase_list);
    run.text.run_frame();
    swing_window(run.dots.state().phase_depth, f.window_x, f.window_y);
    run.dots.draw_dot_figure(f.end_draw_page, f.erase_list, f.window_x, f.window_y);
    // The Esc fade: one step a frame, the exit at once when it reaches 0.
    if (f.fade_volume != 0) {
      if (f.music_started) mem.write8(f.workspace_segment, music::workspace::MASTER_VOLUME, f.fade_volume);
      if (observer.on_fade) observer.on_fade(f.fade_volume);
      f.fade_volume = uint8_t(f.fade_volume - FADE_STEP);
      if (f.fade_volume == 0) endpart_exit(cpu, run, observer);
    }
    run.dots.count_frame();
    // The keyboard: the type-ahead emptied, the last scan code read and acknowledged.
    common::flush_key_buffer(cpu);
    const uint8_t scan = cpu.in8(KEYBOARD_DATA_PORT);
    const uint8_t control = cpu.in8(SYSTEM_CONTROL_PORT);
    cpu.out8(SYSTEM_CONTROL_PORT, uint8_t(control | KEYBOARD_ACKNOWLEDGE));
    cpu.out8(SYSTEM_CONTROL_PORT, uint8_t(control & ~KEYBOARD_ACKNOWLEDGE));
    if (scan == SCAN_ESC && f.fade_volume == 0) f.fade_volume = FADE_START;
  }
}

}  // namespace

void swing_window(uint16_t phase_depth, uint16_t& window_x, uint16_t& window_y) {
  const uint16_t i = uint16_t(phase_depth % PERIODIC_ENTRIES);
  window_y = uint16_t(WINDOW_Y_BASE + (cosine_z()[i] >> WINDOW_Y_SHIFT));
  window_x = uint16_t(WINDOW_X_BASE + (cosine_y()[(i + WINDOW_X_PHASE) % PERIODIC_ENTRIES] >> WINDOW_X_SHIFT));
}

void install(pc::Dos& dos) { install(dos, EndPartOptions{}); }

std::unique_ptr<pc::Program> make_end_part(EndPartOptions options) { return std::make_unique<EndPart>(std::move(options)); }

void install(pc::Dos& dos, EndPartOptions options) {
  dos.install_program(END_PROGRAM_NAME, [options]() -> std::unique_ptr<pc::Program> { return make_end_part(options); });
}

}  // namespace parts::end
