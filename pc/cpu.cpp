#include "pc/cpu.h"

#include <algorithm>
#include <cstdio>

namespace pc {

namespace {
constexpr uint16_t VECTOR_BYTES = 4;
constexpr uint32_t VECTOR_TABLE_BYTES = 256 * VECTOR_BYTES;
std::string hex2(uint8_t v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02Xh", v);
  return b;
}
}  // namespace

Cpu::Cpu(Clock& clock, Memory& memory, PortMap& ports) : clock_(clock), mem_(memory), ports_(ports) {}

void Cpu::register_routine(FarPtr at, std::string name, Routine routine) {
  Entry& entry = routines_[at.linear()];
  retire(std::move(entry.routine));
  entry = Entry{std::move(name), std::make_shared<const Routine>(std::move(routine))};
  ++routines_generation_;
}

void Cpu::unregister_range(uint32_t first_linear, uint32_t end_linear) {
  for (auto it = routines_.begin(); it != routines_.end();) {
    if (it->first >= first_linear && it->first < end_linear) {
      retire(std::move(it->second.routine));
      it = routines_.erase(it);
    } else {
      ++it;
    }
  }
  ++routines_generation_;
}

void Cpu::retire(std::shared_ptr<const Routine> routine) {
  // An interrupt handler runs by reference to its routine (dispatch keeps no copy): one that
  // is replaced or unregistered while interrupts are in progress lives on until they end.
  if (routine && nesting_ > 0) retired_.push_back(std::move(routine));
}

bool Cpu::has_routine(FarPtr at) const { return routines_.count(at.linear()) != 0; }

const std::string* Cpu::routine_name(FarPtr at) const {
  auto it = routines_.find(at.linear());
  return it == routines_.end() ? nullptr : &it->second.name;
}

void Cpu::call_far(FarPtr target, Regs& regs) {
  auto it = routines_.find(target.linear());
  if (it == routines_.end())
    throw MachineFault(target.linear(), "far call to " + to_string(target) + ", where no routine is");
  regs.cs = target.segment;
  regs.interrupt = if_;
  const std::shared_ptr<const Routine> routine = it->second.routine;
  (*routine)(regs);
}

FarPtr Cpu::vector(uint8_t n) {
  // The table lies in RAM (0000:0000-0000:03FF): its bytes are read as the memory holds them.
  const uint8_t* entry = mem_.ram_range(0, VECTOR_TABLE_BYTES) + n * VECTOR_BYTES;
  return FarPtr{uint16_t(entry[0] | (entry[1] << 8)), uint16_t(entry[2] | (entry[3] << 8))};
}

void Cpu::set_vector(uint8_t n, FarPtr handler) { mem_.write_far(0, uint16_t(n * VECTOR_BYTES), handler); }

void Cpu::dispatch(uint8_t n, Regs& regs) {
  const FarPtr handler = vector(n);
  VectorCache& cache = vector_cache_[n];
  if (cache.generation != routines_generation_ || cache.handler_linear != handler.linear()) look_up(n, handler, cache);
  if (++nesting_ > MAX_INTERRUPT_NESTING) nested_too_deep(handler);
  const bool saved_if = if_;
  regs.interrupt = if_;
  regs.cs = handler.segment;
  if_ = false;
  const Routine& routine = *cache.entry->routine;  // kept alive by retire() while it runs
  try {
    routine(regs);
  } catch (...) {
    --nesting_;
    if_ = saved_if;
    throw;
  }
  --nesting_;
  if_ = saved_if;  // IRET restores the flags
  if (nesting_ == 0 && !retired_.empty()) retired_.clear();
}

// Out of line, as the rare paths of dispatch: the common one keeps its registers.
void Cpu::look_up(uint8_t n, FarPtr handler, VectorCache& cache) {
  auto it = routines_.find(handler.linear());
  if (it == routines_.end())
    throw MachineFault(handler.linear(), "interrupt " + hex2(n) + " to " + to_string(handler) + ", where no routine is");
  cache = VectorCache{handler.linear(), &it->second, routines_generation_};
}

void Cpu::nested_too_deep(FarPtr handler) {
  nesting_ = 0;
  throw MachineFault(handler.linear(), "interrupts nested deeper than the machine allows");
}

void Cpu::software_int(uint8_t n, Regs& regs) { dispatch(n, regs); }

void Cpu::sti() {
  if_ = true;
  deliver_pending();
}

void Cpu::deliver_pending() {
  // Tested afresh after each handler, so requests that become deliverable meanwhile are taken in
  // the same call.
  while (if_ && pic_ && pic_->has_request()) {
    const uint8_t n = pic_->acknowledge();
    ++delivered_;
    // The handler gets registers of its own, so the interrupted routine's Regs stay untouched.
    Regs regs;
    dispatch(n, regs);
  }
}

void Cpu::run_until(Picoseconds target) {
  if (target < clock_.next_event() && !interrupt_deliverable()) {
    // The usual case (a bus cycle, a poll's turn): nothing to take, no event on the way.
    clock_.set_now(target);
    return;
  }
  deliver_pending();
  while (clock_.next_event() <= target) {
    clock_.fire_next();
    deliver_pending();
  }
  clock_.set_now(target);
}

void Cpu::halt() {
  if (!if_) throw MachineFault(0, "halt with interrupts disabled: nothing can wake the processor");
  // Counted before delivery, so a request already waiting ends the halt without time passing.
  const uint64_t before = delivered_;
  deliver_pending();
  while (delivered_ == before) {
    const Picoseconds next = clock_.next_event();
    if (next == Clock::NEVER) throw MachineFault(0, "halt with no event that could wake the processor");
    // An event that leads to no interrupt leaves the count unchanged, and the halt goes on to the
    // next event.
    run_until(next);
  }
}

namespace {
// How many whole cycles of `cycle` fit before `limit`, counting from `from` (limit > from).
int64_t cycles_before(Picoseconds from, Picoseconds limit, Picoseconds cycle) {
  return (limit - from + cycle - 1) / cycle;
}
}  // namespace

std::optional<uint8_t> Cpu::poll_in8(uint16_t port, uint8_t mask, uint8_t want, uint64_t max_polls) {
  uint64_t left = max_polls;
  for (;;) {
    if (max_polls != 0 && left == 0) return std::nullopt;
    const Picoseconds t = clock_.now();
    const uint8_t v = ports_.in8(port);
    if ((v & mask) == want || every_turn_ || interrupt_deliverable()) {
      run_until(t + IO_CYCLE);
      if ((v & mask) == want) return v;
      --left;
      continue;
    }
    // Turn j (from 0) reads at t + j cycles and ends at t + (j + 1) cycles. It can be skipped
    // when its read repeats this one (before the device's stable time) and no event falls
    // into its cycle (ending strictly before the next event: run_until fires events at the
    // end time itself).
    const Picoseconds stable = ports_.stable_until(port, mask, t);
    int64_t turns = 1;
    // Where the next read may differ already (a device about to change, as a DSP about to
    // take its byte), the count would come to one turn at most: it is not worked out.
    if (stable == PortMap::NEVER_CHANGES || stable > t + IO_CYCLE) {
      const Picoseconds next = clock_.next_event();
      constexpr int64_t UNBOUNDED = INT64_MAX;
      turns = UNBOUNDED;
      if (next != Clock::NEVER) turns = cycles_before(t, next, IO_CYCLE) - 1;
      if (stable != PortMap::NEVER_CHANGES) turns = std::min(turns, cycles_before(t, stable, IO_CYCLE));
      if (max_polls != 0) turns = std::min(turns, int64_t(left));
      if (turns == UNBOUNDED) turns = 1;  // nothing would ever end the loop: go turn by turn
    }
    if (turns <= 1) {
      run_until(t + IO_CYCLE);
      --left;
      continue;
    }
    const Picoseconds at = t + turns * IO_CYCLE;
    left -= uint64_t(turns);
    if (at < stable && (max_polls == 0 || left > 0)) {
      // The turn whose cycle reaches the next event reads the same too: it runs its cycle
      // without the read.
      clock_.set_now(at);
      run_until(at + IO_CYCLE);
      --left;
      continue;
    }
    clock_.set_now(at);
  }
}

void Cpu::spin_until_event() {
  const Picoseconds t = clock_.now();
  const Picoseconds next = clock_.next_event();
  if (!every_turn_ && next != Clock::NEVER && next > t + SPIN_CYCLE) {
    // spin() only moves the clock while its cycle ends before the next event.
    clock_.set_now(t + (cycles_before(t, next, SPIN_CYCLE) - 1) * SPIN_CYCLE);
  }
  spin();
}

uint8_t Cpu::in8(uint16_t port) {
  const uint8_t v = ports_.in8(port);
  run_until(clock_.now() + IO_CYCLE);
  return v;
}

void Cpu::out8(uint16_t port, uint8_t value) {
  ports_.out8(port, value);
  // Not the fast path of elapse(): an out may unmask or acknowledge an interrupt, which is
  // then taken right after the instruction.
  run_until(clock_.now() + IO_CYCLE);
}

uint16_t Cpu::in16(uint16_t port) {
  const uint8_t lo = ports_.in8(port);
  const uint8_t hi = ports_.in8(uint16_t(port + 1));
  run_until(clock_.now() + IO_CYCLE);
  return uint16_t(lo | (hi << 8));
}

void Cpu::out16(uint16_t port, uint16_t value) {
  ports_.out8(port, uint8_t(value));
  ports_.out8(uint16_t(port + 1), uint8_t(value >> 8));
  run_until(clock_.now() + IO_CYCLE);
}

}  // namespace pc
