// The flash measure and the gentle frames on made-up frames and level series, where the right
// answer is known: the definitions' edges, a strobe that must be softened to three flashes a
// second, and frames that must pass untouched.
#include <gtest/gtest.h>

#include <vector>

#include "imaging/flash_measure.h"
#include "imaging/gentle_frames.h"

namespace {

constexpr int W = FLASH_FRAME_W, H = FLASH_FRAME_H;

// Transitions of one luminance series, one frame a step at 60 fps.
std::vector<FlashTransition> TransitionsOf(const std::vector<double>& levels) {
  std::vector<FlashTransition> found;
  TransitionTracker tracker(FLASH_LUMINANCE_STEP, FLASH_DARK_BELOW);
  tracker.SetRecord(&found);
  for (size_t i = 0; i < levels.size(); ++i) tracker.Step(levels[i], static_cast<int64_t>(i), i / 60.0);
  tracker.Finish();
  return found;
}

TEST(FlashMeasure, TransitionsFollowTheDefinition) {
  struct Case {
    const char* what;
    std::vector<double> levels;
    std::vector<FlashTransition> expected;
  };
  const Case cases[] = {
      {"up and down by 0.15: two opposing transitions", {0, 0.15, 0}, {{0, 1, 1}, {1, 2, -1}}},
      {"0.09 is not enough", {0, 0.09, 0}, {}},
      {"exactly 0.1 is", {0, 0.1}, {{0, 1, 1}}},
      {"a slow rise with a pause is one run", {0, 0.04, 0.04, 0.08, 0.12, 0.12}, {{0, 5, 1}}},
      {"a dip splits the run: neither half reaches 0.1", {0, 0.06, 0.05, 0.11}, {}},
      {"darker end 0.8 or above does not count", {0.8, 0.95, 0.8}, {}},
      {"darker end just below 0.8 does", {0.79, 0.95}, {{0, 1, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<FlashTransition> got = TransitionsOf(c.levels);
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].startFrame, c.expected[i].startFrame);
      EXPECT_EQ(got[i].endFrame, c.expected[i].endFrame);
      EXPECT_EQ(got[i].direction, c.expected[i].direction);
    }
  }
}

TEST(FlashMeasure, FlashesPairOpposingTransitionsInTheWindow) {
  const std::vector<FlashTransition> list = {{0, 2, 1}, {2, 4, -1}, {4, 6, 1}, {6, 8, 1}, {8, 10, -1}};
  EXPECT_EQ(CountFlashes(list, 0, 60), 2);  // up-down, then up, up-down: the lone up is unpaired
  EXPECT_EQ(CountFlashes(list, 5, 60), 1);  // from the third: up, then up-down
  EXPECT_EQ(CountFlashes(list, 0, 4), 0);   // the second ends at frame 4, outside [0, 4)
}

std::vector<uint32_t> Filled(uint32_t color) { return std::vector<uint32_t>(static_cast<size_t>(W) * H, color); }

TEST(FlashMeasure, LevelsOfKnownFrames) {
  const FlashLevels white = MeasureFlashLevels(Filled(0xFFFFFF).data());
  const FlashLevels black = MeasureFlashLevels(Filled(0x000000).data());
  const FlashLevels red = MeasureFlashLevels(Filled(0xFF0000).data());
  const FlashLevels grey = MeasureFlashLevels(Filled(0x808080).data());  // sRGB 128 is 0.216 linear
  for (int r = 0; r < FLASH_REGIONS; ++r) {
    EXPECT_NEAR(white.luminance[r], 1.0, 1e-4);
    EXPECT_EQ(black.luminance[r], 0.0);
    EXPECT_NEAR(red.luminance[r], 0.2126, 1e-4);
    EXPECT_NEAR(red.red[r], 320.0, 1e-3);
    EXPECT_EQ(white.red[r], 0.0);
    EXPECT_NEAR(grey.luminance[r], 0.2158, 1e-3);
  }
  // The left third white: its three cells are white and the whole picture is 214 / 640 white.
  std::vector<uint32_t> frame = Filled(0);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < 214; ++x) frame[y * W + x] = 0xFFFFFF;
  const FlashLevels third = MeasureFlashLevels(frame.data());
  for (int r = 0; r < 9; ++r) EXPECT_NEAR(third.luminance[r], r % 3 == 0 ? 1.0 : 0.0, 1e-4) << FlashRegionName(r);
  EXPECT_NEAR(third.luminance[FLASH_WHOLE], 214.0 / 640.0, 1e-4);
  // A light red, whose red is 0.7 of its pixel's light, is not saturated red.
  const FlashLevels pinkish = MeasureFlashLevels(Filled(0xFF8080).data());
  EXPECT_EQ(pinkish.red[FLASH_WHOLE], 0.0);
}

TEST(FlashMeasure, SrgbTablesRoundTrip) {
  for (int v = 0; v < 256; ++v) ASSERT_EQ(SrgbTable()[LinearTable()[v]], v);
  for (int v = 1; v < 256; ++v) ASSERT_GT(LinearTable()[v], LinearTable()[v - 1]);
}

// A made-up film at 60 fps: `strobe` seconds of a cell flipping between dark and bright every
// `period` frames (the centre cell, or the whole frame), with a slow gradient moving behind
// the rest, then still frames.
struct Film {
  bool wholeFrame = false;
  int period = 3;
  double strobe = 2.0, still = 1.2;

  int Frames() const { return static_cast<int>((strobe + still) * 60); }
  std::vector<uint32_t> Frame(int i) const {
    std::vector<uint32_t> f(static_cast<size_t>(W) * H);
    const bool strobing = i < strobe * 60;
    // 0.53 of white in linear light: the centre alone moves the whole picture by 0.06.
    const uint32_t flash = strobing && (i / period) % 2 ? 0xC0C0C0 : 0x101010;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        const bool inCell = wholeFrame || (FlashColumn(x) == 1 && FlashRow(y) == 1);
        const uint32_t v = static_cast<uint32_t>((x / 8 + i / 4) % 64 + 40);  // a slow drift
        f[y * W + x] = inCell ? flash : v * 0x010101;
      }
    return f;
  }
};

std::vector<FlashSpan> Analyse(const Film& film, bool gentle, std::vector<bool>* same) {
  FlashAnalysis analysis;
  GentleFrames softener;
  for (int i = 0; i < film.Frames(); ++i) {
    const std::vector<uint32_t> frame = film.Frame(i);
    const uint32_t* shown = gentle ? softener.Apply(frame.data(), i / 60.0) : frame.data();
    if (same) same->push_back(std::equal(frame.begin(), frame.end(), shown));
    analysis.Add(MeasureFlashLevels(shown), i, i / 60.0);
  }
  analysis.Finish();
  return SpansOverLimit(analysis, 60);
}

TEST(GentleFrames, SoftenAStrobeToThreeFlashesASecondAndLeaveTheRest) {
  struct Case {
    bool wholeFrame;
    int period;
  };
  for (const Case c : {Case{false, 3}, Case{true, 2}, Case{true, 6}}) {
      Film film;
      const bool wholeFrame = c.wholeFrame;
      const int period = c.period;
      film.wholeFrame = wholeFrame;
      film.period = period;
      SCOPED_TRACE(std::string(wholeFrame ? "whole frame" : "centre cell") + ", flipping every " +
                   std::to_string(period) + " frames");
      const std::vector<FlashSpan> normal = Analyse(film, false, nullptr);
      ASSERT_FALSE(normal.empty());  // 10 or 5 flashes a second
      std::vector<bool> same;
      EXPECT_TRUE(Analyse(film, true, &same).empty());
      // The first frames (before a fourth flash could come) and the still end pass as they are.
      EXPECT_TRUE(same[0] && same[1] && same[2]);
      const int stillFrom = static_cast<int>(film.strobe * 60);
      int stillSame = 0;
      for (int i = stillFrom; i < film.Frames(); ++i) stillSame += same[i];
      EXPECT_GE(stillSame, film.Frames() - stillFrom - 60);  // once a second has passed
      EXPECT_TRUE(same.back());
    }
}

TEST(GentleFrames, ACornerFarFromTheStrobeKeepsItsPixels) {
  Film film;
  GentleFrames softener;
  int softened = 0;
  for (int i = 0; i < film.Frames(); ++i) {
    const std::vector<uint32_t> frame = film.Frame(i);
    const uint32_t* shown = softener.Apply(frame.data(), i / 60.0);
    softened += softener.Softened();
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) ASSERT_EQ(shown[y * W + x], frame[y * W + x]) << "frame " << i;
  }
  EXPECT_GT(softened, 30);  // most of the 2 s strobe
}

TEST(GentleFrames, FramesWithoutFastFlashesPassBitForBit) {
  // One flash a second (a white frame every 60) and a slow fade: nothing to soften.
  GentleFrames softener;
  for (int i = 0; i < 240; ++i) {
    std::vector<uint32_t> frame = Filled(static_cast<uint32_t>(i % 256) * 0x010101);
    if (i % 60 == 30) frame = Filled(0xFFFFFF);
    const uint32_t* shown = softener.Apply(frame.data(), i / 60.0);
    ASSERT_FALSE(softener.Softened()) << "frame " << i;
    ASSERT_TRUE(std::equal(frame.begin(), frame.end(), shown)) << "frame " << i;
  }
}

}  // namespace
