// Depth-tested triangles in one colour (flat) or with corner colours interpolated (Gouraud).
//
// Fixed point: x along an edge in 16.16 (a column is x >> 16, an arithmetic shift that rounds
// toward minus infinity), depth in 24.8 (z * 256), colour channels in 16.16. Corners are sorted
// by y; the upper half walks edges 0->1 and 0->2, the lower half 0->2 and 1->2. There is no
// sub-pixel pre-step: a triangle covers rows Y0 .. Y2-1 and a span columns xa .. xb-1. The
// depth test writes when z >= stored, so the later of two equal depths wins and an empty entry
// (INT32_MIN) accepts anything.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "render3d/rasterizers.h"
#include "render3d/zbuffer.h"

void SwapInt(int& a, int& b) {
  const int t = a;
  a = b;
  b = t;
}

namespace {

// ((end - start) * scale) / height, truncating; 0 for a zero-height edge.
inline int Slope(int start, int end, int scale, int height) { return height != 0 ? ((end - start) * scale) / height : 0; }

bool FitsDepthBuffer(int width, int height) {
  return ZBuffer::entries != nullptr && width > 0 && height > 0 &&
         static_cast<int64_t>(width) * height <= ZBuffer::size;
}

}  // namespace

void FillSpanFlat(uint32_t* pixels, int width, int height, int xa, int xb, int za, int zb, int y, uint32_t colour) {
  if (xb < xa) {
    SwapInt(xa, xb);
    SwapInt(za, zb);
  }
  const int dz = xb != xa ? (zb - za) / (xb - xa) : 0;
  if (y < 0 || y >= height) return;
  // Pixels left of the image are skipped, but their depth steps still count.
  int x = xa;
  int z = za;
  if (x < 0) {
    z = static_cast<int>(za + static_cast<int64_t>(dz) * (0 - static_cast<int64_t>(xa)));
    x = 0;
  }
  const int end = xb < width ? xb : width;
  uint32_t* row = pixels + static_cast<ptrdiff_t>(y) * width;
  int32_t* depth = ZBuffer::entries + static_cast<ptrdiff_t>(y) * width;
  for (; x < end; ++x, z += dz) {
    if (z >= depth[x]) {
      row[x] = colour;
      depth[x] = z;
    }
  }
}

void FillTriangleFlat(uint32_t* pixels, int width, int height, int x0, int y0, int z0, int x1, int y1, int z1, int x2,
                      int y2, int z2, uint32_t colour) {
  if (!FitsDepthBuffer(width, height)) return;
  if (y0 > y1) {
    SwapInt(x0, x1);
    SwapInt(y0, y1);
    SwapInt(z0, z1);
  }
  if (y0 > y2) {
    SwapInt(x0, x2);
    SwapInt(y0, y2);
    SwapInt(z0, z2);
  }
  if (y1 > y2) {
    SwapInt(x1, x2);
    SwapInt(y1, y2);
    SwapInt(z1, z2);
  }
  if ((x0 == x1 && x1 == x2) || (y0 == y1 && y1 == y2)) return;

  const int dx01 = Slope(x0, x1, 65536, y1 - y0), dz01 = Slope(z0, z1, 256, y1 - y0);
  const int dx02 = Slope(x0, x2, 65536, y2 - y0), dz02 = Slope(z0, z2, 256, y2 - y0);
  const int dx12 = Slope(x1, x2, 65536, y2 - y1), dz12 = Slope(z1, z2, 256, y2 - y1);

  int xShort = x0 * 65536, zShort = z0 * 256;
  int xLong = xShort, zLong = zShort;
  int y = y0;
  for (; y < y1; ++y) {
    FillSpanFlat(pixels, width, height, xShort >> 16, xLong >> 16, zShort, zLong, y, colour);
    xShort += dx01;
    zShort += dz01;
    xLong += dx02;
    zLong += dz02;
  }
  xShort = x1 * 65536;
  zShort = z1 * 256;
  for (; y < y2; ++y) {
    FillSpanFlat(pixels, width, height, xLong >> 16, xShort >> 16, zLong, zShort, y, colour);
    xLong += dx02;
    zLong += dz02;
    xShort += dx12;
    zShort += dz12;
  }
}

void FillSpanGouraud(uint32_t* pixels, int width, int xa, int xb, int za, int zb, int ra, int ga, int ba, int rb,
                     int gb, int bb, int y) {
  if (xa > xb) {
    SwapInt(xa, xb);
    SwapInt(za, zb);
    SwapInt(ra, rb);
    SwapInt(ga, gb);
    SwapInt(ba, bb);
  }
  const int n = xb - xa;
  const int dz = n != 0 ? (zb - za) / n : 0;
  const int dr = n != 0 ? (rb - ra) / n : 0;
  const int dg = n != 0 ? (gb - ga) / n : 0;
  const int db = n != 0 ? (bb - ba) / n : 0;
  uint32_t* row = pixels + static_cast<ptrdiff_t>(y) * width;
  int32_t* depth = ZBuffer::entries + static_cast<ptrdiff_t>(y) * width;
  int z = za, r = ra, g = ga, b = ba;
  for (int x = xa; x < xb; ++x) {
    if (z >= depth[x]) {
      row[x] = static_cast<uint32_t>(((r >> 16) & 0xFF) << 16 | ((g >> 16) & 0xFF) << 8 | ((b >> 16) & 0xFF));
      depth[x] = z;
    }
    z += dz;
    r += dr;
    g += dg;
    b += db;
  }
}

namespace {

// One corner of a shaded triangle; sorting moves all six values together.
struct ShadedCorner {
  int x, y, z, r, g, b;
};

// Position, depth and channels along one edge, all stepped once per row.
struct ShadedEdge {
  int x, z, r, g, b;
  int dx, dz, dr, dg, db;
  void Start(const ShadedCorner& from, const ShadedCorner& to) {
    const int h = to.y - from.y;
    x = from.x * 65536;
    z = from.z * 256;
    r = from.r * 65536;
    g = from.g * 65536;
    b = from.b * 65536;
    dx = Slope(from.x, to.x, 65536, h);
    dz = Slope(from.z, to.z, 256, h);
    dr = Slope(from.r, to.r, 65536, h);
    dg = Slope(from.g, to.g, 65536, h);
    db = Slope(from.b, to.b, 65536, h);
  }
  void Step() {
    x += dx;
    z += dz;
    r += dr;
    g += dg;
    b += db;
  }
};

inline void ShadedRow(uint32_t* pixels, int width, const ShadedEdge& a, const ShadedEdge& b, int y) {
  FillSpanGouraud(pixels, width, a.x >> 16, b.x >> 16, a.z, b.z, a.r, a.g, a.b, b.r, b.g, b.b, y);
}

}  // namespace

void FillTriangleGouraud(uint32_t* pixels, int width, int x0, int y0, int z0, int r0, int g0, int b0, int x1, int y1,
                         int z1, int r1, int g1, int b1, int x2, int y2, int z2, int r2, int g2, int b2) {
  ShadedCorner c0{x0, y0, z0, r0, g0, b0}, c1{x1, y1, z1, r1, g1, b1}, c2{x2, y2, z2, r2, g2, b2};
  if (c0.y > c1.y) std::swap(c0, c1);
  if (c0.y > c2.y) std::swap(c0, c2);
  if (c1.y > c2.y) std::swap(c1, c2);
  if ((c0.x == c1.x && c1.x == c2.x) || (c0.y == c1.y && c1.y == c2.y)) return;

  ShadedEdge shortEdge, longEdge;
  shortEdge.Start(c0, c1);
  longEdge.Start(c0, c2);
  int y = c0.y;
  for (; y < c1.y; ++y) {
    ShadedRow(pixels, width, shortEdge, longEdge, y);
    shortEdge.Step();
    longEdge.Step();
  }
  shortEdge.Start(c1, c2);
  for (; y < c2.y; ++y) {
    ShadedRow(pixels, width, longEdge, shortEdge, y);
    longEdge.Step();
    shortEdge.Step();
  }
}
