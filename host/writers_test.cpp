#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <functional>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include "host/image.h"
#include "host/png_io.h"
#include "util/png_io/png_io.h"
#include "host/test_folder.h"
#include "host/wav_writer.h"
#include "host/y4m_writer.h"

namespace host {
namespace {

// A file that cannot be opened yields an empty vector rather than an error, so the size check in
// the calling test is what fails.
std::vector<uint8_t> slurp(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
// The top byte is widened to unsigned before its shift, since 0x80 or more shifted by 24 would not
// fit a signed int. Bytes 80 BB 00 00 give 0xBB80 = 48000.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
// The result is unsigned; sample checks cast it to int16_t, so bytes FE FF become 0xFFFE and then
// -2.
uint16_t le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | (b[at + 1] << 8)); }
std::string text(const std::vector<uint8_t>& b, size_t at, size_t n) {
  return std::string(b.begin() + ptrdiff_t(at), b.begin() + ptrdiff_t(at + n));
}

TEST(Png, WritesWhatItReadsBack) {
  const TestFolder dir;
  Image image(7, 3);  // odd width: rows are not a multiple of 4 bytes
  // Each channel has its own formula, so swapped channels or mixed-up rows and columns would show.
  // The largest values, 222, 182 and 91, fit a byte and cannot spill into the next channel.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) image.at(x, y) = uint32_t((x * 37) << 16 | (y * 91) << 8 | (x ^ y) * 13);
  write_png(dir / "a.png", image);
  const Image back = read_png(dir / "a.png");
  EXPECT_EQ(back.width, 7);
  EXPECT_EQ(back.height, 3);
  EXPECT_EQ(back.rgb, image.rgb);
  const auto bytes = slurp(dir / "a.png");
  ASSERT_GE(bytes.size(), 8u);
  // The PNG signature opens with the non-text byte 0x89, so the letters start at offset 1.
  EXPECT_EQ(text(bytes, 1, 3), "PNG");
}

// The files are libpng's simplified writer's with its fast flag, byte for byte (contact sheets
// and frames stay the same files from one version to the next); a picture written row by row
// is the same file as one written whole.
TEST(Png, BytesAreTheSimplifiedWritersWithItsFastFlag) {
  const TestFolder dir;
  uint32_t seed = 99;
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{160, 120}, std::pair{640, 480}}) {
    Image image(width, height);
    for (size_t i = 0; i < image.rgb.size(); ++i) {
      seed = seed * 1103515245u + 12345u;
      image.rgb[i] = i % 97 < 50 ? 0x202020 : (seed >> 5) & 0xFFFFFF;  // runs and noise
    }
    std::vector<uint8_t> rgb;
    for (uint32_t p : image.rgb) rgb.insert(rgb.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    png_image simple;
    std::memset(&simple, 0, sizeof simple);
    simple.version = PNG_IMAGE_VERSION;
    simple.width = png_uint_32(width);
    simple.height = png_uint_32(height);
    simple.format = PNG_FORMAT_RGB;
    simple.flags = PNG_IMAGE_FLAG_FAST;
    png_alloc_size_t size = 0;
    ASSERT_TRUE(png_image_write_to_memory(&simple, nullptr, &size, 0, rgb.data(), 0, nullptr));
    std::vector<uint8_t> expected(size);
    ASSERT_TRUE(png_image_write_to_memory(&simple, expected.data(), &size, 0, rgb.data(), 0, nullptr));
    expected.resize(size);
    png_image_free(&simple);
    write_png(dir / "whole.png", image);
    EXPECT_EQ(slurp(dir / "whole.png"), expected) << width << "x" << height;
    png_io::write_rgb(dir / "rgb.png", width, height, rgb.data());
    EXPECT_EQ(slurp(dir / "rgb.png"), expected) << width << "x" << height;
    png_io::write_xrgb_rows(dir / "rows.png", width, height,
                            [&](int y) { return image.rgb.data() + size_t(y) * size_t(width); });
    EXPECT_EQ(slurp(dir / "rows.png"), expected) << width << "x" << height;
  }
}

TEST(Png, FailuresNameTheFile) {
  const TestFolder dir;
  try {
    write_png(dir / "no-such-folder" / "a.png", Image(2, 2));
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("no-such-folder"), std::string::npos);
  }
  EXPECT_THROW(write_png(dir / "empty.png", Image()), std::runtime_error);
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // read_png opens the file.
  std::ofstream(dir / "junk.png") << "not a png";
  EXPECT_THROW(read_png(dir / "junk.png"), std::runtime_error);
}

TEST(Wav, HeaderDescribes48kHzMono16BitAndItsDataSize) {
  const TestFolder dir;
  {
    WavWriter wav(dir / "a.wav", 48000);
    wav.write({1, -2, 32767});
    // An empty block must add neither samples nor bytes; the blocks around it hold both extremes
    // of the 16-bit range.
    wav.write({});
    wav.write({-32768});
    wav.close();
    EXPECT_EQ(wav.samples_written(), 4u);
  }
  const auto b = slurp(dir / "a.wav");
  ASSERT_EQ(b.size(), 44u + 8u);
  EXPECT_EQ(text(b, 0, 4), "RIFF");
  // The RIFF size leaves out its own 8-byte chunk header: 52 - 8 = 44.
  EXPECT_EQ(le32(b, 4), 36u + 8u);
  EXPECT_EQ(text(b, 8, 8), "WAVEfmt ");
  EXPECT_EQ(le32(b, 16), 16u);
  EXPECT_EQ(le16(b, 20), 1);  // PCM
  EXPECT_EQ(le16(b, 22), 1);  // mono
  EXPECT_EQ(le32(b, 24), 48000u);
  EXPECT_EQ(le32(b, 28), 96000u);  // bytes per second
  EXPECT_EQ(le16(b, 32), 2);
  EXPECT_EQ(le16(b, 34), 16);
  EXPECT_EQ(text(b, 36, 4), "data");
  EXPECT_EQ(le32(b, 40), 8u);
  EXPECT_EQ(int16_t(le16(b, 44)), 1);
  EXPECT_EQ(int16_t(le16(b, 46)), -2);
  EXPECT_EQ(int16_t(le16(b, 48)), 32767);
  EXPECT_EQ(int16_t(le16(b, 50)), -32768);
}

// A writer dropped without `close` is a run that failed: it leaves neither the file nor its
// temporary, and an older file of that name stays as it was.
TEST(Wav, WithoutCloseNoFileIsLeftAndAnOldOneStays) {
  const TestFolder dir;
  { WavWriter(dir / "a.wav", 48000).write(std::vector<int16_t>(100, 5)); }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  std::ofstream(dir / "old.wav") << "older";
  { WavWriter(dir / "old.wav", 48000).write(std::vector<int16_t>(100, 5)); }
  EXPECT_EQ(text(slurp(dir / "old.wav"), 0, 5), "older");
  EXPECT_THROW(WavWriter(dir / "missing" / "a.wav", 48000), std::runtime_error);
}

// Every writer aimed at a device that refuses its bytes (a node like /dev/full, made in the
// test's folder) reports the failure and removes nothing: not the node, and no file of its own
// is left beside it.
TEST(Writers, AFullDeviceFailsTheWriteAndStaysInPlace) {
  const TestFolder dir;
  const std::filesystem::path full = dir / "full";
  constexpr unsigned FULL_MAJOR = 1, FULL_MINOR = 7;  // the "full" memory device of Linux
  if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(FULL_MAJOR, FULL_MINOR)) != 0)
    GTEST_SKIP() << "cannot make a device node here (needs root)";
  struct Case {
    const char* what;
    std::function<void()> write;
  };
  const Case cases[] = {
      {"png", [&] { write_png(full, Image(64, 64, 0x123456)); }},
      {"wav", [&] {
         WavWriter wav(full, 48000);
         wav.write(std::vector<int16_t>(48000, 7));
         wav.close();
       }},
      {"y4m", [&] {
         Y4mWriter y4m(full, 4, 2, 25175000, 359200);
         y4m.write(Image(4, 2));
         y4m.close();
       }},
  };
  for (const Case& k : cases) {
    EXPECT_THROW(k.write(), std::runtime_error) << k.what;
    struct stat st {};
    ASSERT_EQ(::stat(full.c_str(), &st), 0) << k.what << ": the node was removed";
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << k.what;
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1)
        << k.what << ": a file was left beside the node";
  }
}

// A pipe cannot seek back to the header: it gets the streaming header (both sizes FFFFFFFFh)
// and then the samples, and closing it is no error.
TEST(Wav, ToAPipeWritesTheStreamingHeader) {
  const TestFolder dir;
  const std::filesystem::path fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::vector<uint8_t> received;
  std::thread reader([&] { received = slurp(fifo); });
  {
    WavWriter wav(fifo, 48000);
    wav.write({1, -2, 3});
    EXPECT_NO_THROW(wav.close());
  }
  reader.join();
  ASSERT_EQ(received.size(), 44u + 6u);
  EXPECT_EQ(text(received, 0, 4), "RIFF");
  EXPECT_EQ(le32(received, 4), 0xFFFFFFFFu);
  EXPECT_EQ(text(received, 36, 4), "data");
  EXPECT_EQ(le32(received, 40), 0xFFFFFFFFu);
  EXPECT_EQ(int16_t(le16(received, 46)), -2);
}

// A finished file replaces an older one of its name only when it is complete, and no temporary
// file is left.
TEST(Writers, AFinishedFileReplacesTheOldOneAndLeavesNothingElse) {
  const TestFolder dir;
  std::ofstream(dir / "a.png") << "older";
  write_png(dir / "a.png", Image(3, 3, 0xFF0000));
  EXPECT_EQ(read_png(dir / "a.png").rgb, Image(3, 3, 0xFF0000).rgb);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 1);
}

TEST(Y4m, HeaderAndFramesAreWhatFfmpegExpects) {
  const TestFolder dir;
  Image picture(4, 2);
  picture.at(0, 0) = 0xFFFFFF;
  picture.at(1, 0) = 0xFF0000;
  picture.at(2, 0) = 0x00FF00;
  picture.at(3, 0) = 0x0000FF;
  {
    Y4mWriter y4m(dir / "a.y4m", 4, 2, 25175000, 359200);
    y4m.repeat_last(1);  // before any picture: black
    y4m.write(picture);
    y4m.repeat_last(2);
    // The size check throws before the planes or the file are touched, so the count below stays 1
    // + 1 + 2 = 4.
    EXPECT_THROW(y4m.write(Image(2, 2)), std::invalid_argument);
    y4m.close();
    EXPECT_EQ(y4m.frames_written(), 4u);
  }
  const auto b = slurp(dir / "a.y4m");
  const std::string header = "YUV4MPEG2 W4 H2 F25175000:359200 Ip A1:1 C444\n";
  // Each frame is the 6-byte tag plus three full-resolution planes of 4 x 2 = 8 bytes.
  ASSERT_EQ(b.size(), header.size() + 4 * (6 + 3 * 8));
  EXPECT_EQ(text(b, 0, header.size()), header);
  const size_t frame_bytes = 6 + 24;
  for (int f = 0; f < 4; ++f) EXPECT_EQ(text(b, header.size() + f * frame_bytes, 6), "FRAME\n");
  // Both offsets point past a frame's tag to its Y plane; Cb follows 8 bytes later and Cr 16.
  const size_t black = header.size() + 6, first = black + frame_bytes;
  EXPECT_EQ(b[black], 16);       // Y of black
  EXPECT_EQ(b[black + 8], 128);  // Cb
  EXPECT_EQ(b[black + 16], 128); // Cr
  // Y plane: white 235, pure red / green / blue by BT.601; black rows 16.
  EXPECT_EQ(b[first + 0], 235);
  // Red: (66 x 255 + 128) >> 8 = 66, plus 16 = 82.
  EXPECT_EQ(b[first + 1], 82);
  EXPECT_EQ(b[first + 2], 144);
  EXPECT_EQ(b[first + 3], 41);
  EXPECT_EQ(b[first + 4], 16);
  // Cb and Cr: neutral for white; blue has Cb 240, red has Cr 240.
  EXPECT_EQ(b[first + 8 + 0], 128);
  // Blue: (112 x 255 + 128) >> 8 = 112, plus 128 = 240.
  EXPECT_EQ(b[first + 8 + 3], 240);
  EXPECT_EQ(b[first + 16 + 0], 128);
  EXPECT_EQ(b[first + 16 + 1], 240);
  // Repeats are copies of the last picture.
  EXPECT_TRUE(std::equal(b.begin() + ptrdiff_t(first), b.begin() + ptrdiff_t(first + 24),
                         b.begin() + ptrdiff_t(first + frame_bytes)));
}

// ffprobe's reading of a file, or nullopt where ffprobe is not installed.
std::optional<std::string> ffprobe(const std::filesystem::path& file, const std::string& entries) {
  // A trial run tells a missing tool apart from one that rejects the file.
  if (std::system("ffprobe -version > /dev/null 2>&1") != 0) return std::nullopt;
  // Error output is merged into the result, so a complaint from ffprobe appears in the failed
  // comparison.
  const std::string command = "ffprobe -v error -count_frames -show_entries " + entries + " -of csv=p=0 '" +
                              file.string() + "' 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
  pclose(pipe);
  return out;
}

TEST(Y4m, FfprobeReadsTheStreamAndTheWav) {
  const TestFolder dir;
  {
    Y4mStream y4m(dir / "a.y4m");
    for (uint64_t n = 0; n < 3; ++n) {
      pc::Frame f;
      f.number = n;
      // One stream period in picoseconds, so frames 0, 1 and 2 land on slots 0, 1 and 2 with no
      // repeats.
      f.time = pc::Picoseconds(n) * 14'268'123'138;
      y4m.add(f, Image(PICTURE_WIDTH, PICTURE_HEIGHT, 0x336699));
    }
    y4m.close();
    WavWriter wav(dir / "a.wav", 48000);
    wav.write(std::vector<int16_t>(4800, 1000));
    wav.close();
  }
  const auto video = ffprobe(dir / "a.y4m", "stream=width,height,pix_fmt,r_frame_rate,nb_read_frames");
  // Without ffprobe the writers have still run; just the comparison is skipped.
  if (!video) GTEST_SKIP() << "no ffprobe";
  EXPECT_EQ(*video, "640,480,yuv444p,125875/1796,3\n");  // 25175000/359200 reduced
  EXPECT_EQ(*ffprobe(dir / "a.wav", "stream=codec_name,sample_rate,channels,duration"),
            "pcm_s16le,48000,1,0.100000\n");
}

TEST(FrameTimeline, PlacesFramesAtTheSlotOfTheirTime) {
  // A stream at 10 Hz keeps the numbers readable: slot k is at k x 100 ms.
  constexpr pc::Picoseconds MS = pc::PS_PER_MS;
  struct Step {
    pc::Picoseconds time;
    uint64_t repeats_before;
    bool write;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // In the first case 90 ms lies more than half a slot past slot 0, so one black repeat fills it
  // and the frame takes slot 1, 10 ms early. In the fourth, 30 ms is 70 ms before the next free
  // slot, beyond the 50 ms tolerance, so the frame is dropped.
  const Case cases[] = {
      {"the stream's own rate: every frame once, after the leading black",
       {{90 * MS, 1, true}, {190 * MS, 0, true}, {290 * MS, 0, true}, {390 * MS, 0, true}}},
      {"a frame exactly at half a slot stays in it",
       {{50 * MS, 0, true}, {150 * MS, 0, true}}},
      {"a slower mode: the previous frame fills the gap",
       {{0, 0, true}, {120 * MS, 0, true}, {240 * MS, 0, true}, {360 * MS, 1, true}}},
      {"two frames in one slot: the second is dropped",
       {{0, 0, true}, {30 * MS, 0, false}, {100 * MS, 0, true}}},
      {"a long pause: many repeats",
       {{0, 0, true}, {1000 * MS, 9, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // place() advances the slot count, so each case needs a fresh timeline and its steps in time
    // order.
    FrameTimeline timeline(10, 1);
    for (const Step& s : c.steps) {
      const auto p = timeline.place(s.time);
      EXPECT_EQ(p.repeats_before, s.repeats_before) << s.time;
      EXPECT_EQ(p.write, s.write) << s.time;
    }
  }
}

TEST(FrameTimeline, AStreamOfVgaFramesWritesEachOnceOverAnHour) {
  // Mode 13h frames at their exact period, 25.175 MHz / (800 x 449), for an hour.
  FrameTimeline timeline(STREAM_RATE_NUMERATOR, STREAM_RATE_DENOMINATOR);
  const double period_ps = 1e12 * STREAM_RATE_DENOMINATOR / STREAM_RATE_NUMERATOR;
  const uint64_t frames = 3600 * 70;
  uint64_t repeats = 0, drops = 0;
  for (uint64_t n = 0; n < frames; ++n) {
    // The first frame is 0.89 periods in: one repeat, then an offset of -0.11 that later frames
    // keep. Computing each time from n stops rounding errors from adding up.
    const auto p = timeline.place(pc::Picoseconds(std::llround(period_ps * (double(n) + 0.89))));
    repeats += p.repeats_before;
    drops += !p.write;
  }
  EXPECT_EQ(repeats, 1u);  // the leading black slot
  EXPECT_EQ(drops, 0u);
  EXPECT_EQ(timeline.slots_written(), frames + 1);
}

TEST(Scale, FramesBecomeFourByThreePictures) {
  // A 320x400 frame (mode 13h, double-scanned): every dot becomes 2 pixels, 400 lines become 480.
  pc::Frame frame;
  frame.width = 320;
  frame.height = 400;
  frame.rgb.resize(320 * 400);
  // Each dot's value encodes its position; x stays below 4096, so it never overlaps y.
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 320; ++x) frame.rgb[size_t(y * 320 + x)] = uint32_t(y << 12 | x);
  const Image out = to_picture(frame);
  ASSERT_EQ(out.width, 640);
  ASSERT_EQ(out.height, 480);
  EXPECT_EQ(out.at(0, 0), 0u);
  EXPECT_EQ(out.at(639, 479), uint32_t(399 << 12 | 319));
  EXPECT_EQ(out.at(3, 0), 1u);
  // One dot fewer than width x height must be refused, not read past the end.
  frame.rgb.pop_back();
  EXPECT_THROW(to_picture(frame), std::invalid_argument);
}

TEST(Scale, AreaAverageKeepsTheMeanOfEachBlock) {
  Image checker(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) checker.at(x, y) = ((x + y) % 2) ? 0xFFFFFF : 0x000000;
  // Each 2x2 block holds two black and two white pixels: 127.5 rounds up to 128, 0x80.
  const Image half = scale_area(checker, 2, 2);
  for (uint32_t p : half.rgb) EXPECT_EQ(p, 0x808080u);  // (255 + 0) / 2, rounded
  // A non-integer ratio: 3 -> 2 columns, each output pixel 1.5 source pixels wide.
  Image row(3, 1);
  row.at(0, 0) = 0x000000;
  row.at(1, 0) = 0x0000FF;
  row.at(2, 0) = 0x0000FF;
  const Image two = scale_area(row, 2, 1);
  EXPECT_EQ(two.at(0, 0), 0x000055u);  // (0 x 1 + 255 x 0.5) / 1.5 = 85
  // The second output pixel covers source columns 1.5 to 3, which are all full blue.
  EXPECT_EQ(two.at(1, 0), 0x0000FFu);
}

// The box filter by its definition: every output pixel sums weight x value over the source
// pixels its area overlaps, weights in units of 1/(w x h) source pixels.
Image box_filter_by_definition(const Image& source, int out_width, int out_height) {
  Image out(out_width, out_height);
  const int64_t W = source.width, H = source.height, w = out_width, h = out_height;
  for (int y = 0; y < out_height; ++y)
    for (int x = 0; x < out_width; ++x) {
      int64_t sum[3] = {0, 0, 0};
      for (int64_t sy = y * H / h; sy * h < (y + 1) * H; ++sy)
        for (int64_t sx = x * W / w; sx * w < (x + 1) * W; ++sx) {
          const int64_t wy = std::min((y + 1) * H, (sy + 1) * h) - std::max(y * H, sy * h);
          const int64_t wx = std::min((x + 1) * W, (sx + 1) * w) - std::max(x * W, sx * w);
          const uint32_t p = source.at(int(sx), int(sy));
          for (int c = 0; c < 3; ++c) sum[c] += wx * wy * ((p >> (16 - 8 * c)) & 0xFF);
        }
      uint32_t p = 0;
      for (int c = 0; c < 3; ++c) p |= uint32_t((sum[c] + W * H / 2) / (W * H)) << (16 - 8 * c);
      out.at(x, y) = p;
    }
  return out;
}

TEST(Scale, AreaAverageEqualsTheBoxFilterPixelForPixel) {
  struct Case {
    int width, height, out_width, out_height;
  };
  // The frames' rasters to thumbnails (328x491: rows whose weights add up to more than 16-bit
  // sums hold), ratios just above and below 1 and enlargement; single row weights above what
  // 16-bit sums hold (599 of 600 rows: weights up to 599), and many equal rows in one output
  // row (1000 to 2: 500 rows each).
  const Case cases[] = {{738, 414, 160, 120}, {328, 414, 160, 120}, {656, 496, 160, 120}, {328, 491, 160, 120},
                        {161, 121, 160, 120}, {159, 119, 160, 120}, {7, 5, 3, 2},         {3, 2, 7, 5},
                        {1, 1, 4, 3},         {9, 600, 4, 599},     {5, 1000, 3, 2},      {2, 3, 1, 1}};
  // Sources: every pixel random; rows in equal pairs as a double-scanned mode gives them; pairs
  // that differ in their last pixel only; every row the same; white, the largest sums.
  enum class Rows { random, pairs, pairs_but_last, all_equal, white };
  uint32_t seed = 12345;
  for (const Case& c : cases)
    for (const Rows rows : {Rows::random, Rows::pairs, Rows::pairs_but_last, Rows::all_equal, Rows::white}) {
      Image source(c.width, c.height);
      for (uint32_t& p : source.rgb) {
        seed = seed * 1103515245u + 12345u;
        p = rows == Rows::white ? 0xFFFFFF : (seed >> 4) & 0xFFFFFF;
      }
      const bool pairs = rows == Rows::pairs || rows == Rows::pairs_but_last;
      for (int y = 1; y < c.height; ++y)
        if (rows == Rows::all_equal || (pairs && y % 2 == 1)) {
          std::copy_n(&source.at(0, y - 1), c.width, &source.at(0, y));
          if (rows == Rows::pairs_but_last) source.at(c.width - 1, y) ^= 0x808080;
        }
      const Image fast = scale_area(source, c.out_width, c.out_height);
      const Image expected = box_filter_by_definition(source, c.out_width, c.out_height);
      EXPECT_EQ(fast.rgb, expected.rgb) << c.width << "x" << c.height << " to " << c.out_width << "x" << c.out_height
                                        << ", rows " << int(rows);
    }
  // One scaler for many pictures gives each the same as a scaler of its own.
  AreaScaler scaler(328, 414, 160, 120);
  Image reused;
  for (int picture = 0; picture < 2; ++picture) {
    Image source(328, 414);
    for (uint32_t& p : source.rgb) {
      seed = seed * 1103515245u + 12345u;
      p = (seed >> 4) & 0xFFFFFF;
    }
    scaler.scale(source.rgb.data(), reused);
    EXPECT_EQ(reused.rgb, box_filter_by_definition(source, 160, 120).rgb) << picture;
  }
  EXPECT_THROW(AreaScaler(1 << 16, 1 << 16, 160, 120), std::invalid_argument);
  EXPECT_THROW(AreaScaler(328, 414, 0, 120), std::invalid_argument);
}

}  // namespace
}  // namespace host
