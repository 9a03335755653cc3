// The DOS drive: a host folder, read-only, and the programs installed on it.
//
// A DOS path ("C:\DIR\FILE.EXT", "file.ext") is resolved inside that folder only, name by name
// and ignoring case (a name of exactly the same case wins over one that differs only in case).
// ".." and anything that would leave the folder (also through a link) is refused as "file not
// found". What open and find-first resolve is then opened from the drive's folder one name at
// a time without following links, and must be the very file resolved, so a name swapped for a
// link between the two steps cannot lead outside. An open handle keeps the host file it
// opened: a read reads that file, whatever later happens to its name. Programs are files too:
// a name registered with `install_program` is executable (and found by find-first).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/program.h"

namespace pc {

class DosDrive {
 public:
  static constexpr int MAX_FILES = 20;
  // File attributes, as find-first reports and selects them.
  static constexpr uint8_t ATTR_DIRECTORY = 0x10;
  static constexpr uint8_t ATTR_ARCHIVE = 0x20;

  using ProgramFactory = std::function<std::unique_ptr<Program>()>;

  explicit DosDrive(std::filesystem::path root);

  // Makes `name` (e.g. "TIME.EXE") an executable file of the drive.
  void install_program(const std::string& name, ProgramFactory factory);
  // The program that a DOS path names, or nullptr.
  const ProgramFactory* program(const std::string& dos_path) const;
  // The last name of a DOS path, upper-case ("" when there is none or the path holds "..").
  static std::string file_name(const std::string& dos_path);

  // Resolves a DOS path to a host path inside the drive, or nullopt when it is refused.
  std::optional<std::filesystem::path> resolve(const std::string& dos_path) const;

  // Handles, each kept with the PSP of the process that opened it. These return 0 or the DOS
  // error code.
  uint16_t open(const std::string& dos_path, uint8_t access_mode, uint16_t owner, uint16_t& handle);
  // Up to `count` bytes from the handle's position on, which moves past them.
  uint16_t read(uint16_t handle, uint16_t count, std::vector<uint8_t>& bytes);
  uint16_t close(uint16_t handle);
  void close_all_of(uint16_t owner);

  // The first entry that `spec` ("DIR\*.MOD") matches; directories only when `attributes` asks
  // for them.
  struct Found {
    std::string name;  // upper-case
    uint32_t size_bytes;
    uint8_t attribute;
  };
  uint16_t find_first(const std::string& spec, uint16_t attributes, Found& found) const;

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

  std::filesystem::path root_;
  std::map<std::string, ProgramFactory> programs_;  // upper-case names
  std::vector<std::optional<OpenFile>> files_;
};

}  // namespace pc
