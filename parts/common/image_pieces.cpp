/*
 * Assembles named byte blocks for a program image and checks that the placed image fits its memory
 * block. CodePiece collects bytes at given offsets in one buffer, and its placing calls return the
 * object so that they can be chained before a copy is handed out as a piece. Messages are placed
 * with the same offset sum that callers can use to find them.
 */
#include "parts/common/image_pieces.h"

#include <algorithm>

namespace parts::common {

namespace {
using pc::PARAGRAPH_BYTES;
}  // namespace

pc::ImagePiece data_piece(std::string name, std::vector<uint8_t> bytes) {
  // Read before the move below empties the vector.
  const uint32_t size = uint32_t(bytes.size());
  return pc::ImagePiece{std::move(name), std::move(bytes), size};
}

pc::ImagePiece embedded_piece(std::string name, const unsigned char* data, std::size_t size) {
  return data_piece(std::move(name), std::vector<uint8_t>(data, data + size));
}

uint16_t message_offset(uint16_t first, std::span<const std::string> messages, std::size_t index) {
  uint16_t offset = first;
  for (std::size_t i = 0; i < index; ++i) offset = uint16_t(offset + messages[i].size());
  return offset;
}

void CodePiece::reach(std::size_t end) {
  // Grows only, with zeros in the gaps; a later placement over the same offsets replaces the
  // earlier bytes.
  if (bytes_.size() < end) bytes_.resize(end, 0);
}

CodePiece& CodePiece::rate_table(uint16_t offset, const music::manifest::RateTable& rates) {
  reach(offset + 2 * rates.size());
  for (std::size_t i = 0; i < rates.size(); ++i) {
    bytes_[offset + 2 * i] = uint8_t(rates[i]);
    bytes_[offset + 2 * i + 1] = uint8_t(rates[i] >> 8);
  }
  return *this;
}

CodePiece& CodePiece::text(uint16_t offset, std::string_view text) {
  // No terminator is added, so a '$' must be part of the text.
  reach(offset + text.size());
  std::copy(text.begin(), text.end(), bytes_.begin() + offset);
  return *this;
}

CodePiece& CodePiece::bytes(uint16_t offset, std::span<const uint8_t> bytes) {
  reach(offset + bytes.size());
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + offset);
  return *this;
}

CodePiece& CodePiece::messages(uint16_t first, std::span<const std::string> messages) {
  for (std::size_t m = 0; m < messages.size(); ++m) text(message_offset(first, messages, m), messages[m]);
  return *this;
}

pc::ImagePiece CodePiece::piece() const { return data_piece("code", bytes_); }

bool image_fits_block(const pc::ProgramContext& context, const std::vector<pc::ImagePiece>& pieces,
                      uint16_t block_paragraphs) {
  // Takes the end of the last piece as the image's end, so neither list may be empty. With the PSP
  // at 1000h and 100h paragraphs the limit is 11000h; a last piece of 100h bytes at segment 10F0h
  // ends exactly there and fits.
  const uint32_t image_end = uint32_t(context.piece_segments.back()) * PARAGRAPH_BYTES + pieces.back().size_bytes;
  return image_end <= (uint32_t(context.psp_segment) + block_paragraphs) * PARAGRAPH_BYTES;
}

}  // namespace parts::common
