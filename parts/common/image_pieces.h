// The pieces a part's program image is made of (pc/program.h): the code piece, which holds the
// part's rate table and its '$'-terminated messages at the offsets its code reads them from,
// and the data pieces, copied from the arrays the build embeds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "music/part_manifest.h"
#include "pc/program.h"

namespace parts::common {

// A data piece sized to its bytes.
pc::ImagePiece data_piece(std::string name, std::vector<uint8_t> bytes);
// A data piece holding a copy of an embedded array.
pc::ImagePiece embedded_piece(std::string name, const unsigned char* data, std::size_t size);

// Messages laid end to end from `first`: the offset of message `index` (index = the number of
// messages gives the offset just past the last).
uint16_t message_offset(uint16_t first, std::span<const std::string> messages, std::size_t index);

// The code piece, zero-filled, with what the part's code reads placed at fixed offsets.
class CodePiece {
 public:
  // The rate table as 36 little-endian words at `offset`.
  CodePiece& rate_table(uint16_t offset, const music::manifest::RateTable& rates);
  CodePiece& text(uint16_t offset, std::string_view text);
  CodePiece& bytes(uint16_t offset, std::span<const uint8_t> bytes);
  // Every message at its `message_offset` from `first`.
  CodePiece& messages(uint16_t first, std::span<const std::string> messages);

  pc::ImagePiece piece() const;

 private:
  void reach(std::size_t end);

  std::vector<uint8_t> bytes_;
};

// Whether the image, placed at `piece_segments`, ends inside the first `block_paragraphs` of
// the program's block (which starts at the PSP).
bool image_fits_block(const pc::ProgramContext& context, const std::vector<pc::ImagePiece>& pieces,
                      uint16_t block_paragraphs);

}  // namespace parts::common
