// The processor as the programs see it: a register file for routine contracts, routines at
// segment:offset addresses, far calls, software and hardware interrupts through the real vector
// table at 0000:0000, the interrupt flag, port I/O, and the passing of virtual time.
//
// Programs are C++; their routines are registered at addresses inside their own images. A call
// or an interrupt to an address with no routine is a `MachineFault` naming the address.
//
// Time passes only at these points (each may deliver interrupts):
//   in/out           IO_CYCLE (1 us) per access, 8 or 16 bits; the access happens first, then
//                    the cycle passes, as an instruction completes before an interrupt is taken
//   video memory     the window's access time per byte, string stores and moves included
//                    (Memory moves the clock itself while an access ends before the next
//                    event, and calls `elapse` for one that reaches it)
//   spin()           SPIN_CYCLE (1 us): one turn of a loop that polls memory
//   halt()           until the next interrupt is delivered
//
// Polls that skip ahead. `poll_in8` is the loop "read a port until a masked value matches" and
// `spin_until_event` the turns of a memory-polling loop up to the next event. Both let the
// turns pass at once whose outcome is known: a port read the device promises to repeat
// (PortDevice::port_stable_until), a cycle in which no event fires and no interrupt is taken.
// They end at the same virtual time, with the same values read and the interrupts delivered at
// the same points, as the turn-by-turn loop; `set_every_turn(true)` makes them run it (tests
// hold the two ways equal).
// An interrupt is delivered when the interrupt flag is set and the controller has a request
// that outranks everything in service; its handler runs right then, on the host stack, with the
// interrupt flag clear, and the flag is restored when it returns (IRET).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "pc/clock.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/types.h"

namespace pc {

struct Regs {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, sp = 0;
  uint16_t cs = 0, ds = 0, es = 0, ss = 0;
  bool carry = false, zero = false, direction = false;
  bool interrupt = false;  // the interrupt flag as the routine found it on entry

  uint8_t al() const { return uint8_t(ax); }
  uint8_t ah() const { return uint8_t(ax >> 8); }
  uint8_t bl() const { return uint8_t(bx); }
  uint8_t bh() const { return uint8_t(bx >> 8); }
  uint8_t cl() const { return uint8_t(cx); }
  uint8_t ch() const { return uint8_t(cx >> 8); }
  uint8_t dl() const { return uint8_t(dx); }
  uint8_t dh() const { return uint8_t(dx >> 8); }
  void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
  void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
  void set_bl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
  void set_bh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | (v << 8)); }
  void set_cl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
  void set_ch(uint8_t v) { cx = uint16_t((cx & 0x00FF) | (v << 8)); }
  void set_dl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
  void set_dh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | (v << 8)); }
};

using Routine = std::function<void(Regs&)>;

// The 8259 side of interrupt delivery, as the CPU's INTR/INTA lines see it.
class InterruptController {
 public:
  virtual ~InterruptController() = default;
  // The INTR line: true when an unmasked request outranks every interrupt in service. The
  // controller drives it whenever its registers change, so the processor samples it at every
  // point where it may take an interrupt without a call.
  bool has_request() const { return intr_; }
  // The acknowledge cycle: the request goes in service; returns its vector number.
  virtual uint8_t acknowledge() = 0;

 protected:
  void drive_intr(bool level) { intr_ = level; }

 private:
  bool intr_ = false;
};

class Cpu : public BusTimer {
 public:
  static constexpr int MAX_INTERRUPT_NESTING = 64;

  Cpu(Clock& clock, Memory& memory, PortMap& ports);

  void attach_interrupt_controller(InterruptController* controller) { pic_ = controller; }

  // Code addresses.
  void register_routine(FarPtr at, std::string name, Routine routine);
  // Forgets every routine whose linear address lies in [first, end): a freed block's code.
  void unregister_range(uint32_t first_linear, uint32_t end_linear);
  bool has_routine(FarPtr at) const;
  const std::string* routine_name(FarPtr at) const;

  void call_far(FarPtr target, Regs& regs);
  // INT n: through the vector at 0000:(4n), with the interrupt flag clear during the handler.
  void software_int(uint8_t vector, Regs& regs);
  FarPtr vector(uint8_t n);
  void set_vector(uint8_t n, FarPtr handler);

  // The interrupt flag.
  void cli() { if_ = false; }
  void sti();
  bool interrupts_enabled() const { return if_; }

  // Port I/O. A 16-bit access is the low byte at `port`, then the high byte at `port + 1`
  // (so a word out to an index port writes the index, then the data), in one bus cycle.
  uint8_t in8(uint16_t port);
  void out8(uint16_t port, uint8_t value);
  uint16_t in16(uint16_t port);
  void out16(uint16_t port, uint16_t value);

  Memory& mem() { return mem_; }
  Clock& clock() { return clock_; }
  Clock& bus_clock() override { return clock_; }
  Picoseconds now() const { return clock_.now(); }

  void spin() { elapse(SPIN_CYCLE); }

  // The loop `for (n = 0; n < max_polls; ++n) if (((v = in8(port)) & mask) == want) return v;`
  // (max_polls 0: no limit): the matching value, or nothing when the polls ran out.
  std::optional<uint8_t> poll_in8(uint16_t port, uint8_t mask, uint8_t want, uint64_t max_polls = 0);
  // The turns of a loop `for (;;) { look at memory; spin(); }` up to and including the first
  // whose cycle reaches the next event. Only for a loop body that reads memory or state which
  // nothing but an event (an interrupt handler, a device) changes, and that changes nothing
  // itself: every turn skipped would have seen and done the same.
  void spin_until_event();
  // Runs every turn of the two calls above one by one (for tests).
  void set_every_turn(bool every_turn) { every_turn_ = every_turn; }
  void halt();
  void elapse(Picoseconds duration) override {
    const Picoseconds target = clock_.now() + duration;
    if (target < clock_.next_event()) {
      clock_.set_now(target);
      return;
    }
    run_until(target);
  }
  // Lets time pass up to `target`, firing events and delivering interrupts on the way.
  void run_until(Picoseconds target);

  uint64_t interrupts_delivered() const { return delivered_; }

 private:
  // Shared, so that a call keeps its routine alive even if the routine unregisters itself (a
  // program freeing its own block on exit) without copying the function at every call.
  struct Entry {
    std::string name;
    std::shared_ptr<const Routine> routine;
  };
  void deliver_pending();
  bool interrupt_deliverable() const { return if_ && pic_ && pic_->has_request(); }
  void dispatch(uint8_t vector, Regs& regs);

  // The routine each vector last led to, so that the timer interrupt (tens of thousands a
  // second) need not look its handler up every time; valid while `generation` matches.
  struct VectorCache {
    uint32_t handler_linear = 0;
    const Entry* entry = nullptr;
    uint64_t generation = 0;
  };
  [[gnu::noinline, gnu::cold]] void look_up(uint8_t vector, FarPtr handler, VectorCache& cache);
  void retire(std::shared_ptr<const Routine> routine);
  [[noreturn, gnu::noinline, gnu::cold]] void nested_too_deep(FarPtr handler);

  Clock& clock_;
  Memory& mem_;
  PortMap& ports_;
  std::array<VectorCache, 256> vector_cache_{};
  uint64_t routines_generation_ = 1;
  InterruptController* pic_ = nullptr;
  std::unordered_map<uint32_t, Entry> routines_;
  std::vector<std::shared_ptr<const Routine>> retired_;  // routines dropped while interrupts run
  bool if_ = true;
  bool every_turn_ = false;
  int nesting_ = 0;
  uint64_t delivered_ = 0;
};

}  // namespace pc
