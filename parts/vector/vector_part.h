// The VECTOR PART: the program VECTOR.EXE. It plays its embedded module through the resident
// music system and runs its scene script: flat-shaded polygon objects, ball objects, the ball
// grid cob scroll and text pages, one object frame per pass of the frame loop, paced by the
// music to at most 35 a second.
//
// Image (each piece at offset 0 of a paragraph of its own, in this order):
//   code           VECTOR_RATE_TABLE at offset 10h
//   vector_module  the tracker module, converted in place by music_start
//   scene_script   the script as the interpreter reads it
//
// Start-up (vectorpart_main), in this order: shrink the program's block to 3D09h paragraphs;
// loader service with command 0Ch; start the music with the rate of VECTOR_RATE_TABLE at
// LoaderLink.device_offset + quality_offset (master volume := FFh, a byte); frame_samples :=
// rate / 35; compute_face_normals; compile_ball_sprites; preshift the light marker; the
// transform's start values; the frame loop. No video mode is set: the script's first op does.
//
// Frame loop, for ever: run_script_frame; in display mode 1 transform_polygon_object,
// flip_polygon_page_and_shade, draw_polygon_frame, type_caption_char; in 2 or 3 (3 first
// cob_scroll_step) transform_ball_object, flip_ball_page, draw_ball_frame; then the spins
// added to the angles; then poll_escape_and_fade. The part ends after the Esc fade or the
// script's closing fade, through vectorpart_exit (music stop, DAC black, DOS 4Ch code 0).
//
// After a music start that fails the part runs its show without music: nothing advances the
// pacing counter, so each object frame lasts two display refreshes instead, and nothing is
// written into a workspace. A program image that does not fit the kept block, or a script or
// object set that breaks the interpreter's limits, prints one line and ends with code 0.
#pragma once

#include <array>
#include <cstdint>

#include "music/part_manifest.h"
#include "pc/dos.h"
#include "parts/vector/vector_context.h"

namespace parts::vector {

constexpr const char* VECTOR_PROGRAM_NAME = music::manifest::VECTOR.dos_name;
constexpr uint16_t VECTOR_BLOCK_PARAGRAPHS = music::manifest::VECTOR.block_paragraphs;
constexpr uint8_t VECTOR_LOADER_COMMAND = music::manifest::VECTOR.loader_command;
inline constexpr const music::manifest::RateTable& VECTOR_RATE_TABLE = music::manifest::VECTOR.rates;
constexpr uint16_t FRAME_RATE_DIVISOR = 35;

constexpr uint16_t RATE_TABLE_OFFSET = 0x0010;

// The script the part runs; empty means the shipped scene script. Tests pass short ones.
struct VectorPartOptions {
  std::vector<uint8_t> script;
  VectorPartObserver observer;
};

// Registers VECTOR.EXE with DOS.
void install(pc::Dos& dos);
void install(pc::Dos& dos, VectorPartOptions options);

}  // namespace parts::vector
