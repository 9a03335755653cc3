/*
 * Allocates, resizes and frees blocks by editing a chain of headers that lives in emulated memory
 * alone. Operations walk the chain anew through blocks(), so a header overwritten by a program
 * shows up as a broken chain rather than as a stale host copy. clear() must lay the first header
 * before anything else can work. Freeing and shrinking also drop the routines registered in the
 * released range, then join neighbouring free blocks.
 */
#include "pc/dos/arena.h"

#include <algorithm>

#include "pc/dos/error.h"

namespace pc {

namespace {

constexpr char MCB_MIDDLE = 'M';
constexpr char MCB_LAST = 'Z';
constexpr uint16_t MCB_OWNER = 1;
constexpr uint16_t MCB_SIZE = 3;
constexpr uint16_t MCB_NAME = 8;
constexpr int MCB_NAME_BYTES = 8;

}  // namespace

// The header takes one paragraph itself: from 0100h to A000h the free block has 9EFFh paragraphs.
void DosArena::clear() { write_mcb(start_, MCB_LAST, OWNER_FREE, uint16_t(end_ - start_ - 1)); }

// Writes bytes 0 to 4 only; the name in bytes 8 to 15 stays, so allocate clears it separately.
void DosArena::write_mcb(uint16_t mcb, char kind, uint16_t owner, uint16_t paragraphs) {
  Memory& m = cpu_.mem();
  m.write8(mcb, 0, uint8_t(kind));
  m.write16(mcb, MCB_OWNER, owner);
  m.write16(mcb, MCB_SIZE, paragraphs);
}

std::vector<DosArena::Block> DosArena::blocks() const {
  std::vector<Block> out;
  Memory& m = cpu_.mem();
  // Held in 32 bits so that a damaged size cannot wrap the walk back to low memory: 9000h + 1 +
  // 8000h is 11001h, past the end, and the loop stops.
  uint32_t mcb = start_;
  while (mcb < end_) {
    const uint8_t kind = m.read8(uint16_t(mcb), 0);
    if (kind != MCB_MIDDLE && kind != MCB_LAST) break;
    const uint16_t size = m.read16(uint16_t(mcb), MCB_SIZE);
    out.push_back(Block{uint16_t(mcb + 1), m.read16(uint16_t(mcb), MCB_OWNER), size});
    if (kind == MCB_LAST) break;
    mcb += 1u + size;
  }
  return out;
}

bool DosArena::walk_ok() const {
  const std::vector<Block> b = blocks();
  if (b.empty()) return false;
  // After clear() this is 0101h + 9EFFh = A000h. A walk cut short by a bad header ends elsewhere.
  return uint32_t(b.back().segment) + b.back().paragraphs == end_;
}

uint16_t DosArena::largest_free() const {
  uint16_t largest = 0;
  for (const Block& b : blocks())
    if (b.owner == OWNER_FREE) largest = std::max(largest, b.paragraphs);
  return largest;
}

void DosArena::merge_free() {
  Memory& m = cpu_.mem();
  uint32_t mcb = start_;
  while (mcb < end_) {
    const char kind = char(m.read8(uint16_t(mcb), 0));
    if (kind != MCB_MIDDLE) break;
    const uint16_t owner = m.read16(uint16_t(mcb), MCB_OWNER);
    const uint16_t size = m.read16(uint16_t(mcb), MCB_SIZE);
    const uint32_t next = mcb + 1u + size;
    if (owner == OWNER_FREE && m.read16(uint16_t(next), MCB_OWNER) == OWNER_FREE) {
      const char next_kind = char(m.read8(uint16_t(next), 0));
      const uint16_t next_size = m.read16(uint16_t(next), MCB_SIZE);
      // The absorbed header becomes usable space: 4 and 11 paragraphs join to 16. Taking over the
      // neighbour's kind keeps the end mark when that neighbour was the last block.
      write_mcb(uint16_t(mcb), next_kind, OWNER_FREE, uint16_t(size + 1 + next_size));
      continue;  // look again at the grown block
    }
    mcb = next;
  }
}

uint16_t DosArena::allocate(uint16_t paragraphs, uint16_t owner, uint16_t& largest) {
  largest = 0;
  if (!walk_ok()) return 0;
  Memory& m = cpu_.mem();
  for (const Block& b : blocks()) {
    if (b.owner != OWNER_FREE) continue;
    // Recorded before the fit test, so a refused request has seen all free blocks. A request for 0
    // paragraphs is refused too, after the same scan.
    largest = std::max(largest, b.paragraphs);
    if (b.paragraphs < paragraphs || paragraphs == 0) continue;
    const uint16_t mcb = uint16_t(b.segment - 1);
    const char kind = char(m.read8(mcb, 0));
    // The rest needs a header of its own: taking 4 of 16 paragraphs leaves a free block of 11, and
    // taking 4 of 5 leaves one of 0. The rest inherits the old kind, since it now stands where the
    // chain went on or ended.
    if (b.paragraphs > paragraphs) {
      write_mcb(uint16_t(b.segment + paragraphs), kind, OWNER_FREE, uint16_t(b.paragraphs - paragraphs - 1));
      write_mcb(mcb, MCB_MIDDLE, owner, paragraphs);
    } else {
      write_mcb(mcb, kind, owner, paragraphs);
    }
    for (int i = 0; i < MCB_NAME_BYTES; ++i) m.write8(mcb, uint16_t(MCB_NAME + i), 0);
    return b.segment;
  }
  return 0;
}

uint16_t DosArena::free_block(uint16_t segment) {
  for (const Block& b : blocks()) {
    if (b.segment != segment) continue;
    if (b.owner == OWNER_FREE) return ERR_INVALID_BLOCK;
    cpu_.mem().write16(uint16_t(segment - 1), MCB_OWNER, OWNER_FREE);
    // Paragraphs become linear addresses: 16 paragraphs at 0101h cover 01010h up to 01110h. The
    // size comes from the snapshot, taken before merging changes the headers.
    cpu_.unregister_range(uint32_t(segment) << 4, (uint32_t(segment) + b.paragraphs) << 4);
    merge_free();
    return 0;
  }
  // An unknown segment may also be a block hidden behind a broken header, so the chain's state
  // decides the error.
  return walk_ok() ? ERR_INVALID_BLOCK : ERR_ARENA_TRASHED;
}

uint16_t DosArena::resize_block(uint16_t segment, uint16_t paragraphs, uint16_t& largest) {
  Memory& m = cpu_.mem();
  const std::vector<Block> all = blocks();
  for (size_t i = 0; i < all.size(); ++i) {
    const Block& b = all[i];
    if (b.segment != segment) continue;
    if (b.owner == OWNER_FREE) return ERR_INVALID_BLOCK;
    const uint16_t mcb = uint16_t(segment - 1);
    const char kind = char(m.read8(mcb, 0));
    if (paragraphs <= b.paragraphs) {
      if (paragraphs < b.paragraphs) {
        write_mcb(uint16_t(segment + paragraphs), kind, OWNER_FREE, uint16_t(b.paragraphs - paragraphs - 1));
        write_mcb(mcb, MCB_MIDDLE, b.owner, paragraphs);
        cpu_.unregister_range((uint32_t(segment) + paragraphs) << 4, (uint32_t(segment) + b.paragraphs) << 4);
        // The cut-off tail may lie right before another free block.
        merge_free();
      }
      return 0;
    }
    // Growing: only into a free block right after this one.
    uint32_t room = b.paragraphs;
    // The neighbour's header counts as room: 4 paragraphs followed by 11 free ones can grow to 16.
    if (i + 1 < all.size() && all[i + 1].owner == OWNER_FREE) room += 1u + all[i + 1].paragraphs;
    // With no free neighbour, room is the block's own size and growth is refused here with the
    // block unchanged. Past this point all[i + 1] therefore exists.
    if (room < paragraphs) {
      largest = uint16_t(room);
      return ERR_NO_MEMORY;
    }
    const char last_kind = char(m.read8(uint16_t(all[i + 1].segment - 1), 0));
    if (room > paragraphs) {
      write_mcb(uint16_t(segment + paragraphs), last_kind, OWNER_FREE, uint16_t(room - paragraphs - 1));
      write_mcb(mcb, MCB_MIDDLE, b.owner, paragraphs);
    } else {
      write_mcb(mcb, last_kind, b.owner, paragraphs);
    }
    return 0;
  }
  return walk_ok() ? ERR_INVALID_BLOCK : ERR_ARENA_TRASHED;
}

void DosArena::free_all_of(uint16_t owner) {
  // The loop runs over a snapshot. Merging removes only free headers, so the segments still to be
  // freed stay valid.
  for (const Block& b : blocks())
    if (b.owner == owner) free_block(b.segment);
}

void DosArena::set_owner(uint16_t segment, uint16_t owner, const std::string& name) {
  Memory& m = cpu_.mem();
  // `segment` must be the start of a block, as it is not checked against the chain. Names are cut
  // at 8 characters and shorter ones padded with zeros.
  const uint16_t mcb = uint16_t(segment - 1);
  m.write16(mcb, MCB_OWNER, owner);
  for (int i = 0; i < MCB_NAME_BYTES; ++i)
    m.write8(mcb, uint16_t(MCB_NAME + i), i < int(name.size()) ? uint8_t(name[i]) : 0);
}

}  // namespace pc
