// DOS as the programs use it (INT 21h), with a host folder as its only drive.
//
// Functions: 09h print string, 1Ah set transfer address, 25h/35h set/get vector, 31h keep
// process (stay resident), 3Dh open (read-only), 3Eh close, 3Fh read, 48h/49h/4Ah allocate,
// free, resize memory, 4Bh load and execute, 4Ch terminate, 4Dh get the child's exit code,
// 4Eh find first (43-byte buffer at the transfer address; size at 1Ah). Errors: carry set, the
// DOS error code in AX. Other functions return error 1 (invalid function).
//
// The pieces behind these functions, each in pc/dos/: the memory arena (48h-4Ah; a chain of
// memory control blocks from `ARENA_START` to A000h, first fit), the drive (3Dh-3Fh, 4Eh; a
// host folder, confined, and the installed programs) and the processes (4Bh-4Dh, 31h: loading,
// the PSP, exit). Their headers say how each behaves.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/cpu.h"
#include "pc/dos/arena.h"
#include "pc/dos/drive.h"
#include "pc/dos/error.h"
#include "pc/dos/process.h"

namespace pc {

class Dos {
 public:
  static constexpr uint16_t CODE_SEGMENT = 0x0070;  // where DOS's own routines live
  static constexpr uint16_t ARENA_START = 0x0100;   // first MCB
  static constexpr uint16_t ARENA_END = 0xA000;     // first paragraph after conventional memory
  using enum DosError;
  using ProgramFactory = DosDrive::ProgramFactory;
  using Block = DosArena::Block;

  Dos(Cpu& cpu, std::filesystem::path drive_root);

  // Power-on: INT 21h vector, an empty arena.
  void power_on();

  // Makes `name` (e.g. "TIME.EXE") an executable file of the drive.
  void install_program(const std::string& name, ProgramFactory factory);

  // Starts a program as the command interpreter would, from the host: returns its exit code.
  // ProgramExit never escapes; machine faults and host stops do.
  uint8_t exec_from_host(const std::string& name, const std::string& command_tail);

  uint16_t current_psp() const { return processes_.current_psp(); }

  // Arena inspection, for tests and diagnostics.
  std::vector<Block> blocks() const { return arena_.blocks(); }
  uint16_t largest_free() const { return arena_.largest_free(); }

 private:
  void int21(Regs& r);
  void fail(Regs& r, uint16_t error);
  void succeed(Regs& r) { r.carry = false; }
  std::string read_asciiz(uint16_t segment, uint16_t offset, size_t max = 128);

  void print_string(Regs& r);
  void allocate(Regs& r);
  void free_block(Regs& r);
  void resize_block(Regs& r);
  void open_file(Regs& r);
  void read_file(Regs& r);
  void close_file(Regs& r);
  void find_first(Regs& r);
  void exec(Regs& r);

  Cpu& cpu_;
  DosArena arena_;
  DosDrive drive_;
  DosProcesses processes_;
};

}  // namespace pc
