// The real composition at chosen times, after the real start-up: what the canvas shows, and
// which pictures, blurs, fades and words a frame draws. State that carries across frames (the
// rectangles of image 2, the plasma phases, the generator) differs from a real run here, so
// every check is one that holds whatever that state is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "app/demo_clock.h"
#include "app/main_loop.h"
#include "app/manifest.h"
#include "app/show.h"
#include "platform/crt_rand.h"
#include "show/show_state.h"
#include "show/show_support.h"

namespace {

using showtest::Trace;
constexpr int C = SLOT_CANVAS;

class Timeline : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_CONTENT();
    StartShowOnce();
    Trace::Clear();
  }
  void TearDown() override { Trace::Stop(); }

  // Composes t with the image operations recorded.
  static void ComposeTraced(float t) {
    Trace::Start();
    Compose(t);
    Trace::Stop();
  }

  static const uint32_t* Canvas() { return Show().workStack.Pixels(C); }
};

// Step 19 whitens the whole canvas (amount 255 gives 0xFEFEFE; the title added on top only
// saturates it), then the shake moves it by dx, dy in -3..2 and leaves black strips behind;
// only the stars' grey dots can land there, in their columns.
TEST_F(Timeline, StartsWhiteWithTheShakesBlackBorder) {
  const std::vector<bool> starColumn = StarColumns(0.0f);
  int framesWithBorder = 0;
  for (int call = 0; call < 12; ++call) {
    Compose(0.0f);
    const uint32_t* p = Canvas();
    int left = 320, right = 0, top = 200, bottom = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x)
        if (Red(p[y * 320 + x]) >= 0xfe && Green(p[y * 320 + x]) >= 0xfe && Blue(p[y * 320 + x]) >= 0xfe) {
          left = std::min(left, x), right = std::max(right, x + 1);
          top = std::min(top, y), bottom = std::max(bottom, y + 1);
        }
    // The white block touches three or four edges: the strip is on one side per axis.
    ASSERT_TRUE(left == 0 || right == 320) << left << ".." << right;
    ASSERT_TRUE(top == 0 || bottom == 200) << top << ".." << bottom;
    EXPECT_LE(left, 2);
    EXPECT_GE(right, 317);
    EXPECT_LE(top, 2);
    EXPECT_GE(bottom, 197);
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const uint32_t v = p[y * 320 + x];
        if (x >= left && x < right && y >= top && y < bottom) {
          ASSERT_TRUE(Red(v) >= 0xfe && Green(v) >= 0xfe && Blue(v) >= 0xfe) << std::hex << v << " at " << x << "," << y;
        } else {
          ASSERT_TRUE(v == 0 || (starColumn[x] && Grey(v))) << std::hex << v << " in the border at " << std::dec << x
                                                            << "," << y;
        }
      }
    framesWithBorder += (right - left) * (bottom - top) < 320 * 200;
  }
  EXPECT_GT(framesWithBorder, 0) << "the shake never uncovered a border";
}

// Pictures added onto the canvas: (image, level as passed) for each time. Levels outside
// 0..255 are passed as computed; the operation clamps them.
TEST_F(Timeline, PicturesAtTheirTimesAndLevels) {
  struct Case {
    float t;
    std::vector<std::pair<int, int>> pictures;
  };
  const float justBefore5_3 = std::nextafter(5.3f, 0.0f);
  const Case cases[] = {
      {0.0f, {{5, 255}}},
      {justBefore5_3, {{5, 255}}},
      {5.3f, {}},
      {16.6f, {{8, 255}}},
      {22.1f, {{8, 255}}},
      {22.2f, {}},
      {44.5f, {{9, 0}}},
      {46.0f, {{9, 47}}},  // 1.5 * 31.875 = 47.8
      {52.5f, {{9, 255}}},
      {55.5f, {{9, 255}}},
      {60.0f, {{9, 111}}},  // 255 - 4.5 * 32
      {61.5f, {{9, 63}, {10, 0}}},
      {65.0f, {{9, -49}, {10, 224}}},
      {65.5f, {{10, 256}}},
      {68.5f, {{10, 255}}},
      {72.0f, {{10, 31}}},
      {72.5f, {{69, 0}}},
      {76.0f, {{69, 446}}},  // 3.5 * 127.5
      {80.5f, {{69, 255}}},
      {82.0f, {{69, 63}}},
      {82.5f, {}},
  };
  for (const Case& k : cases) {
    ComposeTraced(k.t);
    std::vector<std::pair<int, int>> got;
    for (const showtest::AddScaledCall& a : Trace::addScaled)
      if (a.dst == C && a.src != 4) got.push_back({a.src, a.level});
    EXPECT_EQ(got, k.pictures) << "t = " << k.t;
  }
  // The logo pulses in 33.5 <= t < 43.98229715026 at a level in 0..254.
  constexpr double LOGO_END = 43.98229715026;
  float below = static_cast<float>(LOGO_END), above = below;
  if (below < LOGO_END)
    above = std::nextafter(below, 100.0f);
  else
    below = std::nextafter(above, 0.0f);
  for (float t : {33.4f, 33.5f, 38.0f, below, above, 44.0f}) {
    ComposeTraced(t);
    int logos = 0;
    for (const showtest::AddScaledCall& a : Trace::addScaled)
      if (a.src == 4) {
        ++logos;
        EXPECT_EQ(a.dst, C);
        EXPECT_GE(a.level, 0);
        EXPECT_LE(a.level, 254);
      }
    EXPECT_EQ(logos, t >= 33.5f && t <= below ? 1 : 0) << "t = " << t;
  }
}

// The blur pair runs once per frame before 10.6 s (step 18), from 10.6 s to 32.5 s (step
// 24) and from 41.5 s (step 18 again); twice per frame from 16.6 to 22.2 s, where the
// competitions picture brings its own (step 17); never from 32.5 to 41.5 s. Rows when
// fmod(t, 2) >= 1.5, radius trunc(sin 2t * 15 + 16); columns when fmod(t, 3) >= 2.5, radius
// trunc(cos 2t * 15 + 16).
TEST_F(Timeline, BlurPairRunsTwicePerFrameFrom16_6To22_2) {
  struct Case {
    float t;
    int pairs;
    int rows, columns;  // the radius of each blur, 0 where it does not run
  };
  const Case cases[] = {
      {1.6f, 1, 15, 0},  {2.6f, 1, 0, 23},  {9.6f, 1, 21, 0},  {13.6f, 1, 29, 0},  {17.6f, 2, 7, 3},
      {19.6f, 2, 30, 0}, {21.6f, 2, 5, 0},  {23.6f, 1, 14, 1}, {31.6f, 1, 21, 0},  {32.5f, 0, 0, 7},
      {35.6f, 0, 29, 0}, {39.6f, 0, 6, 0},  {41.5f, 1, 30, 19}, {47.6f, 1, 28, 24}, {89.6f, 1, 14, 1},
  };
  for (const Case& k : cases) {
    ComposeTraced(k.t);
    std::vector<showtest::BlurCall> want;
    for (int i = 0; i < k.pairs; ++i) {
      if (k.rows) want.push_back({true, C, C, k.rows});
      if (k.columns) want.push_back({false, C, C, k.columns});
    }
    ASSERT_EQ(Trace::blurs.size(), want.size()) << "t = " << k.t;
    for (size_t i = 0; i < want.size(); ++i) {
      const showtest::BlurCall& g = Trace::blurs[i];
      EXPECT_EQ(g.rows, want[i].rows) << "t = " << k.t << " call " << i;
      EXPECT_EQ(g.src, C);
      EXPECT_EQ(g.dst, C);
      EXPECT_EQ(g.radius, want[i].radius) << "t = " << k.t << " call " << i;
      EXPECT_GE(g.radius, 1);
      EXPECT_LE(g.radius, 31);
    }
  }
}

// From 60 to 65.5 s the canvas is cleared after the earlier steps: what shows is the facts
// picture (image 9) fading out, the credits (image 10) fading in from 61.5 s, and the star
// columns' grey dots, on black.
TEST_F(Timeline, BlackWithOnlyTheClosingPicturesAndStarsFrom60To65_5) {
  LayerStack reference;
  reference.Setup(320, 200, 0);
  reference.AddBlank(320, 200, 0);
  reference.AddBlank(320, 200, 0);
  std::copy_n(Show().workStack.Pixels(9), 320 * 200, reference.Pixels(0));
  std::copy_n(Show().workStack.Pixels(10), 320 * 200, reference.Pixels(1));
  int dotted = 0;
  for (float t : {60.0f, 61.0f, 62.0f, 63.7f, 65.4f}) {
    Compose(t);
    reference.Clear(C, 0);
    reference.AddScaled(C, 0, static_cast<int>(255 - (t - 55.5) * 32));
    if (t >= 61.5f) reference.AddScaled(C, 1, static_cast<int>((t - 61.5) * 64));
    const std::vector<bool> starColumn = StarColumns(t);
    const uint32_t* got = Canvas();
    const uint32_t* want = reference.Pixels(C);
    for (int i = 0; i < 320 * 200; ++i) {
      if (!starColumn[i % 320]) {
        ASSERT_EQ(got[i], want[i]) << "t = " << t << " at " << i % 320 << "," << i / 320;
      } else {
        const int g = Red(got[i]) - Red(want[i]);
        ASSERT_TRUE(g >= 0 && Green(got[i]) >= Green(want[i]) && Blue(got[i]) >= Blue(want[i]))
            << "t = " << t << " star column " << i % 320 << " lost picture light at row " << i / 320;
        dotted += got[i] != want[i];
      }
    }
  }
  EXPECT_GT(dotted, 0) << "no star dot in five frames";
}

// Step 45 fades the whole canvas to black from 82 s: amount trunc((t - 82) * 32), 255 (all
// black) at 89.97 s. The earlier fade of step 35 (52.5..60.5 s) is the only other one.
TEST_F(Timeline, FadesToBlackReaching255At89_97) {
  struct Case {
    float t;
    std::vector<int> amounts;
  };
  const Case cases[] = {
      {52.4f, {}}, {52.5f, {0}}, {56.0f, {111}}, {60.5f, {}}, {81.9f, {}}, {82.0f, {0}}, {86.0f, {128}},
      {89.9f, {252}}, {89.97f, {255}},
  };
  for (const Case& k : cases) {
    ComposeTraced(k.t);
    std::vector<int> got;
    for (const showtest::CrossFadeCall& f : Trace::crossFades)
      if (f.b == SLOT_BLACK) {
        EXPECT_EQ(f.dst, C);
        EXPECT_EQ(f.a, C);
        got.push_back(f.amount);
      }
    EXPECT_EQ(got, k.amounts) << "t = " << k.t;
  }

  Compose(86.0f);  // a * 127 / 256: nothing above 126 survives, and the picture is still there
  const uint32_t* p = Canvas();
  int brightest = 0;
  for (int i = 0; i < 320 * 200; ++i) brightest = std::max({brightest, Red(p[i]), Green(p[i]), Blue(p[i])});
  EXPECT_LE(brightest, 126);
  EXPECT_GT(brightest, 0);

  Compose(89.97f);
  EXPECT_TRUE(std::all_of(Canvas(), Canvas() + 320 * 200, [](uint32_t v) { return v == 0; }));
}

struct WordGroupCase {
  int firstImage, words;
  float start, spacing;
  const WordOffset* (*offsets)();  // the group's table in the started show
};
const WordOffset* Offsets1() { return Show().wordOffsets1; }
const WordOffset* Offsets2() { return Show().wordOffsets2; }
const WordOffset* Offsets4() { return Show().wordOffsets4; }
const WordGroupCase GROUPS[] = {{12, 20, 5.3f, 0.4f, Offsets1},
                                {32, 10, 22.2f, 0.4f, Offsets2},
                                {49, 20, 27.5f, 0.42f, Offsets4}};

// Each word is drawn from its start time on (start + i * spacing in single precision), at the
// canvas centre plus its offset, 10 pixels taller than its picture at its start; not a frame
// earlier.
TEST_F(Timeline, WordsStartAtTheirTimes) {
  for (const WordGroupCase& g : GROUPS)
    for (int i = 0; i < g.words; ++i) {
      const float start = g.start + static_cast<float>(i) * g.spacing;
      const int image = g.firstImage + i;
      for (float t : {std::nextafter(start, 0.0f), start}) {
        ComposeTraced(t);
        const auto call = std::find_if(Trace::sprites.begin(), Trace::sprites.end(),
                                       [&](const showtest::SpriteCall& s) { return s.sprite == image; });
        if (t < start) {
          EXPECT_TRUE(call == Trace::sprites.end()) << "image " << image << " drawn before " << start;
          continue;
        }
        ASSERT_TRUE(call != Trace::sprites.end()) << "image " << image << " not drawn at " << start;
        EXPECT_EQ(call->dst, C);
        EXPECT_EQ(call->cx, 160 + g.offsets()[i].dx) << "image " << image;
        EXPECT_EQ(call->cy, 100 + g.offsets()[i].dy) << "image " << image;
        EXPECT_EQ(call->scale, 10.0f) << "image " << image;
        EXPECT_EQ(call->level, 255);
      }
    }
}

// Over the whole show, no operation reads the third word group (images 42..48), and every
// word drawn is one whose time has come.
TEST_F(Timeline, ThirdWordGroupIsNeverDrawn) {
  for (int frame = 0; frame < 90 * 10; ++frame) {
    const float t = static_cast<float>(frame) / 10.0f;
    ComposeTraced(t);
    for (const showtest::SpriteCall& s : Trace::sprites) {
      ASSERT_FALSE(s.sprite >= 42 && s.sprite <= 48) << "word image " << s.sprite << " drawn at " << t;
      const bool due = std::any_of(std::begin(GROUPS), std::end(GROUPS), [&](const WordGroupCase& g) {
        const int i = s.sprite - g.firstImage;
        return i >= 0 && i < g.words && t >= g.start + static_cast<float>(i) * g.spacing;
      });
      ASSERT_TRUE(due) << "image " << s.sprite << " drawn at " << t;
    }
    for (const showtest::AddScaledCall& a : Trace::addScaled)
      ASSERT_FALSE(a.src >= 42 && a.src <= 48) << "image " << a.src << " added at " << t;
  }
}

// Just after 5.5 s (where the single-precision size argument 10 - (t - 5.3) * 50 has crossed 0)
// the first word is at its natural size: its picture's lit pixels, and nothing else outside
// the star columns, appear with the picture's centre on (160 + dx, 100 + dy).
TEST_F(Timeline, FirstWordAppearsAtItsPlace) {
  const float t = std::nextafter(5.5f, 6.0f);
  Show().workStack.Clear(C, 0);
  Show().clock.time = t;
  BlockWordsAndStars(Show(), t);
  const int w = Show().workStack.Width(12), h = Show().workStack.Height(12);
  const int left = static_cast<int>(160 + Show().wordOffsets1[0].dx - w * 0.5);
  const int top = static_cast<int>(100 + Show().wordOffsets1[0].dy - h * 0.5);
  const uint32_t* word = Show().workStack.Pixels(12);
  const std::vector<bool> starColumn = StarColumns(t);
  int lit = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      if (starColumn[x]) continue;
      const bool inside = x >= left && x < left + w && y >= top && y < top + h;
      const bool wordLit = inside && (word[(y - top) * w + (x - left)] & 0xffffff) != 0;
      ASSERT_EQ(Canvas()[y * 320 + x] != 0, wordLit) << x << "," << y;
      lit += wordLit;
    }
  EXPECT_GT(lit, 20);
}

// The 3D object: outlines straight into the canvas (image 6 and its trail stay black) from
// 10.6 s, filled into image 6 with the brighter light from 11.6 s, nothing drawn outside
// 10.6..16.6 s.
TEST_F(Timeline, ObjectAsOutlinesFrom10_6AndFilledFrom11_6) {
  auto render = [](float t) {
    Show().workStack.Clear(C, 0);
    Show().workStack.Clear(6, 0);
    Show().workStack.Clear(7, 0);
    Show().clock.time = t;
    const uint32_t randBefore = Show().randState;
    Block3D(Show(), t);
    struct {
      int canvasLit, trailLit;
      bool drewRandom;
    } r{0, 0, Show().randState != randBefore};
    for (int i = 0; i < 320 * 200; ++i) {
      r.canvasLit += Show().workStack.Pixels(C)[i] != 0;
      r.trailLit += Show().workStack.Pixels(7)[i] != 0;
    }
    return r;
  };
  for (float t : {10.5f, 16.6f, 20.0f}) {
    const auto r = render(t);
    EXPECT_EQ(r.canvasLit, 0) << t;
    EXPECT_EQ(r.trailLit, 0) << t;
    EXPECT_FALSE(r.drewRandom) << "the flicker draws only while the object is shown; t = " << t;
  }
  Show().spiky.SetRenderMode(1, 0xbfbfbf);  // as start-up left it: the earlier cases passed 11.6 s
  for (float t : {10.6f, 11.0f, std::nextafter(11.6f, 0.0f)}) {
    const auto r = render(t);
    EXPECT_EQ(Show().spiky.polygonMode, 0) << t;
    EXPECT_EQ(Show().spiky.litColour, 0xbfbfbf) << t;
    EXPECT_EQ(r.trailLit, 0) << "outlines go straight into the canvas; t = " << t;
    EXPECT_GT(r.canvasLit, 50) << t;
    EXPECT_TRUE(r.drewRandom);
  }
  for (float t : {11.6f, 14.0f, std::nextafter(16.6f, 0.0f)}) {
    const auto r = render(t);
    EXPECT_EQ(Show().spiky.polygonMode, 1) << t;
    EXPECT_EQ(Show().spiky.litColour, 0xffffff) << t;
    EXPECT_GT(r.trailLit, 200) << "filled faces go through image 6 and its trail; t = " << t;
    EXPECT_GT(r.canvasLit, 0) << t;
  }
}

}  // namespace
