// DOS as the programs use it (INT 21h), with a host folder as its only drive.
//
// Functions: 09h print string, 1Ah set transfer address, 25h/35h set/get vector, 31h keep
// process (stay resident), 3Dh open (read-only), 3Eh close, 3Fh read, 48h/49h/4Ah allocate,
// free, resize memory, 4Bh load and execute, 4Ch terminate, 4Dh get the child's exit code,
// 4Eh find first (43-byte buffer at the transfer address; size at 1Ah). Errors: carry set, the
// DOS error code in AX. Other functions return error 1 (invalid function).
//
// Memory arena: a chain of memory control blocks (MCBs) from `ARENA_START` to A000h, kept in
// emulated memory as DOS keeps it:
//   byte 0  'M' (another block follows) or 'Z' (last)
//   word 1  owner: PSP segment of the owning process, 0 = free, 8 = DOS itself
//   word 3  size in paragraphs, not counting the MCB's own paragraph
//   8-15    program name of the owner (informational)
// Allocation is first fit; freed neighbours merge. A refused allocation or resize returns error
// 8 with the largest size that would have fitted in BX.
//
// Processes: 4Bh gives the child the largest free block, a PSP at its start, and the image
// pieces after it; the child's main runs inside the INT 21h call. 4Ch (from any depth: a C++
// exception caught here) ends it: every block it owns is freed, its routines are forgotten, its
// files closed, the parent's transfer address restored, and the exit code kept for 4Dh. 31h
// ends it the same way but keeps its memory (DX paragraphs of its PSP block) and its routines.
//
// The drive: a host folder. A DOS path ("C:\DIR\FILE.EXT", "file.ext") is resolved inside that
// folder only, name by name and ignoring case (a name of exactly the same case wins over one
// that differs only in case). ".." and anything that would leave the folder (also through a
// link) is refused as "file not found". What 3Dh and 4Eh resolve is then opened from the drive's
// folder one name at a time without following links, and must be the very file resolved, so a
// name swapped for a link between the two steps cannot lead outside. An open handle keeps the
// host file it opened: 3Fh reads that file, whatever later happens to its name. Programs are
// files too: a name registered with `install_program` is executable (and found by 4Eh).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/cpu.h"
#include "pc/program.h"

namespace pc {

class Bios;

// Thrown by DOS function 4Ch (and 31h); caught by the exec that started the program.
struct ProgramExit {
  uint8_t code;
  bool stay_resident;
  uint16_t resident_paragraphs;
};

class Dos {
 public:
  static constexpr uint16_t CODE_SEGMENT = 0x0070;  // where DOS's own routines live
  static constexpr uint16_t ARENA_START = 0x0100;   // first MCB
  static constexpr uint16_t ARENA_END = 0xA000;     // first paragraph after conventional memory
  static constexpr uint16_t OWNER_FREE = 0x0000;
  static constexpr uint16_t OWNER_DOS = 0x0008;
  static constexpr uint16_t PSP_PARAGRAPHS = 0x10;
  static constexpr int MAX_FILES = 20;

  // DOS error codes.
  static constexpr uint16_t ERR_INVALID_FUNCTION = 1;
  static constexpr uint16_t ERR_FILE_NOT_FOUND = 2;
  static constexpr uint16_t ERR_PATH_NOT_FOUND = 3;
  static constexpr uint16_t ERR_TOO_MANY_FILES = 4;
  static constexpr uint16_t ERR_ACCESS_DENIED = 5;
  static constexpr uint16_t ERR_INVALID_HANDLE = 6;
  static constexpr uint16_t ERR_ARENA_TRASHED = 7;
  static constexpr uint16_t ERR_NO_MEMORY = 8;
  static constexpr uint16_t ERR_INVALID_BLOCK = 9;
  static constexpr uint16_t ERR_BAD_FORMAT = 11;
  static constexpr uint16_t ERR_NO_MORE_FILES = 0x12;

  using ProgramFactory = std::function<std::unique_ptr<Program>()>;

  Dos(Cpu& cpu, std::filesystem::path drive_root);

  // Power-on: INT 21h vector, an empty arena.
  void power_on();

  // Makes `name` (e.g. "TIME.EXE") an executable file of the drive.
  void install_program(const std::string& name, ProgramFactory factory);

  // Starts a program as the command interpreter would, from the host: returns its exit code.
  // ProgramExit never escapes; machine faults and host stops do.
  uint8_t exec_from_host(const std::string& name, const std::string& command_tail);

  uint16_t current_psp() const { return current_psp_; }

  // Arena inspection, for tests and diagnostics.
  struct Block {
    uint16_t segment;  // first paragraph of the block's data (MCB + 1)
    uint16_t owner;
    uint16_t paragraphs;
  };
  std::vector<Block> blocks() const;
  uint16_t largest_free() const;

  // Resolves a DOS path to a host path inside the drive, or nullopt when it is refused.
  std::optional<std::filesystem::path> resolve(const std::string& dos_path) const;

 private:
  // A host file descriptor, closed with its owner.
  class HostFd {
   public:
    HostFd() = default;
    explicit HostFd(int fd) : fd_(fd) {}
    HostFd(HostFd&& other) noexcept : fd_(other.release()) {}
    HostFd& operator=(HostFd&& other) noexcept;
    HostFd(const HostFd&) = delete;
    HostFd& operator=(const HostFd&) = delete;
    ~HostFd();
    int get() const { return fd_; }
    int release();
    explicit operator bool() const { return fd_ >= 0; }

   private:
    int fd_ = -1;
  };

  struct OpenFile {
    HostFd fd;
    uint32_t position = 0;
    uint16_t owner = 0;
  };

  // What `open_on_drive` found: the open descriptor and its kind and size.
  struct DriveEntry {
    HostFd fd;
    bool is_directory = false;
    bool is_regular = false;
    uint64_t size_bytes = 0;
  };
  // Resolves `dos_path` and opens the result confined to the drive; nullopt when it is refused
  // or is not there.
  std::optional<DriveEntry> open_on_drive(const std::string& dos_path) const;

  void int21(Regs& r);
  void fail(Regs& r, uint16_t error);
  void succeed(Regs& r) { r.carry = false; }
  std::string read_asciiz(uint16_t segment, uint16_t offset, size_t max = 128);

  // Arena.
  uint16_t allocate(uint16_t paragraphs, uint16_t owner, uint16_t& largest);
  uint16_t free_block(uint16_t segment);
  uint16_t resize_block(uint16_t segment, uint16_t paragraphs, uint16_t& largest);
  void free_all_of(uint16_t owner);
  void write_mcb(uint16_t mcb, char kind, uint16_t owner, uint16_t paragraphs);
  bool walk_ok() const;
  void merge_free();

  // Files.
  void open_file(Regs& r);
  void read_file(Regs& r);
  void close_file(Regs& r);
  void find_first(Regs& r);

  // Processes.
  void exec(Regs& r);
  uint8_t run_child(const std::string& name, const std::string& tail, uint16_t& error);

  Cpu& cpu_;
  std::filesystem::path root_;
  std::map<std::string, ProgramFactory> programs_;  // upper-case names
  std::vector<std::optional<OpenFile>> files_;
  uint16_t current_psp_ = 0;
  FarPtr dta_{0x80, 0};
  std::vector<std::unique_ptr<Program>> resident_;  // programs that stay, whose routines live on
  uint8_t last_exit_code_ = 0;
  uint8_t last_exit_type_ = 0;
};

}  // namespace pc
