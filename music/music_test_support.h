// Test support for the music system: a program that hosts the music image and runs a test body
// inside DOS, a port recorder, and module builders. Used by the tests only.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "music/music.h"
#include "music/music_system.h"
#include "pc/machine.h"

namespace music::testing {

// The folder of the shared fixture modules, beside the project. Tests that play one skip with
// a message when it is absent (a clone without the shared folder), instead of testing nothing.
inline const char* const FIXTURE_MODULES_DIR = SHARED_DIR "/fixtures/modules";

inline bool fixture_module_present(const std::string& file) {
  std::ifstream in(std::string(FIXTURE_MODULES_DIR) + "/" + file, std::ios::binary);
  return bool(in);
}

// A DOS program whose image holds the music image (piece 0) and optional further pieces (a
// module, a parameter block); `body` runs as its main with the music system set up.
class HostProgram : public pc::Program {
 public:
  using Body = std::function<void(pc::ProgramContext&, MusicSystem&)>;
  HostProgram(std::vector<pc::ImagePiece> extra, Body body) : extra_(std::move(extra)), body_(std::move(body)) {}

  std::vector<pc::ImagePiece> image() const override {
    std::vector<pc::ImagePiece> pieces;
    pieces.push_back({"MUSIC", {}, MusicSystem::IMAGE_BYTES});
    for (const pc::ImagePiece& p : extra_) pieces.push_back(p);
    return pieces;
  }
  void main(pc::ProgramContext& context) override {
    // Keep only the image, as a part does, so that DOS has room for the workspace.
    const std::vector<pc::ImagePiece> pieces = image();
    const pc::ImagePiece& last = pieces.back();
    const uint32_t last_bytes = std::max<uint32_t>(last.size_bytes, uint32_t(last.bytes.size()));
    pc::Regs shrink;
    shrink.set_ah(0x4A);
    shrink.es = context.psp_segment;
    shrink.bx = uint16_t(context.piece_segments.back() + (last_bytes + 15) / 16 - context.psp_segment);
    context.cpu.software_int(0x21, shrink);
    MusicSystem music(context.cpu, context.piece_segments[0]);
    body_(context, music);
  }

 private:
  std::vector<pc::ImagePiece> extra_;
  Body body_;
};

// Runs `body` as the program "HOST.EXE" on `machine`; returns its exit code.
inline uint8_t run_host(pc::Machine& machine, std::vector<pc::ImagePiece> extra, HostProgram::Body body,
                        pc::Picoseconds stop_at = pc::Clock::NEVER) {
  machine.dos.install_program("HOST.EXE", [extra, body] { return std::make_unique<HostProgram>(extra, body); });
  return machine.run("HOST.EXE", "", stop_at).exit_code;
}

// A `PlayerParams` block as bytes.
inline std::vector<uint8_t> player_params_bytes(uint16_t rate, uint16_t module_segment, uint8_t device,
                                                uint16_t device_parameter, uint16_t options,
                                                const std::string& file_name = "") {
  std::vector<uint8_t> p(player_params::BYTES, 0);
  auto put16 = [&](uint16_t at, uint16_t v) {
    p[at] = uint8_t(v);
    p[at + 1] = uint8_t(v >> 8);
  };
  put16(player_params::RATE, rate);
  put16(player_params::MODULE_SEGMENT, module_segment);
  p[player_params::DEVICE] = device;
  put16(player_params::DEVICE_PARAMETER, device_parameter);
  put16(player_params::OPTIONS, options);
  for (size_t i = 0; i < file_name.size() && i + 1 < player_params::MODULE_FILE_NAME_BYTES; ++i)
    p[player_params::MODULE_FILE_NAME + i] = uint8_t(file_name[i]);
  return p;
}

// Calls `music_start` far with DS:SI at `params_segment`:0000; returns the registers it gave back.
inline pc::Regs call_start(pc::Cpu& cpu, MusicSystem& music, uint16_t params_segment, uint16_t params_offset = 0) {
  pc::Regs r;
  r.ds = params_segment;
  r.si = params_offset;
  cpu.call_far(music.start_entry(), r);
  return r;
}

inline void call_stop(pc::Cpu& cpu, MusicSystem& music) {
  pc::Regs r;
  cpu.call_far(music.stop_entry(), r);
}

// Lets virtual time pass with interrupts enabled.
inline void play_for(pc::Cpu& cpu, pc::Picoseconds duration) {
  const pc::Picoseconds end = cpu.now() + duration;
  while (cpu.now() < end) cpu.halt();
}

// A song played from its first position until it comes back to a position it has played (a
// position jump back, or the end of the order list), or for `longest_s` at most.
struct SongRender {
  std::vector<int16_t> audio;  // at the sink's rate
  double seconds = 0;
  std::vector<int> positions;  // in the order played; the last is the first one played again
  bool looped = false;
};

// Runs HOST.EXE with `extra` pieces on `machine`; `params_segment` gives the segment of the
// PlayerParams block to start the music system with (after any patching it needs).
inline SongRender play_song_to_loop(pc::Machine& machine, std::vector<pc::ImagePiece> extra,
                                    const std::function<uint16_t(pc::ProgramContext&)>& params_segment,
                                    double longest_s) {
  constexpr pc::Picoseconds CHUNK_PS = 20 * pc::PS_PER_MS;
  SongRender out;
  run_host(machine, std::move(extra), [&](pc::ProgramContext& ctx, MusicSystem& music) {
    const pc::Regs r = call_start(ctx.cpu, music, params_segment(ctx));
    ASSERT_FALSE(r.carry) << r.ax;
    const pc::Picoseconds start = ctx.cpu.now();
    // The position being played is the one before `next_position`; a pattern lasts far longer
    // than a chunk, so none is missed.
    out.positions.push_back(music.player().next_position() - 1);
    while (ctx.cpu.now() - start < pc::Picoseconds(longest_s * pc::PS_PER_S)) {
      play_for(ctx.cpu, CHUNK_PS);
      machine.audio.render_to(ctx.cpu.now());
      const std::vector<int16_t> s = machine.audio.take();
      out.audio.insert(out.audio.end(), s.begin(), s.end());
      // Between reading a jump and the row advance, `next_position` already holds the target.
      if (ctx.cpu.mem().read8(r.ds, workspace::BREAK_PENDING) & 1) continue;
      const int position = music.player().next_position() - 1;
      if (position == out.positions.back()) continue;
      const bool again = std::find(out.positions.begin(), out.positions.end(), position) != out.positions.end();
      out.positions.push_back(position);
      if (again) {
        out.looped = true;
        break;
      }
    }
    out.seconds = double(ctx.cpu.now() - start) / pc::PS_PER_S;
    call_stop(ctx.cpu, music);
  });
  return out;
}

// One port access, in the order the machine saw it.
struct PortAccess {
  pc::Picoseconds at;
  uint16_t port;
  uint8_t value;
  bool write;
  bool operator==(const PortAccess& o) const { return port == o.port && value == o.value && write == o.write; }
};
inline std::ostream& operator<<(std::ostream& out, const PortAccess& a) {
  char text[32];
  std::snprintf(text, sizeof text, "%s %03Xh %02Xh", a.write ? "out" : "in", a.port, a.value);
  return out << text;
}

// Sits in front of the devices on the given ports, records every access and passes it on.
class PortRecorder : public pc::PortDevice {
 public:
  PortRecorder(pc::Machine& machine, std::vector<uint16_t> ports) : machine_(machine) {
    for (uint16_t p : ports) {
      behind_[p] = machine.ports.device_at(p);
      machine.ports.map(p, 1, this);
    }
  }
  uint8_t port_in(uint16_t port) override {
    pc::PortDevice* d = behind_.at(port);
    const uint8_t v = d ? d->port_in(port) : pc::PortMap::FLOATING_BUS;
    if (record_reads) log.push_back({machine_.clock.now(), port, v, false});
    return v;
  }
  void port_out(uint16_t port, uint8_t value) override {
    log.push_back({machine_.clock.now(), port, value, true});
    if (pc::PortDevice* d = behind_.at(port)) d->port_out(port, value);
  }
  std::vector<PortAccess> writes() const {
    std::vector<PortAccess> w;
    for (const PortAccess& a : log)
      if (a.write) w.push_back(a);
    return w;
  }
  std::vector<PortAccess> log;
  bool record_reads = true;

 private:
  pc::Machine& machine_;
  std::map<uint16_t, pc::PortDevice*> behind_;
};

// Builds a module's stored bytes: 31-sample "M.K." layout, or the 15-sample layout.
struct ModuleBuilder {
  struct Sample {
    uint16_t length_words = 0;
    uint8_t finetune = 0;
    uint8_t volume = 64;
    uint16_t repeat_start_words = 0;
    uint16_t repeat_length_words = 1;
    std::vector<uint8_t> data;  // filled with a ramp up to the length if empty
  };
  bool fifteen_samples = false;
  uint8_t song_length = 1;
  std::vector<uint8_t> order = std::vector<uint8_t>(128, 0);
  std::vector<Sample> samples = std::vector<Sample>(31);
  std::vector<std::vector<uint8_t>> patterns = {std::vector<uint8_t>(PATTERN_BYTES, 0)};

  int sample_count() const { return fifteen_samples ? 15 : 31; }
  uint16_t pattern_data_offset() const { return fifteen_samples ? 600 : 1084; }

  void cell(int pattern, int row, int channel, uint16_t period, uint8_t sample, uint8_t effect, uint8_t parameter) {
    while (int(patterns.size()) <= pattern) patterns.push_back(std::vector<uint8_t>(PATTERN_BYTES, 0));
    uint8_t* c = &patterns[pattern][size_t(row) * PATTERN_ROW_BYTES + size_t(channel) * 4];
    c[0] = uint8_t((sample & 0xF0) | ((period >> 8) & 0x0F));
    c[1] = uint8_t(period);
    c[2] = uint8_t(((sample & 0x0F) << 4) | (effect & 0x0F));
    c[3] = parameter;
  }

  std::vector<uint8_t> bytes() const {
    const int count = sample_count();
    std::vector<uint8_t> out(pattern_data_offset(), 0);
    for (int n = 0; n < count; ++n) {
      const Sample& s = samples[size_t(n)];
      uint8_t* h = &out[20 + 30 * size_t(n)];
      h[22] = uint8_t(s.length_words >> 8);
      h[23] = uint8_t(s.length_words);
      h[24] = s.finetune;
      h[25] = s.volume;
      h[26] = uint8_t(s.repeat_start_words >> 8);
      h[27] = uint8_t(s.repeat_start_words);
      h[28] = uint8_t(s.repeat_length_words >> 8);
      h[29] = uint8_t(s.repeat_length_words);
    }
    const size_t song_at = fifteen_samples ? 470 : 950;
    out[song_at] = song_length;
    out[song_at + 1] = fifteen_samples ? 0x78 : 0x7F;
    for (int i = 0; i < 128; ++i) out[song_at + 2 + size_t(i)] = order[size_t(i)];
    if (!fifteen_samples) {
      out[1080] = 'M'; out[1081] = '.'; out[1082] = 'K'; out[1083] = '.';
    }
    int highest = 0;
    for (uint8_t o : order) highest = std::max<int>(highest, o);
    for (int p = 0; p <= highest; ++p) {
      if (p < int(patterns.size())) out.insert(out.end(), patterns[size_t(p)].begin(), patterns[size_t(p)].end());
      else out.insert(out.end(), PATTERN_BYTES, 0);
    }
    for (int n = 0; n < count; ++n) {
      const Sample& s = samples[size_t(n)];
      const size_t len = size_t(s.length_words) * 2;
      for (size_t i = 0; i < len; ++i) out.push_back(i < s.data.size() ? s.data[i] : uint8_t(i * 7));
    }
    return out;
  }
};

// Reads a host file whole.
inline std::vector<uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Writes 16-bit mono samples as a WAV file.
inline void write_wav(const std::string& path, const std::vector<int16_t>& samples, int rate_hz) {
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.put(char(v >> (8 * i))); };
  auto u16 = [&](uint16_t v) { out.put(char(v)); out.put(char(v >> 8)); };
  const uint32_t data_bytes = uint32_t(samples.size() * 2);
  out.write("RIFF", 4); u32(36 + data_bytes); out.write("WAVEfmt ", 8);
  u32(16); u16(1); u16(1); u32(uint32_t(rate_hz)); u32(uint32_t(rate_hz) * 2); u16(2); u16(16);
  out.write("data", 4); u32(data_bytes);
  for (int16_t s : samples) u16(uint16_t(s));
}

// The magnitude of `signal` at `frequency_hz` (Goertzel's single-bin Fourier transform): half
// the amplitude of a sine at that frequency.
inline double magnitude_at(const std::vector<int16_t>& signal, double frequency_hz) {
  const double w = 2 * std::numbers::pi * frequency_hz / pc::AudioSink::SAMPLE_RATE_HZ;
  const double coefficient = 2 * std::cos(w);
  double s1 = 0, s2 = 0;
  for (int16_t x : signal) {
    const double s0 = x + coefficient * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - coefficient * s1 * s2)) / double(signal.size());
}

}  // namespace music::testing
