// Which DOS programs a PROGRAM of the command line means, and the drive they run from.
//
// Every run starts LOADER.EXE, the loader, on a fresh machine; its command tail names the
// device, the quality and the programs it runs in turn (or the module file it plays). The
// parts are DOS programs installed on the machine's drive; `PART_PROGRAMS` in programs.cpp pairs
// each part of music/part_manifest.h with its PROGRAM name and its installer.
//
// The drive: for modplay FILE it is the folder that holds FILE, and the loader is given the
// file's name, so nothing outside that folder is reachable from the machine. For every other
// program it is a fresh empty temporary folder, removed when the run ends: the parts carry
// their data in their own images and read no files, and no host file should be in their reach.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/options.h"
#include "loader/loader.h"

namespace pc {
class Dos;
}

namespace host {

// The DOS name of the loader, the program every run starts.
constexpr const char* LOADER_PROGRAM = loader::PROGRAM_NAME;

// A folder made for one run and removed with everything in it when the object goes.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct RunPlan {
  std::filesystem::path drive_root;
  std::vector<std::string> programs;  // DOS file names the loader runs, in order
  std::string module_file;            // modplay: the file's name on the drive
  std::string command_tail;           // LOADER.EXE's command tail
  std::unique_ptr<TemporaryFolder> temporary_drive;
};

// Works out the run; throws std::runtime_error with a one-line message when the program is not
// in this build or the module file is missing, not a file, or has a host name that DOS would
// not read as exactly that file (one DOS names cannot hold, or one that differs only in case
// from another file beside it). Calls `check_outputs` first.
RunPlan plan_run(const Options& options);

// Before anything is opened: refuses (UsageError) an output that is the same file as the module
// or as another output, by file identity (device and inode; for files not there yet, the path
// with links resolved), so that no output can overwrite the module or another output.
void check_outputs(const Options& options);

// Installs the loader (with the music system) and every part of this build into `dos`.
void install_programs(pc::Dos& dos);

// The PROGRAM names this build can run (for messages and tests).
std::vector<ProgramChoice> available_programs();

// The DOS names of the parts of this build, in the demonstration's order.
std::vector<std::string> part_program_names();

}  // namespace host
