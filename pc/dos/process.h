// DOS's processes: loading a program, running it as a child of the current process, and its
// exit.
//
// A child gets the largest free block, a PSP at its start, and the image pieces after it; its
// main runs inside the call that started it. 4Ch (from any depth: a C++ exception caught here)
// ends it: every block it owns is freed, its routines are forgotten, its files closed, the
// parent's transfer address restored, and the exit code kept for 4Dh. 31h ends it the same way
// but keeps its memory (DX paragraphs of its PSP block) and its routines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/cpu.h"
#include "pc/dos/arena.h"
#include "pc/dos/drive.h"
#include "pc/program.h"

namespace pc {

// Thrown by DOS function 4Ch (and 31h); caught by the exec that started the program.
struct ProgramExit {
  uint8_t code;
  bool stay_resident;
  uint16_t resident_paragraphs;
};

class DosProcesses {
 public:
  static constexpr uint16_t PSP_PARAGRAPHS = 0x10;
  static constexpr int TAIL_MAX = 126;  // characters of a command tail

  DosProcesses(Cpu& cpu, DosArena& arena, DosDrive& drive) : cpu_(cpu), arena_(arena), drive_(drive) {}

  // Loads the program a DOS path names and runs it to its end with `tail` as its command tail:
  // returns its exit code. When it cannot start, `error` is the DOS error code. ProgramExit
  // never escapes; machine faults and host stops do.
  uint8_t run_child(const std::string& name, const std::string& tail, uint16_t& error);

  uint16_t current_psp() const { return current_psp_; }
  FarPtr transfer_address() const { return dta_; }
  void set_transfer_address(FarPtr dta) { dta_ = dta; }
  // The last child's exit code (low byte) and how it ended (high byte), as 4Dh returns them.
  uint16_t last_exit() const;

 private:
  // The steps of `run_child`.
  static uint32_t paragraphs_needed(const std::vector<ImagePiece>& pieces);
  uint16_t allocate_process_block(uint16_t paragraphs, const std::string& file_name);
  void build_psp(uint16_t psp, uint16_t top_of_memory, const std::string& tail);
  std::vector<uint16_t> load_image(uint16_t psp, const std::vector<ImagePiece>& pieces);
  ProgramExit run_main(std::unique_ptr<Program>& program, ProgramContext& context);
  void end_process(uint16_t psp, const ProgramExit& end, std::unique_ptr<Program> program);

  Cpu& cpu_;
  DosArena& arena_;
  DosDrive& drive_;
  uint16_t current_psp_ = 0;
  FarPtr dta_{0x80, 0};
  std::vector<std::unique_ptr<Program>> resident_;  // programs that stay, whose routines live on
  uint8_t last_exit_code_ = 0;
  uint8_t last_exit_type_ = 0;
};

}  // namespace pc
