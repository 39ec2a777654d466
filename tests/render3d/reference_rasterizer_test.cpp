// A slow reference for the fixed-point rasterizers: every pixel is decided on its own from the
// closed form of the fill rule (edge position at row y = start + (y - Y_start) * slope, value at
// column x = left value + (x - left column) * span step), with no stepping carried from pixel to
// pixel or row to row. The fast rasterizers must produce exactly the same pixels and depths.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "render3d/rasterizers.h"
#include "render3d/zbuffer.h"

namespace {

constexpr int W = 320;
constexpr int H = 200;

struct Corner {
  int x, y, z, r, g, b;  // z doubles as u and r as v for the affine mapper
};

// x (16.16) and channel c (scaled by `scale`) of the edge from `from` to `to` at row y.
int64_t EdgeAt(const Corner& from, const Corner& to, int y, int Corner::*field, int scale) {
  const int h = to.y - from.y;
  const int64_t slope = h != 0 ? ((to.*field - from.*field) * static_cast<int64_t>(scale)) / h : 0;
  return static_cast<int64_t>(from.*field) * scale + (y - from.y) * slope;
}

struct Canvas {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(W * H, 0);
  std::vector<int32_t> depth = std::vector<int32_t>(W * H, ZBUFFER_EMPTY);
};

// Calls visit(x, y, leftEdgeIndex, spanStart, spanLength, edges) for every pixel the triangle
// covers. Edges are (from, to) pairs of sorted corners; "left" is the one with the smaller x.
template <typename Visit>
void ForEachPixel(Corner c[3], bool compareFixed, Visit visit) {
  std::sort(c, c + 3, [](const Corner& a, const Corner& b) { return a.y < b.y; });
  for (int y = c[0].y; y < c[2].y; ++y) {
    const Corner* e1[2];
    const Corner* e2[2];
    if (y < c[1].y) {
      e1[0] = &c[0], e1[1] = &c[1];
    } else {
      e1[0] = &c[1], e1[1] = &c[2];
    }
    e2[0] = &c[0], e2[1] = &c[2];
    const int64_t x1 = EdgeAt(*e1[0], *e1[1], y, &Corner::x, 65536);
    const int64_t x2 = EdgeAt(*e2[0], *e2[1], y, &Corner::x, 65536);
    const int col1 = static_cast<int>(x1 >> 16), col2 = static_cast<int>(x2 >> 16);
    const bool firstLeft = compareFixed ? x1 <= x2 : col1 <= col2;
    const Corner* const* left = firstLeft ? e1 : e2;
    const Corner* const* right = firstLeft ? e2 : e1;
    const int start = std::min(col1, col2), end = std::max(col1, col2);
    for (int x = start; x < end; ++x) visit(x, y, left, right, start, end);
  }
}

bool Degenerate(const Corner c[3]) {
  return (c[0].x == c[1].x && c[1].x == c[2].x) || (c[0].y == c[1].y && c[1].y == c[2].y);
}

// Value of `field` at column x of the span, in 16.16 (scale 65536) or 24.8 (256).
int SpanValue(const Corner* const* left, const Corner* const* right, int y, int x, int start, int end,
              int Corner::*field, int scale) {
  const int64_t a = EdgeAt(*left[0], *left[1], y, field, scale);
  const int64_t b = EdgeAt(*right[0], *right[1], y, field, scale);
  const int64_t step = (static_cast<int32_t>(b) - static_cast<int32_t>(a)) / (end - start);
  return static_cast<int>(a + (x - start) * step);
}

void ReferenceFlat(Canvas& out, Corner c[3], uint32_t colour) {
  if (Degenerate(c)) return;
  ForEachPixel(c, false, [&](int x, int y, const Corner* const* l, const Corner* const* r, int start, int end) {
    if (x < 0 || x >= W || y < 0 || y >= H) return;
    const int z = SpanValue(l, r, y, x, start, end, &Corner::z, 256);
    if (z >= out.depth[y * W + x]) {
      out.pixels[y * W + x] = colour;
      out.depth[y * W + x] = z;
    }
  });
}

void ReferenceGouraud(Canvas& out, Corner c[3]) {
  if (Degenerate(c)) return;
  ForEachPixel(c, false, [&](int x, int y, const Corner* const* l, const Corner* const* r, int start, int end) {
    const int z = SpanValue(l, r, y, x, start, end, &Corner::z, 256);
    const int red = SpanValue(l, r, y, x, start, end, &Corner::r, 65536) >> 16 & 0xFF;
    const int green = SpanValue(l, r, y, x, start, end, &Corner::g, 65536) >> 16 & 0xFF;
    const int blue = SpanValue(l, r, y, x, start, end, &Corner::b, 65536) >> 16 & 0xFF;
    if (z >= out.depth[y * W + x]) {
      out.pixels[y * W + x] = static_cast<uint32_t>(red << 16 | green << 8 | blue);
      out.depth[y * W + x] = z;
    }
  });
}

void ReferenceAffine(Canvas& out, Corner c[3], const std::vector<uint32_t>& tex) {
  ForEachPixel(c, true, [&](int x, int y, const Corner* const* l, const Corner* const* r, int start, int end) {
    if (x < 0 || x >= W || y < 0 || y >= H) return;
    const int u = SpanValue(l, r, y, x, start, end, &Corner::z, 65536);
    const int v = SpanValue(l, r, y, x, start, end, &Corner::r, 65536);
    out.pixels[y * W + x] = tex[((v >> 16) & 0xFF) * 256 + ((u >> 16) & 0xFF)];
  });
}

Corner RandomCorner(std::mt19937& rng, int minX, int maxX, int minY, int maxY) {
  std::uniform_int_distribution<int> x(minX, maxX), y(minY, maxY), z(-600, -30), ch(0, 255);
  return Corner{x(rng), y(rng), z(rng), ch(rng), ch(rng), ch(rng)};
}

TEST(ReferenceRasterizer, FlatMatchesOnRandomTriangles) {
  std::mt19937 rng(11);
  Canvas reference;
  std::vector<uint32_t> fast(W * H, 0);
  ZBuffer::Create(W, H);
  for (int i = 0; i < 2000; ++i) {
    // Mostly small triangles, some crossing the image's edges, some sharing rows or columns.
    Corner c[3];
    for (Corner& k : c) k = RandomCorner(rng, -80, 400, -80, 280);
    if (i % 7 == 0) c[1].y = c[0].y;
    if (i % 11 == 0) c[2].x = c[0].x;
    const uint32_t colour = static_cast<uint32_t>(i + 1);
    FillTriangleFlat(fast.data(), W, H, c[0].x, c[0].y, c[0].z, c[1].x, c[1].y, c[1].z, c[2].x, c[2].y, c[2].z,
                     colour);
    ReferenceFlat(reference, c, colour);
  }
  EXPECT_EQ(fast, reference.pixels);
  EXPECT_TRUE(std::equal(reference.depth.begin(), reference.depth.end(), ZBuffer::entries));
}

TEST(ReferenceRasterizer, GouraudMatchesOnRandomTriangles) {
  std::mt19937 rng(12);
  Canvas reference;
  std::vector<uint32_t> fast(W * H, 0);
  ZBuffer::Create(W, H);
  for (int i = 0; i < 2000; ++i) {
    Corner c[3];
    for (Corner& k : c) k = RandomCorner(rng, 0, W - 1, 0, H - 1);
    FillTriangleGouraud(fast.data(), W, c[0].x, c[0].y, c[0].z, c[0].r, c[0].g, c[0].b, c[1].x, c[1].y, c[1].z,
                        c[1].r, c[1].g, c[1].b, c[2].x, c[2].y, c[2].z, c[2].r, c[2].g, c[2].b);
    ReferenceGouraud(reference, c);
  }
  EXPECT_EQ(fast, reference.pixels);
  EXPECT_TRUE(std::equal(reference.depth.begin(), reference.depth.end(), ZBuffer::entries));
}

TEST(ReferenceRasterizer, AffineMatchesOnRandomTriangles) {
  std::mt19937 rng(13);
  std::vector<uint32_t> tex(256 * 256);
  for (uint32_t& t : tex) t = rng() | 1u;
  Canvas reference;
  std::vector<uint32_t> fast(W * H, 0);
  std::uniform_int_distribution<int> uv(-300, 600);
  for (int i = 0; i < 2000; ++i) {
    Corner c[3];
    for (Corner& k : c) {
      k = RandomCorner(rng, -80, 400, -80, 280);
      k.z = uv(rng);  // u
      k.r = uv(rng);  // v
    }
    FillTriangleAffine(fast.data(), W, H, c[0].x, c[0].y, c[0].z, c[0].r, c[1].x, c[1].y, c[1].z, c[1].r, c[2].x,
                       c[2].y, c[2].z, c[2].r, tex.data(), 256);
    ReferenceAffine(reference, c, tex);
  }
  EXPECT_EQ(fast, reference.pixels);
}

}  // namespace
