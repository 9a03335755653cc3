// The module reader meeting files: cut-short headers, patterns past the file's end or past
// 64 KB, samples past the file's end, and the vibrato after an arpeggio, with every access
// outside the file's block counted by the emulated memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/module_reader.h"
#include "music/music.h"
#include "music/music_test_support.h"

namespace fuzz {
namespace {

using music::testing::ModuleBuilder;

constexpr int PLAY_SLICES = 400;

// A module with one looping sample and a few notes.
ModuleBuilder tune() {
  ModuleBuilder b;
  b.song_length = 2;
  b.order[1] = 1;
  b.samples[0].length_words = 400;
  b.samples[0].repeat_start_words = 10;
  b.samples[0].repeat_length_words = 300;
  b.cell(0, 0, 0, 428, 1, 0x0, 0x37);
  b.cell(0, 1, 0, 0, 0, 0x4, 0x00);  // a vibrato after the arpeggio
  b.cell(1, 0, 1, 214, 1, 0xF, 0x01);
  return b;
}

TEST(ModuleReader, FilesOfEverySizeStayInsideTheirBlock) {
  const std::vector<uint8_t> whole = tune().bytes();
  ModuleBuilder fifteen = tune();
  fifteen.fifteen_samples = true;  // header 600 bytes, order list at 472
  const std::vector<uint8_t> fifteen_layout = fifteen.bytes();
  struct Case {
    const char* what;
    const std::vector<uint8_t>* bytes;
    size_t size;
    bool accepted;
  };
  const Case cases[] = {
      {"empty", &whole, 0, false},
      {"shorter than the marker's 600 bytes", &whole, 599, false},
      {"31-sample header of 600 bytes", &whole, 600, false},
      {"31-sample header cut in its order list", &whole, 1000, false},
      {"31-sample header cut after its order list", &whole, 1080, false},
      {"31-sample header less one byte", &whole, 1083, false},
      {"31-sample header and no pattern", &whole, 1084, false},
      {"the second pattern cut short", &whole, 1084 + 2047, false},
      {"both patterns, samples cut off", &whole, 1084 + 2048, true},
      {"the whole module", &whole, whole.size(), true},
      {"15-sample header only", &fifteen_layout, 600, false},
      {"15-sample layout, its patterns and samples", &fifteen_layout, fifteen_layout.size(), true},
  };
  for (const Case& k : cases) {
    const ModuleReadReport report = read_module_file(k.bytes->data(), k.size, PLAY_SLICES);
    EXPECT_EQ(report.result == music::MUSIC_OK, k.accepted) << k.what;
    EXPECT_EQ(report.accesses_outside, 0u) << k.what << ": first at " << std::hex << report.first_outside;
    EXPECT_TRUE(report_is_sound(report)) << k.what;
  }
}

// The fixture modules, played for a while, as the corpus replay takes them.
TEST(ModuleReader, FixtureModulesAreAcceptedAndPlayInsideTheirBlocks) {
  int seen = 0;
  for (const auto& e : std::filesystem::directory_iterator(SHARED_DIR "/fixtures/modules")) {
    if (e.path().extension() != ".mod") continue;
    std::ifstream in(e.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const ModuleReadReport report = read_module_file(bytes.data(), bytes.size(), 20 * PLAY_SLICES);
    EXPECT_EQ(report.result, music::MUSIC_OK) << e.path();
    EXPECT_TRUE(report_is_sound(report)) << e.path();
    ++seen;
  }
  EXPECT_EQ(seen, 3);
}

}  // namespace
}  // namespace fuzz
