// The real composition at chosen times, after the real start-up: what the canvas shows, and
// which pictures, blurs, fades and words a frame draws. State that carries across frames (the
// rectangles of image 2, the plasma phases, the generator) differs from a real run here, so
// every check is one that holds whatever that state is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "app/demo_clock.h"
#include "app/main_loop.h"
#include "app/manifest.h"
#include "app/show.h"
#include "platform/crt_rand.h"
#include "show/show_state.h"
#include "imaging/trig.h"
#include "show/show_support.h"
#include "support/show_times.h"

namespace {

// Every time here is read from the show's cues and the moments hung off them, so a moved cue
// moves these tests with it; levels are checked at offsets where the product is not a whole
// number, so that the float clock's rounding cannot tip them.
using showtest::At;
using showtest::Before;
using showtest::Trace;
constexpr int C = SLOT_CANVAS;
constexpr double WORDS = CUE_TIMES[CUE_WORDS];
constexpr double BALL = CUE_TIMES[CUE_BALL];
constexpr double COMPETITIONS = CUE_TIMES[CUE_COMPETITIONS];
constexpr double SECOND_WORDS = CUE_TIMES[CUE_SECOND_WORDS];
constexpr double FACTS = CUE_TIMES[CUE_FACTS];
constexpr double CLOSING = CUE_TIMES[CUE_CLOSING_FADE];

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
  const int TITLE = IMAGE_TITLE, COMP = IMAGE_COMPETITIONS, FACT = IMAGE_FACTS, CRED = IMAGE_CREDITS,
            BYE = IMAGE_FAREWELL;
  const Case cases[] = {
      {0.0f, {{TITLE, 255}}},
      {Before(WORDS), {{TITLE, 255}}},
      {At(WORDS), {}},
      {At(COMPETITIONS), {{COMP, 255}}},
      {Before(SECOND_WORDS), {{COMP, 255}}},
      {At(SECOND_WORDS), {}},
      {At(FACTS), {{FACT, 0}}},
      {At(FACTS + 1.5), {{FACT, 47}}},  // 1.5 * 31.875 = 47.8
      {At(CLOSING), {{FACT, 255}}},
      {Before(FACTS_FADE_OUT_TIME), {{FACT, 255}}},
      {At(FACTS_FADE_OUT_TIME + 0.01), {{FACT, 254}}},               // 255 - 0.32
      {At(FACTS_FADE_OUT_TIME + 4.4), {{FACT, 114}}},                // 255 - 140.8
      {Before(CREDITS_IN_TIME), {{FACT, 63}}},                       // 255 - 6 * 32, plus a hair
      {At(CREDITS_IN_TIME + 0.1), {{FACT, 59}, {CRED, 6}}},          // 255 - 195.2, 6.4
      {At(CREDITS_IN_TIME + 3.6), {{FACT, -52}, {CRED, 230}}},       // 255 - 307.2, 230.4
      {At(BLACK_END), {{CRED, 256}}},                                // the facts are gone
      {At(CREDITS_OUT_TIME + 0.01), {{CRED, 254}}},                  // 255 - 0.64
      {At(CREDITS_OUT_TIME + 3.4), {{CRED, 37}}},                    // 255 - 217.6
      {At(FAREWELL_IN_TIME), {{BYE, 0}}},
      {At(FAREWELL_IN_TIME + 3.5), {{BYE, 446}}},                    // 3.5 * 127.5
      {At(FAREWELL_OUT_TIME + 0.01), {{BYE, 253}}},                  // 255 - 1.275
      {At(FAREWELL_OUT_TIME + 1.5), {{BYE, 63}}},                    // 255 - 191.25
      {At(FAREWELL_GONE_TIME), {}},
  };
  for (const Case& k : cases) {
    ComposeTraced(k.t);
    std::vector<std::pair<int, int>> got;
    for (const showtest::AddScaledCall& a : Trace::addScaled)
      if (a.dst == C && a.src != IMAGE_LOGO) got.push_back({a.src, a.level});
    EXPECT_EQ(got, k.pictures) << "t = " << k.t;
  }
  // The logo pulses from LOGO_SHOWN_TIME until 14 pi s at a level in 0..254.
  const float shown = At(LOGO_SHOWN_TIME), end = At(LOGO_END_TIME);
  for (float t : {Before(LOGO_SHOWN_TIME), shown, (shown + end) / 2, Before(LOGO_END_TIME), end}) {
    ComposeTraced(t);
    int logos = 0;
    for (const showtest::AddScaledCall& a : Trace::addScaled)
      if (a.src == IMAGE_LOGO) {
        ++logos;
        EXPECT_EQ(a.dst, C);
        EXPECT_GE(a.level, 0);
        EXPECT_LE(a.level, 254);
      }
    EXPECT_EQ(logos, t >= shown && t < end ? 1 : 0) << "t = " << t;
  }
}

// The blur pair runs once per frame before the ball's cue (step 18), from it to the shake's
// switch (step 24) and from 3 s before the facts (step 18 again); twice per frame from the
// competitions to the second words, where the competitions picture brings its own (step 17);
// never between the shake's switch and the blur's return. Rows when fmod(t, 2) >= 1.5, radius
// trunc(sin 2t * 15 + 16); columns when fmod(t, 3) >= 2.5, radius trunc(cos 2t * 15 + 16):
// the radii of the first cases are worked out by hand, the rest follow the same rule.
TEST_F(Timeline, BlurPairRunsTwicePerFrameFromTheCompetitionsToTheSecondWords) {
  struct Case {
    float t;
    int pairs;
    int rows, columns;  // the radius of each blur, 0 where it does not run, -1 by the rule
  };
  const Case cases[] = {
      {1.6f, 1, 15, 0},
      {2.6f, 1, 0, 23},
      {At(BALL - 1.0), 1, -1, -1},
      {Before(BALL), 1, -1, -1},
      {At(BALL), 1, -1, -1},
      {At(BALL + 3.0), 1, -1, -1},
      {Before(COMPETITIONS), 1, -1, -1},
      {At(COMPETITIONS), 2, -1, -1},
      {At(COMPETITIONS + 1.0), 2, -1, -1},
      {At(COMPETITIONS + 3.0), 2, -1, -1},
      {At(SECOND_WORDS - 0.6), 2, -1, -1},
      {Before(SECOND_WORDS), 2, -1, -1},
      {At(SECOND_WORDS), 1, -1, -1},
      {At(SECOND_WORDS + 1.4), 1, -1, -1},
      {At(SHAKE_SWITCH_TIME - 0.9), 1, -1, -1},
      {Before(SHAKE_SWITCH_TIME), 1, -1, -1},
      {At(SHAKE_SWITCH_TIME), 0, -1, -1},
      {At(CUE_TIMES[CUE_LOGO] + 2.5), 0, -1, -1},
      {At(BLUR_RETURN_TIME - 1.9), 0, -1, -1},
      {Before(BLUR_RETURN_TIME), 0, -1, -1},
      {At(BLUR_RETURN_TIME), 1, -1, -1},
      {At(FACTS + 3.1), 1, -1, -1},
      {END_TIME - 0.4f, 1, -1, -1},
  };
  for (const Case& k : cases) {
    const double t = k.t;
    const int rows = k.rows >= 0 ? k.rows : std::fmod(t, 2.0) >= 1.5 ? static_cast<int>(trig::Sin(2 * t) * 15 + 16) : 0;
    const int columns =
        k.columns >= 0 ? k.columns : std::fmod(t, 3.0) >= 2.5 ? static_cast<int>(trig::Cos(2 * t) * 15 + 16) : 0;
    ComposeTraced(k.t);
    std::vector<showtest::BlurCall> want;
    for (int i = 0; i < k.pairs; ++i) {
      if (rows) want.push_back({true, C, C, rows});
      if (columns) want.push_back({false, C, C, columns});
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

// From BLACK_START to BLACK_END (60 to 65.5 s) the canvas is cleared after the earlier steps:
// what shows is the facts picture fading out, the credits fading in from CREDITS_IN_TIME, and
// the star columns' grey dots, on black.
TEST_F(Timeline, BlackWithOnlyTheClosingPicturesAndStars) {
  LayerStack reference;
  reference.Setup(320, 200, 0);
  reference.AddBlank(320, 200, 0);
  reference.AddBlank(320, 200, 0);
  std::copy_n(Show().workStack.Pixels(IMAGE_FACTS), 320 * 200, reference.Pixels(0));
  std::copy_n(Show().workStack.Pixels(IMAGE_CREDITS), 320 * 200, reference.Pixels(1));
  int dotted = 0;
  for (double after : {0.0, 1.0, 2.0, 3.7, 5.4}) {
    const float t = At(BLACK_START + after);
    Compose(t);
    reference.Clear(C, 0);
    reference.AddScaled(C, 0, static_cast<int>(255 - (t - FACTS_FADE_OUT_TIME) * 32));
    if (t >= CREDITS_IN_TIME) reference.AddScaled(C, 1, static_cast<int>((t - CREDITS_IN_TIME) * 64));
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

// Step 45 fades the whole canvas to black over the last 8 s: amount trunc((t - 82) * 32), 255
// (all black) at 89.97 s. The earlier fade of step 35 (the closing cue's 8 s) is the only other.
TEST_F(Timeline, FadesToBlackReaching255BeforeTheEnd) {
  struct Case {
    float t;
    std::vector<int> amounts;
  };
  const float lastFade = At(FINAL_FADE_START);
  const Case cases[] = {
      {Before(CLOSING), {}},          {At(CLOSING), {0}},         {At(CLOSING + 3.5), {111}},
      {At(DARKEN_END), {}},           {Before(lastFade), {}},     {lastFade, {0}},
      {lastFade + 4.0f, {128}},       {lastFade + 7.9f, {252}},   {END_TIME - 0.03f, {255}},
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

  Compose(lastFade + 4.0f);  // a * 127 / 256: nothing above 126 survives, and the picture is still there
  const uint32_t* p = Canvas();
  int brightest = 0;
  for (int i = 0; i < 320 * 200; ++i) brightest = std::max({brightest, Red(p[i]), Green(p[i]), Blue(p[i])});
  EXPECT_LE(brightest, 126);
  EXPECT_GT(brightest, 0);

  Compose(END_TIME - 0.03f);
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
const WordGroupCase GROUPS[] = {
    {WORD_GROUP_1_FIRST, static_cast<int>(std::size(WORD_GROUP_1)), static_cast<float>(WORDS), 0.4f, Offsets1},
    {WORD_GROUP_2_FIRST, static_cast<int>(std::size(WORD_GROUP_2)), static_cast<float>(SECOND_WORDS), 0.4f, Offsets2},
    {WORD_GROUP_4_FIRST, static_cast<int>(std::size(WORD_GROUP_4)), static_cast<float>(CUE_TIMES[CUE_THIRD_WORDS]),
     0.42f, Offsets4}};
constexpr int THIRD_GROUP_END = WORD_GROUP_3_FIRST + static_cast<int>(std::size(WORD_GROUP_3));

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

// Over the whole show, no operation reads the third word group, and every word drawn is one
// whose time has come.
TEST_F(Timeline, ThirdWordGroupIsNeverDrawn) {
  for (int frame = 0; frame < static_cast<int>(END_TIME) * 10; ++frame) {
    const float t = static_cast<float>(frame) / 10.0f;
    ComposeTraced(t);
    for (const showtest::SpriteCall& s : Trace::sprites) {
      ASSERT_FALSE(s.sprite >= WORD_GROUP_3_FIRST && s.sprite < THIRD_GROUP_END)
          << "word image " << s.sprite << " drawn at " << t;
      const bool due = std::any_of(std::begin(GROUPS), std::end(GROUPS), [&](const WordGroupCase& g) {
        const int i = s.sprite - g.firstImage;
        return i >= 0 && i < g.words && t >= g.start + static_cast<float>(i) * g.spacing;
      });
      ASSERT_TRUE(due) << "image " << s.sprite << " drawn at " << t;
    }
    for (const showtest::AddScaledCall& a : Trace::addScaled)
      ASSERT_FALSE(a.src >= WORD_GROUP_3_FIRST && a.src < THIRD_GROUP_END) << "image " << a.src << " added at " << t;
  }
}

// Just after 0.2 s into the first words (where the single-precision size argument
// 10 - (t - start) * 50 has crossed 0) the first word is at its natural size: its picture's lit
// pixels, and nothing else outside the star columns, appear with the picture's centre on
// (160 + dx, 100 + dy).
TEST_F(Timeline, FirstWordAppearsAtItsPlace) {
  const float start = static_cast<float>(WORDS);
  float t = start + 0.2f;
  while (10.0f - (t - start) * 50.0f >= 0.0f) t = std::nextafter(t, INFINITY);
  Show().workStack.Clear(C, 0);
  Show().clock.time = t;
  BlockWordsAndStars(Show(), t);
  const int first = WORD_GROUP_1_FIRST;
  const int w = Show().workStack.Width(first), h = Show().workStack.Height(first);
  const int left = static_cast<int>(160 + Show().wordOffsets1[0].dx - w * 0.5);
  const int top = static_cast<int>(100 + Show().wordOffsets1[0].dy - h * 0.5);
  const uint32_t* word = Show().workStack.Pixels(first);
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

// The 3D object: outlines straight into the canvas (its image and trail stay black) from the
// ball's cue, filled into its image with the brighter light a second later, nothing drawn
// outside the ball's cue..the competitions' cue.
TEST_F(Timeline, ObjectAsOutlinesFromItsCueAndFilledASecondLater) {
  auto render = [](float t) {
    Show().workStack.Clear(C, 0);
    Show().workStack.Clear(IMAGE_OBJECT, 0);
    Show().workStack.Clear(IMAGE_TRAIL, 0);
    Show().clock.time = t;
    const uint32_t randBefore = Show().randState;
    Block3D(Show(), t);
    struct {
      int canvasLit, trailLit;
      bool drewRandom;
    } r{0, 0, Show().randState != randBefore};
    for (int i = 0; i < 320 * 200; ++i) {
      r.canvasLit += Show().workStack.Pixels(C)[i] != 0;
      r.trailLit += Show().workStack.Pixels(IMAGE_TRAIL)[i] != 0;
    }
    return r;
  };
  for (float t : {At(BALL - 0.1), At(COMPETITIONS), At(COMPETITIONS + 3.4)}) {
    const auto r = render(t);
    EXPECT_EQ(r.canvasLit, 0) << t;
    EXPECT_EQ(r.trailLit, 0) << t;
    EXPECT_FALSE(r.drewRandom) << "the flicker draws only while the object is shown; t = " << t;
  }
  Show().spiky.SetRenderMode(1, 0xbfbfbf);  // as start-up left it: the earlier cases passed the filling
  for (float t : {At(BALL), At(BALL + 0.4), Before(BALL_FILLED_TIME)}) {
    const auto r = render(t);
    EXPECT_EQ(Show().spiky.polygonMode, 0) << t;
    EXPECT_EQ(Show().spiky.litColour, 0xbfbfbf) << t;
    EXPECT_EQ(r.trailLit, 0) << "outlines go straight into the canvas; t = " << t;
    EXPECT_GT(r.canvasLit, 50) << t;
    EXPECT_TRUE(r.drewRandom);
  }
  // How much of the filled object shows depends on its pose (a frame with the lit faces turned
  // away halves to nothing in the trail), and the pose at these times moves with the cue: the
  // trail and canvas are counted over the three frames together.
  int trailLit = 0, canvasLit = 0;
  for (float t : {At(BALL_FILLED_TIME), At(BALL + 3.4), Before(COMPETITIONS)}) {
    const auto r = render(t);
    EXPECT_EQ(Show().spiky.polygonMode, 1) << t;
    EXPECT_EQ(Show().spiky.litColour, 0xffffff) << t;
    EXPECT_TRUE(r.drewRandom) << "the object is shown up to the competitions' cue; t = " << t;
    trailLit += r.trailLit;
    canvasLit += r.canvasLit;
  }
  EXPECT_GT(trailLit, 200) << "filled faces go through image 6 and its trail";
  EXPECT_GT(canvasLit, 0);
}

}  // namespace
