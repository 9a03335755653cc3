/*
 * Wires up the test machine and drives it through emulated time. The wait helpers poll the status
 * port or the beam, while run_frames() jumps from one clock event to the next until the recorder
 * has enough frames. matches_golden() then compares a recorded frame with a stored picture.
 */
#include "pc/vga/vga_test_rig.h"

#include <cstdlib>
#include <filesystem>

#include "pc/vga/png_io.h"

namespace pc::vga_test {

Rig::Rig() : cpu(clock, mem, ports), vga(clock) {
  mem.attach_video(&vga, &cpu, VRAM_CYCLE);
  ports.map(Vga::FIRST_PORT, Vga::PORT_COUNT, &vga);
  // The VGA started frame 0 in its constructor, before it had a sink, so that frame is counted but
  // not recorded unless a mode set restarts it.
  vga.set_frame_sink(&frames);
}

void Rig::set_line_compare(int line) {
  crtc(0x18, uint8_t(line));
  crtc(0x07, uint8_t((read_crtc(0x07) & ~0x10) | ((line >> 4) & 0x10)));
  crtc(0x09, uint8_t((read_crtc(0x09) & ~0x40) | ((line >> 3) & 0x40)));
}

void Rig::run_frames(int count) {
  const size_t target = frames.times.size() + size_t(count);
  while (frames.times.size() < target) cpu.run_until(clock.next_event());
}

void Rig::wait_retrace_start() {
  // Lets a retrace already under way finish, so the return is at a fresh start.
  while (in(0x3DA) & 0x08) {
  }
  while (!(in(0x3DA) & 0x08)) {
  }
}

void Rig::wait_retrace_end() {
  while (in(0x3DA) & 0x08) {
  }
}

void Rig::run_to_line(int line) {
  vga.sync();
  while (vga.beam_line() != line) {
    cpu.spin();
    vga.sync();
  }
}

void set_unchained_320x240(Rig& rig) {
  rig.vga.set_mode(0x13);
  rig.seq(0x04, 0x06);
  rig.seq(0x00, 0x01);
  rig.out(0x3C2, 0xE3);
  rig.seq(0x00, 0x03);
  // Registers 06h and 07h are write-protected until this; the ACh written to 11h later in the list
  // locks them again.
  rig.unlock_crtc();
  const uint8_t pairs[][2] = {{0x06, 0x0D}, {0x07, 0x3E}, {0x09, 0x41}, {0x10, 0xEA}, {0x11, 0xAC}, {0x12, 0xDF},
                              {0x14, 0x00}, {0x15, 0xE7}, {0x16, 0x06}, {0x17, 0xE3}};
  for (const auto& p : pairs) rig.crtc(p[0], p[1]);
}

::testing::AssertionResult matches_golden(const Frame& frame, const std::string& name) {
  const std::string path = std::string(SOURCE_DIR) + "/pc/vga/golden/" + name + ".png";
  if (const char* update = std::getenv("UPDATE_GOLDEN"); update && std::string(update) == "1") {
    write_png(path, frame);
    return ::testing::AssertionSuccess() << "wrote " << path;
  }
  Frame golden;
  try {
    golden = read_png(path);
  } catch (const std::exception& e) {
    return ::testing::AssertionFailure() << e.what() << " (run with UPDATE_GOLDEN=1 to create it)";
  }
  const std::string actual = (std::filesystem::temp_directory_path() / ("vga_actual_" + name + ".png")).string();
  // Sizes are compared first because the loops below index both pictures by the frame's size.
  if (golden.width != frame.width || golden.height != frame.height) {
    write_png(actual, frame);
    return ::testing::AssertionFailure() << name << ": frame is " << frame.width << "x" << frame.height
                                         << ", golden " << golden.width << "x" << golden.height << "; wrote " << actual;
  }
  for (int y = 0; y < frame.height; ++y)
    for (int x = 0; x < frame.width; ++x)
      if (frame.at(x, y) != golden.at(x, y)) {
        write_png(actual, frame);
        return ::testing::AssertionFailure() << name << ": first difference at (" << x << ", " << y << "): "
                                             << std::hex << frame.at(x, y) << " vs golden " << golden.at(x, y)
                                             << "; wrote " << actual;
      }
  return ::testing::AssertionSuccess();
}

}  // namespace pc::vga_test
