/*
 * Issues the software interrupts and far calls a part needs, each with a register set of its own.
 * The music calls find their targets through the loader link segment, which is read again on every
 * call, so the link must be filled in before any of them runs. Arguments travel partly in
 * registers and partly in memory written just before the call.
 */
#include "parts/common/part_music.h"
#include "pc/services.h"

#include "music/music.h"
#include "pc/bios.h"

namespace parts::common {

namespace {
namespace ll = music::loader_link;

using pc::DOS_INT;
using pc::VIDEO_INT;
using pc::DOS_PRINT;
using pc::DOS_SET_VECTOR;
using pc::DOS_GET_VECTOR;
using pc::DOS_RESIZE;
using pc::DOS_EXIT;

void dos(pc::Cpu& cpu, pc::Regs& r) { cpu.software_int(DOS_INT, r); }

// Two lookups: the link holds the table's far address, and `entry` is a byte offset into that
// table.
pc::FarPtr music_entry(pc::Memory& mem, uint16_t entry) {
  const pc::FarPtr table = mem.read_far(ll::SEGMENT, ll::MUSIC_TABLE);
  return mem.read_far(table.segment, uint16_t(table.offset + entry));
}
}  // namespace

void shrink_program_block(pc::Cpu& cpu, uint16_t psp_segment, uint16_t paragraphs) {
  pc::Regs r;
  r.set_ah(DOS_RESIZE);
  r.es = psp_segment;
  r.bx = paragraphs;
  dos(cpu, r);  // the result is not tested
}

void call_loader_service(pc::Cpu& cpu, uint8_t command, uint16_t psp_segment) {
  pc::Memory& mem = cpu.mem();
  // The service gets its command through memory, not a register, so this store must precede the
  // call.
  mem.write8(ll::SEGMENT, ll::COMMAND, command);
  pc::Regs r;
  r.ds = ll::SEGMENT;
  r.es = psp_segment;
  cpu.call_far(mem.read_far(ll::SEGMENT, ll::SERVICE), r);
}

uint16_t part_rate(pc::Cpu& cpu, pc::FarPtr rate_table) {
  pc::Memory& mem = cpu.mem();
  // Both link words are byte offsets: 24 + 4 reads the word at byte 28, index 14.
  const uint16_t rate_offset =
      uint16_t(mem.read16(ll::SEGMENT, ll::DEVICE_OFFSET) + mem.read16(ll::SEGMENT, ll::QUALITY_OFFSET));
  return mem.read16(rate_table.segment, uint16_t(rate_table.offset + rate_offset));
}

std::optional<PartMusic> start_part_music(pc::Cpu& cpu, pc::FarPtr rate_table, uint16_t module_segment) {
  pc::Memory& mem = cpu.mem();
  const uint16_t rate = part_rate(cpu, rate_table);
  const pc::FarPtr params = music_entry(mem, music::entry_table::PARAMS);
  // Both fields must be stored before the call, which passes only their address.
  mem.write16(params.segment, uint16_t(params.offset + music::player_params::MODULE_SEGMENT), module_segment);
  mem.write16(params.segment, uint16_t(params.offset + music::player_params::RATE), rate);
  pc::Regs r;
  r.ds = params.segment;
  r.si = params.offset;
  cpu.call_far(music_entry(mem, music::entry_table::START), r);
  if (r.carry) return std::nullopt;  // nothing may be written through DS now
  PartMusic music;
  music.workspace_segment = r.ds;
  // Read back through the returned DS, not copied from the argument.
  music.module_segment = mem.read16(r.ds, uint16_t(music::workspace::PARAMS + music::player_params::MODULE_SEGMENT));
  return music;
}

void stop_part_music(pc::Cpu& cpu) {
  pc::Regs r;
  cpu.call_far(music_entry(cpu.mem(), music::entry_table::STOP), r);
}

void flush_key_buffer(pc::Cpu& cpu) {
  pc::Memory& mem = cpu.mem();
  // Equal head and tail mean an empty ring, so pending keys are dropped unread.
  mem.write16(pc::Bios::DATA_SEGMENT, pc::Bios::KEY_TAIL, mem.read16(pc::Bios::DATA_SEGMENT, pc::Bios::KEY_HEAD));
}

void set_video_mode(pc::Cpu& cpu, uint8_t mode) {
  pc::Regs r;
  r.ax = mode;  // AH 00h: set mode
  cpu.software_int(VIDEO_INT, r);
}

void dos_print(pc::Cpu& cpu, pc::FarPtr text) {
  pc::Regs r;
  r.set_ah(DOS_PRINT);
  r.ds = text.segment;
  r.dx = text.offset;
  dos(cpu, r);
}

void dos_exit(pc::Cpu& cpu, uint8_t code) {
  pc::Regs r;
  r.set_ah(DOS_EXIT);
  r.set_al(code);
  dos(cpu, r);
  // Keeps the [[noreturn]] promise should the interrupt come back.
  throw pc::MachineFault(0, "DOS function 4Ch returned");
}

pc::FarPtr get_vector(pc::Cpu& cpu, uint8_t vector) {
  pc::Regs r;
  r.set_ah(DOS_GET_VECTOR);
  r.set_al(vector);
  dos(cpu, r);
  // DOS answers in ES:BX, while set_vector passes its handler in DS:DX.
  return pc::FarPtr{r.bx, r.es};
}

void set_vector(pc::Cpu& cpu, uint8_t vector, pc::FarPtr handler) {
  pc::Regs r;
  r.set_ah(DOS_SET_VECTOR);
  r.set_al(vector);
  r.ds = handler.segment;
  r.dx = handler.offset;
  dos(cpu, r);
}

}  // namespace parts::common
