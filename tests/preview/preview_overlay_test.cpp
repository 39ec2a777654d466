/*
 * Checks the overlay in two stages: layer calls and the control's state become lines of text, then
 * DrawOverlay writes lines into a 640x480 frame. The text is compared exactly where it is fixed,
 * and the drawing only by which rows change.
 */
#include "preview/preview_overlay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "app/show_constants.h"

namespace {

// Fills args from the front; places without a given value stay zero.
LayerCall Call(LayerOp op, std::vector<int> args) {
  LayerCall c{op, {}};
  for (size_t i = 0; i < args.size(); ++i) c.args[i] = args[i];
  return c;
}

// Seven calls give six entries: both scaled sprites are counted in one "words 2", at the place of
// the first, although a cross fade lies between them. Image 57 appears by its number.
TEST(PreviewOverlay, NamesTheFramesOperationsAndCountsTheWords) {
  const std::vector<LayerCall> calls = {
      Call(OP_BLUR_ROWS, {-1, -1, 320, 200, 12}),      Call(OP_ADD_SCALED, {-1, IMAGE_LOGO, 130}),
      Call(OP_DRAW_SPRITE_SCALED, {-1, 12, 160, 100, 255}), Call(OP_CROSS_FADE, {-1, -1, SLOT_WHITE, 200}),
      Call(OP_DRAW_SPRITE_SCALED, {-1, 13, 160, 100, 255}), Call(OP_CROSS_FADE, {-1, -1, SLOT_BLACK, 8}),
      Call(OP_ADD_SCALED, {-1, 57, 255}),
  };
  EXPECT_EQ(DescribeCalls(calls),
            (std::vector<std::string>{"blur rows 12", "add logo 130", "words 2", "flash 200", "to black 8",
                                      "add image 57 255"}));
}

TEST(PreviewOverlay, LinesSayTimeFrameCueAndLoopAndStayInTheBars) {
  PreviewControl control(5399);
  // Four frames into the ball's cue, wherever the show's constants put it.
  control.frame = PreviewFrameAt(CUE_TIMES[CUE_BALL], 5399) + 4;
  control.paused = true;
  control.loopStart = 600;
  std::vector<LayerCall> many(40, Call(OP_BLUR_COLUMNS, {-1, -1, 320, 200, 31}));
  const std::vector<std::string> lines = OverlayLines(control, many);
  // Also guards the indexing of lines[0] to lines[3] below.
  ASSERT_GE(lines.size(), 5u);  // the steps wrap onto more than one line
  char first[80], second[80];
  std::snprintf(first, sizeof first, "%.3f s  frame %lld of 5399  1x paused", control.frame / 60.0,
                static_cast<long long>(control.frame));
  std::snprintf(second, sizeof second, "cue: ball (from %.3f s)", CUE_TIMES[CUE_BALL]);
  EXPECT_EQ(lines[0], first);
  EXPECT_EQ(lines[1], second);
  EXPECT_EQ(lines[2], "loop: 10.000 s to unset (needs an end after its start)");
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;

  // Written into the bars only while the picture (rows 40..439) keeps its pixels.
  std::vector<uint32_t> frame(640 * 480, 0x808080);
  DrawOverlay(frame.data(), {lines[0], lines[1], lines[2], lines[3]});
  int changedTop = 0, changedBottom = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      // Any pixel that is no longer the grey fill counts as drawn.
      if (frame[y * 640 + x] == 0x808080) continue;
      if (y < 40) ++changedTop;
      else if (y >= 440) ++changedBottom;
      else ADD_FAILURE() << "overlay pixel in the picture at " << x << "," << y;
    }
  // Four lines must reach both bars, not just the top one.
  EXPECT_GT(changedTop, 0);
  EXPECT_GT(changedBottom, 0);
}

}  // namespace
