// A program on the emulated PC's drive: its data image and its main routine.
//
// DOS loads a program the way it loads an .EXE: it gives the program the largest free block,
// builds a program segment prefix (PSP) at its start, places each piece of the image at a
// paragraph-aligned segment after the PSP, and calls main. Code that other programs, the
// hardware or DOS reach by address (far entries, interrupt handlers) is registered with
// `Cpu::register_routine` at addresses inside the program's own image; DOS forgets those
// routines when it frees the program's memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/cpu.h"

namespace pc {

// A piece of the image: `bytes` are copied in, then zero-filled up to `size_bytes` (at least
// bytes.size()). Pieces start at paragraph boundaries, in the order given.
struct ImagePiece {
  std::string name;
  std::vector<uint8_t> bytes;
  uint32_t size_bytes = 0;
};

struct ProgramContext {
  Cpu& cpu;
  uint16_t psp_segment;
  std::vector<uint16_t> piece_segments;  // one per ImagePiece, in order
  std::string command_tail;              // as in PSP:0081h, without the leading blank
};

class Program {
 public:
  virtual ~Program() = default;
  virtual std::vector<ImagePiece> image() const = 0;
  // Runs the program. Returning ends it with exit code 0, as a plain return to DOS would; DOS
  // function 4Ch ends it from any depth.
  virtual void main(ProgramContext& context) = 0;
};

}  // namespace pc
