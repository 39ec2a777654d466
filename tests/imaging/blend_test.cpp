#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "imaging/layer_stack.h"
#include "platform/crt_rand.h"
#include "reference_ops.h"

namespace {

TEST(Blend, MatchesReferenceOnRandomImages) {
  std::vector<fixtures::Case> cases;
  for (int mode : {DRAW_OPAQUE, DRAW_KEYED, DRAW_ADD})
    for (bool palettised : {false, true})
      for (auto [dst, src] : {std::pair<int, int>{1, 0}, {SLOT_CANVAS, 2}, {1, 1}, {6, 0}})
        cases.push_back({"Copy mode " + std::to_string(mode) + (palettised ? " palettised" : "") + " " +
                             std::to_string(dst) + "<-" + std::to_string(src),
                         BOTH((s.SetDrawMode(src, mode), s.Resolve(src)->palettised = palettised, s.Copy(dst, src)),
                              (s.SetDrawMode(src, mode), s.Resolve(src)->palettised = palettised,
                               ref::Copy(s, dst, src)))});
  for (int amount : {-5, 0, 1, 128, 254, 255, 300})
    for (auto [dst, a, b] : {std::tuple<int, int, int>{2, 0, 1}, {0, 0, 1}, {1, 0, 1}, {SLOT_CANVAS, SLOT_CANVAS, SLOT_WHITE}})
      cases.push_back({"CrossFade " + std::to_string(amount) + " dst " + std::to_string(dst),
                       BOTH(s.CrossFade(dst, a, b, amount), ref::CrossFade(s, dst, a, b, amount))});
  for (auto [dst, src] : {std::pair<int, int>{SLOT_CANVAS, 0}, {0, 6}, {1, 1}})
    cases.push_back({"AddImage " + std::to_string(src), BOTH(s.AddImage(dst, src), ref::AddImage(s, dst, src))});
  for (int level : {-1, 0, 1, 77, 128, 255, 999})
    for (int src : {0, 6, 4, int(SLOT_WHITE)}) {
      cases.push_back({"AddScaled " + std::to_string(level) + " from " + std::to_string(src),
                       BOTH(s.AddScaled(SLOT_CANVAS, src, level), ref::AddScaled(s, SLOT_CANVAS, src, level))});
      cases.push_back({"SubtractScaled " + std::to_string(level) + " from " + std::to_string(src),
                       BOTH(s.SubtractScaled(SLOT_CANVAS, src, level), ref::SubtractScaled(s, SLOT_CANVAS, src, level))});
    }
  for (int level : {-1000, -256, -255, -254, -1, 0, 1, 127, 128, 254, 255, 256, 300, 509, 510, 511, 1000})
    for (auto [dst, src] : {std::pair{0, 0}, {1, 2}, {0, 7}})
      cases.push_back({"Solarize " + std::to_string(level) + " " + std::to_string(dst) + "<-" + std::to_string(src),
                       BOTH(s.Solarize(dst, src, level), ref::Solarize(s, dst, src, level))});
  for (auto [dst, src, x, y] : {std::tuple<int, int, int, int>{SLOT_CANVAS, 3, 3, 0}, {SLOT_CANVAS, 3, -3, 2}, {SLOT_CANVAS, 3, 2, -3},
                                {SLOT_CANVAS, 3, 0, 0}, {SLOT_CANVAS, 3, 400, 0}, {SLOT_CANVAS, 3, -320, -200},
                                {0, 0, 2, 1}, {0, 0, -2, -1}, {0, 0, 0, 0}, {4, 4, 1, 1}, {4, 4, -3, 2}})
    cases.push_back({"BlitOffset " + std::to_string(dst) + "<-" + std::to_string(src) + " " + std::to_string(x) + "," +
                         std::to_string(y),
                     BOTH(s.BlitOffset(dst, src, x, y), ref::BlitOffset(s, dst, src, x, y))});
  for (int passes : {-1, 0, 1, 3, 6})
    for (auto [dst, src] : {std::pair{1, 0}, {2, 2}, {7, 6}})
      cases.push_back({"Feedback " + std::to_string(passes) + " " + std::to_string(dst) + "," + std::to_string(src),
                       BOTH(s.Feedback(dst, src, passes), ref::Feedback(s, dst, src, passes))});
  for (auto [x, y, w, h] : {std::tuple{-10, 5, 20, 30}, {310, 190, 50, 50}, {0, 0, 0, 10}, {5, 5, -3, 4},
                            {100, 20, 29, 29}, {-50, -50, 500, 400}, {320, 0, 5, 5}})
    for (uint32_t color : {0xFFFFFFu, 0x80402010u, 0x01010101u})
      cases.push_back({"AddRect " + std::to_string(x) + "," + std::to_string(y),
                       BOTH(s.AddRect(2, x, y, w, h, color), ref::AddRect(s, 2, x, y, w, h, color))});
  for (uint32_t tint : {0xAFAFAFu, 0x3F3F3Fu, 0xFFFFFFFFu, 0u, 0x123456u})
    for (int dst : {0, 4, 5, 7})
      cases.push_back({"Noise " + std::to_string(tint) + " into " + std::to_string(dst),
                       BOTH(s.Noise(dst, tint, crt::randState), ref::Noise(s, dst, tint))});
  for (int op = 0; op < 3; ++op)
    for (auto [dst, src] : {std::pair{0, 1}, {0, 2}, {1, 6}, {3, 3}}) {
      auto fast = [=](LayerStack& s) {
        Image& a = *s.Resolve(dst);
        const Image& b = *s.Resolve(src);
        if (op == 0) a.AddFrom(b);
        if (op == 1) a.XorFrom(b);
        if (op == 2) a.AndFrom(b);
      };
      auto slow = [=](LayerStack& s) { ref::Combine(*s.Resolve(dst), *s.Resolve(src), op); };
      cases.push_back({"Combine op " + std::to_string(op) + " " + std::to_string(dst) + "<-" + std::to_string(src), fast, slow});
    }
  fixtures::RunAgainstReference(cases);
}

// Small stacks whose pixels are set by hand, for the results the timeline depends on.
struct Small {
  LayerStack s;
  Small() {
    s.Setup(320, 200, 0);
    s.AddBlank(320, 200, 0);  // 0
    s.AddBlank(320, 200, 0);  // 1
    s.AddBlank(100, 2, 0);    // 2
  }
  uint32_t* P(int i) { return s.Pixels(i); }
};

TEST(Blend, CrossFadeWeightsSumTo255AndClampTheAmount) {
  struct Row {
    int amount;
    uint32_t a, b, want;
  } rows[] = {
      {300, 0x00000000, 0xFFFFFFFF, 0x00FEFEFE},  // as 255: white b gives 0xFEFEFE, top byte 0
      {255, 0x00123456, 0x00FFFFFF, 0x00FEFEFE},
      {-5, 0xFFFFFFFF, 0x00000000, 0x00FEFEFE},   // as 0: (a * 255) >> 8
      {128, 0x00FF0000, 0x000000FF, 0x007E007F},  // red 255*127 >> 8, blue 255*128 >> 8
  };
  for (const Row& r : rows) {
    Small t;
    t.P(0)[5] = r.a;
    t.P(1)[5] = r.b;
    t.s.CrossFade(SLOT_CANVAS, 0, 1, r.amount);
    EXPECT_EQ(t.P(SLOT_CANVAS)[5], r.want) << "amount " << r.amount;
  }
}

TEST(Blend, TopByteAndStrideRules) {
  Small t;
  // AddImage saturates all four bytes, the top byte too.
  t.P(0)[0] = 0xF0F0F0F0;
  t.P(1)[0] = 0x20202020;
  t.s.AddImage(0, 1);
  EXPECT_EQ(t.P(0)[0], 0xFFFFFFFFu);

  // AddScaled drops the source's top byte and keeps the destination's; it writes with the
  // canvas's 320-pixel stride, so a 100-wide source's row 1 lands at 320..419.
  t.s.Clear(SLOT_CANVAS, 0xAB000000);
  t.s.Clear(2, 0xFF102030);
  t.s.AddScaled(SLOT_CANVAS, 2, 300);
  const uint32_t scaled = 0xAB000000u | ScalePixel(0xFF102030u, 255);
  EXPECT_EQ(t.P(SLOT_CANVAS)[320], scaled);
  EXPECT_EQ(t.P(SLOT_CANVAS)[419], scaled);
  EXPECT_EQ(t.P(SLOT_CANVAS)[420], 0xAB000000u);
  EXPECT_EQ(t.P(SLOT_CANVAS)[100], 0xAB000000u);
  t.s.AddScaled(SLOT_CANVAS, 2, -7);  // a negative level adds nothing
  EXPECT_EQ(t.P(SLOT_CANVAS)[320], scaled);

  // Solarize: level 0 copies the channels and keeps dst's top byte; level 128 maps 0 to
  // 128 and 255 to 127.
  t.P(0)[1] = 0x7F00FF80;
  t.P(1)[1] = 0xEE00FF80;
  t.s.Solarize(1, 0, 0);
  EXPECT_EQ(t.P(1)[1], 0xEE00FF80u);
  t.s.Solarize(1, 0, 128);
  EXPECT_EQ(t.P(1)[1], 0xEE807F00u);

  // Image combinations test the whole source word: a source of only a top byte still adds.
  t.P(0)[2] = 0x00102030;
  t.P(1)[2] = 0x01000000;
  t.s.Resolve(0)->AddFrom(*t.s.Resolve(1));
  EXPECT_EQ(t.P(0)[2], 0x00102030u);
  t.P(0)[2] = 0x55102030;
  t.s.Resolve(0)->AddFrom(*t.s.Resolve(1));
  EXPECT_EQ(t.P(0)[2], 0x00102030u);  // written, so the top byte is cleared
  t.P(0)[3] = 0x55102030;
  t.P(1)[3] = 0;
  t.s.Resolve(0)->AndFrom(*t.s.Resolve(1));
  EXPECT_EQ(t.P(0)[3], 0x55102030u);  // a zero source leaves it alone
  t.s.Resolve(0)->XorFrom(*t.s.Resolve(0));
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(t.P(0)[i], 0u);
}

TEST(Blend, CopyKeyedFeedbackBlitAndRectangles) {
  Small t;
  // Keyed copy: zero source pixels leave the destination, and dst takes the mode.
  t.s.Clear(0, 0x00112233);
  t.P(0)[7] = 0;
  t.s.Clear(1, 0x00ABCDEF);
  t.s.SetDrawMode(0, DRAW_KEYED);
  t.s.Copy(1, 0);
  EXPECT_EQ(t.P(1)[7], 0x00ABCDEFu);
  EXPECT_EQ(t.P(1)[8], 0x00112233u);
  EXPECT_EQ(t.s.GetDrawMode(1), DRAW_KEYED);

  // Feedback with no passes only copies dst into src.
  t.s.Clear(0, 0x01020304);
  t.s.Clear(1, 0x00FFFFFF);
  t.s.Feedback(0, 1, 0);
  EXPECT_EQ(t.P(1)[123], 0x01020304u);
  EXPECT_EQ(t.P(0)[123], 0x01020304u);
  // One pass: ((s & 0xFEFEFE) + (d & 0xFEFEFE)) >> 1, top byte dropped.
  t.s.Clear(1, 0x00FFFFFF);
  t.s.Feedback(0, 1, 1);
  EXPECT_EQ(t.P(0)[0], (0xFEFEFEu + 0x020204u) >> 1);
  EXPECT_EQ(t.P(1)[0], t.P(0)[0]);

  // BlitOffset by x = 3 leaves columns 0..2 and drops the source's last three columns.
  for (int i = 0; i < 64000; ++i) t.P(0)[i] = static_cast<uint32_t>(i % 320) + 1;
  t.s.Clear(SLOT_CANVAS, 0xDEAD);
  t.s.BlitOffset(SLOT_CANVAS, 0, 3, 0);
  for (int y : {0, 199}) {
    for (int x = 0; x < 3; ++x) EXPECT_EQ(t.P(SLOT_CANVAS)[y * 320 + x], 0xDEADu);
    EXPECT_EQ(t.P(SLOT_CANVAS)[y * 320 + 3], 1u);
    EXPECT_EQ(t.P(SLOT_CANVAS)[y * 320 + 319], 317u);
  }

  // AddRect at x = -10, w = 20 touches columns 0..9 only.
  t.s.Clear(1, 0);
  t.s.AddRect(1, -10, 4, 20, 2, 0x00010203);
  for (int y = 3; y <= 6; ++y)
    for (int x = 0; x < 12; ++x)
      EXPECT_EQ(t.P(1)[y * 320 + x], (y == 4 || y == 5) && x < 10 ? 0x00010203u : 0u) << x << "," << y;
}

TEST(Blend, NoiseDrawsOneNumberPerPixelLastPixelFirst) {
  LayerStack s;
  s.Setup(4, 3, 0);
  crt::srand(1);
  s.Noise(SLOT_CANVAS, 0x00FF00FF, crt::randState);
  const uint32_t after = crt::randState;
  crt::srand(1);
  for (int k = 11; k >= 0; --k) {
    const uint32_t d = static_cast<uint32_t>(crt::rand() % 255);
    EXPECT_EQ(s.Pixels(SLOT_CANVAS)[k], d << 16 | d) << k;
  }
  EXPECT_EQ(after, crt::randState);
}

}  // namespace

namespace {

// Pairs of Images of different sizes, which the show never passes: each operation keeps to
// what both buffers hold (the sanitizer build checks it), and where the definition is in
// bounds the result is unchanged.
TEST(Blend, MismatchedSizesStayInsideTheBuffers) {
  LayerStack s;
  fixtures::Build(s, 11);
  const int small = 7, tiny = 5, sprite = 4;
  for (int a : {small, tiny, sprite, 0})
    for (int b : {small, tiny, sprite, 0}) {
      s.Copy(a, b);
      s.CrossFade(a, b, 0, 100);
      s.CrossFade(0, a, b, 100);
      s.AddImage(a, b);
      s.AddScaled(a, b, 200);
      s.SubtractScaled(a, b, 200);
      s.Solarize(a, b, 77);
      s.BlitOffset(a, b, 3, -2);
      s.BlitOffset(a, b, -300, 150);
      s.Feedback(a, b, 2);
      s.Resolve(a)->AddFrom(*s.Resolve(b));
      s.Resolve(a)->XorFrom(*s.Resolve(b));
      s.Resolve(a)->AndFrom(*s.Resolve(b));
      s.DrawSprite(a, b, -3, 4, 200);
      s.SetDrawMode(b, DRAW_SUBTRACT);
      s.DrawSprite(a, b, -3, 4, 200);
      s.SetDrawMode(b, DRAW_ADD);
      s.DrawSpriteScaled(a, b, 2, 3, 4.5f, 255);
    }
  s.AddRect(tiny, -100, -100, 1 << 30, 1 << 30, 0x010101);
  s.AddRect(sprite, 2147483600, 5, 100, 100, 0x010101);
  s.SprinkleColumn(sprite, -36, 0, 64, 0.0f, crt::randState);
  s.SprinkleColumn(tiny, 0, 0, 64, 0.0f, crt::randState);
  s.SprinkleColumn(sprite, 2, 0, 0, 0.0f, crt::randState);
  s.AddBlank(700, 3, 0);
  PlasmaPhases phases;
  s.SinePlasma(s.count - 1, 0.0f, phases);
  s.SinePlasma(tiny, 0.0f, phases);
  // The 1x1 image's single pixel was written by the plasma: rows + columns of a 1x1 image.
  const uint32_t v = s.plasmaRows[0] + s.plasmaColumns[0];
  EXPECT_EQ(s.Pixels(tiny)[0], (v << 16) | (v << 8) | v);
}

}  // namespace
