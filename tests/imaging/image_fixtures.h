// Twin layer stacks filled with the same random pictures, so that a fast operation run on
// one and the reference run on the other can be compared image by image.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <functional>
#include <random>
#include <vector>

#include "imaging/layer_stack.h"
#include "imaging/simd.h"
#include "platform/crt_rand.h"

namespace fixtures {

// Pictures that exercise the edges: fully random words (top byte included), and words
// whose channels are drawn from the extremes 0, 1, 127, 128, 254, 255 so that saturation,
// odd low bits and ninth bits all occur.
inline void Randomise(Image& image, std::mt19937& rng, bool extremes) {
  static const uint32_t picks[] = {0, 1, 127, 128, 254, 255};
  for (int i = 0; i < image.pixelCount; ++i) {
    if (!extremes) {
      image.pixels[i] = rng();
    } else {
      uint32_t v = 0;
      for (int k = 0; k < 4; ++k) v |= picks[rng() % 6] << (8 * k);
      image.pixels[i] = v;
    }
  }
}

// A 320x200 stack with images 0..3 at 320x200, then sprites 4 (37x23), 5 (1x1), 6 (100x60)
// and 7 (13x7), all random; the four slots are random too.
inline void Build(LayerStack& s, uint32_t seed, bool extremes = false) {
  std::mt19937 rng(seed);
  s.Setup(320, 200, 0);
  for (int i = 0; i < 4; ++i) s.AddBlank(320, 200, 0);
  s.AddBlank(37, 23, 0);
  s.AddBlank(1, 1, 0);
  s.AddBlank(100, 60, 0);
  s.AddBlank(13, 7, 0);
  for (int i = -4; i < s.count; ++i) Randomise(*s.Resolve(i), rng, extremes);
}

// Puts every image of `s` (built by Build) back to the pictures, modes and palettes of
// `pristine`. Stacks never release their images, so tests reuse a few instead of building
// one per case.
inline void Restore(LayerStack& s, LayerStack& pristine) {
  for (int i = -4; i < s.count; ++i) {
    Image& a = *s.Resolve(i);
    const Image& b = *pristine.Resolve(i);
    std::memcpy(a.pixels, b.pixels, static_cast<size_t>(a.pixelCount) * 4);
    std::memcpy(a.palette, b.palette, 256 * 4);
    a.drawMode = b.drawMode;
    a.palettised = b.palettised;
    a.fillColor = b.fillColor;
  }
}

// The four pristine stacks (seeds 1 and 2, random and extreme pictures), built once.
inline LayerStack& Pristine(uint32_t seed, bool extremes) {
  static LayerStack stacks[2][2];
  static bool built[2][2] = {};
  LayerStack& s = stacks[seed & 1][extremes];
  if (!built[seed & 1][extremes]) {
    Build(s, seed, extremes);
    std::mt19937 rng(seed + 100);
    for (int i = -4; i < s.count; ++i)
      for (int k = 0; k < 256; ++k) s.Resolve(i)->palette[k] = rng();
    built[seed & 1][extremes] = true;
  }
  return s;
}

// Every image of the two stacks, pixel for pixel, and their draw modes.
inline void ExpectSame(LayerStack& fast, LayerStack& slow, const std::string& what) {
  for (int i = -4; i < fast.count; ++i) {
    const Image& a = *fast.Resolve(i);
    const Image& b = *slow.Resolve(i);
    ASSERT_EQ(a.drawMode, b.drawMode) << what << ", image " << i;
    if (std::memcmp(a.pixels, b.pixels, static_cast<size_t>(a.pixelCount) * 4) == 0) continue;
    for (int p = 0; p < a.pixelCount; ++p)
      ASSERT_EQ(a.pixels[p], b.pixels[p]) << what << ", image " << i << " pixel (" << p % a.width << ", "
                                          << p / a.width << ")";
  }
}

struct Case {
  std::string name;
  std::function<void(LayerStack&)> fast;
  std::function<void(LayerStack&)> slow;
};

// The vector levels this processor runs, each set in turn by ForEachSimdLevel; the level
// the process started with is restored afterwards.
inline void ForEachSimdLevel(const std::function<void(const std::string&)>& body) {
  static const char* const names[] = {"plain", "SSE2", "AVX2"};
  const int initial = ActiveSimdLevel();
  for (int level = SIMD_PLAIN; level <= BestSimdLevel(); ++level) {
    SetSimdLevel(level);
    body(std::string(" [") + names[level] + "]");
  }
  SetSimdLevel(initial);
}

// Runs each case on twin stacks (random and extreme pictures), on every vector level, and
// compares every image and the generator's state afterwards.
inline void RunAgainstReference(const std::vector<Case>& cases) {
  static LayerStack fast, slow;
  if (fast.count == 0) {
    fixtures::Build(fast, 0);
    fixtures::Build(slow, 0);
  }
  ForEachSimdLevel([&](const std::string& level) {
  for (const Case& c : cases)
    for (uint32_t seed : {1u, 2u})
      for (bool extremes : {false, true}) {
        fixtures::Restore(fast, fixtures::Pristine(seed, extremes));
        fixtures::Restore(slow, fixtures::Pristine(seed, extremes));
        crt::srand(seed);
        c.fast(fast);
        const uint32_t fastState = crt::randState;
        crt::srand(seed);
        c.slow(slow);
        EXPECT_EQ(fastState, crt::randState) << c.name << level;
        fixtures::ExpectSame(fast, slow, c.name + level + (extremes ? " (extremes)" : " (random)"));
      }
  });
}

}  // namespace fixtures

// A case's fast and reference bodies, each given the stack as `s`.
#define BOTH(expr_fast, expr_slow) \
  [=](LayerStack& s) { expr_fast; }, [=](LayerStack& s) { expr_slow; }

