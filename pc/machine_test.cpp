// Tests of the machine core: timer, interrupt controller, CPU interrupt delivery, DOS arena and
// drive, program load and exit.
#include <gtest/gtest.h>

#include <memory>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "pc/machine.h"

namespace pc {
namespace {

constexpr uint8_t INT_TIMER = 0x08;

// A bare chip set without the BIOS and DOS, for timer and interrupt tests.
struct Bench : EventTarget {
  Clock clock;
  Memory mem;
  PortMap ports;
  Cpu cpu{clock, mem, ports};
  Pic pic;
  Pit pit{clock, [this] { pic.raise(0); }};
  int ticks = 0;

  Bench() {
    cpu.attach_interrupt_controller(&pic);
    ports.map(0x20, 2, &pic);
    ports.map(0x40, 4, &pit);
    cpu.register_routine(FarPtr{0x0000, 0x1000}, "tick", [this](Regs&) {
      ++ticks;
      cpu.out8(0x20, Pic::NONSPECIFIC_EOI);
    });
    cpu.set_vector(INT_TIMER, FarPtr{0x0000, 0x1000});
  }
  void on_event(int, Picoseconds) override {}
  void program_channel0(uint16_t divisor) {
    cpu.out8(0x43, 0x34);
    cpu.out8(0x40, uint8_t(divisor));
    cpu.out8(0x40, uint8_t(divisor >> 8));
  }
};

TEST(Pit, Divisor149GivesExactRateOverTenSeconds) {
  Bench b;
  b.program_channel0(149);
  const Picoseconds start = b.clock.now();
  b.cpu.run_until(start + 10 * PS_PER_S);
  // 1193180 / 149 = 8007.919... per second: 80079 whole periods in 10 s.
  EXPECT_EQ(b.ticks, 80079);
}

// The first input clock edge after t, at edges and between them, from power-on to far beyond
// any run (where t x PIT_CLOCK no longer fits in 64 bits).
TEST(Pit, FirstEdgeAfterIsTheEdgeThatFollows) {
  for (int64_t k : {int64_t(0), int64_t(1), int64_t(2), int64_t(Pit::PIT_CLOCK) - 1, int64_t(Pit::PIT_CLOCK),
                    int64_t(123456789), int64_t(7) * Pit::PIT_CLOCK * 3600 + 5, int64_t(1) << 40}) {
    const Picoseconds edge = Pit::edge_time(k);
    for (Picoseconds t : {edge - 1, edge, edge + 1, edge + 419'000}) {
      if (t < 0) continue;
      const int64_t next = Pit::first_edge_after(t);
      EXPECT_GT(Pit::edge_time(next), t) << t;
      if (next > 0) {
        EXPECT_LE(Pit::edge_time(next - 1), t) << t;
      }
    }
  }
}

TEST(Pit, NewCountTakesEffectAtTheEndOfThePeriod) {
  Bench b;
  b.program_channel0(1000);
  b.cpu.run_until(b.clock.now() + 300 * PS_PER_US);  // inside the first period (~838 us)
  b.cpu.out8(0x40, 100);                              // low/high write of a new count: 100
  b.cpu.out8(0x40, 0);
  // Loaded a few edges after power-on (the three port writes take 3 us), the first period
  // still runs its full 1000 clocks, then periods of 100 follow.
  b.cpu.run_until(Pit::edge_time(1050));
  EXPECT_EQ(b.ticks, 1);
  b.cpu.run_until(Pit::edge_time(1550));
  EXPECT_EQ(b.ticks, 6);
}

TEST(Pit, Channel2OneShotOutputGoesHighAfterTheCount) {
  Clock clock;
  Pit pit(clock, [] {});
  std::vector<std::pair<Picoseconds, bool>> edges;
  pit.set_channel2_listener([&](Picoseconds at, bool level) { edges.push_back({at, level}); });
  pit.set_gate2(true);
  pit.port_out(0x43, 0x90);  // channel 2, low byte only, mode 0
  pit.port_out(0x42, 10);
  while (clock.next_event() != Clock::NEVER) clock.fire_next();
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_FALSE(edges[0].second);
  EXPECT_TRUE(edges[1].second);
  // Loaded on the first edge after the write, then 10 counts.
  EXPECT_EQ(edges[1].first, Pit::edge_time(Pit::first_edge_after(0) + 10));
}

TEST(Pic, MaskedRequestWaitsAndASecondWhilePendingIsLost) {
  Bench b;
  b.cpu.out8(0x21, 0x01);  // mask IRQ0
  b.program_channel0(1193);  // about 1 ms
  b.cpu.run_until(b.clock.now() + 5 * PS_PER_MS);
  EXPECT_EQ(b.ticks, 0);
  EXPECT_EQ(b.pic.irr() & 1, 1);
  EXPECT_GE(b.pic.lost_requests(), 3u);
  b.cpu.out8(0x21, 0x00);  // unmask: the one pending request is delivered at once
  EXPECT_EQ(b.ticks, 1);
}

TEST(Pic, EndOfInterruptClearsTheHighestInService) {
  Pic pic;
  pic.raise(1);
  pic.raise(0);
  EXPECT_EQ(pic.acknowledge(), 0x08);  // IRQ0 outranks IRQ1
  EXPECT_FALSE(pic.has_request());     // IRQ1 waits behind IRQ0 in service
  pic.port_out(0x20, Pic::NONSPECIFIC_EOI);
  ASSERT_TRUE(pic.has_request());
  EXPECT_EQ(pic.acknowledge(), 0x09);
  pic.raise(0);  // a higher priority may nest inside IRQ1
  EXPECT_TRUE(pic.has_request());
  EXPECT_EQ(pic.acknowledge(), 0x08);
  pic.port_out(0x20, Pic::NONSPECIFIC_EOI);
  EXPECT_EQ(pic.isr(), 0x02);
  pic.port_out(0x20, Pic::NONSPECIFIC_EOI);
  EXPECT_EQ(pic.isr(), 0x00);
}

// Priority as the 8259 ranks it: the lowest-numbered unmasked request is taken when nothing of
// its rank or above is in service; a masked request blocks nothing, an in-service level blocks
// its own rank and below even when masked.
TEST(Pic, RequestTakenByRankAgainstWhatIsInService) {
  struct Case {
    uint8_t in_service, requests, mask;
    int vector;  // -1: no request deliverable
  } cases[] = {
      {0x00, 0x02, 0x00, 0x09}, {0x00, 0x00, 0x00, -1},   {0x04, 0x06, 0x00, 0x09},
      {0x04, 0x08, 0x00, -1},   {0x04, 0x04, 0x00, -1},   {0x00, 0x03, 0x01, 0x09},
      {0x00, 0x01, 0x01, -1},   {0x00, 0x80, 0x80, -1},   {0x00, 0x81, 0x7F, 0x0F},
      {0x01, 0x02, 0x01, -1},   {0x28, 0x04, 0x00, 0x0A}, {0x28, 0x10, 0x00, -1},
      {0x80, 0x7F, 0x00, 0x08},
  };
  for (const Case& c : cases) {
    Pic pic;
    // Into service from the lowest rank up: each acknowledge takes the new, higher request.
    for (int irq = 7; irq >= 0; --irq) {
      if (!(c.in_service & (1 << irq))) continue;
      pic.raise(irq);
      pic.acknowledge();
    }
    for (int irq = 0; irq < 8; ++irq)
      if (c.requests & (1 << irq)) pic.raise(irq);
    pic.port_out(Pic::DATA_PORT, c.mask);
    ASSERT_EQ(pic.isr(), c.in_service);
    SCOPED_TRACE(testing::Message() << "in service " << int(c.in_service) << ", requests " << int(c.requests)
                                    << ", mask " << int(c.mask));
    EXPECT_EQ(pic.has_request(), c.vector >= 0);
    if (c.vector >= 0) {
      EXPECT_EQ(pic.acknowledge(), c.vector);
      EXPECT_FALSE(pic.has_request());
    }
    // A non-specific end of interrupt ends the highest rank in service only.
    pic.port_out(Pic::COMMAND_PORT, Pic::NONSPECIFIC_EOI);
    const uint8_t before = uint8_t(c.vector >= 0 ? c.in_service | (1 << (c.vector - 8)) : c.in_service);
    EXPECT_EQ(pic.isr(), uint8_t(before & (before - 1)));
  }
}

TEST(Cpu, InterruptDuringCliIsDeliveredAtSti) {
  Bench b;
  b.program_channel0(1193);
  b.cpu.cli();
  b.cpu.run_until(b.clock.now() + 3 * PS_PER_MS);
  EXPECT_EQ(b.ticks, 0);
  b.cpu.sti();
  EXPECT_EQ(b.ticks, 1);
}

// A handler that unregisters (or replaces) its own routine while it runs goes on to its end
// with its state intact, and is freed once the interrupt is over.
TEST(Cpu, AHandlerThatDropsItsOwnRoutineRunsToItsEnd) {
  for (bool replace : {false, true}) {
    Bench b;
    constexpr FarPtr HANDLER{0x0000, 0x2000};
    auto token = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = token;
    bool alive_after_drop = false;
    int runs = 0;
    b.cpu.register_routine(HANDLER, "leaving", [&, token, replace](Regs&) {
      ++runs;
      if (replace)
        b.cpu.register_routine(HANDLER, "next", [&](Regs&) { b.cpu.out8(0x20, Pic::NONSPECIFIC_EOI); });
      else
        b.cpu.unregister_range(HANDLER.linear(), HANDLER.linear() + 1);
      alive_after_drop = !watch.expired();  // the routine, and what it holds, still exist
      b.cpu.out8(0x20, Pic::NONSPECIFIC_EOI);
    });
    token.reset();
    b.cpu.set_vector(INT_TIMER, HANDLER);
    b.program_channel0(1193);  // about 1 ms
    b.cpu.run_until(b.clock.now() + 1500 * PS_PER_US);
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(alive_after_drop) << replace;
    EXPECT_TRUE(watch.expired()) << replace;  // freed when the interrupt ended
    EXPECT_EQ(b.cpu.has_routine(HANDLER), replace);
  }
}

TEST(Cpu, CallToAnEmptyAddressFaultsNamingIt) {
  Bench b;
  Regs r;
  try {
    b.cpu.call_far(FarPtr{0x1234, 0x5000}, r);
    FAIL() << "no fault";
  } catch (const MachineFault& f) {
    EXPECT_EQ(f.address(), 0x51234u);
    EXPECT_NE(std::string(f.what()).find("5000:1234"), std::string::npos) << f.what();
  }
  b.cpu.set_vector(0x66, FarPtr{0x0010, 0x2000});
  EXPECT_THROW(b.cpu.software_int(0x66, r), MachineFault);
}

TEST(Cpu, HaltWithNothingToWakeItFaults) {
  Bench b;
  EXPECT_THROW(b.cpu.halt(), MachineFault);
  b.cpu.cli();
  EXPECT_THROW(b.cpu.halt(), MachineFault);
}

TEST(Memory, AddressesWrapAtOneMegabyteAndRomIgnoresWrites) {
  Memory m;
  m.write8(0xFFFF, 0x0010, 0xAB);  // FFFF:0010 = linear 00000h
  EXPECT_EQ(m.read8(0x0000, 0x0000), 0xAB);
  m.write8(0xF000, 0x0000, 0x12);
  EXPECT_EQ(m.read8(0xF000, 0x0000), 0x00);
  EXPECT_EQ(m.read8(0xD000, 0x0000), 0xFF);  // nothing there: floating bus
  m.write16(0x1000, 0xFFFF, 0xBEEF);         // the high byte wraps within the segment
  EXPECT_EQ(m.read8(0x1000, 0xFFFF), 0xEF);
  EXPECT_EQ(m.read8(0x1000, 0x0000), 0xBE);
  EXPECT_THROW(m.load(0x9FFF0, std::vector<uint8_t>(32).data(), 32), MachineFault);
}

// RAM's host bytes are the bytes read8 and write8 reach, and only RAM's: a range reaching into
// the video window (or past the address space) has none.
TEST(Memory, RamRangeIsTheBytesOfRamOnly) {
  Memory m;
  uint8_t* bytes = m.ram_range(0x9FFF0, RAM_END);
  ASSERT_NE(bytes, nullptr);
  bytes[0] = 0x5A;
  EXPECT_EQ(m.read8(0x9FFF0), 0x5A);
  m.write8(0x9FFFF, 0xC3);
  EXPECT_EQ(bytes[0xF], 0xC3);
  EXPECT_EQ(m.ram_range(0x9FFF0, RAM_END + 1), nullptr);
  EXPECT_EQ(m.ram_range(0xFFFF0, 0x100010), nullptr);
  EXPECT_EQ(m.ram_range(0x20, 0x10), nullptr);
}

// ------------------------------------------------------------------------------------------
// DOS

// A program whose main is a lambda, for DOS tests.
class LambdaProgram : public Program {
 public:
  using Body = std::function<void(ProgramContext&)>;
  LambdaProgram(Body body, std::vector<ImagePiece> image = {}) : body_(std::move(body)), image_(std::move(image)) {}
  std::vector<ImagePiece> image() const override { return image_; }
  void main(ProgramContext& c) override { body_(c); }

 private:
  Body body_;
  std::vector<ImagePiece> image_;
};

Regs dos_call(Cpu& cpu, uint16_t ax, Regs r = {}) {
  r.ax = ax;
  cpu.software_int(DOS_INT, r);
  return r;
}

void install(Machine& m, const std::string& name, LambdaProgram::Body body, std::vector<ImagePiece> image = {}) {
  m.dos.install_program(name, [body, image] { return std::make_unique<LambdaProgram>(body, image); });
}

TEST(Dos, ArenaAllocateFreeShrinkAndRefuse) {
  Machine m;
  install(m, "ARENA.EXE", [&](ProgramContext& c) {
    Cpu& cpu = c.cpu;
    Regs r;
    r.es = c.psp_segment;
    r.bx = 0x1000;
    ASSERT_FALSE(dos_call(cpu, 0x4A00, r).carry);  // shrink own block to 64 KiB

    r.bx = 0x0100;
    const Regs a = dos_call(cpu, 0x4800, r);
    ASSERT_FALSE(a.carry);
    EXPECT_EQ(a.ax, c.psp_segment + 0x1000 + 1);  // first fit, right after our block's MCB

    r.bx = 0xFFFF;
    const Regs big = dos_call(cpu, 0x4800, r);
    EXPECT_TRUE(big.carry);
    EXPECT_EQ(big.ax, Dos::ERR_NO_MEMORY);
    EXPECT_EQ(big.bx, m.dos.largest_free());

    r.bx = big.bx;  // the size DOS offered fits
    const Regs all = dos_call(cpu, 0x4800, r);
    ASSERT_FALSE(all.carry);

    r.es = a.ax;
    EXPECT_FALSE(dos_call(cpu, 0x4900, r).carry);
    EXPECT_TRUE(dos_call(cpu, 0x4900, r).carry);  // freeing twice is refused
    r.es = c.psp_segment;
    r.bx = 0x1100;  // grow into the freed 100h + MCB
    EXPECT_FALSE(dos_call(cpu, 0x4A00, r).carry);
    r.bx = 0x1200;
    const Regs refused = dos_call(cpu, 0x4A00, r);
    EXPECT_TRUE(refused.carry);
    EXPECT_EQ(refused.bx, 0x1101);  // everything up to the next used block
    // Leave the blocks allocated: DOS frees them when the program exits.
  });
  const auto before = m.dos.blocks();
  ASSERT_EQ(before.size(), 1u);
  const RunResult result = m.run("ARENA.EXE");
  EXPECT_TRUE(result.exited);
  const auto after = m.dos.blocks();
  ASSERT_EQ(after.size(), 1u);  // every block of the program freed and merged
  EXPECT_EQ(after[0].paragraphs, before[0].paragraphs);
}

// Freeing the block between two free ones makes one block of all three (and their MCBs), found
// first by a request that needs all of it.
TEST(Dos, FreeingMergesWithFreeNeighboursOnBothSides) {
  Machine m;
  install(m, "MERGE.EXE", [&](ProgramContext& c) {
    Cpu& cpu = c.cpu;
    Regs r;
    r.es = c.psp_segment;
    r.bx = 0x1000;
    ASSERT_FALSE(dos_call(cpu, 0x4A00, r).carry);
    uint16_t block[4];
    for (uint16_t& b : block) {
      r.bx = 0x0100;
      const Regs got = dos_call(cpu, 0x4800, r);
      ASSERT_FALSE(got.carry);
      b = got.ax;
    }
    for (int i : {0, 2, 1}) {  // the middle one last; block 3 keeps the run from the free rest
      r.es = block[i];
      ASSERT_FALSE(dos_call(cpu, 0x4900, r).carry);
    }
    r.bx = 3 * 0x0100 + 2;
    const Regs whole = dos_call(cpu, 0x4800, r);
    ASSERT_FALSE(whole.carry);
    EXPECT_EQ(whole.ax, block[0]);
  });
  EXPECT_TRUE(m.run("MERGE.EXE").exited);
}

TEST(Dos, PathsCannotLeaveTheDrive) {
  const auto dir = std::filesystem::temp_directory_path() / "dos_drive_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "drive" / "SUB");
  std::ofstream(dir / "secret.txt") << "outside";
  std::ofstream(dir / "drive" / "SUB" / "Song.Mod") << "inside";
  std::filesystem::create_symlink(dir / "secret.txt", dir / "drive" / "LINK.TXT");
  Machine m(MachineConfig{dir / "drive"});

  struct Case {
    const char* path;
    bool opens;
  };
  const Case cases[] = {
      {"SUB\\SONG.MOD", true},   {"c:\\sub\\song.mod", true}, {"\\SUB\\.\\SONG.MOD", true},
      {"..\\secret.txt", false}, {"SUB\\..\\..\\secret.txt", false}, {"LINK.TXT", false},
      {"/etc/passwd", false},    {"SUB", false},
  };
  install(m, "OPEN.EXE", [&](ProgramContext& c) {
    for (const Case& k : cases) {
      const std::string p = k.path;
      for (size_t i = 0; i <= p.size(); ++i)
        c.cpu.mem().write8(c.psp_segment, uint16_t(0x100 + i), i < p.size() ? uint8_t(p[i]) : 0);
      Regs r;
      r.ds = c.psp_segment;
      r.dx = 0x100;
      const Regs o = dos_call(c.cpu, 0x3D00, r);
      EXPECT_EQ(!o.carry, k.opens) << k.path;
      if (!k.opens && std::string(k.path) != "SUB") {
        EXPECT_EQ(o.ax, Dos::ERR_FILE_NOT_FOUND) << k.path;
      }
    }
  }, {ImagePiece{"data", {}, 0x200}});
  EXPECT_TRUE(m.run("OPEN.EXE").exited);
  std::filesystem::remove_all(dir);
}

// Writes `text` as an ASCIIZ string at PSP:offset, for the DOS calls that take a path.
void put_asciiz(ProgramContext& c, uint16_t offset, const std::string& text) {
  for (size_t i = 0; i <= text.size(); ++i)
    c.cpu.mem().write8(c.psp_segment, uint16_t(offset + i), i < text.size() ? uint8_t(text[i]) : 0);
}

// A folder holding the drive and, beside it, files the drive must never reach.
struct DriveFolder {
  std::filesystem::path dir;
  std::filesystem::path drive;
  explicit DriveFolder(const std::string& name)
      : dir(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))), drive(dir / "drive") {
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(drive);
  }
  ~DriveFolder() { std::filesystem::remove_all(dir); }
};

// A handle keeps the file DOS opened: what happens to the name afterwards (a link to a file
// outside the drive put in its place, another file renamed over it, the name removed) changes
// nothing that 3Fh reads.
TEST(Dos, AHandleReadsTheFileItOpenedWhateverTheNameBecomes) {
  DriveFolder f("dos_handle_test");
  std::ofstream(f.dir / "secret.txt") << "OUTSIDE-SECRET";
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path&)> change;
  };
  const Case cases[] = {
      {"link to outside", [&](const std::filesystem::path& p) {
         std::filesystem::remove(p);
         std::filesystem::create_symlink(f.dir / "secret.txt", p);
       }},
      {"renamed over", [&](const std::filesystem::path& p) {
         std::ofstream(f.drive / "other.mod") << "other-content!";
         std::filesystem::rename(f.drive / "other.mod", p);
       }},
      {"removed", [&](const std::filesystem::path& p) { std::filesystem::remove(p); }},
  };
  for (const Case& k : cases) {
    std::filesystem::remove(f.drive / "SONG.MOD");
    std::ofstream(f.drive / "SONG.MOD") << "inside-module";
    Machine m(MachineConfig{f.drive});
    std::string read;
    install(m, "RACE.EXE", [&](ProgramContext& c) {
      put_asciiz(c, 0x100, "SONG.MOD");
      Regs r;
      r.ds = c.psp_segment;
      r.dx = 0x100;
      const Regs o = dos_call(c.cpu, 0x3D00, r);
      ASSERT_FALSE(o.carry);
      k.change(f.drive / "SONG.MOD");
      r.bx = o.ax;
      r.cx = 64;
      r.dx = 0x200;
      const Regs got = dos_call(c.cpu, 0x3F00, r);
      ASSERT_FALSE(got.carry);
      for (uint16_t i = 0; i < got.ax; ++i) read.push_back(char(c.cpu.mem().read8(c.psp_segment, uint16_t(0x200 + i))));
    }, {ImagePiece{"data", {}, 0x300}});
    EXPECT_TRUE(m.run("RACE.EXE").exited);
    EXPECT_EQ(read, "inside-module") << k.what;
  }
}

// Find-first sees the drive as open does: an entry that leads out of the drive through a link
// is not there (its size and kind would tell what lies outside), one that stays inside is.
TEST(Dos, FindFirstIsConfinedAsOpenIs) {
  DriveFolder f("dos_find_links_test");
  std::ofstream(f.dir / "secret.mod") << std::string(40000, 's');
  std::filesystem::create_directories(f.dir / "outside_dir");
  std::ofstream(f.drive / "IN.MOD") << std::string(100, 'i');
  std::filesystem::create_symlink(f.dir / "secret.mod", f.drive / "A_OUT.MOD");
  std::filesystem::create_symlink(f.drive / "IN.MOD", f.drive / "B_LINK.MOD");
  std::filesystem::create_symlink(f.dir / "outside_dir", f.drive / "ADIR");
  struct Case {
    const char* pattern;
    uint16_t attributes;
    bool found;
    const char* name;
    uint32_t size;
  };
  const Case cases[] = {
      {"A_OUT.MOD", 0xFF, false, "", 0},      {"*.MOD", 0xFF, true, "B_LINK.MOD", 100},
      {"B_LINK.MOD", 0xFF, true, "B_LINK.MOD", 100}, {"ADIR", 0xFF, false, "", 0},
      {"ADIR\\*.*", 0xFF, false, "", 0},     {"A*", 0xFF, false, "", 0},
  };
  Machine m(MachineConfig{f.drive});
  install(m, "FIND.EXE", [&](ProgramContext& c) {
    Memory& mem = c.cpu.mem();
    for (const Case& k : cases) {
      put_asciiz(c, 0x100, k.pattern);
      Regs r;
      r.ds = c.psp_segment;
      r.dx = 0x200;
      dos_call(c.cpu, 0x1A00, r);
      r.dx = 0x100;
      r.cx = k.attributes;
      const Regs got = dos_call(c.cpu, 0x4E00, r);
      EXPECT_EQ(!got.carry, k.found) << k.pattern;
      if (got.carry || !k.found) continue;
      std::string name;
      for (uint16_t i = 0x21E; mem.read8(c.psp_segment, i) != 0; ++i) name.push_back(char(mem.read8(c.psp_segment, i)));
      EXPECT_EQ(name, k.name) << k.pattern;
      EXPECT_EQ(mem.read16(c.psp_segment, 0x21A) | (mem.read16(c.psp_segment, 0x21C) << 16), k.size) << k.pattern;
    }
  }, {ImagePiece{"data", {}, 0x300}});
  EXPECT_TRUE(m.run("FIND.EXE").exited);
}

// The test program of the machine: hooks INT 8, runs the timer at 1000 Hz for one second of
// virtual time, restores the vector and the 18.2 Hz rate, leaves its count in memory and exits
// with code 0 to its parent.
TEST(Dos, TimerProgramCountsAThousandInterruptsAndExitsToItsParent) {
  Machine m;
  constexpr uint16_t RESULT_SEGMENT = 0x0050;  // a spare paragraph in low memory
  install(m, "TICKS.EXE", [&](ProgramContext& c) {
    Cpu& cpu = c.cpu;
    const uint16_t code = c.piece_segments[0];
    uint16_t count = 0;
    cpu.register_routine(FarPtr{0, code}, "tick handler", [&](Regs&) {
      ++count;
      cpu.out8(0x20, 0x20);
    });
    Regs r;
    const Regs old = dos_call(cpu, 0x3508, r);
    r.ds = code;
    r.dx = 0;
    dos_call(cpu, 0x2508, r);
    const uint16_t divisor = uint16_t(Pit::PIT_CLOCK / 1000);
    cpu.cli();
    cpu.out8(0x43, 0x34);
    cpu.out8(0x40, uint8_t(divisor));
    cpu.out8(0x40, uint8_t(divisor >> 8));
    cpu.sti();
    const Picoseconds end = cpu.now() + PS_PER_S;
    while (cpu.now() < end) cpu.spin();
    cpu.cli();
    cpu.out8(0x43, 0x34);
    cpu.out8(0x40, 0);
    cpu.out8(0x40, 0);
    r.ds = old.es;
    r.dx = old.bx;
    dos_call(cpu, 0x2508, r);
    cpu.sti();
    cpu.mem().write16(RESULT_SEGMENT, 0, count);
    dos_call(cpu, 0x4C00);
  }, {ImagePiece{"code", {}, 16}});
  install(m, "PARENT.EXE", [&](ProgramContext& c) {
    Regs r;
    r.bx = 0x0800;
    r.es = c.psp_segment;
    dos_call(c.cpu, 0x4A00, r);  // make room for the child
    const std::string name = "TICKS.EXE";
    for (size_t i = 0; i <= name.size(); ++i)
      c.cpu.mem().write8(c.psp_segment, uint16_t(0x100 + i), i < name.size() ? uint8_t(name[i]) : 0);
    r.ds = c.psp_segment;
    r.dx = 0x100;
    r.es = c.psp_segment;
    r.bx = 0x120;  // parameter block: all zero, no command tail
    const Regs e = dos_call(c.cpu, 0x4B00, r);
    ASSERT_FALSE(e.carry);
    const Regs code = dos_call(c.cpu, 0x4D00);
    dos_call(c.cpu, uint16_t(0x4C00 | (code.ax & 0xFF) | 0x40));  // 40h + the child's code
  }, {ImagePiece{"data", {}, 0x200}});
  const FarPtr bios_tick = m.cpu.vector(0x08);
  const RunResult result = m.run("PARENT.EXE");
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_code, 0x40);
  const uint16_t count = m.mem.read16(RESULT_SEGMENT, 0);
  EXPECT_GE(count, 999);
  EXPECT_LE(count, 1001);
  EXPECT_EQ(m.cpu.vector(0x08), bios_tick);
  EXPECT_EQ(m.pit.channel0_divisor(), 0x10000u);
  EXPECT_EQ(m.dos.blocks().size(), 1u);
}

TEST(Dos, FindFirstFillsTheBufferWithTheSize) {
  const auto dir = std::filesystem::temp_directory_path() / "dos_find_test";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "folder");
  std::ofstream(dir / "Tune.mod") << std::string(40000, 'x');
  Machine m(MachineConfig{dir});
  install(m, "FIND.EXE", [&](ProgramContext& c) {
    auto find = [&](const std::string& name, uint16_t attributes) {
      for (size_t i = 0; i <= name.size(); ++i)
        c.cpu.mem().write8(c.psp_segment, uint16_t(0x100 + i), i < name.size() ? uint8_t(name[i]) : 0);
      Regs r;
      r.ds = c.psp_segment;
      r.dx = 0x200;
      dos_call(c.cpu, 0x1A00, r);
      r.dx = 0x100;
      r.cx = attributes;
      return dos_call(c.cpu, 0x4E00, r);
    };
    ASSERT_FALSE(find("TUNE.MOD", 0xFF).carry);
    Memory& mem = c.cpu.mem();
    EXPECT_EQ(mem.read16(c.psp_segment, 0x21A) | (mem.read16(c.psp_segment, 0x21C) << 16), 40000);
    EXPECT_FALSE(find("FOLDER", 0xFF).carry);
    EXPECT_TRUE(find("FOLDER", 0x00).carry);
    EXPECT_TRUE(find("NONE.MOD", 0xFF).carry);
    EXPECT_TRUE(find("..\\x", 0xFF).carry);
  }, {ImagePiece{"data", {}, 0x300}});
  EXPECT_TRUE(m.run("FIND.EXE").exited);
  std::filesystem::remove_all(dir);
}

TEST(Machine, TwoMachinesRunSideBySideAndStopAtTheTimeLimit) {
  Machine a, b;
  for (Machine* m : {&a, &b}) {
    install(*m, "FOREVER.EXE", [](ProgramContext& c) {
      for (;;) c.cpu.halt();
    });
  }
  const RunResult ra = a.run("FOREVER.EXE", "", PS_PER_S / 2);
  const RunResult rb = b.run("FOREVER.EXE", "", PS_PER_S);
  EXPECT_FALSE(ra.exited);
  EXPECT_EQ(ra.end_time, PS_PER_S / 2);
  EXPECT_EQ(rb.end_time, PS_PER_S);
  // The BIOS tick ran at 18.2 Hz meanwhile.
  EXPECT_EQ(a.mem.read16(Bios::DATA_SEGMENT, Bios::TIMER_TICKS), 9);
  EXPECT_EQ(b.mem.read16(Bios::DATA_SEGMENT, Bios::TIMER_TICKS), 18);
}

TEST(Bios, KeyboardHandlerFillsTheTypeAheadBufferAndPort60KeepsTheByte) {
  Machine m;
  install(m, "KEYS.EXE", [](ProgramContext& c) {
    while (c.cpu.now() < PS_PER_S / 10) c.cpu.halt();
  });
  m.keyboard.queue_key_press(PS_PER_MS, 0x1E, 20 * PS_PER_MS);  // 'a'
  m.keyboard.queue_key_press(50 * PS_PER_MS, 0x01, 20 * PS_PER_MS);  // Esc
  m.run("KEYS.EXE");
  const uint16_t head = m.mem.read16(Bios::DATA_SEGMENT, Bios::KEY_HEAD);
  const uint16_t tail = m.mem.read16(Bios::DATA_SEGMENT, Bios::KEY_TAIL);
  EXPECT_EQ(tail - head, 4);
  EXPECT_EQ(m.mem.read16(Bios::DATA_SEGMENT, head), 0x1E61);
  EXPECT_EQ(m.mem.read16(Bios::DATA_SEGMENT, uint16_t(head + 2)), 0x011B);
  EXPECT_EQ(m.keyboard.port_in(0x60), 0x81);  // the last byte, Esc's break code, stays
}

TEST(Bios, TextModeStartsBlankAndTheHardwareCursorFollowsTheBiosCursor) {
  Machine m;
  install(m, "CURSOR.EXE", [](ProgramContext& c) {
    Regs r;
    r.ax = 0x0003;
    c.cpu.software_int(VIDEO_INT, r);
    r.ax = 0x0200;
    r.dx = 0x0305;  // row 3, column 5
    c.cpu.software_int(VIDEO_INT, r);
    for (uint8_t ch : {'A', 'B'}) {
      r.ax = uint16_t(0x0E00 | ch);
      c.cpu.software_int(VIDEO_INT, r);
    }
  });
  m.run("CURSOR.EXE");
  const auto& crtc = m.vga.registers().crtc.reg;
  EXPECT_EQ(crtc[0x0E] << 8 | crtc[0x0F], 3 * 80 + 7);
  EXPECT_EQ(m.mem.read16(Bios::DATA_SEGMENT, 0x50), 0x0307);
  // Cells not written hold blanks in attribute 07h, the last cell of the 32 KiB buffer too.
  EXPECT_EQ(m.mem.read16(0xB800, 2 * (3 * 80 + 8)), 0x0720);
  EXPECT_EQ(m.mem.read16(0xB800, 0x7FFE), 0x0720);
  EXPECT_EQ(m.mem.read16(0xB800, 2 * (3 * 80 + 6)), 0x0742);
}

}  // namespace
}  // namespace pc
