// The part side of the music protocol, and the DOS and BIOS calls every part makes: the same
// steps in TIME, PRESENTATION, VECTOR PART and END PART, each with its own values.
//
//   shrink_program_block   DOS 4Ah on the part's own block (the PSP segment DOS passed at entry)
//   call_loader_service    LoaderLink.command := the part's byte, far call LoaderLink.service
//                          with DS = 0040h (to reach the link) and ES still the PSP
//   start_part_music       rate := the part's RateTable word at device_offset + quality_offset;
//                          PlayerParams.module_segment, then .rate, written; far call
//                          MusicEntryTable.start with DS:SI at the PlayerParams
//   stop_part_music        far call MusicEntryTable.stop, nothing passed
//   flush_key_buffer       BIOS type-ahead tail := head
// After a successful start each part writes FFh to MusicWorkspace.master_volume itself, as a
// byte or as the low byte of a word, as that part does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "pc/cpu.h"

namespace parts::common {

// What a successful `music_start` returned.
struct PartMusic {
  uint16_t workspace_segment = 0;  // DS on return: the MusicWorkspace
  uint16_t module_segment = 0;     // PlayerParams.module_segment of the workspace copy (4102h)
};

void shrink_program_block(pc::Cpu& cpu, uint16_t psp_segment, uint16_t paragraphs);
void call_loader_service(pc::Cpu& cpu, uint8_t command, uint16_t psp_segment);
// The word of the part's RateTable (36 words at rate_table) that the loader's device and
// quality choose: the one at LoaderLink.device_offset + quality_offset.
uint16_t part_rate(pc::Cpu& cpu, pc::FarPtr rate_table);
// Starts the music at `part_rate`. Empty when music_start sets the carry.
std::optional<PartMusic> start_part_music(pc::Cpu& cpu, pc::FarPtr rate_table, uint16_t module_segment);
void stop_part_music(pc::Cpu& cpu);
void flush_key_buffer(pc::Cpu& cpu);

// BIOS INT 10h function 00h.
void set_video_mode(pc::Cpu& cpu, uint8_t mode);
// DOS 09h: the '$'-terminated string at `text`.
void dos_print(pc::Cpu& cpu, pc::FarPtr text);
// DOS 4Ch: ends the program (never returns).
[[noreturn]] void dos_exit(pc::Cpu& cpu, uint8_t code);
// DOS 35h / 25h.
pc::FarPtr get_vector(pc::Cpu& cpu, uint8_t vector);
void set_vector(pc::Cpu& cpu, uint8_t vector, pc::FarPtr handler);

}  // namespace parts::common
