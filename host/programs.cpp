#include "host/programs.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include "pc/dos.h"

#include "loader/loader.h"
#include "music/part_manifest.h"
#include "parts/intro/intro_part.h"
#include "parts/presentation/presentation_part.h"
#include "parts/time/time_part.h"
#include "parts/vector/vector_part.h"
#include "parts/end/end_part.h"

namespace host {

namespace {

struct PartProgram {
  ProgramChoice choice;
  const music::manifest::PartManifest* part;
  void (*install)(pc::Dos&);
};

// The parts of this build, in the order the whole demonstration runs them (that of
// music::manifest::PARTS).
constexpr std::array<PartProgram, music::manifest::PARTS.size()> PART_PROGRAMS = {{
    {ProgramChoice::intro, &music::manifest::INTRO, &::parts::intro::install},
    {ProgramChoice::presentation, &music::manifest::PRESENTATION, &::parts::presentation::install},
    {ProgramChoice::timepart, &music::manifest::TIME, &::parts::time::install},
    {ProgramChoice::vectorpart, &music::manifest::VECTOR, &::parts::vector::install},
    {ProgramChoice::endpart, &music::manifest::END, &::parts::end::install},
}};

constexpr bool in_manifest_order() {
  for (size_t i = 0; i < PART_PROGRAMS.size(); ++i)
    if (PART_PROGRAMS[i].part != music::manifest::PARTS[i]) return false;
  return true;
}
static_assert(in_manifest_order(), "the program table lists the parts in the manifest's order");

// Characters a DOS file name cannot hold (besides blanks and control characters), and the ones
// our DOS reads as something other than part of a name: ':' a drive, '\\' and '/' folders, '?'
// and '*' wildcards.
constexpr std::string_view NOT_IN_DOS_NAMES = "\"*+,/:;<=>?[\\]|";
constexpr unsigned char FIRST_PRINTABLE = 0x21, LAST_PRINTABLE = 0x7E;

std::string upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The module's host name must reach DOS as exactly that file: a name DOS holds unchanged, and
// no other file of the folder that DOS, ignoring case, would take for it.
void check_module_name(const std::filesystem::path& file, const std::string& given) {
  const std::string name = file.filename().string();
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    const bool printable = c >= FIRST_PRINTABLE && c <= LAST_PRINTABLE;
    if (printable && NOT_IN_DOS_NAMES.find(ch) == std::string_view::npos) continue;
    std::string shown = "a character outside printable ASCII";
    if (c == ' ') shown = "a blank";
    if (printable) shown = std::string("'") + ch + "'";
    throw std::runtime_error("cannot play " + given + ": a DOS file name cannot hold " + shown + " (rename the file)");
  }
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(file.parent_path(), ec)) {
    const std::string other = e.path().filename().string();
    if (other != name && upper(other) == upper(name))
      throw std::runtime_error("cannot play " + given + ": " + other + " in the same folder has the same DOS name " +
                               upper(name) + " (rename one of them)");
  }
}

// Where a file is, for telling two names of one file apart: its device and inode when it
// exists, else its absolute path with links resolved.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::filesystem::path path;
};

FileIdentity identity_of(const std::string& name) {
  FileIdentity id;
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0) {
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
  }
  std::error_code ec;
  id.path = std::filesystem::weakly_canonical(std::filesystem::absolute(name, ec), ec);
  return id;
}

bool same_file(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists != b.exists) return false;
  return a.exists ? a.device == b.device && a.inode == b.inode : a.path == b.path;
}

}  // namespace

void check_outputs(const Options& options) {
  struct Named {
    const char* option;
    std::string file;
  };
  std::vector<Named> files;
  if (options.program == ProgramChoice::modplay) files.push_back({"the module", options.module_file});
  for (const Named& n : {Named{"--wav", options.wav_file}, Named{"--y4m", options.y4m_file},
                         Named{"--contact-sheet", options.contact_sheet_file}})
    if (!n.file.empty()) files.push_back(n);
  std::vector<FileIdentity> ids;
  for (const Named& n : files) ids.push_back(identity_of(n.file));
  for (size_t i = 0; i < files.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (same_file(ids[i], ids[j]))
        throw UsageError(std::string(files[i].option) + " " + files[i].file + " is the same file as " +
                         files[j].option + " " + files[j].file);
}

TemporaryFolder::TemporaryFolder() {
  // mkdtemp makes a new folder under a unique name, so runs side by side never share one.
  const auto base = std::filesystem::temp_directory_path();
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and pattern
  // holds the real path afterwards.
  std::string pattern = (base / "demo-drive-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("cannot create a temporary folder in " + base.string());
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  // The error_code form keeps remove_all from throwing out of a destructor; a folder that cannot
  // be removed is left behind.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::vector<ProgramChoice> available_programs() {
  std::vector<ProgramChoice> out;
  out.push_back(ProgramChoice::modplay);
  out.push_back(ProgramChoice::demo);
  for (const PartProgram& p : PART_PROGRAMS) out.push_back(p.choice);
  return out;
}

std::vector<std::string> part_program_names() {
  std::vector<std::string> out;
  for (const PartProgram& p : PART_PROGRAMS) out.push_back(p.part->dos_name);
  return out;
}

RunPlan plan_run(const Options& options) {
  RunPlan plan;

  check_outputs(options);
  if (options.program == ProgramChoice::modplay) {
    std::error_code ec;
    // Links are the host's business: the drive is the folder of the file they lead to.
    const std::filesystem::path file = std::filesystem::canonical(std::filesystem::absolute(options.module_file, ec), ec);
    if (ec || !std::filesystem::exists(file, ec))
      throw std::runtime_error("module file not found: " + options.module_file);
    if (!std::filesystem::is_regular_file(file, ec))
      throw std::runtime_error("not a module file: " + options.module_file);
    check_module_name(file, options.module_file);
    plan.drive_root = file.parent_path();
    plan.module_file = file.filename().string();
  } else {
    for (const PartProgram& p : PART_PROGRAMS)
      if (options.program == ProgramChoice::demo || options.program == p.choice)
        plan.programs.push_back(p.part->dos_name);
    if (plan.programs.empty())
      throw std::runtime_error(std::string("program '") + program_name(options.program) +
                               "' is not in this build");
    plan.temporary_drive = std::make_unique<TemporaryFolder>();
    plan.drive_root = plan.temporary_drive->path();
  }

  loader::LoaderOptions lo;
  lo.device = uint8_t(options.device);
  lo.quality = uint8_t(options.quality);
  lo.programs = plan.programs;
  lo.module_file = plan.module_file;
  try {
    plan.command_tail = loader::command_tail(lo);
  } catch (const std::invalid_argument& e) {
    throw std::runtime_error(std::string("the loader cannot be started so: ") + e.what());
  }
  return plan;
}

void install_programs(pc::Dos& dos) {
  loader::install(dos);
  for (const PartProgram& p : PART_PROGRAMS) p.install(dos);
}

}  // namespace host
