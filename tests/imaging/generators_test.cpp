#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "image_fixtures.h"
#include "imaging/layer_stack.h"
#include "platform/crt_rand.h"
#include "reference_ops.h"

namespace {

TEST(Generators, SprinkleColumnMatchesReference) {
  std::vector<fixtures::Case> cases;
  for (float t : {0.0f, 1.37f, 12.5f, 73.25f})
    for (int freq : {0, 1, 37, 254})
      for (int x : {0, 5, 319, -1, -160, -319})
        for (int range : {32, 64})
          cases.push_back({"Sprinkle t " + std::to_string(t) + " freq " + std::to_string(freq) + " x " + std::to_string(x),
                           [=](LayerStack& s) { s.SprinkleColumn(SLOT_CANVAS, x, freq, range, t, crt::randState); },
                           [=](LayerStack& s) { ref::SprinkleColumn(s, SLOT_CANVAS, x, freq, range, t); }});
  fixtures::RunAgainstReference(cases);
}

TEST(Generators, SprinkleColumnCountsGreysAndWrapping) {
  LayerStack s;
  s.Setup(320, 200, 0);
  // sin(freq * t * 0.3) = -1 (to double precision): no dots, no draws.
  const float silent = static_cast<float>(1.5 * M_PI / 0.3);
  crt::srand(7);
  s.SprinkleColumn(SLOT_CANVAS, 10, 1, 64, silent, crt::randState);
  EXPECT_EQ(crt::randState, 7u);

  // freq 0: 100 dots, two draws each; greys below 64; a negative x lands at column 320 + x
  // of the row above and row 0's dots are lost.
  crt::srand(7);
  s.SprinkleColumn(SLOT_CANVAS, -5, 0, 64, 3.0f, crt::randState);
  const uint32_t after = crt::randState;
  crt::srand(7);
  for (int i = 0; i < 200; ++i) crt::rand();
  EXPECT_EQ(after, crt::randState);
  int touched = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint32_t p = s.Pixels(SLOT_CANVAS)[y * 320 + x];
      if (p == 0) continue;
      ++touched;
      EXPECT_EQ(x, 315);
      EXPECT_LT(y, 199);
      EXPECT_EQ(p, (p & 0xFF) * 0x010101u);
    }
  EXPECT_GT(touched, 0);

  // A white pixel stays white (saturated, top byte untouched).
  s.Clear(SLOT_CANVAS, 0x00FFFFFF);
  s.SprinkleColumn(SLOT_CANVAS, 7, 0, 64, 3.0f, crt::randState);
  for (int i = 0; i < 64000; ++i) ASSERT_EQ(s.Pixels(SLOT_CANVAS)[i], 0x00FFFFFFu);
}

TEST(Generators, SinePlasmaMatchesReferenceAndAdvancesItsPhases) {
  LayerStack fast, slow;
  fast.Setup(320, 200, 0);
  slow.Setup(320, 200, 0);
  fast.AddBlank(37, 23, 0);
  slow.AddBlank(37, 23, 0);
  PlasmaPhases fastPhases;
  ref::PlasmaPhases phases;

  fast.SinePlasma(SLOT_CANVAS, 123.0f, fastPhases);
  ref::SinePlasma(slow, SLOT_CANVAS, phases);
  EXPECT_EQ(fastPhases.a, 12.566371f / 320.0f);  // the first call on 320x200: 4pi / 320
  std::vector<uint32_t> first(fast.Pixels(SLOT_CANVAS), fast.Pixels(SLOT_CANVAS) + 64000);

  for (int call = 0; call < 5; ++call) {
    if (call > 0) {
      fast.SinePlasma(call % 2 ? 0 : SLOT_CANVAS, 0.0f, fastPhases);  // the time argument changes nothing
      ref::SinePlasma(slow, call % 2 ? 0 : SLOT_CANVAS, phases);
    }
    EXPECT_EQ(fastPhases.a, phases.a);
    EXPECT_EQ(fastPhases.b, phases.b);
    EXPECT_EQ(fastPhases.c, phases.c);
    fixtures::ExpectSame(fast, slow, "plasma call " + std::to_string(call));
  }
  fast.SinePlasma(SLOT_CANVAS, 123.0f, fastPhases);
  EXPECT_NE(0, std::memcmp(first.data(), fast.Pixels(SLOT_CANVAS), 64000 * 4)) << "the pattern moves per call";

  // Pixels are v << 16 | v << 8 | v for v = row + column term; past 255 the ninth bit spills.
  int spilled = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) {
      const uint32_t v = fast.plasmaRows[y] + fast.plasmaColumns[x];
      const uint32_t p = fast.Pixels(SLOT_CANVAS)[y * 320 + x];
      if (v == 272) {
        EXPECT_EQ(p, 0x01111110u);
      }
      spilled += v > 255;
    }
  EXPECT_GT(spilled, 0);
}

}  // namespace
