// Texture mappers over a 256x256 texture that repeats in both directions (coordinates are
// taken AND 0xFF). Texels overwrite the target; the depth buffer is neither tested nor written.
//
// Affine: x, u and v stepped along the edges in 16.16, u and v stepped across each span; the
// rows and columns covered are those of the flat rasterizer (rows Y0 .. Y2-1, columns
// start .. end-1).
// Perspective: 1/z, u/z and v/z are linear in screen space, so they are stepped in float and
// u = (u/z) / (1/z) is recovered with one division per pixel. Positions are shifted to pixel
// centres (+0.5); a row covers columns trunc(leftX)+1 .. trunc(rightX).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "imaging/image.h"
#include "render3d/rasterizers.h"

PerspectiveEdges perspectiveEdges;

namespace {

struct AffineCorner {
  int x, y, u, v;
};

struct AffineEdge {
  int x, u, v;
  int dx, du, dv;
  void Start(const AffineCorner& from, const AffineCorner& to) {
    const int h = to.y - from.y;
    x = from.x * 65536;
    u = from.u * 65536;
    v = from.v * 65536;
    dx = h != 0 ? ((to.x - from.x) * 65536) / h : 0;
    du = h != 0 ? ((to.u - from.u) * 65536) / h : 0;
    dv = h != 0 ? ((to.v - from.v) * 65536) / h : 0;
  }
  void Step() {
    x += dx;
    u += du;
    v += dv;
  }
};

// One row between edges p and q, starting from whichever lies further left.
void AffineRow(uint32_t* pixels, int width, int height, const AffineEdge& p, const AffineEdge& q, int y,
               const uint32_t* texels, int textureWidth) {
  const AffineEdge& left = q.x < p.x ? q : p;
  const AffineEdge& right = q.x < p.x ? p : q;
  const int start = left.x >> 16, end = right.x >> 16;
  const int n = end - start;
  const int du = n != 0 ? (right.u - left.u) / n : 0;
  const int dv = n != 0 ? (right.v - left.v) / n : 0;
  int u = left.u, v = left.v;
  for (int x = start; x < end; ++x, u += du, v += dv) {
    if (!InsideRect(x, y, width, height)) continue;
    pixels[static_cast<ptrdiff_t>(y) * width + x] = texels[((v >> 16) & 0xFF) * textureWidth + ((u >> 16) & 0xFF)];
  }
}

// trunc(t) AND 0xFF; t beyond any int (near a vanishing 1/z) or NaN gives 0.
inline int WrapCoordinate(float t) { return std::fabs(t) < 2147483520.0f ? static_cast<int>(t) & 0xFF : 0; }

struct PerspectiveCorner {
  float x, y, w, uw, vw;
};

// Starts the left edge at corner c with x slope s, prestep being the distance to the first row.
void StartLeftEdge(const PerspectiveCorner& c, float s, float prestep) {
  PerspectiveEdges& e = perspectiveEdges;
  e.leftXStep = s;
  e.leftWStep = s * e.dWdx + e.dWdy;
  e.leftUWStep = s * e.dUWdx + e.dUWdy;
  e.leftVWStep = s * e.dVWdx + e.dVWdy;
  e.leftX = c.x + prestep * s;
  e.leftW = c.w + prestep * e.leftWStep;
  e.leftUW = c.uw + prestep * e.leftUWStep;
  e.leftVW = c.vw + prestep * e.leftVWStep;
}

void StartRightEdge(const PerspectiveCorner& c, float s, float prestep) {
  perspectiveEdges.rightXStep = s;
  perspectiveEdges.rightX = c.x + prestep * s;
}

}  // namespace

void FillTriangleAffine(uint32_t* pixels, int width, int height, int x0, int y0, int u0, int v0, int x1, int y1, int u1,
                        int v1, int x2, int y2, int u2, int v2, const uint32_t* texels, int textureWidth) {
  AffineCorner c0{x0, y0, u0, v0}, c1{x1, y1, u1, v1}, c2{x2, y2, u2, v2};
  if (c0.y > c1.y) std::swap(c0, c1);
  if (c0.y > c2.y) std::swap(c0, c2);
  if (c1.y > c2.y) std::swap(c1, c2);
  AffineEdge e01, e02, e12;
  e01.Start(c0, c1);
  e02.Start(c0, c2);
  e12.Start(c1, c2);
  int y = c0.y;
  for (; y < c1.y; ++y) {
    AffineRow(pixels, width, height, e01, e02, y, texels, textureWidth);
    e01.Step();
    e02.Step();
  }
  for (; y < c2.y; ++y) {
    AffineRow(pixels, width, height, e02, e12, y, texels, textureWidth);
    e02.Step();
    e12.Step();
  }
}

void FillSpansPerspective(uint32_t* pixels, int width, int height, int yFirst, int yEnd, const uint32_t* texels) {
  PerspectiveEdges& e = perspectiveEdges;
  for (int y = yFirst; y < yEnd; ++y) {
    const int xl = static_cast<int>(e.leftX), xr = static_cast<int>(e.rightX);
    const float sub = 1.0f - (e.leftX - static_cast<float>(xl));
    float w = e.leftW + sub * e.dWdx;
    float uw = e.leftUW + sub * e.dUWdx;
    float vw = e.leftVW + sub * e.dVWdx;
    for (int x = xl + 1; x <= xr; ++x) {
      const float zz = 1.0f / w;
      if (InsideRect(x, y, width, height)) {
        const int column = WrapCoordinate(zz * uw), row = WrapCoordinate(zz * vw);
        pixels[static_cast<ptrdiff_t>(y) * width + x] = texels[row * 256 + column];
      }
      w += e.dWdx;
      uw += e.dUWdx;
      vw += e.dVWdx;
    }
    e.leftX += e.leftXStep;
    e.rightX += e.rightXStep;
    e.leftW += e.leftWStep;
    e.leftUW += e.leftUWStep;
    e.leftVW += e.leftVWStep;
  }
}

void FillTrianglePerspective(uint32_t* pixels, int width, int height, float x0, float y0, float z0, float x1, float y1,
                             float z1, float x2, float y2, float z2, float u0, float v0, float u1, float v1, float u2,
                             float v2, const uint32_t* texels) {
  PerspectiveCorner c[3];
  const float xs[3] = {x0, x1, x2}, ys[3] = {y0, y1, y2}, zs[3] = {z0, z1, z2};
  const float us[3] = {u0, u1, u2}, vs[3] = {v0, v1, v2};
  for (int i = 0; i < 3; ++i) {
    const float w = 1.0f / zs[i];
    c[i] = PerspectiveCorner{xs[i] + 0.5f, ys[i] + 0.5f, w, us[i] * w, vs[i] * w};
  }
  if (c[0].y > c[1].y) std::swap(c[0], c[1]);
  if (c[0].y > c[2].y) std::swap(c[0], c[2]);
  if (c[1].y > c[2].y) std::swap(c[1], c[2]);
  const PerspectiveCorner &a = c[0], &b = c[1], &d = c[2];

  const int iY0 = static_cast<int>(a.y), iY1 = static_cast<int>(b.y), iY2 = static_cast<int>(d.y);
  if (iY0 == iY1 && iY1 == iY2) return;
  const int iX0 = static_cast<int>(a.x), iX1 = static_cast<int>(b.x), iX2 = static_cast<int>(d.x);
  if (iX0 == iX1 && iX1 == iX2) return;

  const float dy10 = b.y - a.y, dy20 = d.y - a.y, dx10 = b.x - a.x, dx20 = d.x - a.x;
  const float det = dy10 * dx20 - dy20 * dx10;
  if (det == 0.0f) return;
  const float k = 1.0f / det;

  // Plane gradients of each interpolated quantity q through the three corners.
  PerspectiveEdges& e = perspectiveEdges;
  e.dWdx = ((d.w - a.w) * dy10 - (b.w - a.w) * dy20) * k;
  e.dWdy = ((b.w - a.w) * dx20 - (d.w - a.w) * dx10) * k;
  e.dUWdx = ((d.uw - a.uw) * dy10 - (b.uw - a.uw) * dy20) * k;
  e.dUWdy = ((b.uw - a.uw) * dx20 - (d.uw - a.uw) * dx10) * k;
  e.dVWdx = ((d.vw - a.vw) * dy10 - (b.vw - a.vw) * dy20) * k;
  e.dVWdy = ((b.vw - a.vw) * dx20 - (d.vw - a.vw) * dx10) * k;

  float s01 = 0.0f, s02 = 0.0f, s12 = 0.0f;
  if (b.y > a.y) s01 = (b.x - a.x) / (b.y - a.y);
  if (d.y > a.y) s02 = (d.x - a.x) / (d.y - a.y);
  if (d.y > b.y) s12 = (d.x - b.x) / (d.y - b.y);

  bool middleLeft = s02 > s01;
  if (a.y == b.y) middleLeft = a.x > b.x;
  if (b.y == d.y) middleLeft = d.x > b.x;

  const float prestep0 = 1.0f - (a.y - static_cast<float>(iY0));
  const float prestep1 = 1.0f - (b.y - static_cast<float>(iY1));

  if (!middleLeft) {
    StartLeftEdge(a, s02, prestep0);
    if (iY0 < iY1) {
      StartRightEdge(a, s01, prestep0);
      FillSpansPerspective(pixels, width, height, iY0, iY1, texels);
    }
    if (iY1 < iY2) {
      StartRightEdge(b, s12, prestep1);
      FillSpansPerspective(pixels, width, height, iY1, iY2, texels);
    }
  } else {
    StartRightEdge(a, s02, prestep0);
    if (iY0 < iY1) {
      StartLeftEdge(a, s01, prestep0);
      FillSpansPerspective(pixels, width, height, iY0, iY1, texels);
    }
    if (iY1 < iY2) {
      StartLeftEdge(b, s12, prestep1);
      FillSpansPerspective(pixels, width, height, iY1, iY2, texels);
    }
  }
}
