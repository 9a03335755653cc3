// The music system on the machine: `music_start` and `music_stop` contracts, the workspace, the
// three devices' init, interrupt and shutdown port orders, a Sound Blaster with no card, the
// pacing counter, and module files (missing, a directory, too large, cut short).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "music/music_test_support.h"

namespace music {
namespace {

using namespace testing;
using pc::PS_PER_MS;
using pc::PS_PER_S;

constexpr uint16_t DAC = pc::LPT1_DATA_PORT;
constexpr uint16_t SB = pc::BLASTER_BASE_PORT;
constexpr uint16_t SB_RESET = SB + 6;
// This port, 22Ch, is also read while the driver waits for the card, so the no-card test can count
// the waits as reads of it.
constexpr uint16_t SB_WRITE = SB + 0xC;

// Only these ports are logged. A write to a port outside the list would not show up in the exact
// sequences compared below, so a driver that starts using another port needs it added here.
const std::vector<uint16_t> WATCHED_PORTS = {0x20, 0x40, 0x42, 0x43, 0x61, DAC, SB_RESET, SB_WRITE};

// One pattern with a note on channels 0 and 2 in every fourth row. Channel 0 plays at the sample's
// default volume of 64, and channel 2 sets 32 with effect Ch; the fifteen-sample test reads both
// levels back.
ModuleBuilder tune() {
  ModuleBuilder b;
  b.samples[0].length_words = 400;
  b.samples[0].repeat_start_words = 8;
  // Counted in words: the loop covers bytes 16 to 616 of the 800-byte sample, so it lies wholly
  // inside the data.
  b.samples[0].repeat_length_words = 300;
  for (size_t i = 0; i < 800; ++i) b.samples[0].data.push_back(uint8_t(i * 13));
  for (int row = 0; row < 64; row += 4) {
    b.cell(0, row, 0, 428, 1, 0, 0);
    b.cell(0, row, 2, 214, 1, 0xC, 32);
  }
  return b;
}

// A host program with a module and a parameter block; `body` gets the music system and the
// parameter block's segment (module_segment already filled in).
struct Session {
  pc::MachineConfig config;
  std::unique_ptr<pc::Machine> machine;
  // Declared after the machine so that it is destroyed first; the recorder keeps a reference to
  // the machine.
  std::unique_ptr<PortRecorder> recorder;
  std::vector<uint8_t> module;
  std::vector<uint8_t> params;

  Session(uint16_t rate, uint8_t device, uint16_t parameter, const std::string& file = "",
          uint16_t options = player_params::CENTERED_VOLUME, bool blaster = true) {
    config.blaster_present = blaster;
    config.drive_root = std::filesystem::temp_directory_path();
    machine = std::make_unique<pc::Machine>(config);
    recorder = std::make_unique<PortRecorder>(*machine, WATCHED_PORTS);
    module = tune().bytes();
    // The module segment is 0 here because the load address is not known until DOS has loaded the
    // program; `run` writes the real one.
    params = player_params_bytes(rate, 0, device, parameter, options, file);
  }
  // Can be called more than once on one Session: each call runs a new process on the same machine,
  // with fresh copies of the module and parameter bytes.
  void run(std::function<void(pc::Cpu&, MusicSystem&, uint16_t params_segment)> body) {
    run_host(*machine, {{"MODULE", module, 0}, {"PARAMS", params, 0}},
             [&](pc::ProgramContext& ctx, MusicSystem& music) {
               // Piece 0 is the music image, so the module is piece 1 and the parameters piece 2.
               // This must happen before the body, which may call start at once.
               ctx.cpu.mem().write16(ctx.piece_segments[2], player_params::MODULE_SEGMENT, ctx.piece_segments[1]);
               body(ctx.cpu, music, ctx.piece_segments[2]);
             });
  }
  pc::Memory& mem() { return machine->mem; }
  // `from` and `to` are positions in the log, not times, and `to` is capped at the log's size.
  // Reads are dropped, so status polling does not disturb the expected sequences.
  std::vector<PortAccess> writes_between(size_t from, size_t to) {
    std::vector<PortAccess> w;
    for (size_t i = from; i < to && i < recorder->log.size(); ++i)
      if (recorder->log[i].write) w.push_back(recorder->log[i]);
    return w;
  }
};

// An expected write for comparisons. The time of 0 does no harm because PortAccess equality
// ignores the time.
PortAccess W(uint16_t port, uint8_t value) { return {0, port, value, true}; }

TEST(MusicStart, ContractOnTheDac) {
  Session s(8000, DEVICE_LPT_DAC, DAC);
  s.run([&](pc::Cpu& cpu, MusicSystem& music, uint16_t params) {
    const pc::FarPtr old_vector = cpu.vector(8);
    pc::Regs r;
    r.ds = params;
    r.si = 0;
    // A different value in each register shows that start preserves them and does not swap two of
    // them.
    r.bx = 0x1111; r.cx = 0x2222; r.dx = 0x3333; r.di = 0x4444; r.bp = 0x5555; r.es = 0x6666;
    // Set on entry so that the check after the call proves start clears it.
    r.direction = true;
    const size_t log_before = s.recorder->log.size();
    cpu.call_far(music.start_entry(), r);
    EXPECT_EQ(r.ax, MUSIC_OK);
    EXPECT_FALSE(r.carry);
    EXPECT_FALSE(r.direction);
    EXPECT_EQ(r.ds, music.music_data_segment());
    EXPECT_EQ(r.si, workspace::PARAMS);
    EXPECT_EQ(r.bx, 0x1111); EXPECT_EQ(r.cx, 0x2222); EXPECT_EQ(r.dx, 0x3333);
    EXPECT_EQ(r.di, 0x4444); EXPECT_EQ(r.bp, 0x5555); EXPECT_EQ(r.es, 0x6666);
    EXPECT_TRUE(music.music_active());
    const SegmentView ws(cpu.mem(), r.ds);
    // The copy keeps the module's paragraph (no file named).
    EXPECT_EQ(ws.word(workspace::PARAMS + player_params::MODULE_SEGMENT), cpu.mem().read16(params, 2));
    EXPECT_EQ(ws.byte(workspace::MASTER_VOLUME), 0xFF);
    // Init: timer channel 0, mode 2, divisor 149 (95h); nothing else.
    EXPECT_EQ(s.writes_between(log_before, s.recorder->log.size()),
              (std::vector<PortAccess>{W(0x43, 0x34), W(0x40, 0x95), W(0x40, 0x00)}));
    EXPECT_EQ(cpu.vector(8), (pc::FarPtr{music_image::DAC_INTERRUPT, music.start_entry().segment}));
    EXPECT_EQ(ws.word(workspace::SAVED_TIMER_VECTOR), old_vector.offset);
    EXPECT_EQ(ws.word(workspace::SAVED_TIMER_VECTOR + 2), old_vector.segment);

    // 26 interrupts per slice at 8000 Hz: 25 samples and one slice in every 26.
    play_for(cpu, 100 * PS_PER_MS);
    const size_t playing = s.recorder->log.size();
    play_for(cpu, 1 * PS_PER_S);
    int dac_writes = 0, eois = 0;
    for (const PortAccess& a : s.writes_between(playing, s.recorder->log.size())) {
      if (a.port == DAC) ++dac_writes;
      if (a.port == 0x20) ++eois;
    }
    EXPECT_NEAR(eois, 8008, 1);  // 1193180 / 149 interrupts a second
    // A slice interrupt sends an end of interrupt but no sample, which leaves 25 / 26 = 0.9615 DAC
    // writes for each one.
    EXPECT_NEAR(double(dac_writes) / eois, 25.0 / 26.0, 0.001);

    const size_t stop_at = s.recorder->log.size();
    call_stop(cpu, music);
    EXPECT_EQ(s.writes_between(stop_at, s.recorder->log.size()),
              (std::vector<PortAccess>{W(0x43, 0x34), W(0x40, 0), W(0x40, 0)}));
    EXPECT_EQ(cpu.vector(8), old_vector);
    EXPECT_FALSE(music.music_active());
    EXPECT_EQ(s.machine->pit.channel0_mode(), 2);
    EXPECT_EQ(s.machine->pit.channel0_divisor(), 0x10000u);
    // A second stop does nothing.
    const size_t again = s.recorder->log.size();
    call_stop(cpu, music);
    // An unchanged log size covers reads as well as writes on the watched ports.
    EXPECT_EQ(s.recorder->log.size(), again);
  });
}

TEST(MusicStart, DacOutputOrderAndSilenceLevels) {
  // Four channels whose bytes are all 0: 80h with the centred table; with the plain table the
  // sum of the four levels divided by 2.
  for (uint16_t options : {player_params::CENTERED_VOLUME, uint16_t(0)}) {
    Session s(8000, DEVICE_LPT_DAC, DAC, "", options);
    ModuleBuilder b;
    b.samples[0].length_words = 400;
    b.samples[0].repeat_length_words = 300;
    b.samples[0].data.assign(800, 0);
    // Effect Ch sets each channel's volume in row 0, so the four levels add up to 100.
    for (int c = 0; c < 4; ++c) b.cell(0, 0, c, 428, 1, 0xC, uint8_t(10 + c * 10));  // 10, 20, 30, 40
    // Replaces the tune before `run`, which copies the module into the program image.
    s.module = b.bytes();
    s.run([&](pc::Cpu& cpu, MusicSystem& music, uint16_t params) {
      call_start(cpu, music, params);
      play_for(cpu, 50 * PS_PER_MS);
      const size_t from = s.recorder->log.size();
      play_for(cpu, 10 * PS_PER_MS);
      const auto writes = s.writes_between(from, s.recorder->log.size());
      // Stops one short of the end because each DAC write is checked together with the write after
      // it, and the last one may have been cut off by the end of the window.
      for (size_t i = 0; i + 1 < writes.size(); ++i) {
        if (writes[i].port != DAC) continue;
        // Without the centred table the value is 2 x 100 / 4 = 50, so silent samples rest at a
        // level that depends on the volumes.
        EXPECT_EQ(writes[i].value, options ? 0x80 : (2 * (10 + 20 + 30 + 40)) / 4);
        EXPECT_EQ(writes[i + 1], W(0x20, 0x20));  // then the end of interrupt
      }
      call_stop(cpu, music);
    });
  }
}

TEST(MusicStart, SpeakerInitInterruptAndShutdown) {
  Session s(8000, DEVICE_SPEAKER, 146);
  s.run([&](pc::Cpu& cpu, MusicSystem& music, uint16_t params) {
    // Done before the log position is taken, so this write is not part of the expected init. Start
    // must turn 0Ch into 0Fh by setting only the two low bits, and stop must give 0Ch back.
    cpu.out8(0x61, 0x0C);  // bits the speaker must leave alone
    const size_t log_before = s.recorder->log.size();
    const pc::Regs r = call_start(cpu, music, params);
    ASSERT_FALSE(r.carry);
    // Channel 2 is first loaded with a two-byte count of 0, then switched by 90h to low-byte-only
    // loading. After that a single write to 42h is a complete pulse, which the interrupt relies
    // on.
    EXPECT_EQ(s.writes_between(log_before, s.recorder->log.size()),
              (std::vector<PortAccess>{W(0x43, 0x34), W(0x40, 0x95), W(0x40, 0x00), W(0x43, 0xB0), W(0x42, 0),
                                       W(0x42, 0), W(0x43, 0x90), W(0x61, 0x0F)}));
    play_for(cpu, 100 * PS_PER_MS);
    const size_t from = s.recorder->log.size();
    play_for(cpu, 500 * PS_PER_MS);
    // Every interrupt writes one pulse, then the end of interrupt: N samples in N interrupts.
    const auto writes = s.writes_between(from, s.recorder->log.size());
    int pulses = 0, eois = 0;
    const SegmentView ws(cpu.mem(), r.ds);
    for (size_t i = 0; i < writes.size(); ++i) {
      if (writes[i].port == 0x42) {
        ++pulses;
        EXPECT_GE(writes[i].value, 1);
        EXPECT_LE(writes[i].value, 147);
        // The window may end right after a pulse, so the following write is checked only if it was
        // recorded.
        if (i + 1 < writes.size()) {
          EXPECT_EQ(writes[i + 1].port, 0x20);
        }
      }
      if (writes[i].port == 0x20) ++eois;
    }
    EXPECT_EQ(pulses, eois);
    // At 1193180 / 149 = 8008 interrupts a second, half a second gives about 4004; the limit
    // leaves a little room at the edges.
    EXPECT_GT(pulses, 3990);
    const size_t stop_at = s.recorder->log.size();
    call_stop(cpu, music);
    EXPECT_EQ(s.writes_between(stop_at, s.recorder->log.size()),
              (std::vector<PortAccess>{W(0x43, 0x34), W(0x40, 0), W(0x40, 0), W(0x61, 0x0C)}));
  });
}

TEST(MusicStart, BlasterInitInterruptAndShutdown) {
  Session s(8000, DEVICE_SOUND_BLASTER, SB);
  s.run([&](pc::Cpu& cpu, MusicSystem& music, uint16_t params) {
    const size_t log_before = s.recorder->log.size();
    const pc::Regs r = call_start(cpu, music, params);
    ASSERT_FALSE(r.carry) << r.ax;
    // Sample interrupts that fell due during the DSP's reset come right after the init.
    std::vector<PortAccess> init = s.writes_between(log_before, s.recorder->log.size());
    // Keeps the six init writes and drops the interrupts after them. If init made fewer, the list
    // is padded with zeroed entries and the comparison fails.
    init.resize(6);
    EXPECT_EQ(init, (std::vector<PortAccess>{W(0x43, 0x34), W(0x40, 0x95), W(0x40, 0x00), W(SB_RESET, 1),
                                             W(SB_RESET, 0), W(SB_WRITE, 0xD1)}));
    EXPECT_TRUE(s.machine->blaster.speaker_on());
    play_for(cpu, 100 * PS_PER_MS);
    const size_t from = s.recorder->log.size();
    play_for(cpu, 500 * PS_PER_MS);
    // A sample: 10h, data, end of interrupt; a slice: only the end of interrupt.
    const auto writes = s.writes_between(from, s.recorder->log.size());
    int samples = 0, slices = 0;
    for (size_t i = 0; i < writes.size(); ++i) {
      if (writes[i].port != 0x20) continue;
      // Looks back from the end of interrupt for the two writes of a sample. A sample cut by the
      // start of the window counts as a slice, an error of about 1 in 4004 that the tolerance
      // below absorbs.
      if (i >= 2 && writes[i - 2] == W(SB_WRITE, 0x10) && writes[i - 1].port == SB_WRITE) {
        ++samples;
      } else {
        ++slices;
      }
    }
    EXPECT_NEAR(double(samples) / (samples + slices), 25.0 / 26.0, 0.002);
    EXPECT_EQ(music.devices().late_samples(), 0u);
    const size_t stop_at = s.recorder->log.size();
    call_stop(cpu, music);
    // The timer goes back to its full period before the card is reset and its speaker switched
    // off.
    EXPECT_EQ(s.writes_between(stop_at, s.recorder->log.size()),
              (std::vector<PortAccess>{W(0x43, 0x34), W(0x40, 0), W(0x40, 0), W(SB_RESET, 1), W(SB_RESET, 0),
                                       W(SB_WRITE, 0xD3)}));
    EXPECT_FALSE(s.machine->blaster.speaker_on());
  });
}

// With no card the driver must give up after a bounded wait and then put back the vector, the
// timer and the interrupt flag, so that the host program can carry on in silence.
TEST(MusicStart, BlasterWithNoCardFailsAndUndoesItsChanges) {
  Session s(8000, DEVICE_SOUND_BLASTER, SB, "", player_params::CENTERED_VOLUME, /*blaster=*/false);
  s.run([&](pc::Cpu& cpu, MusicSystem& music, uint16_t params) {
    const pc::FarPtr old_vector = cpu.vector(8);
    const size_t log_before = s.recorder->log.size();
    const pc::Picoseconds t0 = cpu.now();
    const pc::Regs r = call_start(cpu, music, params);
    EXPECT_EQ(r.ax, MUSIC_ERR_DEVICE);
    EXPECT_TRUE(r.carry);
    EXPECT_FALSE(music.music_active());
    EXPECT_EQ(cpu.vector(8), old_vector);
    EXPECT_EQ(s.machine->pit.channel0_divisor(), 0x10000u);
    EXPECT_TRUE(cpu.interrupts_enabled());
    int polls = 0;
    // Reads count here, unlike in the other tests: each read of the write port is one turn of the
    // wait for the card.
    for (size_t i = log_before; i < s.recorder->log.size(); ++i)
      if (!s.recorder->log[i].write && s.recorder->log[i].port == SB_WRITE) ++polls;
    EXPECT_EQ(polls, 2 * 65535);  // the init's wait, then the shutdown's
    // The shutdown's writes end with D3h; a timer interrupt that fell due meanwhile goes to the
    // restored vector after it.
    std::vector<PortAccess> writes = s.writes_between(log_before, s.recorder->log.size());
    while (!writes.empty() && writes.back().port == 0x20) writes.pop_back();
    // Also keeps `writes.end() - 6` below from reaching back before the start of the list.
    ASSERT_GE(writes.size(), 9u);
    EXPECT_EQ(std::vector<PortAccess>(writes.end() - 6, writes.end()),
              (std::vector<PortAccess>{W(0x43, 0x34), W(0x40, 0), W(0x40, 0), W(SB_RESET, 1), W(SB_RESET, 0),
                                       W(SB_WRITE, 0xD3)}));
    // Both waits together must take more than 131,070 microseconds, over one microsecond per poll,
    // so the time-out is long in virtual time and not just in turns.
    EXPECT_GT(cpu.now() - t0, 2 * 65535 * pc::PS_PER_US);
    // The workspace stays; the module was converted.
    EXPECT_NE(music.music_data_segment(), 0);
  });
}

TEST(MusicStart, DevicesWithoutADriverAndUnusableParameters) {
  struct Case {
    uint16_t rate;
    uint8_t device;
    uint16_t parameter;
  };
  // Every case must be refused before any port or vector is changed. For the last one, F4h + Ch =
  // 100h no longer fits the low byte of the port number, while the 220h used elsewhere gives 2Ch.
  const Case cases[] = {
      {8000, 2, DAC}, {8000, 3, DAC}, {8000, 4, DAC}, {8000, 9, DAC},
      {299, DEVICE_LPT_DAC, DAC},           // slice length 0
      {0, DEVICE_LPT_DAC, DAC},             // divides by zero
      {8000, DEVICE_LPT_DAC, 0},            // the pulse table divides by the parameter
      {8000, DEVICE_LPT_DAC, 0x8001},
      {8000, DEVICE_SPEAKER, 255},          // loudest sums would wrap to 0
      {8000, DEVICE_SOUND_BLASTER, 0x2F4},  // register offsets would carry out of the low byte
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "rate " << c.rate << " device " << int(c.device) << " parameter "
                                      << c.parameter);
    // A new machine for each case, so that nothing left by one refusal can affect the next.
    Session s(c.rate, c.device, c.parameter);
    s.run([&](pc::Cpu& cpu, MusicSystem& music, uint16_t params) {
      const pc::FarPtr old_vector = cpu.vector(8);
      const size_t log_before = s.recorder->log.size();
      const pc::Regs r = call_start(cpu, music, params);
      EXPECT_EQ(r.ax, MUSIC_ERR_DEVICE);
      EXPECT_TRUE(r.carry);
      EXPECT_FALSE(music.music_active());
      EXPECT_EQ(s.recorder->log.size(), log_before);  // no port touched
      EXPECT_EQ(cpu.vector(8), old_vector);
    });
  }
}

TEST(MusicStart, TwoProcessesEachGetTheirOwnWorkspace) {
  Session s(11000, DEVICE_LPT_DAC, DAC);
  std::vector<uint16_t> workspaces;
  for (int run = 0; run < 2; ++run) {
    s.run([&](pc::Cpu& cpu, MusicSystem& music, uint16_t params) {
      const pc::Regs r = call_start(cpu, music, params);
      ASSERT_FALSE(r.carry);
      EXPECT_EQ(cpu.mem().read8(r.ds, workspace::MASTER_VOLUME), 0xFF);
      // Spoils the volume so that the FFh check above would fail in the second run if it found the
      // first run's workspace without setting it up again.
      cpu.mem().write8(r.ds, workspace::MASTER_VOLUME, 0x10);
      workspaces.push_back(r.ds);
      play_for(cpu, 20 * PS_PER_MS);
      call_stop(cpu, music);
      // The workspace belongs to this process.
      bool owned = false;
      // Runs after the stop, which shows that stop leaves the workspace allocated. 067Fh
      // paragraphs are 26,608 bytes; `owned` stays false if no block begins at the returned
      // segment.
      for (const auto& b : s.machine->dos.blocks())
        if (b.segment == r.ds) owned = b.owner == s.machine->dos.current_psp() && b.paragraphs == 0x067F;
      EXPECT_TRUE(owned);
    });
  }
  // A failed ASSERT in the body leaves only that lambda, so this count shows that both runs got
  // past their start. The segments are not compared with each other.
  ASSERT_EQ(workspaces.size(), 2u);
}

TEST(MusicStart, NoMemoryForTheWorkspace) {
  Session s(11000, DEVICE_LPT_DAC, DAC);
  s.run([&](pc::Cpu& cpu, MusicSystem& music, uint16_t params) {
    // Take all free memory.
    pc::Regs a;
    a.set_ah(0x48);
    // No block this large exists, so the first call fails and DOS returns the size of the largest
    // free block in BX. The second call asks for exactly that; AH is set again because the failure
    // put an error code in AX.
    a.bx = 0xFFFF;
    cpu.software_int(0x21, a);
    a.set_ah(0x48);
    cpu.software_int(0x21, a);
    const pc::Regs r = call_start(cpu, music, params);
    EXPECT_EQ(r.ax, MUSIC_ERR_MEMORY);
    EXPECT_TRUE(r.carry);
    EXPECT_EQ(music.music_data_segment(), 0);
    EXPECT_FALSE(music.music_active());
  });
}

// Start has to cope with being called while already playing: it must neither allocate a second
// workspace nor save its own interrupt handler as the vector to restore.
TEST(MusicStart, RestartWhilePlayingReusesTheWorkspace) {
  Session s(11000, DEVICE_LPT_DAC, DAC);
  s.run([&](pc::Cpu& cpu, MusicSystem& music, uint16_t params) {
    const pc::Regs first = call_start(cpu, music, params);
    play_for(cpu, 50 * PS_PER_MS);
    const pc::FarPtr playing_vector = cpu.vector(8);
    // Passing back the returned DS:SI restarts with the same parameters.
    const pc::Regs again = call_start(cpu, music, first.ds, first.si);
    EXPECT_FALSE(again.carry);
    EXPECT_EQ(again.ds, first.ds);
    EXPECT_EQ(cpu.vector(8), playing_vector);
    call_stop(cpu, music);
    // Shows that the restart kept the host's original vector; had it saved the playing one, stop
    // would have put that back.
    EXPECT_NE(cpu.vector(8), playing_vector);

    // A restart that fails leaves the music idle: the old device was stopped, and a later stop
    // has nothing to stop or free.
    // (A start after a stop allocates a new workspace; the old one stays with the process.)
    const pc::Regs third = call_start(cpu, music, params);
    EXPECT_TRUE(music.music_active());
    EXPECT_NE(third.ds, first.ds);
    // Device 2 has no driver. The parameter block is changed in place, so the next start sees it.
    cpu.mem().write8(params, player_params::DEVICE, 2);
    const pc::Regs failed = call_start(cpu, music, params);
    EXPECT_EQ(failed.ax, MUSIC_ERR_DEVICE);
    // Even on failure DS returns the workspace of the third start, which is kept.
    EXPECT_EQ(failed.ds, third.ds);
    EXPECT_FALSE(music.music_active());
    EXPECT_NE(cpu.vector(8), playing_vector);
    EXPECT_EQ(s.machine->pit.channel0_divisor(), 0x10000u);
    const size_t log = s.recorder->log.size();
    call_stop(cpu, music);
    EXPECT_EQ(s.recorder->log.size(), log);
  });
}

TEST(PacingCounter, GrowsWithTheInterruptsAndStopsAt7FFFh) {
  Session s(10000, DEVICE_LPT_DAC, DAC);
  s.run([&](pc::Cpu& cpu, MusicSystem& music, uint16_t params) {
    const pc::Regs r = call_start(cpu, music, params);
    const SegmentView ws(cpu.mem(), r.ds);
    ws.set_word(workspace::PACING_COUNTER, 0);
    play_for(cpu, 100 * PS_PER_MS);
    EXPECT_NEAR(ws.word(workspace::PACING_COUNTER), 1003, 1);  // 1193180 / 119 per second
    // Fifteen steps below the limit, while 10 ms brings about 100 interrupts. The counter must
    // hold at 7FFFh, since one more step would make it negative as a signed word.
    ws.set_word(workspace::PACING_COUNTER, 0x7FF0);
    play_for(cpu, 10 * PS_PER_MS);
    EXPECT_EQ(ws.word(workspace::PACING_COUNTER), 0x7FFF);
    call_stop(cpu, music);
  });
}

TEST(RowPointer, MovesOncePerRowOfTimerInterruptsOnEveryDevice) {
  // Speed 6: a row is 6 ticks of 6 slices, a slice every N = rate / 300 interrupts on every
  // device, whether the slice replaces a sample or follows one.
  struct Case {
    uint8_t device;
    uint16_t rate, parameter, slice_interrupts;
  };
  for (const Case c : {Case{DEVICE_LPT_DAC, 12000, DAC, 40}, Case{DEVICE_SPEAKER, 12000, 64, 40},
                       Case{DEVICE_SPEAKER, 8000, 64, 26}, Case{DEVICE_SOUND_BLASTER, 12000, SB, 40}}) {
    Session s(c.rate, c.device, c.parameter);
    s.run([&](pc::Cpu& cpu, MusicSystem& music, uint16_t params) {
      const pc::Regs r = call_start(cpu, music, params);
      const SegmentView ws(cpu.mem(), r.ds);
      EXPECT_EQ(ws.word(workspace::ROW_POINTER), 1084 + 16);
      const uint64_t start = cpu.interrupts_delivered();
      uint16_t row = ws.word(workspace::ROW_POINTER);
      std::vector<uint64_t> changes;
      while (changes.size() < 4) {
        cpu.halt();
        if (ws.word(workspace::ROW_POINTER) != row) {
          row = ws.word(workspace::ROW_POINTER);
          changes.push_back(cpu.interrupts_delivered() - start);
        }
      }
      SCOPED_TRACE(::testing::Message() << "device " << int(c.device) << " at " << c.rate << " Hz");
      // Row 1's advance is at slice 4 of its read tick: 1 + 5 x 6 + 5 slices after the start.
      // (The Sound Blaster's init keeps interrupts disabled through the DSP reset, so one falls
      // due and is taken before the start returns.)
      const uint64_t taken_in_start = c.device == DEVICE_SOUND_BLASTER ? 1 : 0;
      EXPECT_EQ(changes[0] + taken_in_start, uint64_t((1 + 30 + 5) * c.slice_interrupts));
      for (size_t i = 1; i < changes.size(); ++i) EXPECT_EQ(changes[i] - changes[i - 1], uint64_t(36 * c.slice_interrupts));
      call_stop(cpu, music);
    });
  }
}

// --- Module files ------------------------------------------------------------------------------

struct Drive {
  std::filesystem::path root;
  // Needs a running test, whose name goes into the directory name to keep tests apart. Anything
  // left from an earlier run is deleted first, so a missing file really is missing.
  Drive() {
    root = std::filesystem::temp_directory_path() /
           ("music_files_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
  }
  ~Drive() { std::filesystem::remove_all(root); }
  void file(const std::string& name, const std::vector<uint8_t>& bytes) {
    // Binary mode stops the host from translating line ends, which would shift the module's
    // offsets.
    std::ofstream out(root / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
};

// Starts the music with a module file name and returns the status in AX. `then` runs only after a
// successful start and has to call stop itself; after a failure the helper checks that memory was
// given back.
uint16_t start_from_file(Drive& drive, const std::string& name, std::function<void(pc::Cpu&, MusicSystem&)> then = {}) {
  Session s(11000, DEVICE_LPT_DAC, DAC, name);
  s.config.drive_root = drive.root;
  // The machine is rebuilt because the Session's constructor made one with the default drive root.
  s.machine = std::make_unique<pc::Machine>(s.config);
  // Stays FFFFh if the body never runs, so that case cannot pass for MUSIC_OK.
  uint16_t result = 0xFFFF;
  s.run([&](pc::Cpu& cpu, MusicSystem& music, uint16_t params) {
    const uint16_t free_before = s.machine->dos.largest_free();
    const pc::Regs r = call_start(cpu, music, params);
    result = r.ax;
    EXPECT_EQ(r.carry, r.ax != 0);
    // The extra paragraph is the control block that DOS keeps in front of each allocation: 067Fh +
    // 1 in all.
    if (r.carry) {
      // A failed load frees the file's block: only the workspace was taken.
      EXPECT_EQ(s.machine->dos.largest_free(), free_before - 0x067F - 1);
    } else if (then) {
      then(cpu, music);
    }
  });
  return result;
}

TEST(ModuleFile, LoadsPlaysAndIsFreedByStop) {
  Drive d;
  d.file("SONG.MOD", tune().bytes());
  d.file("hidden.mod", tune().bytes());
  std::filesystem::create_directories(d.root / "ADIR.MOD");
  // The name differs in case from the file on disk, so this also covers lookup without regard to
  // case.
  EXPECT_EQ(start_from_file(d, "song.mod",
                            [](pc::Cpu& cpu, MusicSystem& music) {
                              const SegmentView ws(cpu.mem(), music.music_data_segment());
                              // Start writes the segment of the block it allocated for the file
                              // into the workspace's copy of the parameters.
                              const uint16_t block = ws.word(workspace::PARAMS + player_params::MODULE_SEGMENT);
                              // The file stores period 428 (01ACh) high byte first at this place.
                              // In memory the word holds a step index, so the patterns were
                              // converted after loading.
                              EXPECT_EQ(cpu.mem().read16(block, 1084), 0x0000 | step_index_of(428));
                              play_for(cpu, 200 * PS_PER_MS);
                              EXPECT_GT(ws.word(workspace::ROW_POINTER), 1084 + 16);
                              call_stop(cpu, music);
                              // The block is free again: DOS refuses to free it a second time.
                              pc::Regs f;
                              f.set_ah(0x49);
                              f.es = block;
                              cpu.software_int(0x21, f);
                              EXPECT_TRUE(f.carry);
                            }),
            MUSIC_OK);
  // A missing file gives the memory error, not the file error; callers cannot tell it from a lack
  // of memory by the status alone.
  EXPECT_EQ(start_from_file(d, "MISSING.MOD"), MUSIC_ERR_MEMORY);
  EXPECT_EQ(start_from_file(d, "ADIR.MOD"), MUSIC_ERR_FILE);  // found, gets a block, cannot open
}

TEST(ModuleFile, FifteenSampleLayoutPlays) {
  Drive d;
  ModuleBuilder b = tune();
  b.fifteen_samples = true;
  d.file("OLD.MOD", b.bytes());
  EXPECT_EQ(start_from_file(d, "OLD.MOD",
                            [](pc::Cpu& cpu, MusicSystem& music) {
                              const SegmentView ws(cpu.mem(), music.music_data_segment());
                              EXPECT_EQ(ws.word(workspace::SAMPLE_COUNT), 15);
                              EXPECT_EQ(ws.word(workspace::ROW_POINTER), 600 + 16);
                              play_for(cpu, 300 * PS_PER_MS);
                              // At 11000 Hz the divisor is 108, so 300 ms bring about 3314
                              // interrupts. A row takes 36 slices of 36, or 1296, so the pointer
                              // has moved at 1296 and 2592 but not yet at 3888: two rows past the
                              // first.
                              EXPECT_EQ(ws.word(workspace::ROW_POINTER), 600 + 3 * 16);
                              EXPECT_EQ(music.mixer().channel(0).level, 64);
                              EXPECT_EQ(music.mixer().channel(2).level, 32);
                              call_stop(cpu, music);
                            }),
            MUSIC_OK);
}

TEST(ModuleFile, FilesCutShortOrTooLarge) {
  Drive d;
  const std::vector<uint8_t> whole = tune().bytes();
  d.file("TINY.MOD", std::vector<uint8_t>(32, 0));
  // Cut before offset 1084, where the pattern data would begin; the next file keeps the whole
  // header but only 1000 of the pattern's 1024 bytes.
  d.file("HEADER.MOD", std::vector<uint8_t>(whole.begin(), whole.begin() + 1000));
  d.file("PATTERN.MOD", std::vector<uint8_t>(whole.begin(), whole.begin() + 1084 + 1000));
  d.file("EMPTY.MOD", {});
  {
    std::ofstream big(d.root / "BIG.MOD", std::ios::binary);
    // Writing only the last byte gives a file of FFFF0h bytes. By the size / 16 + 1 paragraphs
    // seen in `DosCallsOfTheLoad` it would need 10000h, one more than a 16-bit count can hold.
    big.seekp(0xFFFF0 - 1);
    big.put(0);
  }
  EXPECT_EQ(start_from_file(d, "TINY.MOD"), MUSIC_ERR_FILE);
  EXPECT_EQ(start_from_file(d, "HEADER.MOD"), MUSIC_ERR_FILE);
  EXPECT_EQ(start_from_file(d, "PATTERN.MOD"), MUSIC_ERR_FILE);
  EXPECT_EQ(start_from_file(d, "EMPTY.MOD"), MUSIC_ERR_FILE);
  EXPECT_EQ(start_from_file(d, "BIG.MOD"), MUSIC_ERR_MEMORY);
}

TEST(ModuleFile, SamplesPastTheEndAreClampedToTheFile) {
  Drive d;
  ModuleBuilder b = tune();
  b.samples[1].length_words = 30000;  // declared far beyond the file
  b.samples[1].repeat_start_words = 100;
  // The declared loop runs from byte 200 to byte 40200. Only 300 bytes will be left, so the loop
  // starts inside the kept data and ends far outside it.
  b.samples[1].repeat_length_words = 20000;
  b.cell(0, 1, 1, 856, 2, 0, 0);
  // The same sample is played slowly on channel 1 and about 7.6 times faster here (856 / 113), so
  // the end of the data is reached at very different rates.
  b.cell(0, 1, 3, 113, 2, 0, 0);
  std::vector<uint8_t> bytes = b.bytes();
  // The later samples are empty, so sample 2's data is the tail of the file. Taking off its 60000
  // bytes and adding 300 cuts that sample alone.
  bytes.resize(bytes.size() - 60000 + 300);  // sample 2 keeps 300 bytes
  d.file("CUT.MOD", bytes);
  const uint32_t file_bytes = uint32_t(bytes.size());
  EXPECT_EQ(start_from_file(d, "CUT.MOD",
                            [&](pc::Cpu& cpu, MusicSystem& music) {
                              const SegmentView ws(cpu.mem(), music.music_data_segment());
                              const uint32_t first = uint32_t(ws.word(workspace::PARAMS + 2)) * 16;
                              // Samples the mixer's state 200 times over one second, so bounds set
                              // on looping are checked as well as those set when the note starts.
                              for (int i = 0; i < 200; ++i) {
                                play_for(cpu, 5 * PS_PER_MS);
                                for (int c = 0; c < 4; ++c) {
                                  const MixerChannel& ch = music.mixer().channel(c);
                                  const uint32_t base = uint32_t(ch.sample_segment) * 16;
                                  EXPECT_GE(base, first);
                                  // Compared as linear addresses, because a channel may use a
                                  // segment of its own inside the module's block.
                                  EXPECT_LT(base + std::max(ch.sample_end, ch.loop_start), first + file_bytes);
                                }
                              }
                              call_stop(cpu, music);
                            }),
            MUSIC_OK);
}

TEST(ModuleFile, ReadsInChunksOf8000h) {
  // A file of exactly 8000h bytes and one of 13000h bytes arrive whole.
  for (uint32_t size : {0x8000u, 0x13000u}) {
    Drive d;
    ModuleBuilder b = tune();
    std::vector<uint8_t> bytes = b.bytes();
    // The tune takes 1084 + 1024 + 800 = 2908 bytes and the rest is filler. Its last byte differs,
    // so a load that stops one byte early or shifts the data is noticed.
    bytes.resize(size, 0x5A);
    bytes.back() = 0xA5;
    d.file("EXACT.MOD", bytes);
    EXPECT_EQ(start_from_file(d, "EXACT.MOD",
                              [&](pc::Cpu& cpu, MusicSystem& music) {
                                const SegmentView ws(cpu.mem(), music.music_data_segment());
                                const uint16_t block = ws.word(workspace::PARAMS + 2);
                                // A linear address, because an offset of 12FFFh does not fit in
                                // one segment. That file takes two chunks of 8000h and one of
                                // 3000h.
                                EXPECT_EQ(cpu.mem().read8(pc::Memory::lin(block, 0) + size - 1), 0xA5);
                                EXPECT_EQ(cpu.mem().read8(pc::Memory::lin(block, 0) + size - 2), 0x5A);
                                call_stop(cpu, music);
                              }),
              MUSIC_OK);
  }
}

// The bytes read must be the size find-first reported: a file cut short between the two (here
// when it is opened) is refused and its block freed, not played from a block it only partly
// filled.
TEST(ModuleFile, AFileThatShrinksAfterFindFirstIsRefused) {
  Drive d;
  const std::vector<uint8_t> bytes = tune().bytes();
  d.file("SHRINK.MOD", bytes);
  Session s(11000, DEVICE_LPT_DAC, DAC, "SHRINK.MOD");
  s.config.drive_root = d.root;
  s.machine = std::make_unique<pc::Machine>(s.config);
  uint16_t result = 0xFFFF;
  s.run([&](pc::Cpu& cpu, MusicSystem& music, uint16_t params) {
    const pc::FarPtr dos = cpu.vector(0x21);
    const pc::FarPtr hook{0x0200, params};
    cpu.register_routine(hook, "dos, the file cut at open", [&, dos](pc::Regs& r) {
      if (r.ah() == 0x3D) std::filesystem::resize_file(d.root / "SHRINK.MOD", bytes.size() - 2000);
      cpu.call_far(dos, r);
    });
    cpu.set_vector(0x21, hook);
    const uint16_t free_before = s.machine->dos.largest_free();
    result = call_start(cpu, music, params).ax;
    EXPECT_EQ(s.machine->dos.largest_free(), free_before - 0x067F - 1);  // only the workspace kept
    cpu.set_vector(0x21, dos);
  });
  EXPECT_EQ(result, MUSIC_ERR_FILE);
}

TEST(ModuleFile, DosCallsOfTheLoad) {
  // A file of exactly 8000h bytes: one full read and one of 0 bytes; a file of 32 bytes gets
  // 3 paragraphs (and is then refused as too short for a module).
  for (auto [size, paragraphs, reads] : {std::tuple{0x8000u, 0x801, std::vector<uint16_t>{0x8000, 0}},
                                         std::tuple{32u, 3, std::vector<uint16_t>{32}}}) {
    Drive d;
    std::vector<uint8_t> bytes = tune().bytes();
    bytes.resize(size);
    d.file("F.MOD", bytes);
    Session s(11000, DEVICE_LPT_DAC, DAC, "F.MOD");
    s.config.drive_root = d.root;
    s.machine = std::make_unique<pc::Machine>(s.config);
    std::vector<uint16_t> allocations, read_counts;
    std::vector<uint8_t> functions;
    s.run([&](pc::Cpu& cpu, MusicSystem& music, uint16_t params) {
      // A hook in front of DOS, at an address inside this program's parameter piece.
      const pc::FarPtr dos = cpu.vector(0x21);
      const pc::FarPtr hook{0x0200, params};
      // Notes the request before passing it on, since DOS returns its results in the same
      // registers. `dos` is copied so that the hook calls the old handler and not itself.
      cpu.register_routine(hook, "dos log", [&, dos](pc::Regs& r) {
        functions.push_back(r.ah());
        if (r.ah() == 0x48) allocations.push_back(r.bx);
        if (r.ah() == 0x3F) read_counts.push_back(r.cx);
        cpu.call_far(dos, r);
      });
      cpu.set_vector(0x21, hook);
      call_start(cpu, music, params);
      // Put back before the body returns, so the DOS calls of the program's exit stay out of the
      // log.
      cpu.set_vector(0x21, dos);
    });
    EXPECT_EQ(functions.front(), 0x48);  // the workspace first
    EXPECT_EQ(allocations, (std::vector<uint16_t>{0x067F, uint16_t(paragraphs)}));
    EXPECT_EQ(read_counts, reads);
    // Workspace, transfer area, find, file block, open: the block is sized from the search result
    // before the file is opened. This is why a directory gets as far as an allocation and fails
    // only at the open. Calls after these five are not compared here.
    const std::vector<uint8_t> order = {0x48, 0x1A, 0x4E, 0x48, 0x3D};
    EXPECT_TRUE(std::equal(order.begin(), order.end(), functions.begin()));
  }
}

}  // namespace
}  // namespace music
