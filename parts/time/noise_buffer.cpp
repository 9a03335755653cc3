/*
 * Obtains a DOS block and fills it with pseudo-random bytes, carrying one generator state and one
 * ROM position through both halves.
 */
#include "parts/time/noise_buffer.h"
#include "pc/services.h"

namespace parts::time {

namespace {
using pc::DOS_INT;
using pc::DOS_ALLOCATE;
}  // namespace

uint16_t make_noise_buffer(pc::Cpu& cpu) {
  pc::Regs r;
  r.set_ah(DOS_ALLOCATE);
  r.bx = NOISE_BUFFER_PARAGRAPHS;
  cpu.software_int(DOS_INT, r);
  if (r.carry) return 0;
  fill_noise_buffer(cpu.mem(), r.ax);
  return r.ax;
}

void fill_noise_buffer(pc::Memory& mem, uint16_t segment) {
  uint16_t x = 0;
  uint16_t seed_pos = 0;
  for (uint16_t half = 0; half < 2; ++half) {
    const uint16_t seg = uint16_t(segment + half * NOISE_HALF_PARAGRAPHS);
    for (uint16_t i = 0; i < NOISE_HALF_BYTES; ++i) {
      x = noise_step(x);
      mem.write8(seg, i, uint8_t(x >> 8));
      // 48000 is 187 x 256 + 128, so the first half ends in mid-run and the second goes on from
      // that x.
      if (uint16_t(i + 1) % NOISE_RESEED_PERIOD == 0) {
        x = mem.read16(NOISE_SEED_SEGMENT, seed_pos);
        ++seed_pos;
      }
    }
  }
}

}  // namespace parts::time
