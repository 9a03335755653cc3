/*
 * Formats far pointers and machine fault messages as text.
 */
#include "pc/types.h"

#include <cstdio>

namespace pc {

std::string to_string(FarPtr p) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X:%04X", p.segment, p.offset);
  return buf;
}

static std::string fault_text(uint32_t address, const std::string& cause) {
  // The longest prefix is 28 characters plus the terminator: 17 of text, 8 hex digits, then 3
  // more.
  char buf[32];
  std::snprintf(buf, sizeof buf, "machine fault at %05Xh: ", address);
  return buf + cause;
}

MachineFault::MachineFault(uint32_t linear_address, const std::string& cause)
    : std::runtime_error(fault_text(linear_address, cause)), address_(linear_address) {}

}  // namespace pc
