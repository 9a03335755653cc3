// Basic types of the emulated PC: virtual time, real-mode addresses, machine faults.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace pc {

// A paragraph: the step of one segment, the unit DOS allocates memory in.
constexpr uint32_t PARAGRAPH_BYTES = 16;

// Virtual time: picoseconds since power-on. Nothing in the machine reads the host clock.
using Picoseconds = int64_t;

constexpr Picoseconds PS_PER_US = 1'000'000;
constexpr Picoseconds PS_PER_MS = 1'000'000'000;
constexpr Picoseconds PS_PER_S = 1'000'000'000'000;

// One ISA bus cycle: every port access costs this much virtual time.
constexpr Picoseconds IO_CYCLE = 1 * PS_PER_US;
// One busy-loop turn that polls memory (`Cpu::spin`).
constexpr Picoseconds SPIN_CYCLE = 1 * PS_PER_US;

// A real-mode far pointer as stored in memory: offset word, then segment word.
struct FarPtr {
  uint16_t offset = 0;
  uint16_t segment = 0;

  // The 20-bit linear address (segment * PARAGRAPH_BYTES + offset, wrapped at 1 MiB as on the 8086).
  constexpr uint32_t linear() const { return ((uint32_t(segment) << 4) + offset) & 0xFFFFF; }
  constexpr bool operator==(const FarPtr&) const = default;
};

// Thrown from inside the machine when the host stops the run (virtual time reached the host's
// stop time, or the window closed); `Machine::run` catches it. A program that must undo
// something before the stop goes on (the loader's module player stops its music) catches it
// and throws it on.
struct StopRun {};

std::string to_string(FarPtr p);  // "SSSS:OOOO"

// The machine stops cleanly instead of corrupting itself: a call or interrupt to an address
// with no routine, an access outside what the machine has, a halt that can never wake.
class MachineFault : public std::runtime_error {
 public:
  MachineFault(uint32_t linear_address, const std::string& cause);
  uint32_t address() const { return address_; }

 private:
  uint32_t address_;
};

}  // namespace pc
