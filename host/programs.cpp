#include "host/programs.h"

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <system_error>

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

}  // namespace

TemporaryFolder::TemporaryFolder() {
  // mkdtemp makes a new folder under a unique name, so runs side by side never share one.
  const auto base = std::filesystem::temp_directory_path();
  std::string pattern = (base / "demo-drive-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("cannot create a temporary folder in " + base.string());
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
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

  if (options.program == ProgramChoice::modplay) {
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::absolute(options.module_file, ec);
    if (ec || !std::filesystem::exists(file, ec))
      throw std::runtime_error("module file not found: " + options.module_file);
    if (!std::filesystem::is_regular_file(file, ec))
      throw std::runtime_error("not a module file: " + options.module_file);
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
