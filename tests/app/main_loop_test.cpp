#include <gtest/gtest.h>

#include <functional>

#include <vector>

#include "app/demo_clock.h"
#include "app/main_loop.h"
#include "display/gl_window.h"
#include "imaging/simd.h"
#include "platform/counter.h"
#include "support/show_times.h"

namespace {

constexpr uint32_t SENTINEL = 0xDEADBEEF;

// Each canvas pixel is distinct, so every frame pixel tells where it came from.
std::vector<uint32_t> NumberedCanvas() {
  std::vector<uint32_t> c(CANVAS_WIDTH * CANVAS_HEIGHT);
  for (size_t i = 0; i < c.size(); ++i) c[i] = static_cast<uint32_t>(i + 1);
  return c;
}

// The doublings on the plain path and on every vector level the processor has.
std::vector<int> SimdLevels() {
  std::vector<int> levels;
  for (int l = SIMD_PLAIN; l <= BestSimdLevel(); ++l) levels.push_back(l);
  return levels;
}

TEST(Doubling, EachPassWritesThreePixelsOfEveryBlock) {
  const std::vector<uint32_t> canvas = NumberedCanvas();
  struct Case {
    int phase;
    bool topRightNew;
    bool bottomLeftNew;
  };
  const int initial = ActiveSimdLevel();
  for (int level : SimdLevels())
  for (const Case& k : {Case{1, true, false}, Case{0, false, true}}) {
    SetSimdLevel(level);
    for (int top : {40, 63, 80}) {
      std::vector<uint32_t> frame(FRAME_WIDTH * FRAME_HEIGHT, SENTINEL);
      DoubleCanvas(canvas.data(), frame.data(), top, k.phase);
      int written = 0;
      for (int y = 0; y < FRAME_HEIGHT; ++y)
        for (int x = 0; x < FRAME_WIDTH; ++x) {
          const uint32_t got = frame[y * FRAME_WIDTH + x];
          const int dy = y - top;
          if (dy < 0 || dy >= 400) {
            ASSERT_EQ(got, SENTINEL) << "row " << y << " is outside the doubled area";
            continue;
          }
          const bool right = x & 1, bottom = dy & 1;
          const bool expectNew = (right == bottom) || (right ? k.topRightNew : k.bottomLeftNew);
          const uint32_t want = expectNew ? canvas[(dy / 2) * CANVAS_WIDTH + x / 2] : SENTINEL;
          ASSERT_EQ(got, want) << "level " << level << " phase " << k.phase << " top " << top << " at " << x
                               << "," << y;
          written += expectNew;
        }
      EXPECT_EQ(written, 192000);
    }
  }
  SetSimdLevel(initial);
}

TEST(Doubling, FullDoublingWritesEveryPixelOfRows40To439) {
  const std::vector<uint32_t> canvas = NumberedCanvas();
  const int initial = ActiveSimdLevel();
  for (int level : SimdLevels()) {
    SetSimdLevel(level);
    std::vector<uint32_t> frame(FRAME_WIDTH * FRAME_HEIGHT, SENTINEL);
    DoubleCanvasFull(canvas.data(), frame.data(), 40);
    for (int y = 0; y < FRAME_HEIGHT; ++y)
      for (int x = 0; x < FRAME_WIDTH; ++x) {
        const uint32_t want = (y < 40 || y >= 440) ? SENTINEL : canvas[((y - 40) / 2) * CANVAS_WIDTH + x / 2];
        ASSERT_EQ(frame[y * FRAME_WIDTH + x], want) << "level " << level << " at " << x << "," << y;
      }
  }
  SetSimdLevel(initial);
}

// The frame tests' show: its stacks set up once, the rest fresh for every test.
ShowState show;

class FrameTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    DirectDrawUseHeadless(true);
    static GLWindow window("test", FRAME_WIDTH, FRAME_HEIGHT, 0);
    show.screenStack.Setup(FRAME_WIDTH, FRAME_HEIGHT, 0);
    show.workStack.Setup(CANVAS_WIDTH, CANVAS_HEIGHT, 0);
  }
  void SetUp() override {
    ShowState fresh;
    fresh.screenStack = show.screenStack;
    fresh.workStack = show.workStack;
    show = fresh;
    quitRequested = 0;
    show.screenStack.Clear(SLOT_CANVAS, 0);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  static void Fill(uint32_t v) { show.screenStack.Clear(SLOT_CANVAS, v); }
  static bool FrameIs(uint32_t v) {
    const uint32_t* f = show.screenStack.Pixels(SLOT_CANVAS);
    for (int i = 0; i < FRAME_WIDTH * FRAME_HEIGHT; ++i)
      if (f[i] != v) return false;
    return true;
  }
};

// The three slides and the two one-shot clears, at the edges of their windows. The picture
// starts at row trunc(80 - (t - start) * 40): 80 when the slide's start is a float itself
// (today's 11.0 and 33.0), 79 when the first float after it lies above it.
TEST_F(FrameTest, SlidesAndClearsAtTheirWindowEdges) {
  using showtest::At;
  using showtest::Before;
  struct Case {
    float t;
    int top;
    bool cleared;
  };
  const double ball = BALL_SLIDE_TIME, logo = LOGO_SLIDE_TIME, last = CUE_TIMES[CUE_LAST_FLASH];
  auto firstRow = [](double start) { return static_cast<double>(At(start)) == start ? 80 : 79; };
  const Case cases[] = {
      {Before(ball), 40, false},
      {At(ball), firstRow(ball), true},
      {At(ball + 0.51), 59, true},  // 80 - 20.4
      {Before(ball + 1), 40, true},
      {At(BALL_SLIDE_CLEAR_TIME), 40, true},  // first frame in the second after the slide: the one-shot clear
      {At(BALL_SLIDE_CLEAR_TIME + 0.5), 40, false},  // ... and only once
      {At(BALL_SLIDE_CLEAR_TIME + 1), 40, false},
      {At(logo), firstRow(logo), true},
      {Before(logo + 1), 40, true},
      {At(logo + 1.5), 40, false},
      {At(LOGO_SLIDE_CLEAR_TIME), 40, true},
      {At(LOGO_SLIDE_CLEAR_TIME + 0.5), 40, false},
      {At(last + 0.01), 79, true},  // 80 - 0.4
      {At(last + 0.99), 40, true},
      {At(last + 1.01), 40, false},  // no clear follows the last flash's slide
      {END_TIME - 1, 40, false},
  };
  for (const Case& k : cases) {
    Fill(0x00123456);
    EXPECT_EQ(PlaceCanvas(show, k.t), k.top) << "t=" << k.t;
    EXPECT_EQ(show.canvasTop, k.top);
    EXPECT_EQ(FrameIs(0), k.cleared) << "t=" << k.t;
  }
}

// A loop driven by the virtual counter: each composition advances time by a fixed step.
struct LoopRecord {
  std::vector<float> composed;
  std::vector<float> presented;
  std::vector<int> phases;
  int escapeAtFrame = -1;
};
LoopRecord* record = nullptr;
int64_t stepTicks = 0;

void RecordCompose(ShowState& composing, float t) {
  record->composed.push_back(t);
  composing.workStack.Clear(SLOT_CANVAS, static_cast<uint32_t>(record->composed.size()));
  if (static_cast<int>(record->composed.size()) == record->escapeAtFrame)
    PostMessageA(windowHandle, WM_KEYDOWN, VK_ESCAPE, 0);
}
void RecordPresented(float t) {
  record->presented.push_back(t);
  record->phases.push_back(show.doublingPhase);
  CounterAdvance(stepTicks);
}
const std::function<void(float)> PRESENTED = RecordPresented;

TEST_F(FrameTest, RunsUntilNinetySecondsWithoutShowingTheLastFrame) {
  LoopRecord r;
  record = &r;
  CounterUseVirtual(1000);
  stepTicks = 250;  // 4 frames per second
  show.clock.Start();
  RunMainLoop(show, {RecordCompose, nullptr, &PRESENTED});
  CounterUseReal();
  ASSERT_FALSE(r.presented.empty());
  EXPECT_EQ(r.composed.back(), 90.0f);  // composed ...
  EXPECT_LT(r.presented.back(), 90.0f);  // ... but not shown
  EXPECT_EQ(r.composed.size(), r.presented.size() + 1);
  for (size_t i = 0; i < r.phases.size(); ++i) ASSERT_EQ(r.phases[i], i % 2 == 0 ? 1 : 0) << i;
  // The headless screen shows the last presented frame: its canvas value in the doubled area.
  int w = 0, h = 0;
  const uint32_t* screen = DirectDrawHeadlessScreen(&w, &h);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(screen[100 * w + 100], r.presented.size());
  EXPECT_EQ(screen[10 * w + 10], 0u);  // rows above canvasTop stay as set up
}

TEST_F(FrameTest, EscapeLetsTheCurrentFrameFinish) {
  LoopRecord r;
  r.escapeAtFrame = 3;
  record = &r;
  CounterUseVirtual(1000);
  stepTicks = 20;
  show.clock.Start();
  RunMainLoop(show, {RecordCompose, nullptr, &PRESENTED});
  CounterUseReal();
  EXPECT_EQ(show.quit, 1);  // the window's request moved into the show
  EXPECT_EQ(quitRequested, 0);
  EXPECT_EQ(r.composed.size(), 3u);
  EXPECT_EQ(r.presented.size(), 3u);  // the frame in progress was shown
  int w = 0;
  const uint32_t* screen = DirectDrawHeadlessScreen(&w, nullptr);
  EXPECT_EQ(screen[200 * w + 200], 3u);
}

void VolumeRecorder(float t) { record->composed.push_back(-t); }

TEST_F(FrameTest, VolumeStepRunsAfterTheEndTest) {
  LoopRecord r;
  record = &r;
  CounterUseVirtual(1);
  stepTicks = 45;
  show.clock.Start();
  RunMainLoop(show, {nullptr, VolumeRecorder, &PRESENTED});
  CounterUseReal();
  // times 0 and 45 get a volume step; 90 ends the loop before it
  EXPECT_EQ(r.composed, (std::vector<float>{-0.0f, -45.0f}));
}

}  // namespace
