#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "imaging/image.h"
#include "imaging/image_fixtures.h"
#include "render3d/rasterizers.h"

namespace {

constexpr int W = 320;
constexpr int H = 200;

struct Canvas {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(W * H, 0);
  int At(int x, int y) const { return BlueOf(pixels[y * W + x]); }
};

TEST(DrawLineAA, HorizontalLineWeights) {
  Canvas c;
  DrawLineAA(c.pixels.data(), W, 10, 20, 20, 20, 0xFFFFFF);
  EXPECT_EQ(c.pixels[20 * W + 10], 0x7E7E7Eu);  // end weight 127: 126 in each channel
  EXPECT_EQ(c.At(20, 20), 126);
  for (int x = 11; x <= 19; ++x) EXPECT_EQ(c.At(x, 20), 254) << x;
  for (int x = 0; x < W; ++x) EXPECT_EQ(c.At(x, 21), 0) << x;
  EXPECT_EQ(c.At(9, 20) + c.At(21, 20), 0);
}

TEST(DrawLineAA, ShortLinesDrawNothing) {
  Canvas c;
  DrawLineAA(c.pixels.data(), W, 10, 10, 10.4f, 10.6f, 0xFFFFFF);
  for (uint32_t p : c.pixels) ASSERT_EQ(p, 0u);
}

// Shallow when |trunc(dx)| > |trunc(dy)|: one vertical pair per column; otherwise one
// horizontal pair per row. (2,2)-(7.9,7) truncates to 5 by 5 and is steep, so nothing reaches
// row 8, where a shallow walk would blend its second end's lower pixel.
TEST(DrawLineAA, SteepAndShallowSplit) {
  Canvas steep;
  DrawLineAA(steep.pixels.data(), W, 2, 2, 7.9f, 7, 0xFFFFFF);
  for (int x = 0; x < W; ++x) EXPECT_EQ(steep.At(x, 8), 0) << x;
  for (int y = 2; y <= 7; ++y) {
    int first = -1, count = 0;
    for (int x = 0; x < 20; ++x)
      if (steep.At(x, y) != 0) {
        if (first < 0) first = x;
        ++count;
        EXPECT_LE(x - first, 1) << "row " << y;
      }
    EXPECT_GE(count, 1) << "row " << y;
  }

  Canvas shallow;
  DrawLineAA(shallow.pixels.data(), W, 2, 2, 8, 7, 0xFFFFFF);
  for (int x = 2; x <= 8; ++x) {
    int first = -1;
    for (int y = 0; y < 20; ++y)
      if (shallow.At(x, y) != 0) {
        if (first < 0) first = y;
        EXPECT_LE(y - first, 1) << "column " << x;
      }
    EXPECT_GE(first, 0) << "column " << x;
  }

  // A 45-degree line is steep: both ends keep half weight in their own row.
  Canvas diagonal;
  DrawLineAA(diagonal.pixels.data(), W, 5, 5, 10, 10, 0xFFFFFF);
  EXPECT_EQ(diagonal.At(5, 5), 126);
  EXPECT_EQ(diagonal.At(7, 7), 254);
  EXPECT_EQ(diagonal.At(8, 7), 0);
}

TEST(DrawLineAA, EndpointOrderDoesNotMatter) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> x(2, 318), y(2, 198);
  for (int i = 0; i < 300; ++i) {
    const int x0 = x(rng), y0 = y(rng), x1 = x(rng), y1 = y(rng);
    Canvas a, b;
    DrawLineAA(a.pixels.data(), W, x0, y0, x1, y1, 0x80FF40);
    DrawLineAA(b.pixels.data(), W, x1, y1, x0, y0, 0x80FF40);
    ASSERT_EQ(a.pixels, b.pixels) << x0 << "," << y0 << " " << x1 << "," << y1;
  }
}

// The Wu line written out plainly, one blend at a time, with the fractional part taken through
// a double floor: the definition the line drawers (their plain and vector blends, and the
// twice-over walk) must match pixel for pixel.
void ReferenceLineAA(std::vector<uint32_t>& pixels, float x0, float y0, float x1, float y1, uint32_t colour) {
  auto frac = [](float v) { return static_cast<float>(v - std::floor(static_cast<double>(v))); };
  const int cr = RedOf(colour), cg = GreenOf(colour), cb = BlueOf(colour);
  const bool steep = !(std::abs(static_cast<int>(x1 - x0)) > std::abs(static_cast<int>(y1 - y0)));
  if (static_cast<int>(x1 - x0) == 0 && static_cast<int>(y1 - y0) == 0) return;
  float m0 = steep ? y0 : x0, n0 = steep ? x0 : y0, m1 = steep ? y1 : x1, n1 = steep ? x1 : y1;
  if (m0 > m1) {
    std::swap(m0, m1);
    std::swap(n0, n1);
  }
  auto blend = [&](int m, int n, int a) {
    uint32_t& p = steep ? pixels[m * W + n] : pixels[n * W + m];
    const int r = RedOf(p), g = GreenOf(p), b = BlueOf(p);
    p = static_cast<uint32_t>((r + (((cr - r) * a) >> 8)) << 16 | (g + (((cg - g) * a) >> 8)) << 8 |
                              (b + (((cb - b) * a) >> 8)));
  };
  const float grad = (n1 - n0) / (m1 - m0);
  float me = static_cast<float>(std::floor(m0 + 0.5));
  float ne = n0 + grad * (me - m0);
  float gap = 1.0f - frac(static_cast<float>(m0 + 0.5));
  const int pm1 = static_cast<int>(me);
  blend(pm1, static_cast<int>(ne), static_cast<int>((1.0f - frac(ne)) * gap * 255.0f));
  blend(pm1, static_cast<int>(ne) + 1, static_cast<int>(frac(ne) * gap * 255.0f));
  float inter = ne + grad;
  me = static_cast<float>(std::floor(m1 + 0.5));
  ne = n1 + grad * (me - m1);
  gap = 1.0f - frac(static_cast<float>(m1 - 0.5));
  const int pm2 = static_cast<int>(me);
  blend(pm2, static_cast<int>(ne), static_cast<int>((1.0f - frac(ne)) * gap * 255.0f));
  blend(pm2, static_cast<int>(ne) + 1, static_cast<int>(frac(ne) * gap * 255.0f));
  for (int m = pm1 + 1; m < pm2; ++m) {
    const int f = static_cast<int>(frac(inter) * 255.0f);
    blend(m, static_cast<int>(inter), 255 - f);
    blend(m, static_cast<int>(inter) + 1, f);
    inter += grad;
  }
}

// Random lines over a random picture (top bytes set too, which every blend clears), long and
// short (ends within a pixel or two of each other), at whole and fractional positions, on
// every vector level: one line against the reference, the line twice over against the
// reference drawn twice.
TEST(DrawLineAA, MatchesTheReferenceOnEveryLevel) {
  fixtures::ForEachSimdLevel([](const std::string& level) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> x(2, 318), y(2, 198), near(-2.5f, 2.5f);
    std::vector<uint32_t> picture(W * H);
    for (uint32_t& p : picture) p = rng();
    for (int i = 0; i < 1500; ++i) {
      float x0 = x(rng), y0 = y(rng), x1 = x(rng), y1 = y(rng);
      if (i % 3 == 1) {
        x1 = std::clamp(x0 + near(rng), 2.0f, 318.0f);
        y1 = std::clamp(y0 + near(rng), 2.0f, 198.0f);
      }
      if (i % 2 == 0) {
        x0 = std::trunc(x0), y0 = std::trunc(y0), x1 = std::trunc(x1), y1 = std::trunc(y1);
      }
      const uint32_t colour = rng();
      std::vector<uint32_t> once = picture, twice = picture, reference = picture;
      DrawLineAA(once.data(), W, x0, y0, x1, y1, colour);
      DrawLineAATwice(twice.data(), W, x0, y0, x1, y1, colour);
      ReferenceLineAA(reference, x0, y0, x1, y1, colour);
      ASSERT_EQ(once, reference) << level << " " << x0 << "," << y0 << " " << x1 << "," << y1;
      ReferenceLineAA(reference, x0, y0, x1, y1, colour);
      ASSERT_EQ(twice, reference) << level << " twice " << x0 << "," << y0 << " " << x1 << "," << y1;
    }
  });
}

TEST(ClipLine, Cases) {
  struct Case {
    int in[4];
    bool visible;
    int out[4];
  };
  const Case cases[] = {
      {{10, 10, 100, 50}, true, {10, 10, 100, 50}},
      {{0, 0, 1, 100}, false, {}},
      {{0, 100, 100, 100}, true, {2, 100, 100, 100}},
      {{100, 100, 400, 100}, true, {318, 100, 100, 100}},  // endpoints come back exchanged
      {{160, -50, 160, 300}, true, {160, 198, 160, 2}},
      {{2, 2, 318, 198}, true, {2, 2, 318, 198}},
      {{-10, 210, 330, 210}, false, {}},
  };
  for (const Case& c : cases) {
    int x0 = c.in[0], y0 = c.in[1], x1 = c.in[2], y1 = c.in[3];
    ASSERT_EQ(ClipLine(x0, y0, x1, y1), c.visible) << c.in[0] << "," << c.in[1] << " " << c.in[2] << "," << c.in[3];
    if (!c.visible) continue;
    EXPECT_EQ(x0, c.out[0]);
    EXPECT_EQ(y0, c.out[1]);
    EXPECT_EQ(x1, c.out[2]);
    EXPECT_EQ(y1, c.out[3]);
  }
  EXPECT_EQ(OutCode(1, 199), CLIP_LEFT | CLIP_BOTTOM);
  EXPECT_EQ(OutCode(319, 1), CLIP_RIGHT | CLIP_TOP);
  EXPECT_TRUE(InsideClipRect(318, 198));
}

// Whatever survives clipping lies inside the rectangle, so a Wu line through it stays inside the
// 320x200 canvas (checked by the sanitizer build on the vector).
TEST(ClipLine, RandomSegmentsEndInsideTheRectangle) {
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> coord(-2000, 2000);
  Canvas c;
  for (int i = 0; i < 20000; ++i) {
    int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
    if (!ClipLine(x0, y0, x1, y1)) continue;
    ASSERT_TRUE(InsideClipRect(x0, y0)) << x0 << "," << y0;
    ASSERT_TRUE(InsideClipRect(x1, y1)) << x1 << "," << y1;
    DrawLineAA(c.pixels.data(), W, x0, y0, x1, y1, 0xFFFFFF);
  }
}

}  // namespace
