#include "pc/dos/process.h"

#include <algorithm>

#include "pc/dos/error.h"

namespace pc {

namespace {


constexpr uint16_t PSP_INT20 = 0x00;  // INT 20h (CDh 20h), the old way back to DOS
constexpr uint8_t INT_OPCODE = 0xCD;
constexpr uint8_t INT_TERMINATE = 0x20;
constexpr uint16_t PSP_TOP_OF_MEMORY = 0x02;
constexpr uint16_t PSP_PARENT = 0x16;
constexpr uint16_t PSP_ENVIRONMENT = 0x2C;
constexpr uint16_t PSP_TAIL = 0x80;
constexpr uint8_t TAIL_END = 0x0D;  // a carriage return closes the tail

// The owner of a block between its allocation and its PSP being named its owner.
constexpr uint16_t OWNER_BEING_LOADED = 0xFFFF;

constexpr uint8_t EXIT_TYPE_NORMAL = 0;
constexpr uint8_t EXIT_TYPE_RESIDENT = 3;

uint32_t piece_bytes(const ImagePiece& p) { return std::max<uint32_t>(p.size_bytes, uint32_t(p.bytes.size())); }

uint16_t paragraphs_for(uint32_t bytes) { return uint16_t((bytes + PARAGRAPH_BYTES - 1) / PARAGRAPH_BYTES); }

}  // namespace

uint16_t DosProcesses::last_exit() const { return uint16_t(last_exit_code_ | (last_exit_type_ << 8)); }

uint8_t DosProcesses::run_child(const std::string& name, const std::string& tail, uint16_t& error) {
  error = 0;
  const DosDrive::ProgramFactory* factory = drive_.program(name);
  if (!factory) {
    error = ERR_FILE_NOT_FOUND;
    return 0;
  }
  std::unique_ptr<Program> program = (*factory)();
  const std::vector<ImagePiece> pieces = program->image();

  // Like DOS for an .EXE that asks for all memory: the largest free block.
  const uint16_t largest = arena_.largest_free();
  if (largest < paragraphs_needed(pieces)) {
    error = ERR_NO_MEMORY;
    return 0;
  }
  const uint16_t psp = allocate_process_block(largest, DosDrive::file_name(name));
  const std::string t = tail.substr(0, TAIL_MAX);
  build_psp(psp, uint16_t(psp + largest), t);
  ProgramContext context{cpu_, psp, load_image(psp, pieces), t};

  const ProgramExit end = run_main(program, context);
  end_process(psp, end, std::move(program));
  return end.code;
}

uint32_t DosProcesses::paragraphs_needed(const std::vector<ImagePiece>& pieces) {
  uint32_t needed = PSP_PARAGRAPHS;
  for (const ImagePiece& p : pieces) needed += paragraphs_for(piece_bytes(p));
  return needed;
}

// The PSP's block is owned by the PSP itself: allocate, then name the owner.
uint16_t DosProcesses::allocate_process_block(uint16_t paragraphs, const std::string& file_name) {
  uint16_t ignored = 0;
  const uint16_t psp = arena_.allocate(paragraphs, OWNER_BEING_LOADED, ignored);
  arena_.set_owner(psp, psp, file_name.substr(0, file_name.find('.')));
  return psp;
}

// The program segment prefix.
void DosProcesses::build_psp(uint16_t psp, uint16_t top_of_memory, const std::string& tail) {
  Memory& m = cpu_.mem();
  for (uint16_t i = 0; i < PSP_PARAGRAPHS * PARAGRAPH_BYTES; ++i) m.write8(psp, i, 0);
  m.write8(psp, PSP_INT20, INT_OPCODE);
  m.write8(psp, PSP_INT20 + 1, INT_TERMINATE);
  m.write16(psp, PSP_TOP_OF_MEMORY, top_of_memory);
  m.write16(psp, PSP_PARENT, current_psp_);
  m.write16(psp, PSP_ENVIRONMENT, 0);
  m.write8(psp, PSP_TAIL, uint8_t(tail.size()));
  for (size_t i = 0; i < tail.size(); ++i) m.write8(psp, uint16_t(PSP_TAIL + 1 + i), uint8_t(tail[i]));
  m.write8(psp, uint16_t(PSP_TAIL + 1 + tail.size()), TAIL_END);
}

// Each piece at the next paragraph after the PSP and the pieces before it: their segments.
std::vector<uint16_t> DosProcesses::load_image(uint16_t psp, const std::vector<ImagePiece>& pieces) {
  Memory& m = cpu_.mem();
  std::vector<uint16_t> segments;
  uint16_t seg = uint16_t(psp + PSP_PARAGRAPHS);
  for (const ImagePiece& p : pieces) {
    segments.push_back(seg);
    const uint32_t size = piece_bytes(p);
    const uint32_t at = uint32_t(seg) << 4;
    if (!p.bytes.empty()) m.load(at, p.bytes.data(), p.bytes.size());
    const std::vector<uint8_t> zeros(size - p.bytes.size(), 0);
    if (!zeros.empty()) m.load(at + uint32_t(p.bytes.size()), zeros.data(), zeros.size());
    seg = uint16_t(seg + paragraphs_for(size));
  }
  return segments;
}

// Runs main with the child as the current process (its PSP, its tail as the transfer address):
// how it ended, with the parent current again.
ProgramExit DosProcesses::run_main(std::unique_ptr<Program>& program, ProgramContext& context) {
  const uint16_t parent = current_psp_;
  const FarPtr parent_dta = dta_;
  current_psp_ = context.psp_segment;
  dta_ = FarPtr{PSP_TAIL, context.psp_segment};
  ProgramExit end{0, false, 0};
  try {
    program->main(context);
  } catch (const ProgramExit& e) {
    end = e;
  } catch (...) {
    // A host stop or a machine fault: the machine is abandoned; keep the program object alive
    // for routines that might still be referenced while the stack unwinds.
    resident_.push_back(std::move(program));
    current_psp_ = parent;
    throw;
  }
  current_psp_ = parent;
  dta_ = parent_dta;
  return end;
}

// Frees the child's memory (or keeps what it asked to keep, with its routines), closes its
// files and keeps its exit code for the parent.
void DosProcesses::end_process(uint16_t psp, const ProgramExit& end, std::unique_ptr<Program> program) {
  if (end.stay_resident) {
    uint16_t unused = 0;
    arena_.resize_block(psp, std::max<uint16_t>(end.resident_paragraphs, PSP_PARAGRAPHS), unused);
    resident_.push_back(std::move(program));
  } else {
    arena_.free_all_of(psp);
  }
  drive_.close_all_of(psp);
  last_exit_code_ = end.code;
  last_exit_type_ = end.stay_resident ? EXIT_TYPE_RESIDENT : EXIT_TYPE_NORMAL;
}

}  // namespace pc
