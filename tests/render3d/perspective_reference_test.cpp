// A slow reference for the perspective texture mapper: every pixel is decided on its own, in
// double precision, from the closed form of the mapper, with nothing stepped from row to row or
// pixel to pixel.
//   corners  X = x + 0.5, Y = y + 0.5, W = 1/z, UW = u W, VW = v W (the float values the mapper
//            starts from), sorted by Y
//   rows     trunc(Y0) .. trunc(Y2) - 1; the first row is sampled one prestep below corner 0, at
//            trunc(Y0) + 1, so row y samples the edges at Y = y + 1
//   columns  trunc(left) + 1 .. trunc(right), left and right being where the long edge 0->2 and
//            the short edge (0->1 above Y1, 1->2 below) cross Y = y + 1; column x is sampled at X = x
//   texel    q = q0 + (X - X0) dq/dx + (Y - Y0) dq/dy for q in W, UW, VW (the plane through the
//            three corners), u = UW / W, v = VW / W, texel (trunc(u) AND 255, trunc(v) AND 255)
// The fast mapper steps its edges and coordinates in float, so they drift by a rounding error the
// reference does not have; a drifted left edge also shifts where each row's values start. The
// reference bounds that error per pixel (see Drift); a pixel whose edge or coordinate lies within
// the bound of an integer may fall either way: it is left out of the comparison and counted. On
// big or thin triangles the drift reaches a tenth of a texel, so a fixed epsilon would not do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

#include "render3d/rasterizers.h"
#include "test_support.h"

namespace {

using testing_support::CoordinateTexture;

constexpr int W = 320;
constexpr int H = 200;

struct Input {
  float x, y, z, u, v;
};

struct Corner {
  double x, y, w, uw, vw;
};

// What the reference says about one pixel.
enum Verdict : uint8_t { OUTSIDE, COVERED, COVERED_ANY_TEXEL, EITHER };

struct Reference {
  std::vector<uint8_t> verdict = std::vector<uint8_t>(W * H, OUTSIDE);
  std::vector<uint32_t> texel = std::vector<uint32_t>(W * H, 0);
};

// x per row of an edge; 0 for an edge of no height, which then stays at its start.
double Slope(const Corner& from, const Corner& to) {
  return to.y > from.y ? (to.x - from.x) / (to.y - from.y) : 0.0;
}

double EdgeX(const Corner& from, const Corner& to, double y) { return from.x + (y - from.y) * Slope(from, to); }

bool NearInteger(double t, double eps) { return std::fabs(t - std::round(t)) < eps; }

// Worst-case rounding of a float reached by `steps` additions whose partial sums stay below
// `magnitude`: half an ulp (2^-24 relative) per addition, plus two for the start value. A constant
// step rounds the same way every time, so the error does grow linearly.
double Drift(double steps, double magnitude) { return std::ldexp((steps + 2.0) * magnitude, -24); }

// Fills `out` for one triangle; a degenerate one leaves it untouched.
void ReferencePerspective(const Input in[3], const std::vector<uint32_t>& tex, Reference& out) {
  Corner c[3];
  for (int i = 0; i < 3; ++i) {
    const float w = 1.0f / in[i].z;
    c[i] = Corner{in[i].x + 0.5f, in[i].y + 0.5f, w, in[i].u * w, in[i].v * w};
  }
  std::stable_sort(c, c + 3, [](const Corner& a, const Corner& b) { return a.y < b.y; });
  const int iY0 = static_cast<int>(c[0].y), iY1 = static_cast<int>(c[1].y), iY2 = static_cast<int>(c[2].y);
  if (iY0 == iY1 && iY1 == iY2) return;
  const int iX0 = static_cast<int>(c[0].x), iX1 = static_cast<int>(c[1].x), iX2 = static_cast<int>(c[2].x);
  if (iX0 == iX1 && iX1 == iX2) return;

  // The plane q(X, Y) = q0 + (X - X0) dq/dx + (Y - Y0) dq/dy through the three corners. Its
  // gradients are taken in single precision as the mapper's set-up defines them: on a thin
  // triangle they carry a large relative error that belongs to the mapper, not to its stepping.
  const float dy10 = float(c[1].y - c[0].y), dy20 = float(c[2].y - c[0].y);
  const float dx10 = float(c[1].x - c[0].x), dx20 = float(c[2].x - c[0].x);
  const float det = dy10 * dx20 - dy20 * dx10;
  if (det == 0.0f) return;
  struct Plane {
    double q0, dx, dy;
  };
  auto plane = [&](double Corner::*q) {
    const float d1 = float(c[1].*q - c[0].*q), d2 = float(c[2].*q - c[0].*q), k = 1.0f / det;
    return Plane{c[0].*q, (d2 * dy10 - d1 * dy20) * k, (d1 * dx20 - d2 * dx10) * k};
  };
  const Plane pw = plane(&Corner::w), pu = plane(&Corner::uw), pv = plane(&Corner::vw);

  for (int y = std::max(iY0, 0); y < std::min(iY2, H); ++y) {
    const double sampleY = y + 1.0;
    // The long edge and the short one crossing this row, with the distance stepped along each.
    const Corner& shortTop = sampleY < c[1].y ? c[0] : c[1];
    const Corner& shortBottom = sampleY < c[1].y ? c[1] : c[2];
    const double longX = EdgeX(c[0], c[2], sampleY), shortX = EdgeX(shortTop, shortBottom, sampleY);
    const double xMax = std::max({std::fabs(c[0].x), std::fabs(c[1].x), std::fabs(c[2].x)});
    const double longTol = Drift(sampleY - c[0].y, xMax + std::fabs(Slope(c[0], c[2])));
    const double shortTol = Drift(sampleY - shortTop.y, xMax + std::fabs(Slope(shortTop, shortBottom)));
    const bool longLeft = longX < shortX;
    const double left = longLeft ? longX : shortX, right = longLeft ? shortX : longX;
    const double leftTol = longLeft ? longTol : shortTol, rightTol = longLeft ? shortTol : longTol;
    const double leftSlope = longLeft ? Slope(c[0], c[2]) : Slope(shortTop, shortBottom);
    const double leftRows = sampleY - (longLeft ? c[0].y : shortTop.y);
    // Columns surely covered, and those covered if an edge drifts by up to its tolerance.
    const int sureFirst = static_cast<int>(left + leftTol) + 1, sureLast = static_cast<int>(right - rightTol);
    const int anyFirst = static_cast<int>(left - leftTol) + 1, anyLast = static_cast<int>(right + rightTol);
    for (int x = std::max(anyFirst, 0); x <= std::min(anyLast, W - 1); ++x) {
      const int i = y * W + x;
      if (x < sureFirst || x > sureLast) {
        out.verdict[i] = EITHER;
        continue;
      }
      // Each quantity reaches the pixel by leftRows steps down the left edge and x - left along
      // the row; the row's start is also off by the left edge's drift times the gradient.
      const double steps = leftRows + (x - left) + 1.0;
      const Corner& leftTop = longLeft ? c[0] : shortTop;
      auto at = [&](const Plane& p, double Corner::*q, double& tol) {
        const double value = p.q0 + (x - c[0].x) * p.dx + (sampleY - c[0].y) * p.dy;
        tol = Drift(steps, std::max(std::fabs(value), std::fabs(leftTop.*q))) +
              Drift(leftRows, std::fabs(leftSlope * p.dx) + std::fabs(p.dy)) + leftTol * std::fabs(p.dx);
        return value;
      };
      double wTol, uwTol, vwTol;
      const double w = at(pw, &Corner::w, wTol);
      const double u = at(pu, &Corner::uw, uwTol) / w, v = at(pv, &Corner::vw, vwTol) / w;
      // u = UW / W moves by (dUW + |u| dW) / |W| when UW and W move by dUW and dW.
      const double uTol = (uwTol + std::fabs(u) * wTol) / std::fabs(w);
      const double vTol = (vwTol + std::fabs(v) * wTol) / std::fabs(w);
      if (NearInteger(u, uTol) || NearInteger(v, vTol)) {
        out.verdict[i] = COVERED_ANY_TEXEL;
        continue;
      }
      out.verdict[i] = COVERED;
      out.texel[i] = tex[(static_cast<int>(v) & 0xFF) * 256 + (static_cast<int>(u) & 0xFF)];
    }
  }
}

struct Tally {
  long triangles = 0, covered = 0, outside = 0, eitherCoverage = 0, anyTexel = 0, mismatches = 0;
};

// Compares one triangle's pixels and resets both images for the next one.
void Compare(const Input in[3], Reference& ref, std::vector<uint32_t>& fast, Tally& t) {
  for (int i = 0; i < W * H; ++i) {
    const uint8_t verdict = ref.verdict[i];
    const uint32_t got = fast[i];
    bool ok = true;
    switch (verdict) {
      case OUTSIDE:
        ++t.outside;
        ok = got == 0;
        break;
      case EITHER:
        ++t.eitherCoverage;
        break;
      case COVERED_ANY_TEXEL:
        ++t.anyTexel;
        ok = got != 0;
        break;
      case COVERED:
        ++t.covered;
        ok = got == ref.texel[i];
        break;
    }
    if (!ok && ++t.mismatches <= 10) {
      ADD_FAILURE() << "triangle " << t.triangles << " pixel (" << i % W << ", " << i / W << ") verdict "
                    << int(verdict) << " expected " << std::hex << ref.texel[i] << " got " << got << std::dec
                    << "\n  corners (x y z u v): " << in[0].x << ' ' << in[0].y << ' ' << in[0].z << ' ' << in[0].u
                    << ' ' << in[0].v << " | " << in[1].x << ' ' << in[1].y << ' ' << in[1].z << ' ' << in[1].u
                    << ' ' << in[1].v << " | " << in[2].x << ' ' << in[2].y << ' ' << in[2].z << ' ' << in[2].u
                    << ' ' << in[2].v;
    }
    ref.verdict[i] = OUTSIDE;
    fast[i] = 0;
  }
}

// Random triangle of a size class: 0 a few pixels, 1 tens of pixels, 2 hundreds (mostly
// reaching past the image), 3 far off the image or straddling its edges.
void RandomTriangle(std::mt19937& rng, int sizeClass, Input in[3]) {
  static const float spread[4] = {6.0f, 60.0f, 400.0f, 40.0f};
  std::uniform_real_distribution<float> cx(-20.0f, W + 20.0f), cy(-20.0f, H + 20.0f), off(-1.0f, 1.0f);
  std::uniform_real_distribution<float> z(-700.0f, -30.0f);
  std::uniform_int_distribution<int> uv(0, 255), uvWide(-300, 600);
  float x = cx(rng), y = cy(rng);
  if (sizeClass == 3) {
    x = off(rng) > 0 ? -50.0f + 10.0f * off(rng) : W + 10.0f * off(rng);
    y = off(rng) * 250.0f + H / 2;
  }
  const bool wide = rng() % 3 == 0;
  for (int i = 0; i < 3; ++i) {
    in[i].x = x + spread[sizeClass] * off(rng);
    in[i].y = y + spread[sizeClass] * off(rng);
    in[i].z = z(rng);
    in[i].u = static_cast<float>(wide ? uvWide(rng) : uv(rng));
    in[i].v = static_cast<float>(wide ? uvWide(rng) : uv(rng));
  }
}

TEST(PerspectiveReference, MatchesOnRandomTriangles) {
  const std::vector<uint32_t> tex = CoordinateTexture();
  std::mt19937 rng(17);
  Reference ref;
  std::vector<uint32_t> fast(W * H, 0);
  Tally t;
  for (int n = 0; n < 4000; ++n) {
    Input in[3];
    RandomTriangle(rng, n % 4, in);
    // Some corners on whole pixels and some flat tops or bottoms, where edges meet rows exactly.
    if (n % 5 == 0)
      for (Input& k : in) k.x = std::round(k.x), k.y = std::round(k.y);
    if (n % 7 == 0) in[1].y = in[rng() % 2 == 0 ? 0 : 2].y;
    FillTrianglePerspective(fast.data(), W, H, in[0].x, in[0].y, in[0].z, in[1].x, in[1].y, in[1].z, in[2].x, in[2].y,
                            in[2].z, in[0].u, in[0].v, in[1].u, in[1].v, in[2].u, in[2].v, tex.data());
    ReferencePerspective(in, tex, ref);
    Compare(in, ref, fast, t);
    ++t.triangles;
  }
  EXPECT_EQ(t.mismatches, 0);
  const long compared = t.covered + t.anyTexel;
  const long ties = t.eitherCoverage + t.anyTexel;
  std::printf("triangles %ld, covered pixels %ld (texel compared %ld), ties: coverage %ld, texel %ld (%.4f%%)\n",
              t.triangles, compared + t.eitherCoverage, t.covered, t.eitherCoverage, t.anyTexel,
              100.0 * ties / (compared + t.eitherCoverage));
  // The ties are decided by the reference alone; this keeps its tolerances from swallowing the test.
  EXPECT_GT(t.covered, 10000000);
  EXPECT_LT(ties, (compared + t.eitherCoverage) / 10);
}

}  // namespace
