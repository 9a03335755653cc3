// The module reader as it meets a file: a file's bytes loaded into a DOS-sized block at the very
// top of conventional memory, checked, and, when accepted, read, converted and played for a
// while by the player and mixer on a workspace of their own. Shared by the fuzz target, its
// corpus replay and the tests.
//
// The block ends exactly where the video window begins (A0000h), and the window is a watch:
// any read or write past the block's last paragraph reaches it and is counted, so "nothing
// outside the module's block" is checked by the emulated memory itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// Files larger than this are cut to it: the reader's limits (64 KB of patterns, 16-bit sample
// lengths) are all reached well below.
constexpr size_t MAX_INPUT_BYTES = 0x20000;

struct ModuleReadReport {
  uint16_t result = 0;            // what check_module_file returned
  bool accepted_by_rule = false;  // what the documented rule says about these bytes
  uint64_t accesses_outside = 0;  // reads and writes past the module's block
  uint32_t first_outside = 0;     // linear address of the first of them
};

// `play_slices`: player slices to run after an accepted module is read (each followed by its
// slice's mixer samples).
ModuleReadReport read_module_file(const uint8_t* data, size_t size, int play_slices);

// Whether a report keeps the reader's promises: one of the two documented result codes, the
// same verdict as the rule, and no access outside the block.
bool report_is_sound(const ModuleReadReport& report);

}  // namespace fuzz
