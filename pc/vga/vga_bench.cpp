// Host-time cost of the VGA's hot paths: one frame of scan-out in each BIOS mode (a still
// picture, one that moves everywhere, and one where a few cells of each line change), a status
// poll, and a byte written to video memory.
#include <benchmark/benchmark.h>

#include <string>

#include "pc/vga/vga_test_rig.h"

namespace pc::vga_test {
namespace {

// Fills video memory with a pattern that changes along every line, so no line is all one colour.
void fill(Rig& rig) {
  rig.seq(0x02, 0x0F);
  for (uint32_t i = 0; i < 0x10000; ++i) rig.poke(0xA0000 + i, uint8_t(i * 7 + (i >> 8)));
}

// Takes frames without copying them, so only the VGA's own work is measured.
struct CountingSink : FrameSink {
  void on_frame(const Frame& f) override {
    ++count;
    width = f.width;
    height = f.height;
  }
  uint64_t count = 0;
  int width = 0, height = 0;
};

// One frame of scan-out in `mode` per iteration, `before_frame(rig)` run before each.
template <typename Change>
void frames_in_mode(benchmark::State& state, uint8_t mode, Change before_frame) {
  Rig rig;
  CountingSink sink;
  rig.vga.set_frame_sink(&sink);
  rig.vga.set_mode(0x13);
  fill(rig);
  rig.vga.set_mode(uint8_t(mode | 0x80));
  for (auto _ : state) {
    before_frame(rig);
    const uint64_t target = sink.count + 1;
    while (sink.count < target) rig.cpu.run_until(rig.clock.next_event());
  }
  state.SetLabel(std::to_string(sink.width) + "x" + std::to_string(sink.height));
}

// A still picture.
void frame_in_mode(benchmark::State& state, uint8_t mode) {
  frames_in_mode(state, mode, [](Rig&) {});
}

// The picture moved by one location before each frame (the start address alternating between
// 0 and 1), so every cell of every line differs from the frame before: the cost of drawing a
// picture that moves everywhere.
void changing_frame_in_mode(benchmark::State& state, uint8_t mode) {
  uint16_t start = 0;
  frames_in_mode(state, mode, [&start](Rig& rig) { rig.set_start(start ^= 1); });
}

// A few cells of each line changed before each frame (one location in 32), as where dots or
// lines are drawn on a still picture: only those cells are drawn again.
void few_cells_changed_frame_in_mode(benchmark::State& state, uint8_t mode) {
  uint8_t v = 0;
  frames_in_mode(state, mode, [&v](Rig& rig) {
    ++v;
    // Rows are 40 to 160 locations apart in these modes: one write every 32 reaches each.
    for (uint32_t a = 0; a < 0x10000; a += 32) rig.vga.poke_plane(0, uint16_t(a), uint8_t(v + a));
  });
}

// Each kind of frame in each of the four BIOS modes: BM_Frame13h, BM_ChangingFrame0Dh, ...
const bool mode_benchmarks_registered = [] {
  struct Kind {
    const char* name;
    void (*run)(benchmark::State&, uint8_t);
  };
  constexpr struct {
    uint8_t number;
    const char* name;
  } MODES[] = {{0x13, "13h"}, {0x0D, "0Dh"}, {0x12, "12h"}, {0x03, "03h"}};
  for (const Kind& kind : {Kind{"Frame", frame_in_mode}, Kind{"ChangingFrame", changing_frame_in_mode},
                           Kind{"FewCellsChangedFrame", few_cells_changed_frame_in_mode}})
    for (const auto& mode : MODES)
      benchmark::RegisterBenchmark((std::string("BM_") + kind.name + mode.name).c_str(),
                                   [run = kind.run, number = mode.number](benchmark::State& s) { run(s, number); })
          ->Unit(benchmark::kMicrosecond);
  return true;
}();

void BM_FrameWithoutSink(benchmark::State& state) {
  Rig rig;
  rig.vga.set_frame_sink(nullptr);
  rig.vga.set_mode(0x13);
  for (auto _ : state) rig.cpu.run_until(rig.clock.next_event());
}
BENCHMARK(BM_FrameWithoutSink)->Unit(benchmark::kMicrosecond);

void BM_StatusPoll(benchmark::State& state) {
  Rig rig;
  rig.vga.set_mode(0x13);
  for (auto _ : state) benchmark::DoNotOptimize(rig.cpu.in8(0x3DA));
}
BENCHMARK(BM_StatusPoll);

void BM_VideoByteWrite(benchmark::State& state) {
  Rig rig;
  rig.vga.set_mode(0x13);
  uint16_t offset = 0;
  for (auto _ : state) {
    rig.mem.write8(0xA000, offset, uint8_t(offset));
    ++offset;
  }
}
BENCHMARK(BM_VideoByteWrite);

}  // namespace
}  // namespace pc::vga_test

BENCHMARK_MAIN();
