// Nearest-neighbour scaling of frames to a 4:3 picture.
#include <gtest/gtest.h>

#include <utility>

#include "pc/vga/scale.h"

namespace pc {
namespace {

// Each pixel holds its own position, row above bit 12 and column in the low 12 bits, so a scaled
// pixel tells which dot it came from. Widths must stay within 4096.
Frame numbered(int w, int h) {
  Frame f;
  f.number = 7;
  f.time = 1234;
  f.width = w;
  f.height = h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) f.rgb.push_back(uint32_t(y << 12 | x));
  return f;
}

TEST(VgaScale, EachSourceDotBecomesABlock) {
  struct {
    int w, h;
  } sizes[] = {{328, 414}, {738, 414}, {656, 496}, {336, 414}, {328, 491}, {320, 400}, {320, 200}};
  for (const auto& s : sizes) {
    const Frame out = scale_to_4_3(numbered(s.w, s.h));
    ASSERT_EQ(out.width, 640);
    ASSERT_EQ(out.height, 480);
    EXPECT_EQ(out.number, 7u);
    EXPECT_EQ(out.time, 1234);
    for (int y = 0; y < 480; y += 7)
      for (int x = 0; x < 640; x += 5) {
        const uint32_t p = out.at(x, y);
        const int sx = int(p & 0xFFF), sy = int(p >> 12);
        // The target pixel's centre lies inside the source dot it copies.
        ASSERT_LE(sx * 640, (2 * x + 1) * s.w / 2);
        ASSERT_GT((sx + 1) * 640, (2 * x + 1) * s.w / 2);
        ASSERT_LE(sy * 480, (2 * y + 1) * s.h / 2);
        ASSERT_GT((sy + 1) * 480, (2 * y + 1) * s.h / 2);
      }
  }
  // 320 x 400 to 640 x 480: columns double exactly.
  const Frame out = scale_to_4_3(numbered(320, 400));
  EXPECT_EQ(out.at(0, 0) & 0xFFF, 0u);
  EXPECT_EQ(out.at(1, 0) & 0xFFF, 0u);
  EXPECT_EQ(out.at(2, 0) & 0xFFF, 1u);
  EXPECT_EQ(out.at(639, 479), uint32_t(399 << 12 | 319));
}

TEST(VgaScale, TheWholeRasterFillsThePicture) {
  // Corners of the picture come from corners of the raster, whatever its size: the border a
  // frame carries is scaled with it, and nothing is added beside or below.
  for (const auto& [w, h] : {std::pair{328, 414}, {738, 414}, {280, 377}}) {
    const Frame out = scale_to_4_3(numbered(w, h));
    EXPECT_EQ(out.at(0, 0), 0u) << w << "x" << h;
    EXPECT_EQ(out.at(639, 0), uint32_t(w - 1)) << w << "x" << h;
    EXPECT_EQ(out.at(0, 479), uint32_t((h - 1) << 12)) << w << "x" << h;
    EXPECT_EQ(out.at(639, 479), uint32_t((h - 1) << 12 | (w - 1))) << w << "x" << h;
  }
}

TEST(VgaScale, EmptyFramesAndBadSizes) {
  const Frame out = scale_nearest(Frame{}, 4, 3);
  EXPECT_EQ(out.rgb, std::vector<uint32_t>(12, 0));
  // A zero width must throw even though the source frame has pixels.
  EXPECT_THROW(scale_nearest(numbered(2, 2), 0, 3), std::invalid_argument);
}

}  // namespace
}  // namespace pc
