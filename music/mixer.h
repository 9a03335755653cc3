// The mixer: the four `MixerChannel`s that the sample interrupt mixes from, `mix_sample` and
// the once-per-tick handover from the player (`update_mixer`).
//
// Between handovers the sample interrupt works only from these values, the mixer's own members,
// which no other program reads: they belong to the music image's code, not to the workspace
// layout. The position fractions live in the workspace (`MusicWorkspace.position_fraction`);
// the sample bytes and the volume table are read from emulated memory.
//
// Reading stays inside the module: the mixer is bound to the module's bytes (the file's length
// for a module read from a file, the declared length for one in memory), and at every handover
// a channel whose end or loop start would reach past them is clamped to the module's last byte.
// Modules that keep the format's bounds never meet this clamp; it keeps a truncated file, a
// channel that plays a note before any sample was given, or a sample shorter than its header
// says, from reading memory outside the module.
#pragma once

#include <array>
#include <cstdint>

#include "music/music.h"
#include "pc/memory.h"

namespace music {

struct MixerChannel {
  uint16_t step_fraction = 0;  // 16.16 position increment per output sample
  uint16_t step_integer = 0;
  uint16_t sample_end = 0;     // at or beyond it the position jumps to the loop start
  uint16_t loop_start = 0;
  uint8_t level = 0;           // row of the volume table, 0-64
  uint16_t position = 0;       // integer word; the fraction word is in the workspace
  uint16_t sample_segment = 0; // paragraph of byte 0 of the sample being played
};

class Mixer {
 public:
  explicit Mixer(pc::Memory& memory) : mem_(memory) {}

  // Binds the mixer to a workspace and to the module bytes it may read, linear addresses
  // [module_first, module_end). Every channel starts silent: level 0, no step, at the module's
  // first byte, until the first handover.
  void bind(uint16_t workspace_segment, uint32_t module_first, uint32_t module_end);

  // One output sample: the sum of the four channel values, 0 to 1020.
  uint16_t mix_sample();
  // Reads and writes every byte through the memory's access path, also where the mixer would
  // reach RAM directly (for tests: the two ways give the same samples and memory).
  void set_memory_path_only(bool memory_path_only);

  // The handover (slice 5): each channel's step from the step table at its current step index,
  // sample end, loop start, level (volume less the master attenuation), restart and sample
  // segment; then every `ChannelState.restart_mask` becomes FFFFh.
  void update_mixer(const std::array<uint8_t, CHANNELS>& attenuation);

  const MixerChannel& channel(int c) const { return channels_[c]; }

 private:
  void keep_inside_module(MixerChannel& channel) const;
  template <class Bytes>
  uint16_t mix_sample(const Bytes& bytes);
  // The workspace's segment and the module (from the paragraph of its first byte), as RAM's host
  // bytes where they lie wholly in RAM: every address the sample interrupt forms is inside them.
  void bind_ram();
  uint32_t module_paragraph_linear() const;
  static constexpr uint32_t WORKSPACE_SEGMENT_BYTES = 0x10000;

  pc::Memory& mem_;
  uint16_t workspace_ = 0;
  uint32_t workspace_linear_ = 0;
  uint32_t module_first_ = 0;
  uint32_t module_end_ = 0;
  std::array<MixerChannel, CHANNELS> channels_{};
  uint8_t* direct_workspace_ = nullptr;
  const uint8_t* direct_module_ = nullptr;
  bool memory_path_only_ = false;
};

}  // namespace music
