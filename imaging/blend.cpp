// Whole-image pixel arithmetic: copies, cross-fades, saturating sums and differences,
// solarizing, shifted copies, feedback averaging, rectangles, noise, and the channel-wise
// combinations of one Image into another.
//
// Every loop walks raw buffers fetched once per call. Red and blue travel together in one
// word (mask 0xFF00FF) and green apart (0xFF00): a channel times a weight of at most 255
// stays below 2^16, so the two products in one word never touch. Saturating adds and
// subtracts work on four bytes at once (AddSaturatedWord / SubtractSaturatedWord).
//
// Each operation is bounded by the Image its definition names; where another Image it
// touches is smaller, the loop is cut to what that Image holds instead of running past
// its buffer (no caller of the show passes such a pair).
#include <algorithm>
#include <cstring>

#include "imaging/layer_stack.h"
#include "imaging/simd.h"
#include "platform/crt_rand.h"

#if INTRO_X86_SIMD
#include <immintrin.h>
#endif

namespace {

inline int Min(int a, int b) { return a < b ? a : b; }
inline int Max(int a, int b) { return a > b ? a : b; }
inline int ClampLevel(int level) { return level < 0 ? 0 : (level > 255 ? 255 : level); }

// Four pixels at a time with SSE2 (part of every x86-64 processor), the same arithmetic as
// the word-wide code: each channel widened to 16 bits for its products, which stay below
// 2^16 (255 * 255), and bytes saturated with the processor's own saturating adds. Other
// processors, and the plain level (imaging/simd.h), run the word-wide loops alone.
#if INTRO_X86_SIMD
inline __m128i Load(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Rgb(__m128i v) { return _mm_and_si128(v, _mm_set1_epi32(0x00FFFFFF)); }
// Red, green and blue each times level / 256, truncated; the top byte becomes 0.
inline __m128i Scale4(__m128i p, __m128i level16) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), level16), 8);
  const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), level16), 8);
  return Rgb(_mm_packus_epi16(lo, hi));
}
// (a * wa + b * wb) >> 8 per channel with wa + wb <= 255; the top byte becomes 0.
inline __m128i Blend4(__m128i a, __m128i b, __m128i wa16, __m128i wb16) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wa16),
                                                  _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wb16)), 8);
  const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), wa16),
                                                  _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wb16)), 8);
  return Rgb(_mm_packus_epi16(lo, hi));
}
#endif

// Eight pixels at a time where the processor has AVX2: the same lane arithmetic as the SSE2
// loops (unpacking and packing stay inside each 128-bit half, so pixels keep their places).
// Each returns the first pixel it left (the last-to-first ones: the highest left).
#if INTRO_AVX2
#define INTRO_AVX2_FN __attribute__((target("avx2")))
INTRO_AVX2_FN inline __m256i Load8(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
INTRO_AVX2_FN inline void Store8(uint32_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
INTRO_AVX2_FN inline __m256i Rgb8(__m256i v) { return _mm256_and_si256(v, _mm256_set1_epi32(0x00FFFFFF)); }

// As Scale4 and Blend4.
INTRO_AVX2_FN inline __m256i Scale8(__m256i p, __m256i level16) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), level16), 8);
  const __m256i hi = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), level16), 8);
  return Rgb8(_mm256_packus_epi16(lo, hi));
}
INTRO_AVX2_FN inline __m256i Blend8(__m256i a, __m256i b, __m256i wa16, __m256i wb16) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(a, zero), wa16),
                                                        _mm256_mullo_epi16(_mm256_unpacklo_epi8(b, zero), wb16)), 8);
  const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(a, zero), wa16),
                                                        _mm256_mullo_epi16(_mm256_unpackhi_epi8(b, zero), wb16)), 8);
  return Rgb8(_mm256_packus_epi16(lo, hi));
}

// subtract: D = sat(D - scaled S), else sat(D + scaled S).
INTRO_AVX2_FN int AddScaledAvx2(uint32_t* D, const uint32_t* S, int n, uint32_t lv, bool subtract) {
  const __m256i l16 = _mm256_set1_epi16(static_cast<short>(lv));
  int i = 0;
  if (subtract)
    for (; i + 8 <= n; i += 8) Store8(D + i, _mm256_subs_epu8(Load8(D + i), Scale8(Load8(S + i), l16)));
  else
    for (; i + 8 <= n; i += 8) Store8(D + i, _mm256_adds_epu8(Load8(D + i), Scale8(Load8(S + i), l16)));
  return i;
}

INTRO_AVX2_FN int CrossFadeAvx2(uint32_t* D, const uint32_t* A, const uint32_t* B, int n, uint32_t inv, uint32_t amt) {
  const __m256i wa = _mm256_set1_epi16(static_cast<short>(inv)), wb = _mm256_set1_epi16(static_cast<short>(amt));
  int i = 0;
  for (; i + 8 <= n; i += 8) Store8(D + i, Blend8(Load8(A + i), Load8(B + i), wa, wb));
  return i;
}

INTRO_AVX2_FN int XorFromAvx2(uint32_t* D, const uint32_t* S, int p) {
  for (; p >= 7; p -= 8) Store8(D + p - 7, Rgb8(_mm256_xor_si256(Load8(D + p - 7), Load8(S + p - 7))));
  return p;
}

INTRO_AVX2_FN int SolarizeAvx2(uint32_t* D, const uint32_t* S, int n, uint32_t l3) {
  const __m256i L = _mm256_set1_epi32(static_cast<int>(l3)), top = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i c = Rgb8(Load8(S + i));
    const __m256i dist = _mm256_or_si256(_mm256_subs_epu8(c, L), _mm256_subs_epu8(L, c));
    Store8(D + i, _mm256_or_si256(_mm256_and_si256(Load8(D + i), top), dist));
  }
  return i;
}

INTRO_AVX2_FN int AddFromAvx2(uint32_t* D, const uint32_t* S, int p) {
  for (; p >= 7; p -= 8) {
    const __m256i s = Load8(S + p - 7), d = Load8(D + p - 7);
    const __m256i keep = _mm256_cmpeq_epi32(s, _mm256_setzero_si256());
    const __m256i sum = _mm256_adds_epu8(Rgb8(d), Rgb8(s));
    Store8(D + p - 7, _mm256_blendv_epi8(sum, d, keep));
  }
  return p;
}

INTRO_AVX2_FN int AndFromAvx2(uint32_t* D, const uint32_t* S, int p) {
  for (; p >= 7; p -= 8) {
    const __m256i s = Load8(S + p - 7), d = Load8(D + p - 7);
    const __m256i keep = _mm256_cmpeq_epi32(s, _mm256_setzero_si256());
    Store8(D + p - 7, _mm256_blendv_epi8(Rgb8(_mm256_and_si256(d, s)), d, keep));
  }
  return p;
}
#endif

// x % 255 for 0 <= x < 65535 without a division: the quotient x / 255 is
// (x + (x >> 8) + 1) >> 8 over that whole range (checked exhaustively by the tests).
inline uint32_t Mod255(uint32_t x) { return x - ((x + (x >> 8) + 1) >> 8) * 255u; }

}  // namespace

void LayerStack::Copy(int dst, int src) {
  Image* d = Resolve(dst);
  Image* s = Resolve(src);
  const int mode = s->drawMode;
  d->drawMode = mode;
  const int w = Min(d->width, s->width), h = Min(d->height, s->height);
  if (w <= 0 || h <= 0) return;
  const int dw = d->width, sw = s->width;
  uint32_t* D = d->pixels;
  const uint32_t* S = s->pixels;
  const uint32_t* P = s->palettised ? s->palette : nullptr;

  for (int y = 0; y < h; ++y) {
    uint32_t* drow = D + y * dw;
    const uint32_t* srow = S + y * sw;
    if (mode == DRAW_KEYED) {
      if (P) {
        for (int x = 0; x < w; ++x) {
          const uint32_t v = P[srow[x] & 0xFF];
          if (v != 0) drow[x] = v;
        }
      } else {
        for (int x = 0; x < w; ++x) drow[x] = srow[x] != 0 ? srow[x] : drow[x];
      }
    } else if (P) {
      for (int x = 0; x < w; ++x) drow[x] = P[srow[x] & 0xFF];
    } else if (drow != srow) {
      std::memcpy(drow, srow, static_cast<size_t>(w) * 4);
    }
  }
}

// dst = (a * (255 - amount) + b * amount) >> 8 per channel: the weights sum to 255, so two
// white pixels blend to 0xFEFEFE. The top byte of the result is 0.
void LayerStack::CrossFade(int dst, int a, int b, int amount) {
  if (trace) trace({OP_CROSS_FADE, {dst, a, b, amount, 0}});
  const uint32_t amt = static_cast<uint32_t>(ClampLevel(amount));
  const uint32_t inv = 255u - amt;
  Image* d = Resolve(dst);
  Image* ia = Resolve(a);
  Image* ib = Resolve(b);
  const int n = Min(ib->pixelCount, Min(ia->pixelCount, d->pixelCount));
  uint32_t* D = d->pixels;
  const uint32_t* A = ia->pixels;
  const uint32_t* B = ib->pixels;
  int i = 0;
#if INTRO_AVX2
  if (ActiveSimdLevel() >= SIMD_AVX2) i = CrossFadeAvx2(D, A, B, n, inv, amt);
#endif
#if INTRO_X86_SIMD
  const __m128i wa = _mm_set1_epi16(static_cast<short>(inv)), wb = _mm_set1_epi16(static_cast<short>(amt));
  if (UseSse2())
    for (; i + 4 <= n; i += 4) Store(D + i, Blend4(Load(A + i), Load(B + i), wa, wb));
#endif
  for (; i < n; ++i) {
    const uint32_t pa = A[i], pb = B[i];
    D[i] = ((((pa & 0xFF00FFu) * inv + (pb & 0xFF00FFu) * amt) >> 8) & 0xFF00FFu) +
           ((((pa & 0xFF00u) * inv + (pb & 0xFF00u) * amt) >> 8) & 0xFF00u);
  }
}

void LayerStack::AddImage(int dst, int src) {
  Image* d = Resolve(dst);
  Image* s = Resolve(src);
  const int n = Min(s->width * s->height, d->pixelCount);
  uint32_t* D = d->pixels;
  const uint32_t* S = s->pixels;
  int i = 0;
#if INTRO_X86_SIMD
  if (UseSse2())
    for (; i + 4 <= n; i += 4) Store(D + i, _mm_adds_epu8(Load(D + i), Load(S + i)));
#endif
  for (; i < n; ++i) D[i] = AddSaturatedWord(D[i], S[i]);
}

// The destination stride is the work canvas's fixed 320 pixels whatever the widths: a
// narrower source lands in the top-left corner row by row.
void LayerStack::AddScaled(int dst, int src, int level) {
  if (trace) trace({OP_ADD_SCALED, {dst, src, level, 0, 0}});
  const uint32_t lv = static_cast<uint32_t>(ClampLevel(level));
  Image* d = Resolve(dst);
  Image* s = Resolve(src);
  const int sw = s->width, sh = s->height, dn = d->pixelCount;
  uint32_t* D = d->pixels;
  const uint32_t* S = s->pixels;
  if (lv == 0) return;  // every scaled pixel is 0
#if INTRO_X86_SIMD
  const int simd = ActiveSimdLevel();  // once: see Solarize
#endif
  for (int y = 0; y < sh; ++y) {
    const int base = y * 320;
    const int cols = Min(sw, dn - base);
    if (cols <= 0) break;
    uint32_t* drow = D + base;
    const uint32_t* srow = S + y * sw;
    int x = 0;
#if INTRO_AVX2
    if (simd >= SIMD_AVX2) x = AddScaledAvx2(drow, srow, cols, lv, false);
#endif
#if INTRO_X86_SIMD
    const __m128i l16 = _mm_set1_epi16(static_cast<short>(lv));
    if (simd >= SIMD_SSE2)
      for (; x + 4 <= cols; x += 4) Store(drow + x, _mm_adds_epu8(Load(drow + x), Scale4(Load(srow + x), l16)));
#endif
    for (; x < cols; ++x) drow[x] = AddSaturatedWord(drow[x], ScalePixel(srow[x], lv));
  }
}

void LayerStack::SubtractScaled(int dst, int src, int level) {
  const uint32_t lv = static_cast<uint32_t>(ClampLevel(level));
  Image* d = Resolve(dst);
  Image* s = Resolve(src);
  // SubtractSaturated ignores indices past the largest image of the program.
  const int n = Min(Min(s->pixelCount, d->pixelCount), MAX_PIXEL_INDEX + 1);
  uint32_t* D = d->pixels;
  const uint32_t* S = s->pixels;
  if (lv == 0) return;
  int i = 0;
#if INTRO_AVX2
  if (ActiveSimdLevel() >= SIMD_AVX2) i = AddScaledAvx2(D, S, n, lv, true);
#endif
#if INTRO_X86_SIMD
  const __m128i l16 = _mm_set1_epi16(static_cast<short>(lv));
  if (UseSse2())
    for (; i + 4 <= n; i += 4) Store(D + i, _mm_subs_epu8(Load(D + i), Scale4(Load(S + i), l16)));
#endif
  for (; i < n; ++i) D[i] = SubtractSaturatedWord(D[i], ScalePixel(S[i], lv));
}

// Each channel becomes min(|c - level|, 255); the top byte of dst is kept. For a level in
// 0..255, |c - L| is the OR of the two saturated differences (one of them is 0). Below 0 it
// is c + |level| saturated; above 255 it is 255 - sat(c - (level - 255)).
void LayerStack::Solarize(int dst, int src, int level) {
  Image* d = Resolve(dst);
  Image* s = Resolve(src);
  const int n = Min(s->width * s->height, d->pixelCount);
  uint32_t* D = d->pixels;
  const uint32_t* S = s->pixels;
  if (level >= 0 && level <= 255) {
    const uint32_t l3 = static_cast<uint32_t>(level) * 0x010101u;
    int i = 0;
#if INTRO_X86_SIMD
    const __m128i L = _mm_set1_epi32(static_cast<int>(l3)), top = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    // The level is read once: the loop's stores could alias the global it lives in, which
    // would make the condition reload it after every store.
    const int simd = ActiveSimdLevel();
    const bool sse2 = simd >= SIMD_SSE2;
#if INTRO_AVX2
    if (simd >= SIMD_AVX2) i = SolarizeAvx2(D, S, n, l3);
#endif
    for (; sse2 && i + 4 <= n; i += 4) {
      const __m128i c = Rgb(Load(S + i));
      const __m128i dist = _mm_or_si128(_mm_subs_epu8(c, L), _mm_subs_epu8(L, c));
      Store(D + i, _mm_or_si128(_mm_and_si128(Load(D + i), top), dist));
    }
#endif
    for (; i < n; ++i) {
      const uint32_t c = S[i] & 0xFFFFFFu;
      D[i] = (D[i] & 0xFF000000u) | SubtractSaturatedWord(c, l3) | SubtractSaturatedWord(l3, c);
    }
  } else if (level < 0) {
    const uint32_t l3 = static_cast<uint32_t>(level < -255 ? 255 : -level) * 0x010101u;
    for (int i = 0; i < n; ++i)
      D[i] = (D[i] & 0xFF000000u) | AddSaturatedWord(S[i] & 0xFFFFFFu, l3);
  } else {
    const uint32_t l3 = static_cast<uint32_t>(level >= 510 ? 255 : level - 255) * 0x010101u;
    for (int i = 0; i < n; ++i)
      D[i] = (D[i] & 0xFF000000u) | (~SubtractSaturatedWord(S[i] & 0xFFFFFFu, l3) & 0xFFFFFFu);
  }
}

// The clip rectangle is the work stack's fixed 320x200, not the destination's size; the
// destination's width is also the source's stride. A destination narrower than 320 thus
// takes a shifted row's overhang at the start of its next row, as it always has; writes
// past the destination's last pixel are dropped. Only when dst and src are the same Image
// can the column-major visiting order show, and only then is it followed.
void LayerStack::BlitOffset(int dst, int src, int x, int y) {
  Image* d = Resolve(dst);
  Image* s = Resolve(src);
  const int w = d->width;
  if (w <= 0) return;
  const int64_t n = d->pixelCount;
  const int h = std::min(d->height, s->pixelCount / w);
  uint32_t* D = d->pixels;
  const uint32_t* S = s->pixels;
  // Source columns i with 0 <= x + i < 320, rows j with 0 <= y + j < 200.
  const int64_t i0 = std::max<int64_t>(0, -static_cast<int64_t>(x));
  const int64_t i1 = std::min<int64_t>(w, 320 - static_cast<int64_t>(x));
  const int64_t j0 = std::max<int64_t>(0, -static_cast<int64_t>(y));
  const int64_t j1 = std::min<int64_t>(h, 200 - static_cast<int64_t>(y));
  if (i0 >= i1 || j0 >= j1) return;
  if (D == S) {
    for (int64_t i = i0; i < i1; ++i)
      for (int64_t j = j0; j < j1; ++j) {
        const int64_t index = (y + j) * w + x + i;
        if (index < n) D[index] = S[j * w + i];
      }
    return;
  }
  for (int64_t j = j0; j < j1; ++j) {
    const int64_t base = (y + j) * w + x;
    const int64_t end = std::min<int64_t>(i1, n - base);
    if (end > i0) std::memcpy(D + base + i0, S + j * w + i0, static_cast<size_t>(end - i0) * 4);
  }
}

#if INTRO_X86_SIMD
namespace {

// Feedback on whole vectors; returns the first pixel left for the scalar loop. The show's
// pass counts (1 and 3) and the copy back are fixed at compile time, so that the loop
// carries no inner loop or test: with them read at run time a 320x200 call of 3 passes spent
// most of its time on the pass loop's counting and branches.
template <bool COPY_BACK, int PASSES>
int FeedbackSse2Loop(uint32_t* D, uint32_t* S, int n, int passes) {
  const int count = PASSES > 0 ? PASSES : passes;
  const __m128i m = _mm_set1_epi32(0xFEFEFE);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_and_si128(Load(S + i), m);
    __m128i d = Load(D + i);
    for (int p = 0; p < count; ++p) d = _mm_srli_epi32(_mm_add_epi32(s, _mm_and_si128(d, m)), 1);
    Store(D + i, d);
    if (COPY_BACK) Store(S + i, d);
  }
  return i;
}

// Calls Loop<COPY_BACK, PASSES>(D, S, n, passes) with the show's cases fixed.
template <template <bool, int> class Loop>
int FeedbackDispatch(uint32_t* D, uint32_t* S, int n, int passes, bool copyBack) {
  if (passes == 3) return copyBack ? Loop<true, 3>::Run(D, S, n, passes) : Loop<false, 3>::Run(D, S, n, passes);
  if (passes == 1) return copyBack ? Loop<true, 1>::Run(D, S, n, passes) : Loop<false, 1>::Run(D, S, n, passes);
  return copyBack ? Loop<true, 0>::Run(D, S, n, passes) : Loop<false, 0>::Run(D, S, n, passes);
}

template <bool COPY_BACK, int PASSES>
struct FeedbackSse2Run {
  static int Run(uint32_t* D, uint32_t* S, int n, int passes) { return FeedbackSse2Loop<COPY_BACK, PASSES>(D, S, n, passes); }
};

#if INTRO_AVX2
template <bool COPY_BACK, int PASSES>
__attribute__((target("avx2"))) int FeedbackAvx2Loop(uint32_t* D, uint32_t* S, int n, int passes) {
  const int count = PASSES > 0 ? PASSES : passes;
  const __m256i m = _mm256_set1_epi32(0xFEFEFE);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(S + i)), m);
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(D + i));
    for (int p = 0; p < count; ++p) d = _mm256_srli_epi32(_mm256_add_epi32(s, _mm256_and_si256(d, m)), 1);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(D + i), d);
    if (COPY_BACK) _mm256_storeu_si256(reinterpret_cast<__m256i*>(S + i), d);
  }
  return i;
}

template <bool COPY_BACK, int PASSES>
struct FeedbackAvx2Run {
  static int Run(uint32_t* D, uint32_t* S, int n, int passes) { return FeedbackAvx2Loop<COPY_BACK, PASSES>(D, S, n, passes); }
};
#endif

}  // namespace
#endif

// Each pass halves every channel's distance to src: ((s & 0xFEFEFE) + (d & 0xFEFEFE)) >> 1
// drops each channel's lowest bit and the top byte (the two masked bytes sum to at most
// 508, whose ninth bit lands in the next byte's cleared low bit and shifts back). A pixel
// depends only on itself, so all passes and the copy back into src run per pixel in one
// sweep, reading each image once and writing each once.
void LayerStack::Feedback(int dst, int src, int passes) {
  Image* d = Resolve(dst);
  Image* s = Resolve(src);
  const int n = Min(d->pixelCount, s->pixelCount);
  uint32_t* D = d->pixels;
  uint32_t* S = s->pixels;
  if (passes <= 0) {
    if (D != S) std::memcpy(S, D, static_cast<size_t>(Max(n, 0)) * 4);
    return;
  }
  const uint32_t M = 0xFEFEFEu;
  const bool copyBack = D != S;
  int i = 0;
#if INTRO_X86_SIMD
  const int level = ActiveSimdLevel();
#if INTRO_AVX2
  if (level >= SIMD_AVX2) i = FeedbackDispatch<FeedbackAvx2Run>(D, S, n, passes, copyBack);
#endif
  if (level >= SIMD_SSE2) i += FeedbackDispatch<FeedbackSse2Run>(D + i, S + i, n - i, passes, copyBack);
#endif
  for (; i < n; ++i) {
    const uint32_t sv = S[i] & M;
    uint32_t v = D[i];
    for (int p = 0; p < passes; ++p) v = (sv + (v & M)) >> 1;
    D[i] = v;
    if (copyBack) S[i] = v;
  }
}

void LayerStack::AddRect(int dst, int x, int y, int w, int h, uint32_t color) {
  Image* d = Resolve(dst);
  const int W = d->width, H = d->height;
  // The rectangle clipped to the image: columns x + i in [0, W), rows y + j in [0, H).
  const int64_t c0 = std::max<int64_t>(x, 0), c1 = std::min<int64_t>(static_cast<int64_t>(x) + w, W);
  const int64_t r0 = std::max<int64_t>(y, 0), r1 = std::min<int64_t>(static_cast<int64_t>(y) + h, H);
  uint32_t* D = d->pixels;
  for (int64_t r = r0; r < r1; ++r) {
    uint32_t* row = D + r * W;
    for (int64_t c = c0; c < c1; ++c) row[c] = AddSaturatedWord(row[c], color);
  }
}

namespace {

constexpr uint32_t RAND_A = 214013u, RAND_C = 2531011u;

// The state k draws on: s -> s * A^k + C * (A^(k-1) + ... + A + 1), all mod 2^32.
struct Jump {
  uint32_t a, c;
};
constexpr Jump JumpOf(int k) {
  Jump j{1u, 0u};
  for (int i = 0; i < k; ++i) j = {j.a * RAND_A, j.c * RAND_A + RAND_C};
  return j;
}
// A is odd, so it has an inverse mod 2^32 (Newton's iteration doubles the correct bits).
constexpr uint32_t InverseOf(uint32_t a) {
  uint32_t x = a;
  for (int i = 0; i < 5; ++i) x *= 2u - a * x;
  return x;
}
constexpr uint32_t RAND_A_INVERSE = InverseOf(RAND_A);
static_assert(RAND_A * RAND_A_INVERSE == 1u, "inverse of the generator's multiplier");

inline uint32_t NoisePixel(uint32_t state, uint32_t mask) {
  return Mod255((state >> 16) & 0x7FFF) * 0x010101u & mask;
}

#if INTRO_X86_SIMD
// The same per vector lane: x % 255 for x < 32768 as in Mod255, the grey as v | v << 8 | v << 16.
inline __m128i NoiseGrey4(__m128i s, __m128i mask) {
  const __m128i x = _mm_and_si128(_mm_srli_epi32(s, 16), _mm_set1_epi32(0x7FFF));
  const __m128i q = _mm_srli_epi32(_mm_add_epi32(_mm_add_epi32(x, _mm_srli_epi32(x, 8)), _mm_set1_epi32(1)), 8);
  const __m128i v = _mm_add_epi32(_mm_sub_epi32(x, _mm_slli_epi32(q, 8)), q);
  return _mm_and_si128(_mm_or_si128(_mm_or_si128(v, _mm_slli_epi32(v, 8)), _mm_slli_epi32(v, 16)), mask);
}
// 32-bit products of four lanes from SSE2's two 32x32->64 multiplies. WebAssembly has the
// lane multiply itself (i32x4.mul, the same low 32 bits of each product); the SSE2 form
// compiles there to 64-bit lane multiplies that the browser expands into long sequences,
// which made Noise a sixth of the page's frame time.
inline __m128i MulLo4(__m128i a, __m128i b) {
#if defined(__wasm_simd128__)
  return wasm_i32x4_mul(a, b);
#else
  const __m128i even = _mm_mul_epu32(a, b);
  const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
  return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                            _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
#endif
}

// Pixels k-3..k take draws 3..0 of a block: lane j (pixel k-3+j) holds the state 3 - j
// steps ahead, and every block jumps all lanes four draws. Returns the state of the next
// undrawn number; *k is left at the highest pixel not drawn.
uint32_t NoiseSse2(uint32_t* D, int* k, uint32_t next, uint32_t mask) {
  constexpr Jump J1 = JumpOf(1), J2 = JumpOf(2), J3 = JumpOf(3), J4 = JumpOf(4);
  __m128i s = _mm_set_epi32(static_cast<int>(next), static_cast<int>(next * J1.a + J1.c),
                            static_cast<int>(next * J2.a + J2.c), static_cast<int>(next * J3.a + J3.c));
  const __m128i a4 = _mm_set1_epi32(static_cast<int>(J4.a)), c4 = _mm_set1_epi32(static_cast<int>(J4.c));
  const __m128i m = _mm_set1_epi32(static_cast<int>(mask));
  int i = *k;
  // Four blocks in flight, each state jumping 16 draws: one state's multiply chain alone
  // bounds the loop by its latency.
  constexpr Jump J16 = JumpOf(16);
  const __m128i a16 = _mm_set1_epi32(static_cast<int>(J16.a)), c16 = _mm_set1_epi32(static_cast<int>(J16.c));
  if (i >= 15) {
    __m128i t[4] = {s};
    for (int j = 1; j < 4; ++j) t[j] = _mm_add_epi32(MulLo4(t[j - 1], a4), c4);
    for (; i >= 15; i -= 16)
      for (int j = 0; j < 4; ++j) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(D + i - 3 - 4 * j), NoiseGrey4(t[j], m));
        t[j] = _mm_add_epi32(MulLo4(t[j], a16), c16);
      }
    s = t[0];  // the block after the last one drawn
  }
  for (; i >= 3; i -= 4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(D + i - 3), NoiseGrey4(s, m));
    s = _mm_add_epi32(MulLo4(s, a4), c4);
  }
  *k = i;
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_shuffle_epi32(s, _MM_SHUFFLE(3, 3, 3, 3))));
}

// Eight lanes, the same layout.
#if INTRO_AVX2
__attribute__((target("avx2"))) uint32_t NoiseAvx2(uint32_t* D, int* k, uint32_t next, uint32_t mask) {
  alignas(32) uint32_t lanes[8];
  uint32_t st = next;
  for (int j = 7; j >= 0; --j) {
    lanes[j] = st;
    st = st * RAND_A + RAND_C;
  }
  constexpr Jump J8 = JumpOf(8);
  __m256i s = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
  const __m256i a8 = _mm256_set1_epi32(static_cast<int>(J8.a)), c8 = _mm256_set1_epi32(static_cast<int>(J8.c));
  const __m256i m = _mm256_set1_epi32(static_cast<int>(mask));
  const __m256i low15 = _mm256_set1_epi32(0x7FFF), one = _mm256_set1_epi32(1);
  int i = *k;
  // Four blocks in flight, each state jumping 32 draws (see NoiseSse2).
  constexpr Jump J32 = JumpOf(32);
  const __m256i a32 = _mm256_set1_epi32(static_cast<int>(J32.a)), c32 = _mm256_set1_epi32(static_cast<int>(J32.c));
  if (i >= 31) {
    __m256i t[4] = {s};
    for (int j = 1; j < 4; ++j) t[j] = _mm256_add_epi32(_mm256_mullo_epi32(t[j - 1], a8), c8);
    for (; i >= 31; i -= 32)
      for (int j = 0; j < 4; ++j) {
        const __m256i x = _mm256_and_si256(_mm256_srli_epi32(t[j], 16), low15);
        const __m256i q = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(x, _mm256_srli_epi32(x, 8)), one), 8);
        const __m256i v = _mm256_add_epi32(_mm256_sub_epi32(x, _mm256_slli_epi32(q, 8)), q);
        const __m256i grey = _mm256_or_si256(_mm256_or_si256(v, _mm256_slli_epi32(v, 8)), _mm256_slli_epi32(v, 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(D + i - 7 - 8 * j), _mm256_and_si256(grey, m));
        t[j] = _mm256_add_epi32(_mm256_mullo_epi32(t[j], a32), c32);
      }
    s = t[0];
  }
  for (; i >= 7; i -= 8) {
    const __m256i x = _mm256_and_si256(_mm256_srli_epi32(s, 16), low15);
    const __m256i q = _mm256_srli_epi32(_mm256_add_epi32(_mm256_add_epi32(x, _mm256_srli_epi32(x, 8)), one), 8);
    const __m256i v = _mm256_add_epi32(_mm256_sub_epi32(x, _mm256_slli_epi32(q, 8)), q);
    const __m256i grey = _mm256_or_si256(_mm256_or_si256(v, _mm256_slli_epi32(v, 8)), _mm256_slli_epi32(v, 16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(D + i - 7), _mm256_and_si256(grey, m));
    s = _mm256_add_epi32(_mm256_mullo_epi32(s, a8), c8);
  }
  *k = i;
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), s);
  return lanes[7];
}
#endif
#endif

}  // namespace

// Every pixel, the last first, takes one draw d = rand() % 255 and becomes the grey d masked
// by tint (d < 256, so d * 0x010101 is the three copies side by side).
// The generator's state runs a serial multiply chain; interleaved lanes each step the state
// by as many draws at once as there are lanes (A^k and its constant, see Jump), which keeps
// the sequence and the draw order while the multiplies overlap: four scalar lanes, or
// vectors of four (SSE2) or eight (AVX2), four vectors in flight. The generator is left at the state of the last
// draw, found from the next one by undoing a step (A's inverse).
void LayerStack::Noise(int dst, uint32_t tint, uint32_t& randState) {
  Image* d = Resolve(dst);
  const int n = d->width * d->height;
  if (n <= 0) return;
  uint32_t* D = d->pixels;
  const uint32_t mask = tint & 0xFFFFFFu;
  constexpr Jump J4 = JumpOf(4);

  uint32_t next = randState * RAND_A + RAND_C;  // the state of the first draw
  int k = n - 1;
#if INTRO_X86_SIMD
  const int level = ActiveSimdLevel();
#if INTRO_AVX2
  if (level >= SIMD_AVX2) next = NoiseAvx2(D, &k, next, mask);
#endif
  if (level >= SIMD_SSE2) next = NoiseSse2(D, &k, next, mask);
#endif
  uint32_t s0 = next;
  uint32_t s1 = s0 * RAND_A + RAND_C;
  uint32_t s2 = s1 * RAND_A + RAND_C;
  uint32_t s3 = s2 * RAND_A + RAND_C;
  for (; k >= 3; k -= 4) {
    D[k] = NoisePixel(s0, mask);
    D[k - 1] = NoisePixel(s1, mask);
    D[k - 2] = NoisePixel(s2, mask);
    D[k - 3] = NoisePixel(s3, mask);
    s0 = s0 * J4.a + J4.c;
    s1 = s1 * J4.a + J4.c;
    s2 = s2 * J4.a + J4.c;
    s3 = s3 * J4.a + J4.c;
  }
  // s0 is the state of the next undrawn number; the leftover pixels draw one by one.
  for (; k >= 0; --k) {
    D[k] = NoisePixel(s0, mask);
    s0 = s0 * RAND_A + RAND_C;
  }
  randState = (s0 - RAND_C) * RAND_A_INVERSE;
}

// The channel-wise combinations, visited from the last pixel to the first (each result
// depends only on pixel p of the two Images, so the order shows in nothing else).
void Image::AddFrom(const Image& src) {
  const int n = src.pixelCount < pixelCount ? src.pixelCount : pixelCount;
  uint32_t* D = pixels;
  const uint32_t* S = src.pixels;
  int p = n - 1;
#if INTRO_X86_SIMD
  const int simd = ActiveSimdLevel();  // once: see Solarize
  const bool sse2 = simd >= SIMD_SSE2;
#if INTRO_AVX2
  if (simd >= SIMD_AVX2) p = AddFromAvx2(D, S, p);
#endif
  for (; sse2 && p >= 3; p -= 4) {
    const __m128i s = Load(S + p - 3), d = Load(D + p - 3);
    const __m128i keep = _mm_cmpeq_epi32(s, _mm_setzero_si128());
    const __m128i sum = _mm_adds_epu8(Rgb(d), Rgb(s));
    Store(D + p - 3, _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, sum)));
  }
#endif
  for (; p >= 0; --p) {
    const uint32_t s = S[p];
    D[p] = s != 0 ? AddSaturatedWord(D[p] & 0xFFFFFFu, s & 0xFFFFFFu) : D[p];
  }
}

void Image::XorFrom(const Image& src) {
  const int n = src.pixelCount < pixelCount ? src.pixelCount : pixelCount;
  uint32_t* D = pixels;
  const uint32_t* S = src.pixels;
  int p = n - 1;
#if INTRO_AVX2
  if (ActiveSimdLevel() >= SIMD_AVX2) p = XorFromAvx2(D, S, p);
#endif
  for (; p >= 0; --p) D[p] = (D[p] ^ S[p]) & 0xFFFFFFu;
}

void Image::AndFrom(const Image& src) {
  const int n = src.pixelCount < pixelCount ? src.pixelCount : pixelCount;
  uint32_t* D = pixels;
  const uint32_t* S = src.pixels;
  int p = n - 1;
#if INTRO_X86_SIMD
  const int simd = ActiveSimdLevel();  // once: see Solarize
  const bool sse2 = simd >= SIMD_SSE2;
#if INTRO_AVX2
  if (simd >= SIMD_AVX2) p = AndFromAvx2(D, S, p);
#endif
  for (; sse2 && p >= 3; p -= 4) {
    const __m128i s = Load(S + p - 3), d = Load(D + p - 3);
    const __m128i keep = _mm_cmpeq_epi32(s, _mm_setzero_si128());
    Store(D + p - 3, _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, Rgb(_mm_and_si128(d, s)))));
  }
#endif
  for (; p >= 0; --p) {
    const uint32_t s = S[p];
    D[p] = s != 0 ? D[p] & s & 0xFFFFFFu : D[p];
  }
}
