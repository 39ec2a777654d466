// Where the 640x480 frame lands in windows and screens of common and awkward sizes.
#include <gtest/gtest.h>

#include "platform/frame_fit.h"

namespace {

TEST(FitFrame, WholeMultipleWhenItFills85PercentOtherwiseTheLargest43Rectangle) {
  struct Case {
    int outW, outH;
    FrameFit want;
  } cases[] = {
      {640, 480, {0, 0, 640, 480}},
      {1280, 960, {0, 0, 1280, 960}},        // exactly 2x
      {1920, 1080, {320, 60, 1280, 960}},    // 2x fills 960/1080 = 89% of 1440x1080
      {2560, 1440, {320, 0, 1920, 1440}},    // 3x
      {1366, 768, {171, 0, 1024, 768}},      // 1x would fill 62%: 1.6x
      {1000, 700, {33, 0, 933, 700}},        // 933.3 rounded down, centred with bars
      {1024, 768, {0, 0, 1024, 768}},
      {1280, 720, {160, 0, 960, 720}},
      {3840, 2160, {640, 120, 2560, 1920}},  // 4x fills 1920/2160 = 89%
      {1280, 1024, {0, 32, 1280, 960}},      // width-limited: 2x fills the whole width
      {700, 1000, {30, 260, 640, 480}},      // tall: 1x fills 640/700 = 91% of the width
      {1150, 1000, {0, 69, 1150, 862}},      // tall: 1x fills 56%, scaled to the width, bars above and below
      // Both sides of the 85% line: 2x = 1280 against 1280/0.85 = 1505.9 of width.
      {1505, 2000, {112, 520, 1280, 960}},   // 1280/1505 = 85.05%: 2x
      {1507, 2000, {0, 435, 1507, 1130}},    // 1280/1507 = 84.9%: the fitting rectangle
      {320, 240, {0, 0, 320, 240}},          // smaller than the frame: scaled down
      {641, 1, {320, 0, 1, 1}},
      {0, 480, {0, 0, 0, 0}},
      {640, -5, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const FrameFit f = FitFrame(640, 480, c.outW, c.outH);
    EXPECT_EQ(f.x, c.want.x) << c.outW << "x" << c.outH;
    EXPECT_EQ(f.y, c.want.y) << c.outW << "x" << c.outH;
    EXPECT_EQ(f.width, c.want.width) << c.outW << "x" << c.outH;
    EXPECT_EQ(f.height, c.want.height) << c.outW << "x" << c.outH;
  }
}

}  // namespace
