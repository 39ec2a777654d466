#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "imaging/image.h"
#include "render3d/rasterizers.h"
#include "render3d/zbuffer.h"
#include "test_support.h"

namespace {

using testing_support::CoordinateTexture;

constexpr int W = 320;
constexpr int H = 200;

struct Target {
  std::vector<uint32_t> pixels = std::vector<uint32_t>(W * H, 0);
  Target() { ZBuffer::Create(W, H); }
  uint32_t At(int x, int y) const { return pixels[y * W + x]; }
  std::vector<int> Columns(int y) const {
    std::vector<int> cols;
    for (int x = 0; x < W; ++x)
      if (At(x, y) != 0) cols.push_back(x);
    return cols;
  }
  std::vector<int> Rows() const {
    std::vector<int> rows;
    for (int y = 0; y < H; ++y)
      if (!Columns(y).empty()) rows.push_back(y);
    return rows;
  }
};

std::vector<int> Range(int first, int last) {
  std::vector<int> r;
  for (int i = first; i <= last; ++i) r.push_back(i);
  return r;
}

// The triangle (10, 10), (20, 10), (10, 20): the top row is drawn, the bottom row and each
// span's right end are not.
TEST(FlatTriangle, FillRuleAndCornerOrder) {
  const std::array<std::array<int, 2>, 3> corners = {{{10, 10}, {20, 10}, {10, 20}}};
  std::vector<uint32_t> first;
  std::array<int, 3> order = {0, 1, 2};
  do {
    Target t;
    const auto &a = corners[order[0]], &b = corners[order[1]], &c = corners[order[2]];
    FillTriangleFlat(t.pixels.data(), W, H, a[0], a[1], -50, b[0], b[1], -50, c[0], c[1], -50, 0xFFFFFF);
    EXPECT_EQ(t.Rows(), Range(10, 19));
    EXPECT_EQ(t.Columns(10), Range(10, 19));
    EXPECT_EQ(t.Columns(19), Range(10, 10));
    if (first.empty())
      first = t.pixels;
    else
      EXPECT_EQ(t.pixels, first) << "order " << order[0] << order[1] << order[2];
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(FlatTriangle, DegenerateAndClippedTriangles) {
  Target t;
  FillTriangleFlat(t.pixels.data(), W, H, 5, 5, -10, 5, 40, -10, 5, 90, -10, 0xFF);  // one column
  FillTriangleFlat(t.pixels.data(), W, H, 5, 7, -10, 60, 7, -10, 90, 7, -10, 0xFF);  // one row
  EXPECT_TRUE(t.Rows().empty());
  for (int i = 0; i < W * H; ++i) ASSERT_EQ(ZBuffer::entries[i], ZBUFFER_EMPTY);

  // Past the right and bottom edges only the inside is written (the vector would catch the rest
  // under the sanitizer build).
  FillTriangleFlat(t.pixels.data(), W, H, 300, 180, -10, 400, 190, -10, 310, 260, -10, 0xFF);
  EXPECT_EQ(t.At(319, 199), 0xFFu);
  EXPECT_FALSE(t.Rows().empty());

  // A target larger than the depth buffer is not drawn at all.
  std::vector<uint32_t> big(640 * 480, 0);
  FillTriangleFlat(big.data(), 640, 480, 10, 10, -10, 100, 10, -10, 10, 100, -10, 0xFF);
  EXPECT_EQ(std::count(big.begin(), big.end(), 0u), 640 * 480);
}

TEST(DepthBuffer, TestAndClear) {
  Target t;
  // The first triangle after a clear shows, however far it is.
  FillTriangleFlat(t.pixels.data(), W, H, 0, 0, -2000000, 50, 0, -2000000, 0, 50, -2000000, 0x11);
  EXPECT_EQ(t.At(5, 5), 0x11u);
  EXPECT_EQ(ZBuffer::entries[5 * W + 5], -2000000 * 256);
  // Equal depth: the later one shows. Farther: hidden. Nearer: shows.
  FillTriangleFlat(t.pixels.data(), W, H, 0, 0, -2000000, 50, 0, -2000000, 0, 50, -2000000, 0x22);
  EXPECT_EQ(t.At(5, 5), 0x22u);
  FillTriangleFlat(t.pixels.data(), W, H, 0, 0, -2000001, 50, 0, -2000001, 0, 50, -2000001, 0x33);
  EXPECT_EQ(t.At(5, 5), 0x22u);
  FillTriangleFlat(t.pixels.data(), W, H, 0, 0, -40, 50, 0, -40, 0, 50, -40, 0x44);
  EXPECT_EQ(t.At(5, 5), 0x44u);
  ZBuffer::Clear(64000);
  for (int i = 0; i < W * H; ++i) ASSERT_EQ(ZBuffer::entries[i], ZBUFFER_EMPTY);
  ZBuffer::Clear(1 << 30);  // more than the buffer holds: clamped
}

TEST(GouraudTriangle, ChannelsStayInRange) {
  Target t;
  FillTriangleGouraud(t.pixels.data(), W, 10, 10, -50, 255, 0, 0, 200, 40, -60, 0, 255, 0, 60, 190, -70, 0, 0, 255);
  int drawn = 0;
  for (uint32_t p : t.pixels) {
    if (p == 0) continue;
    ++drawn;
    ASSERT_EQ(p >> 24, 0u);
  }
  EXPECT_GT(drawn, 1000);
  // Near the red corner red dominates; near the blue corner blue.
  EXPECT_GT(RedOf(t.At(12, 11)), 200);
  EXPECT_GT(BlueOf(t.At(60, 187)), 200);
}

TEST(TextureMappers, CoverageOfTheReferenceTriangle) {
  const std::vector<uint32_t> tex = CoordinateTexture();
  Target affine;
  FillTriangleAffine(affine.pixels.data(), W, H, 10, 10, 0, 0, 20, 10, 100, 0, 10, 20, 0, 100, tex.data(), 256);
  EXPECT_EQ(affine.Rows(), Range(10, 19));
  EXPECT_EQ(affine.Columns(10), Range(10, 19));

  Target persp;
  FillTrianglePerspective(persp.pixels.data(), W, H, 10, 10, -50, 20, 10, -50, 10, 20, -50, 0, 0, 100, 0, 0, 100,
                          tex.data());
  EXPECT_EQ(persp.Rows(), Range(10, 19));
  EXPECT_EQ(persp.Columns(10), Range(11, 20));
  EXPECT_EQ(persp.Columns(19), Range(11, 11));
  // Neither mapper touches the depth buffer.
  for (int i = 0; i < W * H; ++i) ASSERT_EQ(ZBuffer::entries[i], ZBUFFER_EMPTY);

  // Degenerate affine triangles fill nothing.
  Target flat;
  FillTriangleAffine(flat.pixels.data(), W, H, 5, 7, 0, 0, 60, 7, 0, 0, 90, 7, 0, 0, tex.data(), 256);
  FillTriangleAffine(flat.pixels.data(), W, H, 5, 5, 0, 0, 5, 40, 0, 0, 5, 90, 0, 0, tex.data(), 256);
  EXPECT_TRUE(flat.Rows().empty());
}

TEST(TextureMappers, CoordinatesWrapAndCrossNoSeam) {
  const std::vector<uint32_t> tex = CoordinateTexture();
  // u = 260 everywhere reads column 4, v = -1 row 255.
  Target affine;
  FillTriangleAffine(affine.pixels.data(), W, H, 10, 10, 260, -1, 60, 10, 260, -1, 10, 60, 260, -1, tex.data(), 256);
  EXPECT_EQ(affine.At(15, 15) & 0xFFFF, 4u | 255u << 8);
  Target persp;
  FillTrianglePerspective(persp.pixels.data(), W, H, 10, 10, -40, 60, 10, -40, 10, 60, -40, 260, 0, 260, 0, 260, 0,
                          tex.data());
  EXPECT_EQ(persp.At(15, 15) & 0xFF, 4u);

  // u from 255 down to 0 across a row passes through every value in between.
  for (int perspective = 0; perspective < 2; ++perspective) {
    Target t;
    if (perspective)
      FillTrianglePerspective(t.pixels.data(), W, H, 0, 0, -50, 255, 0, -50, 0, 50, -50, 255, 0, 0, 0, 255, 0,
                              tex.data());
    else
      FillTriangleAffine(t.pixels.data(), W, H, 0, 0, 255, 0, 255, 0, 0, 0, 0, 50, 255, 0, tex.data(), 256);
    int previous = 256;
    for (int x : t.Columns(1)) {
      const int u = static_cast<int>(t.At(x, 1) & 0xFF);
      ASSERT_LE(u, previous) << "x " << x << (perspective ? " perspective" : " affine");
      ASSERT_GE(u, previous - 2) << "x " << x << (perspective ? " perspective" : " affine");
      previous = u;
    }
    EXPECT_LT(previous, 10);
  }
}

}  // namespace
