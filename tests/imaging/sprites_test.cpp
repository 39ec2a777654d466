#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "imaging/layer_stack.h"
#include "reference_ops.h"

namespace {

TEST(Sprites, DrawSpriteMatchesReference) {
  std::vector<fixtures::Case> cases;
  for (int mode : {int(DRAW_ALPHA), int(DRAW_ADD), int(DRAW_SUBTRACT), int(DRAW_OPAQUE), int(DRAW_KEYED), 7})
    for (int sprite : {4, 5, 6, 7})
      for (int dst : {int(SLOT_CANVAS), 6})
        for (auto [x, y] : {std::pair{-5, 3}, {300, 190}, {-36, -22}, {0, 0}, {319, 199}, {-40, 0}, {90, 50}, {-3, 199}})
          for (int level : {-5, 0, 1, 128, 255, 300}) {
            if ((mode == DRAW_ALPHA || mode == DRAW_OPAQUE) && level != 128) continue;  // level unused
            cases.push_back({"DrawSprite mode " + std::to_string(mode) + " sprite " + std::to_string(sprite) + " at " +
                                 std::to_string(x) + "," + std::to_string(y) + " level " + std::to_string(level),
                             BOTH((s.SetDrawMode(sprite, mode), s.DrawSprite(dst, sprite, x, y, level)),
                                  (s.SetDrawMode(sprite, mode), ref::DrawSprite(s, dst, sprite, x, y, level)))});
          }
  fixtures::RunAgainstReference(cases);
}

TEST(Sprites, DrawSpriteScaledMatchesReference) {
  std::vector<fixtures::Case> cases;
  for (int sprite : {4, 5, 6, 7})
    for (float scale : {10.0f, 0.0f, 0.3f, 2.7f, -3.5f, -10.0f, -22.9f, -23.0f, -30.0f, 7.77f})
      for (auto [cx, cy] : {std::pair{160, 100}, {0, 0}, {319, 199}, {-20, 50}, {170, 119}})
        for (int level : {255, 128, 0, -3, 400})
          cases.push_back({"Scaled sprite " + std::to_string(sprite) + " scale " + std::to_string(scale) + " at " +
                               std::to_string(cx) + "," + std::to_string(cy) + " level " + std::to_string(level),
                           BOTH((s.SetDrawMode(sprite, DRAW_ADD), s.DrawSpriteScaled(SLOT_CANVAS, sprite, cx, cy, scale, level)),
                                (s.SetDrawMode(sprite, DRAW_ADD),
                                 ref::DrawSpriteScaled(s, SLOT_CANVAS, sprite, cx, cy, scale, level)))});
  for (int mode : {int(DRAW_ALPHA), int(DRAW_SUBTRACT), int(DRAW_OPAQUE)})
    cases.push_back({"Scaled sprite, mode " + std::to_string(mode) + " draws nothing",
                     BOTH((s.SetDrawMode(6, mode), s.DrawSpriteScaled(SLOT_CANVAS, 6, 160, 100, 0.0f, 255)),
                          (s.SetDrawMode(6, mode)))});
  fixtures::RunAgainstReference(cases);
}

struct Scene {
  LayerStack s;
  Scene(int sw, int sh, uint32_t color, int mode) {
    s.Setup(320, 200, 0);
    s.AddBlank(sw, sh, color);
    s.SetDrawMode(0, mode);
  }
  uint32_t& At(int x, int y) { return s.Pixels(SLOT_CANVAS)[y * 320 + x]; }
};

TEST(Sprites, AlphaAddAndSubtractRules) {
  {  // alpha 0 keeps d * 255 >> 8, alpha 255 takes s * 255 >> 8; both clear the top byte
    Scene t(2, 1, 0x00102030, DRAW_ALPHA);
    t.s.Pixels(0)[1] = 0xFF102030;
    t.At(10, 10) = 0xAAFF8001;
    t.At(11, 10) = 0xAAFF8001;
    t.s.DrawSprite(SLOT_CANVAS, 0, 10, 10, -100);
    EXPECT_EQ(t.At(10, 10), 0x00FE7F00u);
    EXPECT_EQ(t.At(11, 10), 0x000F1F2Fu);
  }
  {  // additive: level 0 or below adds nothing; 300 adds as is, top byte included
    Scene t(3, 2, 0x40102030, DRAW_ADD);
    t.s.DrawSprite(SLOT_CANVAS, 0, 0, 0, 0);
    t.s.DrawSprite(SLOT_CANVAS, 0, 0, 0, -7);
    EXPECT_EQ(t.At(0, 0), 0u);
    t.s.DrawSprite(SLOT_CANVAS, 0, 0, 0, 300);
    EXPECT_EQ(t.At(2, 1), 0x40102030u);
    t.s.DrawSprite(SLOT_CANVAS, 0, 0, 0, 0x30 + 255 - 0x30);  // level 255 again: doubles
    EXPECT_EQ(t.At(2, 1), 0x80204060u);
    t.s.Clear(SLOT_CANVAS, 0);
    t.s.DrawSprite(SLOT_CANVAS, 0, 0, 0, 255 - 0x18);  // every byte loses 0x18
    EXPECT_EQ(t.At(0, 0), 0x28000818u);
  }
  {  // opaque and keyed sprites draw nothing
    for (int mode : {int(DRAW_OPAQUE), int(DRAW_KEYED)}) {
      Scene t(3, 3, 0x00FFFFFF, mode);
      t.s.DrawSprite(SLOT_CANVAS, 0, 1, 1, 255);
      EXPECT_EQ(t.At(1, 1), 0u);
    }
  }
}

// At x = -5 the additive sprite is cut at the left edge; the subtractive one bounds only
// the linear index, so its first five columns land at the right end of the row above.
TEST(Sprites, SubtractiveSpriteWrapsIntoTheRowAbove) {
  for (int mode : {int(DRAW_ADD), int(DRAW_SUBTRACT)}) {
    Scene t(8, 2, 0, mode);
    for (int i = 0; i < 16; ++i) t.s.Pixels(0)[i] = static_cast<uint32_t>(i + 1);  // blue = index + 1
    t.s.Clear(SLOT_CANVAS, mode == DRAW_ADD ? 0 : 0x00000080);
    t.s.DrawSprite(SLOT_CANVAS, 0, -5, 10, 255);
    for (int j = 0; j < 2; ++j) {
      for (int i = 0; i < 8; ++i) {
        const uint32_t v = static_cast<uint32_t>(j * 8 + i + 1);
        if (i >= 5) {
          EXPECT_EQ(t.At(i - 5, 10 + j), mode == DRAW_ADD ? v : 0x80 - v) << mode << " " << i << "," << j;
        } else if (mode == DRAW_SUBTRACT) {
          EXPECT_EQ(t.At(320 - 5 + i, 9 + j), 0x80 - v) << i << "," << j;
        } else {
          EXPECT_EQ(t.At(320 - 5 + i, 9 + j), 0u) << i << "," << j;
        }
      }
    }
  }
}

TEST(Sprites, ScaledSpriteSwapsRedAndBlueAndScalesAboutTheCentre) {
  // Scale 0: a 40x20 pure-red sprite adds pure blue over 40x20 at (cx - 20, cy - 10).
  Scene t(40, 20, 0x00FF0000, DRAW_ADD);
  t.s.DrawSpriteScaled(SLOT_CANVAS, 0, 100, 50, 0.0f, 255);
  for (int y = 30; y < 80; ++y)
    for (int x = 60; x < 140; ++x) {
      const bool inside = x >= 80 && x < 120 && y >= 40 && y < 60;
      ASSERT_EQ(t.At(x, y), inside ? 0x000000FFu : 0u) << x << "," << y;
    }

  // A sprite 20 high: scale -20 draws nothing, -10 draws 20x10 (half width and height)
  // centred on the same point.
  Scene h(40, 20, 0x00000010, DRAW_ADD);
  h.s.DrawSpriteScaled(SLOT_CANVAS, 0, 100, 50, -20.0f, 255);
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(h.s.Pixels(SLOT_CANVAS)[i], 0u);
  h.s.DrawSpriteScaled(SLOT_CANVAS, 0, 100, 50, -10.0f, 255);
  int minX = 999, maxX = -1, minY = 999, maxY = -1;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x)
      if (h.At(x, y) != 0) {
        EXPECT_EQ(h.At(x, y), 0x00100000u);
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
  EXPECT_EQ(minX, 90);
  EXPECT_EQ(maxX, 109);
  EXPECT_EQ(minY, 45);
  EXPECT_EQ(maxY, 54);
}

// The float column and row accumulators can round up to the sprite's width or height on the
// last column or row (cols or rows just above a whole number). The sampled position is held
// at the last column and row, so the rightmost drawn pixel of such a row shows the sprite's
// last column (not the first pixel of the next row, nor memory past the sprite), and the
// bottom row its last row. Sprite pixel (c, r) is green r + 1, blue c + 1; drawn, the blue
// lands in red.
TEST(Sprites, ScaledSpriteHoldsItsLastColumnAndRow) {
  struct Row {
    int sw, sh;
    float scale;
    bool columnOverrun;
  } rows[] = {{12, 15, 7.50000191f, true}, {30, 6, -0.799999714f, true}, {3, 102, 7.00000763f, false},
              {5, 115, -5.99999237f, false}};
  for (const Row& r : rows) {
    const float nrows = r.sh + r.scale, ncols = r.sw + r.sw * r.scale / r.sh;
    const float stepY = r.sh / nrows, stepX = r.sw / ncols;
    float fx = 0, fy = 0;
    int lastX = 0, lastY = 0;
    for (int i = 0; i < ncols; ++i, fx += stepX) lastX = static_cast<int>(fx);
    for (int j = 0; j < nrows; ++j, fy += stepY) lastY = static_cast<int>(fy);
    ASSERT_EQ(r.columnOverrun ? lastX : lastY, r.columnOverrun ? r.sw : r.sh) << "the case must round up";

    LayerStack s;
    s.Setup(320, 200, 0);
    s.AddBlank(r.sw, r.sh, 0);
    for (int y = 0; y < r.sh; ++y)
      for (int x = 0; x < r.sw; ++x) s.Pixels(0)[y * r.sw + x] = static_cast<uint32_t>((y + 1) << 8 | (x + 1));
    s.SetDrawMode(0, DRAW_ADD);
    s.DrawSpriteScaled(SLOT_CANVAS, 0, 160, 100, r.scale, 255);
    int maxRed = 0, maxGreen = 0, rowsDrawn = 0;
    for (int y = 0; y < 200; ++y) {
      int rightmost = -1;
      for (int x = 0; x < 320; ++x) {
        const uint32_t p = s.Pixels(SLOT_CANVAS)[y * 320 + x];
        if (p == 0) continue;
        rightmost = x;
        ASSERT_EQ(p & 0xFF, 0u);
        maxRed = std::max(maxRed, RedOf(p));
        maxGreen = std::max(maxGreen, GreenOf(p));
      }
      if (rightmost < 0) continue;
      ++rowsDrawn;
      if (r.columnOverrun) {
        EXPECT_EQ(RedOf(s.Pixels(SLOT_CANVAS)[y * 320 + rightmost]), r.sw) << "row " << y;
      }
    }
    EXPECT_GT(rowsDrawn, 0);
    EXPECT_EQ(maxRed, r.sw);
    EXPECT_EQ(maxGreen, r.sh);
  }
}

// A sweep of odd sprite sizes and scales, each sprite allocated to its exact size: the
// sanitizer build catches any read past a sprite or write past the canvas. Every added word
// is the sprite's colour 0x010203 with red and blue exchanged, so each pixel is k times
// 0x030201, saturated per channel.
TEST(Sprites, ScaledSpriteSweepOfOddSizes) {
  LayerStack s;
  s.Setup(320, 200, 0);
  for (int sw = 1; sw <= 41; sw += 2)
    for (int sh = 1; sh <= 31; sh += 3) {
      s.AddBlank(sw, sh, 0x00010203);
      const int sprite = s.count - 1;
      s.SetDrawMode(sprite, DRAW_ADD);
      for (float scale = -static_cast<float>(sh) + 0.05f; scale <= 10.0f; scale += 0.37f)
        for (auto [cx, cy] : {std::pair{160, 100}, {0, 0}, {319, 199}})
          s.DrawSpriteScaled(SLOT_CANVAS, sprite, cx, cy, scale, 255);
    }
  for (int i = 0; i < 64000; ++i) {
    const uint32_t p = s.Pixels(SLOT_CANVAS)[i];
    const int k = BlueOf(p);
    ASSERT_EQ(p >> 24, 0u);
    ASSERT_EQ(GreenOf(p), std::min(2 * k, 255)) << std::hex << p;
    ASSERT_EQ(RedOf(p), std::min(3 * k, 255)) << std::hex << p;
  }
}

}  // namespace
