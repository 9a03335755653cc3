// make_noise_buffer: the TIME part's 96000-byte buffer of television snow.
//
// A DOS block of 1770h paragraphs holds four planes of 24000 bytes one after another (bytes
// 24000p to 24000p + 23999 go to bit plane p). It is filled as two halves of 48000 bytes
// (the second 0BB8h paragraphs after the first) by the 16-bit generator x := 73x + 97: each
// byte is the high byte of the new x, and after every 256th byte of a half x is reseeded from
// the little-endian word at C000h:s of the video BIOS ROM, s advancing one byte per reseed.
// x and s run on from the first half into the second, so each half has 187 reseeds and the
// 374 seeds read ROM bytes 0 to 374. The first 256 bytes come from x = 0 on every machine.
#pragma once

#include <cstdint>

#include "pc/cpu.h"

namespace parts::time {

constexpr uint16_t NOISE_BUFFER_PARAGRAPHS = 0x1770;
constexpr uint32_t NOISE_BUFFER_BYTES = 96000;
constexpr uint32_t NOISE_PLANE_BYTES = 24000;
constexpr uint16_t NOISE_HALF_PARAGRAPHS = 0x0BB8;
constexpr uint16_t NOISE_HALF_BYTES = 48000;
constexpr uint16_t NOISE_RESEED_PERIOD = 256;
constexpr uint16_t NOISE_SEED_SEGMENT = 0xC000;  // the video BIOS ROM
constexpr uint16_t NOISE_MULTIPLIER = 73;
constexpr uint16_t NOISE_INCREMENT = 97;

// One step of the snow's generator, 16-bit arithmetic.
constexpr uint16_t noise_step(uint16_t x) { return uint16_t(NOISE_MULTIPLIER * x + NOISE_INCREMENT); }

// Allocates the block through DOS (function 48h) and fills it. Returns its paragraph, or 0
// when DOS refuses the allocation (nothing else changes then).
uint16_t make_noise_buffer(pc::Cpu& cpu);

// Fills 96000 bytes at `segment`:0 (the block being already allocated).
void fill_noise_buffer(pc::Memory& mem, uint16_t segment);

}  // namespace parts::time
