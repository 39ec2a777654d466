// Generators: random grey dots sprinkled down one column, and the grey sine plasma.
#include <algorithm>
#include <cmath>

#include "imaging/layer_stack.h"
#include "imaging/simd.h"
#include "imaging/trig.h"
#include "platform/crt_rand.h"

#if INTRO_AVX2
#include <immintrin.h>

namespace {

// One plasma row, eight pixels a step: the column bytes widened to words, the row's value
// added, and v | v << 8 | v << 16 as the loop below; returns the first pixel left.
__attribute__((target("avx2"))) int PlasmaRowAvx2(uint32_t* row, const uint8_t* cols, uint32_t rv, int W) {
  const __m256i r = _mm256_set1_epi32(static_cast<int>(rv));
  int x = 0;
  for (; x + 8 <= W; x += 8) {
    const __m256i v =
        _mm256_add_epi32(r, _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(cols + x))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x),
                        _mm256_or_si256(_mm256_or_si256(v, _mm256_slli_epi32(v, 8)), _mm256_slli_epi32(v, 16)));
  }
  return x;
}

}  // namespace
#endif

// n = trunc((sin(freq * t * 0.3) + 1) * 100) dots (0..200) at the show clock's time t. Each
// dot draws its row (rand() % 200: the work canvas's height, whatever dst's) and then its
// value (rand() % range), and adds the grey (value & 0x7F) at row * W + x. The linear index
// is what is checked, so a negative x puts its dots at column W + x of the row above (and
// loses those of row 0). Indices are bounded by both the largest image of the program and
// dst itself. A range of 0 draws both numbers and adds nothing, keeping the sequence.
void LayerStack::SprinkleColumn(int dst, int x, int freq, int range, float clockTime, uint32_t& randState) {
  Image* d = Resolve(dst);
  const int W = d->width;
  uint32_t* P = d->pixels;
  const double t = clockTime;
  const double phase = static_cast<double>(freq) * t * 0.3;
  const int n = trig::TruncSum([phase](auto fn) { return (decltype(fn)::Sin(phase) + 1.0) * 100.0; });
  if (n <= 0) return;
  const int64_t limit = std::min<int64_t>(MAX_PIXEL_INDEX, static_cast<int64_t>(d->pixelCount) - 1);
  for (int k = 0; k < n; ++k) {
    const int row = crt::rand(randState) % 200;
    const int value = crt::rand(randState);
    const int g = range != 0 ? (value % range) & 0x7F : 0;
    const int64_t index = static_cast<int64_t>(row) * W + x;
    if (index >= 0 && index <= limit) AddSaturated(P, static_cast<int>(index), static_cast<uint32_t>(g) * 0x010101u);
  }
}

// A grey plasma, the sum of a row term and a column term tabulated once per call:
//   rows[y]    = low byte of trunc(5 sin(A) + 10 sin(B) + H/2), A and B stepping 12pi/W, 6pi/W
//   columns[x] = low byte of trunc(5 cos(C) + W/2),             C stepping 4pi/H
// with the phases in single precision as the pattern has always been drawn (the 12pi, 6pi,
// 4pi and 8pi constants are floats too), the sines in double (the C library's, with the
// show's own deciding near integers: trig::TruncSum). After each table the phase
// is reset to where it started plus one fixed step, so the pattern moves a step per call
// (the time argument is not used). A pixel is v << 16 | v << 8 | v for v = rows + columns
// (up to 510): a ninth bit spills into the neighbouring byte, and the bright plasma wraps
// to near-black where it passes 255.
// Images larger than the tables (640x480) or empty are left alone.
void LayerStack::SinePlasma(int dst, float /*time*/, PlasmaPhases& phases) {
  Image* d = Resolve(dst);
  const int W = d->width, H = d->height;
  if (W <= 0 || H <= 0 || W > 640 || H > 480) return;
  const int halfW = W / 2, halfH = H / 2;
  const float PI12 = 37.699112f, PI6 = 18.849556f, PI4 = 12.566371f, PI8 = 25.132742f;
  const float fw = static_cast<float>(W), fh = static_cast<float>(H);

  const float a0 = phases.a, b0 = phases.b;
  const float stepA = PI12 / fw, stepB = PI6 / fw;
  for (int y = 0; y < H; ++y) {
    phases.a += stepA;
    phases.b += stepB;
    const double a = phases.a, b = phases.b;
    const int v = trig::TruncSum([a, b, halfH](auto fn) {
      using F = decltype(fn);
      return 5.0 * F::Sin(a) + 10.0 * F::Sin(b) + halfH;
    });
    plasmaRows[y] = static_cast<uint8_t>(v);
  }
  phases.a = a0 + PI4 / fw;
  phases.b = b0 + PI8 / fw;

  const float c0 = phases.c;
  const float stepC = PI4 / fh;
  for (int x = 0; x < W; ++x) {
    phases.c += stepC;
    const double c = phases.c;
    const int v = trig::TruncSum([c, halfW](auto fn) { return 5.0 * decltype(fn)::Cos(c) + halfW; });
    plasmaColumns[x] = static_cast<uint8_t>(v);
  }
  phases.c = c0 + PI4 / fh;

  uint32_t* P = d->pixels;
  const uint8_t* cols = plasmaColumns;
#if INTRO_AVX2
  const bool avx2 = ActiveSimdLevel() >= SIMD_AVX2;
#endif
  for (int y = 0; y < H; ++y) {
    const uint32_t rv = plasmaRows[y];
    uint32_t* row = P + y * W;
    int x = 0;
#if INTRO_AVX2
    if (avx2) x = PlasmaRowAvx2(row, cols, rv, W);
#endif
    for (; x < W; ++x) {
      const uint32_t v = rv + cols[x];
      row[x] = (v << 16) | (v << 8) | v;
    }
  }
}
