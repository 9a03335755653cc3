/*
 * Answers the INT 21h calls of emulated programs. After power_on has set the vector, int21 picks a
 * handler by AH; the handler takes its arguments from the caller's registers and memory, passes
 * the work to the arena, the drive or the processes, and writes the result into the same Regs.
 * Handlers that can fail clear carry on success, or set it with the error code in AX. The two
 * terminating functions leave by throwing ProgramExit instead of returning. exec_from_host starts
 * a program from the host through the same run_child that 4Bh uses.
 */
#include "pc/dos.h"

#include "pc/services.h"

#include <algorithm>

namespace pc {

namespace {

// FarPtr takes the offset first, so this is 0070:0000, linear 00700h. That lies below the arena,
// so freeing a block, which forgets the routines inside it, cannot drop this one.
constexpr FarPtr INT21_ENTRY{0x0000, Dos::CODE_SEGMENT};
constexpr char STRING_END = '$';             // 09h prints up to this character

// The find-first buffer at the transfer address.
constexpr uint16_t FIND_ATTRIBUTE = 0x15;
constexpr uint16_t FIND_TIME = 0x16;
constexpr uint16_t FIND_DATE = 0x18;
constexpr uint16_t FIND_SIZE = 0x1A;
constexpr uint16_t FIND_NAME = 0x1E;
// Twelve characters and a closing zero; 1Eh + 13 = 2Bh, the end of the 43-byte buffer.
constexpr int FIND_NAME_BYTES = 13;
// Every file on the drive shows the same time stamp: 1 January 1994, 12:00.
constexpr uint16_t FIXED_DATE = ((1994 - 1980) << 9) | (1 << 5) | 1;
// DOS packs the hour into bits 11 to 15, the minutes and seconds below it: 12:00 is 6000h.
constexpr uint16_t FIXED_TIME = 12 << 11;

// The exec parameter block at ES:BX: +2 a far pointer to the command tail (length byte, text,
// 0Dh).
constexpr uint16_t EXEC_TAIL_POINTER = 2;

}  // namespace

// processes_ is built from arena_ and drive_, so the class must keep declaring those two before
// it. The block chain is not laid here but in power_on.
Dos::Dos(Cpu& cpu, std::filesystem::path drive_root)
    : cpu_(cpu),
      arena_(cpu, ARENA_START, ARENA_END),
      drive_(std::move(drive_root)),
      processes_(cpu, arena_, drive_) {}

void Dos::power_on() {
  cpu_.register_routine(INT21_ENTRY, "DOS INT 21h", [this](Regs& r) { int21(r); });
  cpu_.set_vector(DOS_INT, INT21_ENTRY);
  arena_.clear();
}

void Dos::install_program(const std::string& name, ProgramFactory factory) {
  drive_.install_program(name, std::move(factory));
}

uint8_t Dos::exec_from_host(const std::string& name, const std::string& command_tail) {
  uint16_t error = 0;
  const uint8_t code = processes_.run_child(name, command_tail, error);
  // There is no emulated caller to receive carry and AX, so a failed start becomes a fault, and
  // the exit code is returned only when the program was started.
  if (error) throw MachineFault(0, "DOS could not start " + name + " (error " + std::to_string(error) + ")");
  return code;
}

std::string Dos::read_asciiz(uint16_t segment, uint16_t offset, size_t max) {
  std::string s;
  for (size_t i = 0; i < max; ++i) {
    // The offset wraps within the segment. A string with no zero in its first `max` bytes comes
    // back cut to that length, without an error.
    const uint8_t c = cpu_.mem().read8(segment, uint16_t(offset + i));
    if (c == 0) break;
    s.push_back(char(c));
  }
  return s;
}

// ---------------------------------------------------------------------------------------------
// INT 21h

void Dos::fail(Regs& r, uint16_t error) {
  r.ax = error;
  r.carry = true;
}

void Dos::int21(Regs& r) {
  // software_int enters with the interrupt flag clear; without this, timer and device interrupts
  // would wait through the whole call, a child program's run under 4Bh included.
  cpu_.sti();  // DOS runs with interrupts enabled, whatever its caller had
  switch (r.ah()) {
    case DOS_PRINT:
      return print_string(r);
    case DOS_SET_TRANSFER_ADDRESS:
      processes_.set_transfer_address(FarPtr{r.dx, r.ds});
      return;
    case DOS_SET_VECTOR:
      cpu_.set_vector(r.al(), FarPtr{r.dx, r.ds});
      return;
    case DOS_GET_VECTOR: {
      const FarPtr v = cpu_.vector(r.al());
      r.bx = v.offset;
      r.es = v.segment;
      return;
    }
    case DOS_KEEP_RESIDENT:
      // The exception unwinds out of the handler, so the calling program does not resume after
      // this INT. The flag marks a resident exit, with DX the paragraphs to keep; 4Ch below passes
      // false and 0.
      throw ProgramExit{r.al(), true, r.dx};
    case DOS_OPEN:
      return open_file(r);
    case DOS_CLOSE:
      return close_file(r);
    case DOS_READ:
      return read_file(r);
    case DOS_ALLOCATE:
      return allocate(r);
    case DOS_FREE:
      return free_block(r);
    case DOS_RESIZE:
      return resize_block(r);
    case DOS_EXEC:
      return exec(r);
    case DOS_EXIT:
      throw ProgramExit{r.al(), false, 0};
    case DOS_CHILD_EXIT_CODE:
      r.ax = processes_.last_exit();
      return succeed(r);
    case DOS_FIND_FIRST:
      return find_first(r);
    default:
      fail(r, ERR_INVALID_FUNCTION);
  }
}

void Dos::print_string(Regs& r) {
  // The bound ends a string that has no '$' after one full turn of the segment, as the 16-bit
  // offset wraps.
  for (uint32_t i = 0; i < 0x10000; ++i) {
    const uint8_t c = cpu_.mem().read8(r.ds, uint16_t(r.dx + i));
    if (c == STRING_END) break;
    // A fresh register set for each character keeps the video call from changing the caller's
    // registers. For 'A' AX is 0E41h.
    Regs v;
    v.ax = uint16_t(VIDEO_TELETYPE << 8 | c);  // AH = 0Eh: write the character in AL
    cpu_.software_int(VIDEO_INT, v);
  }
  r.set_al(STRING_END);
}

// ---------------------------------------------------------------------------------------------
// Memory

void Dos::allocate(Regs& r) {
  uint16_t largest = 0;
  const uint16_t seg = arena_.allocate(r.bx, processes_.current_psp(), largest);
  // 0 can stand for failure because the first block's data starts at 0101h. BX then tells the
  // caller what it could have had: asking for FFFFh right after power_on gives 9EFFh.
  if (seg == 0) {
    r.bx = largest;
    return fail(r, arena_.walk_ok() ? ERR_NO_MEMORY : ERR_ARENA_TRASHED);
  }
  r.ax = seg;
  succeed(r);
}

void Dos::free_block(Regs& r) {
  const uint16_t err = arena_.free_block(r.es);
  if (err) fail(r, err); else succeed(r);
}

void Dos::resize_block(Regs& r) {
  uint16_t largest = 0;
  const uint16_t err = arena_.resize_block(r.es, r.bx, largest);
  if (err) {
    // The arena sets `largest` only for this error; with any other, BX would be overwritten with
    // 0.
    if (err == ERR_NO_MEMORY) r.bx = largest;
    fail(r, err);
  } else {
    succeed(r);
  }
}

// ---------------------------------------------------------------------------------------------
// Files

void Dos::open_file(Regs& r) {
  const std::string name = read_asciiz(r.ds, r.dx);
  uint16_t handle = 0;
  const uint16_t err = drive_.open(name, r.al(), processes_.current_psp(), handle);
  if (err) return fail(r, err);
  r.ax = handle;
  succeed(r);
}

void Dos::close_file(Regs& r) {
  const uint16_t err = drive_.close(r.bx);
  if (err) fail(r, err); else succeed(r);
}

void Dos::read_file(Regs& r) {
  // The bytes go to a host buffer first, so a failed read leaves the program's memory untouched.
  std::vector<uint8_t> bytes;
  const uint16_t err = drive_.read(r.bx, r.cx, bytes);
  if (err) return fail(r, err);
  Memory& m = cpu_.mem();
  // The buffer is DS:DX onwards in linear memory, as the bytes land on the real machine.
  const uint32_t base = Memory::lin(r.ds, r.dx);
  for (size_t i = 0; i < bytes.size(); ++i) m.write8(base + uint32_t(i), bytes[i]);
  r.ax = uint16_t(bytes.size());
  succeed(r);
}

void Dos::find_first(Regs& r) {
  DosDrive::Found found;
  const uint16_t err = drive_.find_first(read_asciiz(r.ds, r.dx), r.cx, found);
  if (err) return fail(r, err);
  Memory& m = cpu_.mem();
  const FarPtr dta = processes_.transfer_address();
  m.write8(dta.segment, uint16_t(dta.offset + FIND_ATTRIBUTE), found.attribute);
  m.write16(dta.segment, uint16_t(dta.offset + FIND_TIME), FIXED_TIME);
  m.write16(dta.segment, uint16_t(dta.offset + FIND_DATE), FIXED_DATE);
  // The 32-bit size goes out as low word, then high word: 70000 bytes (11170h) is stored as 1170h
  // and 0001h.
  m.write16(dta.segment, uint16_t(dta.offset + FIND_SIZE), uint16_t(found.size_bytes));
  m.write16(dta.segment, uint16_t(dta.offset + FIND_SIZE + 2), uint16_t(found.size_bytes >> 16));
  // Cut to 12 characters so that the loop below, which pads with zeros to 13 bytes, leaves at
  // least one terminating zero.
  const std::string short_name = found.name.substr(0, FIND_NAME_BYTES - 1);
  for (int i = 0; i < FIND_NAME_BYTES; ++i)
    m.write8(dta.segment, uint16_t(dta.offset + FIND_NAME + i), i < int(short_name.size()) ? uint8_t(short_name[i]) : 0);
  r.ax = 0;
  succeed(r);
}

// ---------------------------------------------------------------------------------------------
// Processes

void Dos::exec(Regs& r) {
  // AL selects the kind of load; only 00h, load and execute, is supported.
  if (r.al() != 0x00) return fail(r, ERR_INVALID_FUNCTION);
  const std::string name = read_asciiz(r.ds, r.dx);
  std::string tail;
  const FarPtr tail_ptr = cpu_.mem().read_far(r.es, uint16_t(r.bx + EXEC_TAIL_POINTER));
  // A pointer of 0000:0000 means no tail, so the vector table there is not read as text.
  if (tail_ptr.segment || tail_ptr.offset) {
    const uint8_t len =
        std::min<uint8_t>(cpu_.mem().read8(tail_ptr.segment, tail_ptr.offset), DosProcesses::TAIL_MAX);
    // The text starts one byte after the length. Leading spaces are then dropped: length 3 with "
    // AB" gives "AB".
    for (uint8_t i = 0; i < len; ++i)
      tail.push_back(char(cpu_.mem().read8(tail_ptr.segment, uint16_t(tail_ptr.offset + 1 + i))));
    while (!tail.empty() && tail.front() == ' ') tail.erase(tail.begin());
  }
  uint16_t error = 0;
  // Returns once the child has ended. Its exit code is not used here, as the parent asks for it
  // with 4Dh.
  processes_.run_child(name, tail, error);
  if (error) return fail(r, error);
  succeed(r);
}

}  // namespace pc
