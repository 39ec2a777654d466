#include "preview/preview_overlay.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/show_constants.h"

namespace {

LayerCall Call(LayerOp op, std::vector<int> args) {
  LayerCall c{op, {}};
  for (size_t i = 0; i < args.size(); ++i) c.args[i] = args[i];
  return c;
}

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
  control.frame = 640;
  control.paused = true;
  control.loopStart = 600;
  std::vector<LayerCall> many(40, Call(OP_BLUR_COLUMNS, {-1, -1, 320, 200, 31}));
  const std::vector<std::string> lines = OverlayLines(control, many);
  ASSERT_GE(lines.size(), 5u);  // the steps wrap onto more than one line
  EXPECT_EQ(lines[0], "10.667 s  frame 640 of 5399  1x paused");
  EXPECT_EQ(lines[1], "cue: ball (from 10.600 s)");
  EXPECT_EQ(lines[2], "loop: 10.000 s to unset (needs an end after its start)");
  for (const std::string& line : lines) EXPECT_LE(line.size(), 79u) << line;

  // Written into the bars only while the picture (rows 40..439) keeps its pixels.
  std::vector<uint32_t> frame(640 * 480, 0x808080);
  DrawOverlay(frame.data(), {lines[0], lines[1], lines[2], lines[3]});
  int changedTop = 0, changedBottom = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      if (frame[y * 640 + x] == 0x808080) continue;
      if (y < 40) ++changedTop;
      else if (y >= 440) ++changedBottom;
      else ADD_FAILURE() << "overlay pixel in the picture at " << x << "," << y;
    }
  EXPECT_GT(changedTop, 0);
  EXPECT_GT(changedBottom, 0);
}

}  // namespace
