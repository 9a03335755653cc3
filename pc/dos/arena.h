// DOS's memory arena: a chain of memory control blocks (MCBs) over conventional memory, kept in
// emulated memory as DOS keeps it, so that a program walking the chain sees what DOS sees:
//   byte 0  'M' (another block follows) or 'Z' (last)
//   word 1  owner: PSP segment of the owning process, 0 = free, 8 = DOS itself
//   word 3  size in paragraphs, not counting the MCB's own paragraph
//   8-15    program name of the owner (informational)
// Allocation is first fit; freed neighbours merge. Freeing memory forgets the routines
// registered inside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/cpu.h"

namespace pc {

class DosArena {
 public:
  static constexpr uint16_t OWNER_FREE = 0x0000;
  static constexpr uint16_t OWNER_DOS = 0x0008;

  // The chain from the MCB at `first_mcb` up to the paragraph `end` (not included).
  DosArena(Cpu& cpu, uint16_t first_mcb, uint16_t end) : cpu_(cpu), start_(first_mcb), end_(end) {}

  // One free block over the whole arena.
  void clear();

  struct Block {
    uint16_t segment;  // first paragraph of the block's data (MCB + 1)
    uint16_t owner;
    uint16_t paragraphs;
  };
  // The chain as it stands in memory, up to the last block or the first broken MCB.
  std::vector<Block> blocks() const;
  uint16_t largest_free() const;
  // Whether the chain reaches the end of the arena through valid MCBs.
  bool walk_ok() const;

  // The first free block that fits, split to `paragraphs`: its segment, or 0 with `largest`
  // the largest free block (0 when the chain is broken).
  uint16_t allocate(uint16_t paragraphs, uint16_t owner, uint16_t& largest);
  // These return 0 or the DOS error code; a refused growth gives the most the block can have
  // in `largest`.
  uint16_t free_block(uint16_t segment);
  uint16_t resize_block(uint16_t segment, uint16_t paragraphs, uint16_t& largest);
  void free_all_of(uint16_t owner);

  // Gives the block at `segment` to `owner` and writes the owner's program name in its MCB.
  void set_owner(uint16_t segment, uint16_t owner, const std::string& name);

 private:
  void write_mcb(uint16_t mcb, char kind, uint16_t owner, uint16_t paragraphs);
  void merge_free();

  Cpu& cpu_;
  uint16_t start_;
  uint16_t end_;
};

}  // namespace pc
