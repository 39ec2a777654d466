#include <gtest/gtest.h>

#include <vector>

#include "render3d/object3d.h"
#include "render3d/rasterizers.h"
#include "test_support.h"

namespace {

using testing_support::CountNonZero;
using testing_support::SetupStack;

ClipPolygon MakePolygon(const std::vector<ScreenVertex>& points) {
  ClipPolygon p;
  p.AllocScreenPoints(SCREEN_POLYGON_POINTS);
  for (size_t i = 0; i < points.size(); ++i) p.screenPoints[i] = points[i];
  p.screenCount = static_cast<int>(points.size());
  p.antiAlias = 1;
  return p;
}

ScreenVertex P(int x, int y, int z = -50, int u = 0, int v = 0) {
  ScreenVertex s;
  s.x = x;
  s.y = y;
  s.z = z;
  s.u = u;
  s.v = v;
  return s;
}

// Edges p0-p1 and p1-p2 are blended twice, the closing edge once. Pixel (11, 11) takes weight
// 127 from a line of slope 1/2 starting at (10, 10): 126 after one blend, 126 + (129 * 127 >> 8)
// = 189 after two. A fully covered pixel stays at 254.
TEST(DrawWire, EdgesButTheLastAreBlendedTwice) {
  std::vector<uint32_t> canvas(320 * 200, 0);
  MakePolygon({P(10, 10), P(50, 30), P(10, 50)}).DrawWire(canvas.data(), 0xFFFFFF);
  EXPECT_EQ(canvas[11 * 320 + 11], 0xBDBDBDu);  // 189: first edge, twice
  EXPECT_EQ(canvas[30 * 320 + 10], 0xFEFEFEu);  // 254: closing vertical edge

  std::vector<uint32_t> closing(320 * 200, 0);
  MakePolygon({P(10, 10), P(10, 50), P(50, 30)}).DrawWire(closing.data(), 0xFFFFFF);
  EXPECT_EQ(closing[11 * 320 + 11], 0x7E7E7Eu);  // 126: closing edge, once
  EXPECT_EQ(closing[30 * 320 + 10], 0xFEFEFEu);  // 254 on a twice-drawn edge too

  // A two-point polygon draws its edge (three times); a one-point polygon nothing.
  std::vector<uint32_t> two(320 * 200, 0);
  MakePolygon({P(10, 10), P(10, 50)}).DrawWire(two.data(), 0xFFFFFF);
  EXPECT_EQ(two[30 * 320 + 10], 0xFEFEFEu);
  std::vector<uint32_t> one(320 * 200, 0);
  MakePolygon({P(10, 10)}).DrawWire(one.data(), 0xFFFFFF);
  EXPECT_EQ(CountNonZero(one.data(), 64000), 0);

  // Without anti-aliasing: plain lines through the same clipped endpoints, in the exact colour.
  std::vector<uint32_t> plain(320 * 200, 0);
  ClipPolygon p = MakePolygon({P(1, 10), P(100, 10), P(10, 100)});
  p.antiAlias = 0;
  p.DrawWire(plain.data(), 0x123456);
  EXPECT_EQ(plain[10 * 320 + 2], 0x123456u);  // the corner (1, 10) moved onto x = 2
  EXPECT_EQ(plain[10 * 320 + 50], 0x123456u);
  EXPECT_EQ(plain[10 * 320 + 1], 0u);
  EXPECT_EQ(plain[11 * 320 + 50], 0u);
}

TEST(DrawFlat, FanOrderAndTooFewPoints) {
  LayerStack layers;
  SetupStack(layers);
  // Five points with distinct depths: the fan (p0,p1,p2), (p0,p2,p3), (p0,p3,p4) drawn in that
  // order leaves exactly these pixels and depths.
  const std::vector<ScreenVertex> pts = {P(100, 20, -40), P(180, 40, -90), P(200, 120, -60), P(120, 180, -75),
                                         P(60, 100, -50)};
  MakePolygon(pts).DrawFlat(layers, 6, 0xABCDEF);
  std::vector<uint32_t> expected(64000, 0);
  std::vector<int32_t> drawnDepth(ZBuffer::entries, ZBuffer::entries + 64000);
  ZBuffer::Clear(64000);
  for (int i = 0; i < 3; ++i)
    FillTriangleFlat(expected.data(), 320, 200, pts[0].x, pts[0].y, pts[0].z, pts[i + 1].x, pts[i + 1].y,
                     pts[i + 1].z, pts[i + 2].x, pts[i + 2].y, pts[i + 2].z, 0xABCDEF);
  EXPECT_EQ(std::vector<uint32_t>(layers.Pixels(6), layers.Pixels(6) + 64000), expected);
  EXPECT_EQ(drawnDepth, std::vector<int32_t>(ZBuffer::entries, ZBuffer::entries + 64000));

  // Two points: nothing in the filled modes.
  LayerStack fresh;
  SetupStack(fresh);
  fresh.AddBlank(256, 256, 0xFFFFFF);  // texture 8
  fresh.AddBlank(3, 3, 0xFFFFFF);      // sprite 9
  fresh.SetDrawMode(9, DRAW_ADD);
  const ClipPolygon line = MakePolygon({P(10, 10), P(100, 100)});
  line.DrawFlat(fresh, 6, 0xFFFFFF);
  line.DrawGouraud(fresh, 6, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF);
  line.DrawTextured(fresh, 6, 8);
  line.DrawVertexSprites(fresh, 6, 9, 255);
  EXPECT_EQ(CountNonZero(fresh.Pixels(6), 64000), 0);
}

TEST(DrawGouraud, FanColoursAndUnmirroredPositions) {
  LayerStack flat, shaded;
  SetupStack(flat);
  SetupStack(shaded);
  const ClipPolygon quad = MakePolygon({P(20, 20), P(120, 20), P(120, 120), P(20, 120)});
  quad.DrawGouraud(shaded, 6, 0xFF0000, 0x0000FF, 0x0000FF);
  ZBuffer::Clear(64000);
  quad.DrawFlat(flat, 6, 0x010101);
  // Same pixels as the flat fill: x is not mirrored.
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(flat.Pixels(6)[i] != 0, shaded.Pixels(6)[i] != 0) << i;
  // p0 is red in both fan triangles; far from it blue dominates.
  EXPECT_GT(RedOf(shaded.Pixels(6)[21 * 320 + 21]), 240);
  EXPECT_GT(BlueOf(shaded.Pixels(6)[118 * 320 + 118]), 200);

  // A corner outside the target: the triangle is skipped instead of written out of bounds.
  LayerStack small;
  SetupStack(small);
  small.AddBlank(50, 50, 0);  // index 8
  MakePolygon({P(10, 10), P(120, 20), P(20, 40)}).DrawGouraud(small, 8, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF);
  EXPECT_EQ(CountNonZero(small.Pixels(8), 2500), 0);
}

TEST(DrawVertexSprites, EachFanCornerGetsTheSprite) {
  LayerStack layers;
  SetupStack(layers);
  layers.AddBlank(1, 1, 0x000001);  // index 8: one additive pixel of value 1
  layers.SetDrawMode(8, DRAW_ADD);
  layers.AddBlank(7, 1, 0x000001);  // index 9: odd width 7
  layers.SetDrawMode(9, DRAW_ADD);
  const std::vector<ScreenVertex> pts = {P(10, 10), P(50, 10), P(50, 50), P(10, 50)};
  MakePolygon(pts).DrawVertexSprites(layers, 6, 8, 255);
  const uint32_t* p = layers.Pixels(6);
  EXPECT_EQ(p[10 * 320 + 10], 2u);  // p0: both triangles
  EXPECT_EQ(p[10 * 320 + 50], 1u);  // p1
  EXPECT_EQ(p[50 * 320 + 50], 2u);  // p2: shared
  EXPECT_EQ(p[50 * 320 + 10], 1u);  // p3
  EXPECT_EQ(CountNonZero(p, 64000), 4);

  layers.Clear(6, 0);
  MakePolygon({P(100, 100), P(150, 100), P(100, 150)}).DrawVertexSprites(layers, 6, 9, 255);
  EXPECT_EQ(p[100 * 320 + 97], 1u);  // 7 wide: starts 3 pixels left of the point
  EXPECT_EQ(p[100 * 320 + 96], 0u);
  EXPECT_EQ(p[100 * 320 + 103], 1u);
}

}  // namespace
