#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "image_fixtures.h"
#include "imaging/layer_stack.h"
#include "reference_ops.h"

namespace {

TEST(Filters, MatchReferenceOnRandomImages) {
  std::vector<fixtures::Case> cases;
  for (auto [dst, src] : {std::pair<int, int>{0, 2}, {1, 1}, {SLOT_CANVAS, 0}, {4, 4}, {7, 7}})
    cases.push_back({"EdgeTrace " + std::to_string(dst) + "<-" + std::to_string(src),
                     BOTH(s.EdgeTrace(dst, src), ref::EdgeTrace(s, dst, src))});
  struct Blur {
    int src, dst, w, h;
  };
  for (Blur b : {Blur{SLOT_CANVAS, SLOT_CANVAS, 320, 200}, Blur{0, 1, 320, 200}, Blur{4, 4, 37, 23}, Blur{7, 7, 13, 7},
                 Blur{2, 3, 160, 100}})
    for (int r : {1, 2, 3, 5, 6, 15, 22, 31, 63}) {
      if (r >= b.w) continue;
      const std::string size = std::to_string(b.src) + "->" + std::to_string(b.dst) + " r " + std::to_string(r);
      cases.push_back({"BlurRows " + size, BOTH(s.BlurRows(b.src, b.dst, b.w, b.h, r),
                                                ref::BlurRows(s, b.src, b.dst, b.w, b.h, r))});
      if (r < b.h)
        cases.push_back({"BlurColumns " + size, BOTH(s.BlurColumns(b.src, b.dst, b.w, b.h, r),
                                                     ref::BlurColumns(s, b.src, b.dst, b.w, b.h, r))});
    }
  for (int block : {1, 2, 4, 5, 8, 10, 20, 40})
    for (auto [dst, src] : {std::pair<int, int>{SLOT_CANVAS, 0}, {0, 0}, {4, 4}, {7, 7}})  // 37x23, 13x7: cut blocks
      cases.push_back({"Pixelate " + std::to_string(block), BOTH(s.Pixelate(dst, src, block), ref::Pixelate(s, dst, src, block))});
  for (auto [cx, cy] : {std::pair{50, 80}, {170, 160}, {110, 120}, {1, 1}, {2, 2}, {319, 199}, {318, 198}, {160, 100}})
    // -1.0 .. -1.00003 straddle the strongest pull (-65536 in 16.16) that rows may overlap for.
    for (double strength : {-0.02, -0.015, -0.01, 0.0, 0.01, 0.3, -0.3, -1.0, -1.00002, -1.00003, -1.7, 2.5})
      cases.push_back({"RadialBlur " + std::to_string(cx) + "," + std::to_string(cy) + " " + std::to_string(strength),
                       BOTH(s.RadialBlur(SLOT_CANVAS, cx, cy, strength), ref::RadialBlur(s, SLOT_CANVAS, cx, cy, strength))});
  // Even widths (320, 100) take the vector rows, odd ones (37, 13, 1) the ordered loop alone.
  for (float factor : {0.0f, 0.1f, 0.37f, 0.5f, 0.999f, 1.0f, 1.5f, 1.99f, 1.9999f})
    for (int dst : {0, 2, int(SLOT_CANVAS), 4, 7, 5, 6})
      cases.push_back({"ZoomSmear " + std::to_string(factor) + " on " + std::to_string(dst),
                       BOTH(s.ZoomSmear(dst, factor), ref::ZoomSmear(s, dst, factor))});
  fixtures::RunAgainstReference(cases);
}

// One channel (blue) along a line of four pixels, in both directions, separate and in place.
// Rows drop the pixel just left of x; columns drop row y - r + 1; in place, the dropped
// pixel is the value already written.
TEST(Filters, BlurWindowsAndInPlaceTrails) {
  struct Row {
    bool columns, inPlace;
    uint32_t want[4];
  } rows[] = {
      {false, false, {9, 19, 26, 16}},  // sums 30, 60, 80 (10 + 30 + 40), 50
      {false, true, {9, 19, 26, 18}},   // x = 2 drops the written 19, x = 3 the written 26
      {true, false, {9, 19, 23, 9}},    // y = 2 drops row 2 itself, y = 3 row 3
      {true, true, {9, 19, 23, 9}},     // with r = 1 the dropped row is read before it is written
  };
  for (const Row& r : rows) {
    LayerStack s;
    s.Setup(4, 4, 0);
    s.AddBlank(4, 4, 0);
    s.AddBlank(4, 4, 0);
    const uint32_t line[4] = {10, 20, 30, 40};
    for (int i = 0; i < 4; ++i) s.Pixels(0)[r.columns ? i * 4 : i] = line[i];
    const int dst = r.inPlace ? 0 : 1;
    if (r.columns)
      s.BlurColumns(0, dst, 4, 4, 1);
    else
      s.BlurRows(0, dst, 4, 4, 1);
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(s.Pixels(dst)[r.columns ? i * 4 : i], r.want[i])
          << (r.columns ? "columns" : "rows") << (r.inPlace ? " in place" : "") << " at " << i;
  }
}

TEST(Filters, BlurOfUniformRowDarkensOnlyTowardTheEnds) {
  LayerStack s;
  s.Setup(40, 1, 0);
  s.AddBlank(40, 1, 0x00FFFFFF);
  s.BlurRows(0, SLOT_CANVAS, 40, 1, 3);
  const uint32_t recip = 65536 / 7;
  const uint32_t full = (7 * 255 * recip) >> 16;  // 254: nothing renormalises
  EXPECT_EQ(full, 254u);
  for (int x = 3; x <= 36; ++x) EXPECT_EQ(s.Pixels(SLOT_CANVAS)[x], full * 0x010101u) << x;
  for (int x : {0, 1, 2, 37, 38, 39}) EXPECT_LT(s.Pixels(SLOT_CANVAS)[x] & 0xFF, full) << x;
}

// In place, the row blur's sums run highest on long white runs (the written value that
// leaves is a little below the one entering, so the sum climbs past 255 (2r + 1)) and turn
// around hardest where white meets black; the vector rows keep every channel's sum in 16
// bits on that argument. Rows of white, of white then black and of black then white, at
// the radii of both ends, against the reference.
TEST(Filters, InPlaceRowBlurAtItsLargestSums) {
  for (int r : {1, 2, 31, 63}) {
    LayerStack fast, slow;
    for (LayerStack* s : {&fast, &slow}) {
      s->Setup(320, 24, 0);
      uint32_t* P = s->Pixels(SLOT_CANVAS);
      for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 320; ++x) {
          const int edge = y < 8 ? 320 : 13 * y;  // rows 0..7 all white
          const bool white = y < 8 || ((y % 2 == 0) ? x < edge : x >= edge);
          P[y * 320 + x] = white ? 0xFFFFFFFFu : (y % 3 == 0 ? 0x00FF00FFu : 0u);
        }
    }
    fast.BlurRows(SLOT_CANVAS, SLOT_CANVAS, 320, 24, r);
    ref::BlurRows(slow, SLOT_CANVAS, SLOT_CANVAS, 320, 24, r);
    for (int i = 0; i < 320 * 24; ++i)
      ASSERT_EQ(fast.Pixels(SLOT_CANVAS)[i], slow.Pixels(SLOT_CANVAS)[i]) << "r " << r << " at " << i % 320 << ","
                                                                           << i / 320;
  }
}

TEST(Filters, EdgeTraceThresholdIsTheBlueBelow) {
  LayerStack s;
  s.Setup(6, 5, 0);
  s.AddBlank(6, 5, 0);           // all black: threshold 0, every visited pixel marked
  s.AddBlank(6, 5, 0x000000FF);  // uniform blue 255: no edges
  s.Clear(SLOT_CANVAS, 0x12345678);
  s.EdgeTrace(SLOT_CANVAS, 0);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(s.Pixels(SLOT_CANVAS)[y * 6 + x], x < 5 && y < 4 ? 0x00FFFFFFu : 0x12345678u) << x << "," << y;
  s.Clear(SLOT_CANVAS, 0x12345678);
  s.EdgeTrace(SLOT_CANVAS, 1);
  for (int i = 0; i < 30; ++i) EXPECT_EQ(s.Pixels(SLOT_CANVAS)[i], 0x12345678u);
}

// Operations that leave picture content alone but must clear top bytes exactly where they
// write: Pixelate with block 1, RadialBlur with strength 0, ZoomSmear with factor 0.
TEST(Filters, NeutralArgumentsOnlyClearTopBytesWhereWritten) {
  LayerStack s;
  fixtures::Build(s, 5);
  Image& canvas = *s.Resolve(SLOT_CANVAS);
  std::vector<uint32_t> before(canvas.pixels, canvas.pixels + 64000);
  auto expect = [&](const char* what, auto written) {
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        const uint32_t b = before[y * 320 + x];
        ASSERT_EQ(canvas.pixels[y * 320 + x], written(x, y) ? (b & 0xFFFFFFu) : b) << what << " " << x << "," << y;
      }
  };
  s.Pixelate(SLOT_CANVAS, SLOT_CANVAS, 1);
  expect("Pixelate", [](int, int) { return true; });

  std::copy(before.begin(), before.end(), canvas.pixels);
  s.RadialBlur(SLOT_CANVAS, 110, 120, 0.0);
  expect("RadialBlur", [](int x, int y) { return x < 319 && y < 199; });

  std::copy(before.begin(), before.end(), canvas.pixels);
  s.ZoomSmear(SLOT_CANVAS, 0.0f);
  expect("ZoomSmear", [](int x, int y) { return x >= 1 && x <= 318 && y >= 1 && y <= 198; });
}

// The centre of the streak stays put and pixels farther out take on colours from nearer the
// centre: a single bright dot right of the centre spreads outward along its row.
TEST(Filters, RadialBlurStreaksOutward) {
  LayerStack s;
  s.Setup(320, 200, 0);
  s.Pixels(SLOT_CANVAS)[120 * 320 + 150] = 0x00FFFFFF;
  s.RadialBlur(SLOT_CANVAS, 110, 120, -0.02);
  int lit = 0;
  for (int x = 151; x < 319; ++x) lit += (s.Pixels(SLOT_CANVAS)[120 * 320 + x] & 0xFF) != 0;
  EXPECT_GT(lit, 0);
  for (int x = 0; x < 150; ++x) EXPECT_EQ(s.Pixels(SLOT_CANVAS)[120 * 320 + x], 0u) << x;
}

// Arguments beyond what the show passes must stay inside the buffers (the sanitizer build
// checks every access): blur sizes larger than the image, radii wider than a row, centres on
// and past the border, zoom factors outside 0..2, blocks that do not divide the image. The
// borders these operations never write stay as they were, whatever the argument.
TEST(Filters, OutOfRangeArgumentsStayInsideTheBuffers) {
  LayerStack s;
  fixtures::Build(s, 9);
  auto border = [&](int index) {
    const Image& im = *s.Resolve(index);
    std::vector<uint32_t> edge;
    for (int x = 0; x < im.width; ++x) edge.push_back(im.pixels[(im.height - 1) * im.width + x]);
    for (int y = 0; y < im.height; ++y) edge.push_back(im.pixels[y * im.width + im.width - 1]);
    return edge;
  };
  s.BlurRows(7, 7, 320, 200, 31);
  s.BlurColumns(7, 4, 13, 7, 100);
  s.BlurRows(4, 4, 37, 23, 63);
  s.BlurRows(5, 5, 1, 1, -3);
  s.Pixelate(4, 0, 7);
  s.Pixelate(0, 7, 3);
  s.Pixelate(0, 0, 0);
  s.EdgeTrace(7, 0);

  for (auto [cx, cy] : {std::pair{0, 0}, {-5, 300}, {320, 200}, {1000, -1000}})
    for (double strength : {-0.02, 5.0, -5.0, 1e12}) s.RadialBlur(SLOT_CANVAS, cx, cy, strength);
  // A centre below the image is held on the last row, which one pass then writes; the
  // right column, short of the centre's column, keeps its pixels.
  const Image& one = *s.Resolve(1);
  std::vector<uint32_t> right;
  for (int y = 0; y < 200; ++y) right.push_back(one.pixels[y * 320 + 319]);
  for (double strength : {-0.02, 5.0, -5.0}) s.RadialBlur(1, 3, 300, strength);
  for (int y = 0; y < 200; ++y) EXPECT_EQ(one.pixels[y * 320 + 319], right[y]) << y;

  for (int dst : {0, 4, 5, 7}) {
    const Image& im = *s.Resolve(dst);
    std::vector<uint32_t> top(im.pixels, im.pixels + im.width);
    const std::vector<uint32_t> edge = border(dst);
    for (float factor : {-1.0f, -100.0f, 2.0f, 3.5f, 1e30f}) s.ZoomSmear(dst, factor);
    EXPECT_EQ(edge, border(dst)) << "image " << dst;
    EXPECT_EQ(top, std::vector<uint32_t>(im.pixels, im.pixels + im.width)) << "image " << dst;
  }
}

// Arguments outside the show's ranges, which the slow references do not define: every
// vector level gives the plain path's pixels.
TEST(Filters, OutOfRangeArgumentsGiveTheSamePixelsOnEveryLevel) {
  auto run = [](LayerStack& s) {
    for (int dst : {0, 6, 4})
      for (float factor : {-0.7f, -3.0f, 2.6f, 40.0f}) s.ZoomSmear(dst, factor);
    for (auto [cx, cy] : {std::pair{-5, 300}, {320, 200}, {3, 197}})
      for (double strength : {5.0, -5.0, 1e12}) s.RadialBlur(SLOT_CANVAS, cx, cy, strength);
  };
  LayerStack plain, other;
  fixtures::Build(plain, 0);
  fixtures::Build(other, 0);
  fixtures::ForEachSimdLevel([&](const std::string& level) {
    fixtures::Restore(other, fixtures::Pristine(1, false));
    run(other);
    if (ActiveSimdLevel() == SIMD_PLAIN) {
      fixtures::Restore(plain, other);
      return;
    }
    fixtures::ExpectSame(other, plain, "out-of-range arguments" + level);
  });
}

}  // namespace
