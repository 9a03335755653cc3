// The PRESENTATION screen: its display mode, its video-memory map, and every routine of the
// frame (swings, scroller and its codes, raster bars, portraits and their effect sequences),
// working on the machine through ports and memory only. presentation_part.cpp runs start-up
// and the frame loop with it; tests drive single routines on a bench machine.
//
// Display: 320 x 240 unchained 256 colours, rows of 160 bytes (640 pixels), each row scanned
// twice, 534 lines of 800 dots at 25.175 MHz (about 58.9 frames a second). Display rows 0-211
// show video memory from `start_address` with `pel_pan`; below the line compare (424 lines)
// the split area shows video memory from 0 unpanned: the scroller in rows 0-15.
//
// Video-memory map (byte addresses, every plane of A000h; row r at 160 r):
//   0000h-095Fh  the scroller, rows 0-15, bytes 0-79 (byte 80 stays colour 0)
//   0A00h-117Fh  rows 16-27, colour 0
//   1180h-7E3Fh  bar rows 28-201, row 28 + i filled with colour 40h + i
//   2328h-9FD7h  logo_picture, rows 56-255, bytes 40-119, over the bar rows (0 transparent)
//   52B8h-90C9h  the portrait window, rows 132-231, bytes 56-105
//   C800h-       the packed portrait (row spans, four planes a byte)
//   E0E0h-FEDFh  the font copy, 60 glyphs of 128 bytes
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "parts/common/paletted_picture.h"
#include "parts/common/vga_ports.h"
#include "pc/cpu.h"
#include "pc/services.h"

namespace parts::presentation {

using common::VIDEO_SEGMENT;
constexpr uint16_t ROW_BYTES = 160;
constexpr uint16_t SCROLLER_ROWS = 16;
constexpr uint16_t SCROLLER_BYTES = 80;  // bytes of a scroller row that are shown (320 pixels)
constexpr uint16_t SPLIT_ROW = 212;
constexpr uint16_t BAR_FIRST_ROW = 28;
constexpr uint16_t BAR_ROW_COUNT = 174;
constexpr uint8_t BAR_FIRST_COLOUR = 0x40;
constexpr uint16_t UPPER_AREA_OFFSET = BAR_FIRST_ROW * ROW_BYTES;  // 4480: the top row at rest v = 0
constexpr uint16_t LOGO_ADDRESS = 0x2328;                          // row 56, byte 40
constexpr uint16_t LOGO_ROW_GROUPS = 80;
constexpr uint16_t WINDOW_ADDRESS = 0x52B8;  // row 132, byte 56: the portrait window's row 0
constexpr uint16_t PACKED_PORTRAIT_ADDRESS = 0xC800;
constexpr uint16_t FONT_COPY_ADDRESS = 0xE0E0;
constexpr uint16_t SPACE_GLYPH_ADDRESS = 0xE460;  // glyph 7
constexpr uint8_t GREY_FIRST_COLOUR = 0x20;
constexpr int BAR_PALETTE_BYTES = 288;   // 96 colours
constexpr int GREY_PALETTE_BYTES = 96;   // 32 colours
constexpr uint16_t MIRROR_ON_BYTES = 96;
constexpr uint16_t WAVE_INDEX_MASK = 0x1FF;
constexpr int16_t WAVE_OFFSET = 159;       // the sine's amplitude: w = WAVE_TABLE[k] + 159
constexpr uint16_t INITIAL_START_ADDRESS = 39;
constexpr uint8_t INITIAL_PEL_PAN = 6;
constexpr int PORTRAIT_ROWS = 100;
constexpr uint8_t EMPTY_ROW = 0xFF;
constexpr int FADE_FRAMES = 64;
constexpr uint8_t FADE_STEP_VOLUME = 3;
using pc::SCAN_ESC;

// ScrollCodes.
constexpr uint8_t SCROLL_END = 0x00;
constexpr uint8_t SCROLL_BAR_SPEED = 0x40;
constexpr uint8_t SCROLL_WAVE_X = 0x9C;
constexpr uint8_t SCROLL_WAVE_Y = 0x7B;
constexpr uint8_t SCROLL_BAR_MODE = 0x7C;
constexpr uint8_t SCROLL_PICTURE = 0x5C;
constexpr uint8_t SCROLL_MIRROR = 0x7E;

enum class BarRoutine : uint8_t { sine = 0, music = 1 };  // `BAR_ROUTINES` by SCROLL_BAR_MODE
enum class EffectRoutine : uint8_t { idle, upload, reveal, reveal_interlaced, fade_in, fade_out };
constexpr int SEQUENCE_REVEAL = 0;
constexpr int SEQUENCE_FADE_OUT = 1;
constexpr int SEQUENCE_REVEAL_INTERLACED = 2;
constexpr int SEQUENCE_COUNT = 3;
constexpr int SEQUENCE_MAX_LENGTH = 4;

struct PortraitRowSpan {
  uint8_t start_group = 0;
  uint8_t lead = 0;
  uint8_t group_count = 0;
  uint8_t tail = 0;
};

// Where the screen's data lies in emulated memory (each at offset 0 of its paragraph).
struct ScreenData {
  uint16_t code_segment = 0;        // the scroll text lives with the code
  uint16_t scroll_text_offset = 0;
  uint16_t logo_segment = 0;        // logo_picture
  uint16_t font_segment = 0;        // scroller_font
  std::array<uint16_t, 8> portrait_segments{};  // `PORTRAIT_TABLE`: frames 0-6, the title 7
};

// Every variable of the part, with its value at program start.
struct ScreenState {
  // Frame and swings.
  uint16_t start_address = INITIAL_START_ADDRESS;
  uint8_t pel_pan = INITIAL_PEL_PAN;
  uint16_t wave_x_index = 0, wave_y_index = 0;
  uint16_t wave_x_speed = 0, wave_y_speed = 0;
  uint8_t wave_x_stop = 0, wave_y_stop = 0;
  uint8_t wave_y_rows = 0;
  uint16_t mirror_bytes = 0;
  BarRoutine bar_routine = BarRoutine::music;
  uint16_t workspace_segment = 0;
  // Scroller.
  uint16_t scroller_column = 0;
  uint16_t text_position = 0;
  uint16_t glyph_pointer = SPACE_GLYPH_ADDRESS;
  // Bars.
  uint16_t bar_angle = 0, bar_speed = 0, last_row_seen = 0;
  std::array<uint8_t, BAR_PALETTE_BYTES> bar_palette{};
  // Portraits and sequences.
  uint16_t portrait_segment = 0;
  int sequence = -1;      // `sequence_cursor`: which of EFFECT_SEQUENCES (none at start) ...
  int sequence_step = 0;  // ... and which entry of it
  EffectRoutine effect_routine = EffectRoutine::idle;
  uint8_t effect_started = 1;
  uint16_t effect_vram_address = 0;
  uint16_t effect_row = 0;
  uint16_t upload_source_offset = 0;
  uint16_t interlace_passes_left = 0;
  uint8_t fade_frame = 0;
  std::array<uint16_t, 32> fade_accumulators{};
  std::array<uint8_t, GREY_PALETTE_BYTES> grey_palette{};
  std::array<PortraitRowSpan, PORTRAIT_ROWS> portrait_spans{};
  std::array<uint16_t, PORTRAIT_ROWS> packed_rows{};
};

// `EFFECT_SEQUENCES`, by SCROLL_PICTURE's second argument.
constexpr std::array<std::array<EffectRoutine, SEQUENCE_MAX_LENGTH>, SEQUENCE_COUNT> EFFECT_SEQUENCES = {{
    {EffectRoutine::upload, EffectRoutine::reveal, EffectRoutine::fade_in, EffectRoutine::idle},
    {EffectRoutine::fade_out, EffectRoutine::idle, EffectRoutine::idle, EffectRoutine::idle},
    {EffectRoutine::upload, EffectRoutine::reveal_interlaced, EffectRoutine::idle, EffectRoutine::idle},
}};

class Screen {
 public:
  Screen(pc::Cpu& cpu, ScreenData data) : cpu_(cpu), data_(data) {}

  ScreenState& state() { return s_; }
  const ScreenState& state() const { return s_; }
  const ScreenData& data() const { return data_; }
  // logo_picture as a PalettedPicture of 320 x 200.
  common::PalettedPicture logo() const;

  // Display.
  void set_wide_planar_mode();
  void set_split_row(uint16_t row);
  // The frame loop's retrace-timed writes: start address, retrace, panning, the three DAC
  // uploads.
  void show_frame();
  // The frame loop's logo swings, horizontal and vertical.
  void swing_step();

  // Scroller. `scroller_step` returns false when the text reached SCROLL_END (nothing of the
  // frame after the read has happened then).
  void upload_scroller_font();
  bool scroller_step();

  // Bars and logo.
  void draw_bar_rows();
  void draw_transparent_picture(uint16_t picture_segment, uint16_t address, uint16_t rows, uint16_t groups,
                                uint16_t stride);
  void run_bar_routine();
  void update_sine_bars();
  void update_music_bars();

  // Portraits.
  void scan_portrait_spans();
  void prepare_portrait(uint16_t frame_segment);
  void start_sequence(int sequence);
  void advance_sequence();
  void run_effect_routine();
  void upload_portrait();
  void reveal_portrait();
  void reveal_portrait_interlaced();
  void fade_greys_in() { fade_greys(true); }
  void fade_greys_out() { fade_greys(false); }

  // Register helpers.
  void write_seq(uint8_t index, uint8_t value);
  void write_gc(uint8_t index, uint8_t value);
  void set_map_mask(uint8_t planes) { write_seq(common::SEQ_MAP_MASK, planes); }
  void set_write_mode(uint8_t mode_register) { write_gc(common::GC_MODE, mode_register); }


 private:
  uint8_t vread(uint16_t offset) { return cpu_.mem().read8(VIDEO_SEGMENT, offset); }
  void vwrite(uint16_t offset, uint8_t value) { cpu_.mem().write8(VIDEO_SEGMENT, offset, value); }
  // A latched copy of one byte address (write mode 1): the read fills the latches, the write
  // stores all four planes.
  void vcopy(uint16_t from, uint16_t to) {
    vread(from);
    vwrite(to, 0);
  }
  // `count` of them from `from` and `to` on, as one rep movsb (which writes the bytes it read:
  // write mode 1 stores the latches whatever the byte).
  void vcopy_run(uint16_t from, uint16_t to, uint16_t count) {
    cpu_.mem().copy8(VIDEO_SEGMENT, to, VIDEO_SEGMENT, from, count);
  }
  uint8_t logo_pixel(int x, int y);
  void copy_bar(int bar, int offset);
  void apply_code(uint8_t code, uint8_t a, uint8_t b);
  // The 32 greys one step towards (in) or away from the logo's levels.
  void fade_greys(bool in);

  pc::Cpu& cpu_;
  ScreenData data_;
  ScreenState s_;
};

}  // namespace parts::presentation
