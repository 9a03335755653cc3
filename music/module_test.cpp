// Reading a module's layout, rewriting its sample headers and converting its patterns in place.
#include <gtest/gtest.h>

#include "music/module.h"
#include "music/music_test_support.h"

namespace music {
namespace {

using testing::ModuleBuilder;

constexpr uint16_t WS = 0x1000;
constexpr uint16_t MOD = 0x3000;

struct Loaded {
  pc::Memory mem;
  SegmentView ws{mem, WS};
  SegmentView module{mem, MOD};
  explicit Loaded(const std::vector<uint8_t>& bytes) {
    mem.load(pc::Memory::lin(MOD, 0), bytes.data(), bytes.size());
    ws.set_word(workspace::PARAMS + player_params::MODULE_SEGMENT, MOD);
    read_module_layout(ws);
    convert_patterns(ws);
  }
  uint16_t sample_segment(int n) { return ws.word(uint16_t(workspace::SAMPLE_SEGMENTS + 2 * (n - 1))); }
  uint16_t header(int n) { return uint16_t(20 + 30 * (n - 1)); }
  uint16_t play_end(int n) { return module.word(uint16_t(header(n) + 22)); }
  uint16_t loop_start(int n) { return module.word(uint16_t(header(n) + 26)); }
};

TEST(ModuleLayout, MarkerAt471SelectsTheFifteenSampleLayout) {
  ModuleBuilder b;
  Loaded plain(b.bytes());
  EXPECT_EQ(plain.ws.word(workspace::PATTERN_DATA_OFFSET), 1084);
  EXPECT_EQ(plain.ws.word(workspace::ORDER_LIST_OFFSET), 952);
  EXPECT_EQ(plain.ws.word(workspace::SAMPLE_COUNT), 31);

  // A 31-sample module whose 16th sample name has "x" as its second character (offset 471).
  std::vector<uint8_t> bytes = b.bytes();
  bytes[20 + 30 * 15 + 1] = 'x';
  Loaded misread(bytes);
  EXPECT_EQ(misread.ws.word(workspace::PATTERN_DATA_OFFSET), 600);
  EXPECT_EQ(misread.ws.word(workspace::ORDER_LIST_OFFSET), 472);
  EXPECT_EQ(misread.ws.word(workspace::SAMPLE_COUNT), 15);

  ModuleBuilder f;
  f.fifteen_samples = true;
  Loaded fifteen(f.bytes());
  EXPECT_EQ(fifteen.ws.word(workspace::PATTERN_DATA_OFFSET), 600);
  EXPECT_EQ(fifteen.ws.word(workspace::SAMPLE_COUNT), 15);

  // The signature is never read.
  std::vector<uint8_t> other = b.bytes();
  other[1080] = 'F'; other[1081] = 'L'; other[1082] = 'T'; other[1083] = '4';
  Loaded flt(other);
  EXPECT_EQ(flt.ws.word(workspace::PATTERN_DATA_OFFSET), 1084);
  EXPECT_EQ(flt.ws.word(workspace::SAMPLE_COUNT), 31);
}

TEST(ModuleLayout, PatternCountTakesEveryOrderEntry) {
  ModuleBuilder b;
  b.song_length = 3;
  b.order[1] = 30;
  b.order[2] = 3;
  EXPECT_EQ(Loaded(b.bytes()).ws.word(workspace::PATTERN_COUNT), 31);

  ModuleBuilder beyond;
  beyond.song_length = 2;
  beyond.order[1] = 4;
  beyond.order[100] = 9;  // past the song length, still counts
  EXPECT_EQ(Loaded(beyond.bytes()).ws.word(workspace::PATTERN_COUNT), 10);
}

TEST(ModuleLayout, SamplesStartOnTheParagraphAboveTheirData) {
  ModuleBuilder b;  // one pattern: sample data from 1084 + 1024 = 2108, 12 bytes into a paragraph
  b.samples[0].length_words = 10;  // 20 bytes: sample 2 starts at 2128, on a paragraph boundary
  b.samples[1].length_words = 20;
  Loaded m(b.bytes());
  const uint32_t first = uint32_t(m.sample_segment(1)) * 16 - uint32_t(MOD) * 16;
  EXPECT_EQ(first, 2112u);  // skips 4 bytes
  const uint32_t second = uint32_t(m.sample_segment(2)) * 16 - uint32_t(MOD) * 16;
  EXPECT_EQ(second, 2144u);  // data at 2128: skips 16 bytes
  EXPECT_EQ(m.ws.word(workspace::SAMPLE_HEADERS), 42);
  EXPECT_EQ(m.ws.word(workspace::SAMPLE_HEADERS + 2 * 30), 30 * 30 + 42);
}

TEST(ModuleLayout, HeaderRewriteOfEndsAndLoops) {
  struct Case {
    uint16_t length_words, repeat_start_words, repeat_length_words;
    uint16_t play_end, loop_start;
  };
  const Case cases[] = {
      {2400, 0, 1, 4784, 4784},     // no loop: one-shot ending at L - 16
      {2400, 1, 2392, 4784, 0},     // T = 4786 above E = 4784 by 2: the loop moves back whole
      {2400, 100, 1000, 2200, 200}, // a loop inside the play range
      {2400, 2000, 1000, 4784, 2784},  // T = 6000 above E by 1216: moves back whole
      {100, 10, 100, 184, 20},      // T = 220 above E = 184 by 36 > S = 20: shortened, S kept
      {2400, 50, 0, 100, 100},      // repeat length 0 counts as a loop: end and start at S
      {2400, 0, 0, 0, 0},
      {1, 0, 1, 0, 0},              // shorter than 16 bytes: a one-byte one-shot
      {0, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    ModuleBuilder b;
    b.samples[4].length_words = c.length_words;
    b.samples[4].repeat_start_words = c.repeat_start_words;
    b.samples[4].repeat_length_words = c.repeat_length_words;
    b.samples[4].volume = 40;
    b.samples[4].finetune = 3;
    Loaded m(b.bytes());
    SCOPED_TRACE(::testing::Message() << "L " << c.length_words << " S " << c.repeat_start_words << " R "
                                    << c.repeat_length_words);
    const uint16_t R = uint16_t(c.repeat_length_words * 2);
    EXPECT_EQ(m.play_end(5), c.play_end);
    EXPECT_EQ(m.loop_start(5), c.loop_start);
    EXPECT_EQ(m.module.word(uint16_t(m.header(5) + 28)), R);
    EXPECT_EQ(m.module.byte(uint16_t(m.header(5) + 24)), 40);  // volume moved to +24
    EXPECT_EQ(m.module.byte(uint16_t(m.header(5) + 25)), 3);   // finetune moved to +25
  }
}

TEST(ModuleConversion, CellsBecomeConvertedNotes) {
  ModuleBuilder b;
  b.cell(0, 0, 0, 428, 17, 0xC, 0x40);
  b.cell(0, 0, 1, 0, 0, 0, 0);
  b.cell(0, 63, 3, 113, 31, 0xF, 0x06);
  b.cell(0, 5, 2, 856, 1, 0x3, 0x10);
  std::vector<uint8_t> bytes = b.bytes();
  const size_t cell = 1084;
  EXPECT_EQ(bytes[cell], 0x11);
  EXPECT_EQ(bytes[cell + 1], 0xAC);
  EXPECT_EQ(bytes[cell + 2], 0x1C);
  EXPECT_EQ(bytes[cell + 3], 0x40);
  Loaded m(bytes);
  EXPECT_EQ(m.module.byte(1084), 0xF0);
  EXPECT_EQ(m.module.byte(1085), 0x14);
  EXPECT_EQ(m.module.byte(1086), 0xC1);
  EXPECT_EQ(m.module.byte(1087), 0x40);
  EXPECT_EQ(m.module.word(1088), 0);
  EXPECT_EQ(m.module.byte(1090), 0);
  const uint16_t last = uint16_t(1084 + 63 * 16 + 12);
  EXPECT_EQ(m.module.word(last), 0x1000 | 4);  // step index 4, sample high nibble 1
  EXPECT_EQ(m.module.byte(uint16_t(last + 2)), 0xFF);
  const uint16_t c3 = uint16_t(1084 + 5 * 16 + 8);
  EXPECT_EQ(m.module.word(c3), 2976);
  EXPECT_EQ(m.module.byte(uint16_t(c3 + 2)), 0x31);
}

TEST(ModuleConversion, PeriodsOutsideTheTableAreHeldToItsEnds) {
  struct Case {
    uint16_t period, step_index;
  };
  const Case cases[] = {{1712, 2976}, {857, 2976}, {4095, 2976}, {856, 2976},
                        {112, 4},     {100, 4},    {1, 4},       {113, 4}};
  ModuleBuilder b;
  for (size_t i = 0; i < std::size(cases); ++i) b.cell(0, uint8_t(i), 1, cases[i].period, 17, 0xC, 0x40);
  Loaded m(b.bytes());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const uint16_t at = uint16_t(1084 + 16 * i + 4);
    EXPECT_EQ(m.module.word(at), 0x1000 | cases[i].step_index) << "period " << cases[i].period;
    EXPECT_EQ(m.module.byte(uint16_t(at + 2)), 0xC1) << "period " << cases[i].period;
  }
}

TEST(ModuleFileCheck, HeaderAndPatternsMustBeInTheFile) {
  ModuleBuilder b;
  b.order[0] = 1;  // two patterns
  const std::vector<uint8_t> bytes = b.bytes();
  pc::Memory mem;
  mem.load(pc::Memory::lin(MOD, 0), bytes.data(), bytes.size());
  SegmentView module(mem, MOD);
  EXPECT_EQ(check_module_file(module, uint32_t(bytes.size())), MUSIC_OK);
  EXPECT_EQ(check_module_file(module, 1084 + 2048), MUSIC_OK);
  EXPECT_EQ(check_module_file(module, 1084 + 2047), MUSIC_ERR_FILE);  // a pattern cut short
  EXPECT_EQ(check_module_file(module, 1000), MUSIC_ERR_FILE);         // the header cut short
  EXPECT_EQ(check_module_file(module, 100), MUSIC_ERR_FILE);

  ModuleBuilder big;
  big.order[0] = 62;  // 63 patterns end at 1084 + 64512 = 65596, past 64 KB
  const std::vector<uint8_t> big_bytes = big.bytes();
  mem.load(pc::Memory::lin(MOD, 0), big_bytes.data(), big_bytes.size());
  EXPECT_EQ(check_module_file(module, uint32_t(big_bytes.size())), MUSIC_ERR_FILE);
  big.order[0] = 61;
  const std::vector<uint8_t> fits = big.bytes();
  mem.load(pc::Memory::lin(MOD, 0), fits.data(), fits.size());
  EXPECT_EQ(check_module_file(module, uint32_t(fits.size())), MUSIC_OK);
}

}  // namespace
}  // namespace music
