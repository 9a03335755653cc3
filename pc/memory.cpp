#include "pc/memory.h"

#include <cstring>

namespace pc {

namespace {
constexpr uint8_t FLOATING_BUS = 0xFF;
constexpr uint32_t UNMAPPED_START = VIDEO_ROM_START + VIDEO_ROM_BYTES;

bool in_window(uint32_t linear) { return linear >= VIDEO_WINDOW_START && linear < VIDEO_WINDOW_END; }
}  // namespace

Memory::Memory() : bytes_(ADDRESS_SPACE_BYTES, 0), ram_(bytes_.data()) {
  std::memset(bytes_.data() + UNMAPPED_START, FLOATING_BUS, SYSTEM_ROM_START - UNMAPPED_START);
}

void Memory::attach_video(MemoryWindow* window, BusTimer* timer, Picoseconds access_ps) {
  video_ = window;
  timer_ = timer;
  video_access_ps_ = access_ps;
}

uint8_t Memory::read_above_ram(uint32_t linear) {
  if (in_window(linear)) {
    if (!video_) return FLOATING_BUS;
    const uint8_t v = video_->window_read(linear);
    if (timer_) timer_->elapse(video_access_ps_);
    return v;
  }
  return bytes_[linear];
}

void Memory::write_above_ram(uint32_t linear, uint8_t value) {
  if (in_window(linear) && video_) {
    video_->window_write(linear, value);
    if (timer_) timer_->elapse(video_access_ps_);
  }
}

void Memory::write_far(uint16_t segment, uint16_t offset, FarPtr value) {
  write16(segment, offset, value.offset);
  write16(segment, uint16_t(offset + 2), value.segment);
}

void Memory::check_host_range(uint32_t linear, size_t count, bool allow_rom) const {
  if (linear > ADDRESS_SPACE_BYTES || count > ADDRESS_SPACE_BYTES - linear)
    throw MachineFault(linear, "host access beyond the 1 MiB address space");
  const uint32_t end = linear + uint32_t(count);
  if (count > 0 && linear < VIDEO_WINDOW_END && end > VIDEO_WINDOW_START)
    throw MachineFault(linear, "host access into the video window");
  if (!allow_rom && end > RAM_END) throw MachineFault(linear, "host load beyond RAM");
}

void Memory::load(uint32_t linear, const uint8_t* bytes, size_t count) {
  check_host_range(linear, count, false);
  std::memcpy(bytes_.data() + linear, bytes, count);
}

void Memory::load_rom(uint32_t linear, const uint8_t* bytes, size_t count) {
  check_host_range(linear, count, true);
  std::memcpy(bytes_.data() + linear, bytes, count);
}

void Memory::peek(uint32_t linear, uint8_t* out, size_t count) const {
  check_host_range(linear, count, true);
  std::memcpy(out, bytes_.data() + linear, count);
}

std::vector<uint8_t> Memory::peek(uint32_t linear, size_t count) const {
  std::vector<uint8_t> out(count);
  peek(linear, out.data(), count);
  return out;
}

}  // namespace pc
