#include "pc/memory.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace pc {

namespace {
constexpr uint8_t FLOATING_BUS = 0xFF;
constexpr uint32_t UNMAPPED_START = VIDEO_ROM_START + VIDEO_ROM_BYTES;

constexpr uint32_t SEGMENT_BYTES = 0x10000;
constexpr size_t NO_REPEAT = std::numeric_limits<size_t>::max();

bool in_window(uint32_t linear) { return linear >= VIDEO_WINDOW_START && linear < VIDEO_WINDOW_END; }

// How many bytes from `offset` on before the offset wraps within its segment.
uint32_t bytes_to_segment_end(uint16_t offset) { return SEGMENT_BYTES - offset; }

// From `linear` on, the bytes up to the end of its area (RAM, video window, the rest of the
// address space, after which addresses wrap to 0).
uint32_t area_bytes(uint32_t linear) {
  if (linear < RAM_END) return RAM_END - linear;
  if (linear < VIDEO_WINDOW_END) return VIDEO_WINDOW_END - linear;
  return ADDRESS_SPACE_BYTES - linear;
}
}  // namespace

size_t MemoryWindow::window_copy_run(uint32_t, uint32_t, size_t, Picoseconds) { return 0; }

size_t MemoryWindow::window_or_run(uint32_t, const uint16_t*, const uint8_t*, size_t, Picoseconds) { return 0; }

size_t MemoryWindow::window_write_run(const WindowWrites& writes, size_t count, Picoseconds) {
  if (count == 0) return 0;
  window_write(writes.address(0), writes.value(0));
  return 1;
}

Memory::Memory() : bytes_(ADDRESS_SPACE_BYTES, 0), ram_(bytes_.data()) {
  std::memset(bytes_.data() + UNMAPPED_START, FLOATING_BUS, SYSTEM_ROM_START - UNMAPPED_START);
}

void Memory::attach_video(MemoryWindow* window, BusTimer* timer, Picoseconds access_ps) {
  video_ = window;
  timer_ = timer;
  clock_ = timer ? &timer->bus_clock() : nullptr;
  video_access_ps_ = access_ps;
}

uint8_t Memory::read_above_ram(uint32_t linear) {
  if (in_window(linear)) {
    if (!video_) return FLOATING_BUS;
    const uint8_t v = video_->window_read(linear);
    if (timer_) charge_video_access();
    return v;
  }
  return bytes_[linear];
}

void Memory::write_above_ram(uint32_t linear, uint8_t value) {
  if (in_window(linear) && video_) {
    video_->window_write(linear, value);
    if (timer_) charge_video_access();
  }
}

size_t Memory::quiet_video_accesses() const {
  if (!timer_ || video_access_ps_ <= 0) return NO_REPEAT;
  const Picoseconds next = clock_->next_event();
  if (next == Clock::NEVER) return NO_REPEAT;
  // Access i (from 0) ends at now + (i + 1) x access time, which must come before `next`.
  const Picoseconds ahead = next - clock_->now();
  return ahead <= 0 ? 0 : size_t((ahead - 1) / video_access_ps_);
}

void Memory::store_window_run(WindowWrites writes, size_t count) {
  if (!video_) return;  // writes are lost, and no bus cycle is run for them
  while (count > 0) {
    const size_t quiet = quiet_video_accesses();
    size_t made = 1;
    if (quiet == 0) {
      // This byte's access reaches the next event: it goes alone, through the timer.
      write_above_ram(writes.address(0), writes.value(0));
    } else {
      made = video_->window_write_run(writes, std::min(quiet, count), video_access_ps_);
      if (timer_) clock_->set_now(clock_->now() + Picoseconds(made) * video_access_ps_);
    }
    writes.skip(made);
    count -= made;
  }
}

template <typename DeviceRun, typename Single>
void Memory::read_write_window_run(size_t count, DeviceRun device_run, Single single) {
  constexpr size_t ACCESSES_PER_PAIR = 2;  // the read, then the write
  for (size_t done = 0; done < count;) {
    const size_t quiet_pairs = quiet_video_accesses() / ACCESSES_PER_PAIR;
    const size_t made = quiet_pairs == 0 || !video_ ? 0 : device_run(done, std::min(quiet_pairs, count - done));
    if (made == 0) {
      // A pair whose accesses reach the next event or the beam's next boundary goes alone.
      single(done);
      ++done;
      continue;
    }
    if (timer_) clock_->set_now(clock_->now() + Picoseconds(ACCESSES_PER_PAIR * made) * video_access_ps_);
    done += made;
  }
}

void Memory::copy_window_run(uint32_t to, uint32_t from, size_t count) {
  read_write_window_run(
      count,
      [&](size_t done, size_t n) {
        return video_->window_copy_run(uint32_t(to + done), uint32_t(from + done), n, video_access_ps_);
      },
      [&](size_t done) { write_above_ram(uint32_t(to + done), read_above_ram(uint32_t(from + done))); });
}

void Memory::store_run(uint16_t segment, uint16_t offset, const uint8_t* values, size_t repeat_mask, uint64_t count) {
  for (uint64_t done = 0; done < count;) {
    const uint32_t linear = lin(segment, offset);
    const uint32_t n = uint32_t(
        std::min<uint64_t>({count - done, bytes_to_segment_end(offset), area_bytes(linear)}));
    if (linear < RAM_END) {
      for (uint32_t i = 0; i < n; ++i) ram_[linear + i] = values[(done + i) & repeat_mask];
    } else if (in_window(linear)) {
      store_window_run({.linear = linear, .values = values, .repeat_mask = repeat_mask, .first = done}, n);
    }  // ROM and unmapped addresses: the writes are lost
    done += n;
    offset = uint16_t(offset + n);
  }
}

void Memory::fill8(uint16_t segment, uint16_t offset, uint8_t value, uint32_t count) {
  store_run(segment, offset, &value, 0, count);
}

void Memory::fill16(uint16_t segment, uint16_t offset, uint16_t value, uint32_t words) {
  constexpr size_t WORD_PATTERN = 1;  // the low byte at even positions of the run, the high at odd
  const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
  // Two equal bytes are a byte fill.
  store_run(segment, offset, bytes, bytes[0] == bytes[1] ? 0 : WORD_PATTERN, 2 * uint64_t(words));
}

void Memory::copy8(uint16_t to_segment, uint16_t to_offset, uint16_t from_segment, uint16_t from_offset,
                   uint32_t count) {
  for (uint32_t done = 0; done < count;) {
    const uint32_t to = lin(to_segment, to_offset);
    const uint32_t from = lin(from_segment, from_offset);
    const uint32_t n = std::min({count - done, bytes_to_segment_end(to_offset), area_bytes(to),
                                 bytes_to_segment_end(from_offset), area_bytes(from)});
    if (in_window(to) && from < RAM_END) {
      // RAM to the window: no RAM byte can change during a quiet stretch of the run, and each
      // stretch reads its bytes as it begins.
      store_window_run({.linear = to, .values = ram_ + from, .repeat_mask = NO_REPEAT}, n);
    } else if (in_window(to) && in_window(from)) {
      copy_window_run(to, from, n);
    } else {
      // Anything else moves byte by byte: a read of the window takes time and loads the
      // latches before the byte is written, and a copy within RAM may run into its source.
      for (uint32_t i = 0; i < n; ++i) write8(to + i, read8(from + i));
    }
    done += n;
    to_offset = uint16_t(to_offset + n);
    from_offset = uint16_t(from_offset + n);
  }
}

void Memory::write_far(uint16_t segment, uint16_t offset, FarPtr value) {
  write16(segment, offset, value.offset);
  write16(segment, uint16_t(offset + 2), value.segment);
}

namespace {
// Every offset of the segment reaches the window.
bool segment_in_window(uint16_t segment) {
  const uint32_t base = uint32_t(segment) << 4;
  return base >= VIDEO_WINDOW_START && base + (SEGMENT_BYTES - 1) < VIDEO_WINDOW_END;
}
}  // namespace

void Memory::scatter8(uint16_t to_segment, const uint16_t* to_offsets, uint16_t from_segment, uint16_t from_offset,
                      uint32_t count) {
  const uint32_t to_base = uint32_t(to_segment) << 4;
  const uint32_t from = lin(from_segment, from_offset);
  // Into the window from one stretch of RAM: as a run.
  if (segment_in_window(to_segment) && count <= bytes_to_segment_end(from_offset) && from + count <= RAM_END) {
    store_window_run({.linear = to_base, .offsets = to_offsets, .values = ram_ + from, .repeat_mask = NO_REPEAT},
                     count);
    return;
  }
  for (uint32_t i = 0; i < count; ++i)
    write8(to_segment, to_offsets[i], read8(from_segment, uint16_t(from_offset + i)));
}

void Memory::fill8_at(uint16_t segment, const uint16_t* offsets, uint8_t value, uint32_t count) {
  if (segment_in_window(segment)) {
    store_window_run({.linear = uint32_t(segment) << 4, .offsets = offsets, .values = &value}, count);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) write8(segment, offsets[i], value);
}

void Memory::or8_at(uint16_t segment, const uint16_t* offsets, const uint8_t* values, uint32_t count) {
  if (!segment_in_window(segment)) {
    for (uint32_t i = 0; i < count; ++i)
      write8(segment, offsets[i], uint8_t(read8(segment, offsets[i]) | values[i]));
    return;
  }
  const uint32_t base = uint32_t(segment) << 4;
  read_write_window_run(
      count,
      [&](size_t done, size_t n) {
        return video_->window_or_run(base, offsets + done, values + done, n, video_access_ps_);
      },
      [&](size_t done) {
        const uint32_t at = base + offsets[done];
        write_above_ram(at, uint8_t(read_above_ram(at) | values[done]));
      });
}

void Memory::check_host_range(uint32_t linear, size_t count, bool allow_rom) const {
  // Subtracting instead of adding avoids overflow for a huge count, and the first test keeps the
  // subtraction from wrapping. At FFFF0h, 10h bytes fit and 11h do not.
  if (linear > ADDRESS_SPACE_BYTES || count > ADDRESS_SPACE_BYTES - linear)
    throw MachineFault(linear, "host access beyond the 1 MiB address space");
  const uint32_t end = linear + uint32_t(count);
  // The end is exclusive: 10h bytes at 9FFF0h end at A0000h and pass, 20h bytes reach into the
  // window and fault.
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
