// Neighbourhood operations: edge tracing, running box blurs along rows and columns, the
// mosaic, the radial blur and the mirrored zoom smear.
//
// The blurs, the radial blur and the zoom smear run in place on the timeline's images, so
// the order in which pixels are visited is part of the picture and each loop keeps it.
// Where an argument would walk a loop off its buffer (a blur size larger than the Images,
// a radius wider than a row, a centre outside the image, a zoom factor outside 0..2, a
// block that does not divide the image) the loop is cut or the argument limited so that
// every read and write stays inside; the show passes none of these.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/layer_stack.h"
#include "imaging/simd.h"

#if INTRO_X86_SIMD
#include <immintrin.h>
#endif

namespace {

// Red and blue of a pixel spread into one 64-bit word, red at bit 32 and blue at bit 0, so
// that a channel sum (at most 256 * 127 with radius <= 63) times the 16.16 reciprocal
// (at most 65536) stays inside its own 32-bit half: one multiply scales both.
inline uint64_t SpreadRB(uint32_t p) {
  return (static_cast<uint64_t>(p & 0xFF0000u) << 16) | (p & 0xFFu);
}
inline uint32_t GreenByte(uint32_t p) { return (p >> 8) & 0xFFu; }

// ((S * recip) >> 16) per channel, each masked to 8 bits, top byte 0.
inline uint32_t BlurOut(uint64_t rb, uint32_t g, uint32_t recip) {
  const uint64_t prb = rb * recip;
  return (static_cast<uint32_t>(prb >> 32) & 0xFF0000u) | (static_cast<uint32_t>(prb >> 16) & 0xFFu) |
         (((g * recip) >> 8) & 0xFF00u);
}

// Sums of (2r + 1) channels hold at most 127 * 256 with r <= 63. At r = 0 the column blur
// would drop the row below the last one, so the radius starts at 1.
inline int LimitRadius(int r) { return r < 1 ? 1 : (r > 63 ? 63 : r); }

// Rows that fit in every buffer the blur touches.
inline int BlurRowsThatFit(int width, int height, const Image* a, const Image* b) {
  int h = height;
  h = std::min(h, a->pixelCount / width);
  h = std::min(h, b->pixelCount / width);
  return h;
}

// The bilinear step E = A + (((B - A) * f) >> 8) per channel, with a flooring shift, equals
// (A * (256 - f) + B * f) >> 8: 256 * A is a multiple of 256, so it passes through the
// floor unchanged. Both terms stay below 2^16 per channel, so red and blue share a word.
inline uint32_t Lerp(uint32_t a, uint32_t b, uint32_t f) {
  const uint32_t nf = 256u - f;
  return ((((a & 0xFF00FFu) * nf + (b & 0xFF00FFu) * f) >> 8) & 0xFF00FFu) |
         ((((a & 0xFF00u) * nf + (b & 0xFF00u) * f) >> 8) & 0xFF00u);
}

// Per-channel floor average, top byte 0: halves without the low bits, plus the carry of
// two odd low bits.
inline uint32_t Average(uint32_t p, uint32_t q) {
  return ((p & 0xFEFEFEu) >> 1) + ((q & 0xFEFEFEu) >> 1) + (p & q & 0x010101u);
}

#if INTRO_X86_SIMD
// Rows and columns of a 4 x 4 block of pixels exchanged: a[i] holds row i on entry and
// column i (rows 0..3 in its four lanes) on return.
inline void Transpose4(__m128i a[4]) {
  const __m128i t0 = _mm_unpacklo_epi32(a[0], a[1]), t1 = _mm_unpackhi_epi32(a[0], a[1]);
  const __m128i t2 = _mm_unpacklo_epi32(a[2], a[3]), t3 = _mm_unpackhi_epi32(a[2], a[3]);
  a[0] = _mm_unpacklo_epi64(t0, t2);
  a[1] = _mm_unpackhi_epi64(t0, t2);
  a[2] = _mm_unpacklo_epi64(t1, t3);
  a[3] = _mm_unpackhi_epi64(t1, t3);
}

// The body steps (pixel x + r enters, the value written at x - 1 leaves) of four rows of
// the in-place row blur, from x while four steps fit before end; returns the x reached,
// with the rows' sums and last outputs carried in and out in the scalar loop's form.
//
// Each channel's sum S fits 16 bits exactly: with o(S) = (S * recip) >> 16 the step is
// S' = S + v - o(S), v <= 255. o(S) <= S / (2r + 1), so S' >= 0; S - o(S) never falls as S
// grows (o rises by at most 1 a unit), so S' <= S* for S <= S*, S* the least sum with
// o(S*) = 255, where 255 entering and o(S*) leaving balance: S* = ceil(255 * 65536 / recip),
// at most 32388 (r = 63). The window before the body holds 2r + 1 pixels, at most
// 255 (2r + 1) <= S*, so every sum stays in 0..S*, and o(S) <= 255. The scalar loop's sums
// (red and blue in the two halves of a 64-bit word, green apart) are then these same
// integers, and (S * recip) >> 16 is _mm_mulhi_epu16.
//
// Steps go four at a time: the four rows' entering pixels x + r .. x + r + 3 are loaded
// before this block's outputs x .. x + 3 are stored (x + r > x - 1: none was written
// yet), a 4 x 4 transpose turns them into one vector per step (a lane per row), and the
// four steps' outputs are transposed back into rows.
int BlurRowsBody4Sse2(uint32_t* P, int width, int r, uint32_t recip, int x, int end, uint64_t rb[4], uint32_t g[4],
                      uint32_t prev[4]) {
  if (x + 4 > end) return x;
  const __m128i zero = _mm_setzero_si128();
  const short rc = static_cast<short>(recip);
  const __m128i rv = _mm_set_epi16(0, rc, rc, rc, 0, rc, rc, rc);  // the top byte's output is 0
  auto lanes = [&](int k) {
    return _mm_set_epi16(0, static_cast<short>(rb[k + 1] >> 32), static_cast<short>(g[k + 1]),
                         static_cast<short>(rb[k + 1]), 0, static_cast<short>(rb[k] >> 32), static_cast<short>(g[k]),
                         static_cast<short>(rb[k]));
  };
  __m128i s01 = lanes(0), s23 = lanes(2);  // rows 0, 1 and 2, 3: blue, green, red, top sums
  const __m128i last = _mm_set_epi32(static_cast<int>(prev[3]), static_cast<int>(prev[2]), static_cast<int>(prev[1]),
                                     static_cast<int>(prev[0]));
  __m128i p01 = _mm_unpacklo_epi8(last, zero), p23 = _mm_unpackhi_epi8(last, zero);
  uint32_t* rows[4] = {P, P + width, P + 2 * width, P + 3 * width};
  for (; x + 4 <= end; x += 4) {
    __m128i v[4];
    for (int k = 0; k < 4; ++k) v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x + r));
    Transpose4(v);
    for (int t = 0; t < 4; ++t) {
      s01 = _mm_sub_epi16(_mm_add_epi16(s01, _mm_unpacklo_epi8(v[t], zero)), p01);
      s23 = _mm_sub_epi16(_mm_add_epi16(s23, _mm_unpackhi_epi8(v[t], zero)), p23);
      p01 = _mm_mulhi_epu16(s01, rv);
      p23 = _mm_mulhi_epu16(s23, rv);
      v[t] = _mm_packus_epi16(p01, p23);
    }
    Transpose4(v);
    for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[k] + x), v[k]);
  }
  alignas(16) uint16_t sums[16];
  alignas(16) uint32_t outs[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(sums), s01);
  _mm_store_si128(reinterpret_cast<__m128i*>(sums + 8), s23);
  _mm_store_si128(reinterpret_cast<__m128i*>(outs), _mm_packus_epi16(p01, p23));
  for (int k = 0; k < 4; ++k) {
    rb[k] = (static_cast<uint64_t>(sums[4 * k + 2]) << 32) | sums[4 * k];
    g[k] = sums[4 * k + 1];
    prev[k] = outs[k];
  }
  return x;
}

#if INTRO_AVX2
__attribute__((target("avx2"))) inline void Transpose4x2(__m256i a[4]) {
  const __m256i t0 = _mm256_unpacklo_epi32(a[0], a[1]), t1 = _mm256_unpackhi_epi32(a[0], a[1]);
  const __m256i t2 = _mm256_unpacklo_epi32(a[2], a[3]), t3 = _mm256_unpackhi_epi32(a[2], a[3]);
  a[0] = _mm256_unpacklo_epi64(t0, t2);
  a[1] = _mm256_unpackhi_epi64(t0, t2);
  a[2] = _mm256_unpacklo_epi64(t1, t3);
  a[3] = _mm256_unpackhi_epi64(t1, t3);
}

// BlurRowsBody4Sse2 on eight rows: rows 0..3 in the low 128-bit halves, 4..7 in the high.
__attribute__((target("avx2"))) int BlurRowsBody8Avx2(uint32_t* P, int width, int r, uint32_t recip, int x, int end,
                                                       uint64_t rb[8], uint32_t g[8], uint32_t prev[8]) {
  if (x + 4 > end) return x;
  const __m256i zero = _mm256_setzero_si256();
  const short rc = static_cast<short>(recip);
  const __m256i rv = _mm256_set_epi16(0, rc, rc, rc, 0, rc, rc, rc, 0, rc, rc, rc, 0, rc, rc, rc);
  auto lanes = [&](int k) {  // rows k, k + 1
    return _mm_set_epi16(0, static_cast<short>(rb[k + 1] >> 32), static_cast<short>(g[k + 1]),
                         static_cast<short>(rb[k + 1]), 0, static_cast<short>(rb[k] >> 32), static_cast<short>(g[k]),
                         static_cast<short>(rb[k]));
  };
  __m256i s01 = _mm256_inserti128_si256(_mm256_castsi128_si256(lanes(0)), lanes(4), 1);  // rows 0, 1 | 4, 5
  __m256i s23 = _mm256_inserti128_si256(_mm256_castsi128_si256(lanes(2)), lanes(6), 1);  // rows 2, 3 | 6, 7
  const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(prev));
  __m256i p01 = _mm256_unpacklo_epi8(last, zero), p23 = _mm256_unpackhi_epi8(last, zero);
  uint32_t* rows[8];
  for (int k = 0; k < 8; ++k) rows[k] = P + k * width;
  for (; x + 4 <= end; x += 4) {
    __m256i v[4];
    for (int k = 0; k < 4; ++k)
      v[k] = _mm256_inserti128_si256(
          _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k] + x + r))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[k + 4] + x + r)), 1);
    Transpose4x2(v);
    for (int t = 0; t < 4; ++t) {
      s01 = _mm256_sub_epi16(_mm256_add_epi16(s01, _mm256_unpacklo_epi8(v[t], zero)), p01);
      s23 = _mm256_sub_epi16(_mm256_add_epi16(s23, _mm256_unpackhi_epi8(v[t], zero)), p23);
      p01 = _mm256_mulhi_epu16(s01, rv);
      p23 = _mm256_mulhi_epu16(s23, rv);
      v[t] = _mm256_packus_epi16(p01, p23);
    }
    Transpose4x2(v);
    for (int k = 0; k < 4; ++k) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[k] + x), _mm256_castsi256_si128(v[k]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(rows[k + 4] + x), _mm256_extracti128_si256(v[k], 1));
    }
  }
  alignas(32) uint16_t sums[32];  // rows 0, 1, 4, 5, then 2, 3, 6, 7
  _mm256_store_si256(reinterpret_cast<__m256i*>(sums), s01);
  _mm256_store_si256(reinterpret_cast<__m256i*>(sums + 16), s23);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(prev), _mm256_packus_epi16(p01, p23));
  const int at[8] = {0, 4, 16, 20, 8, 12, 24, 28};
  for (int k = 0; k < 8; ++k) {
    const uint16_t* c = sums + at[k];
    rb[k] = (static_cast<uint64_t>(c[2]) << 32) | c[0];
    g[k] = c[1];
  }
  return x;
}
#endif
#endif

// K consecutive rows of the in-place row blur, advanced together one column at a time.
template <int K>
void BlurRowsInPlace(uint32_t* P, int width, int r, uint32_t recip) {
  uint64_t rb[K];
  uint32_t g[K], prev[K];
  const int prime = std::min(r, width);
  for (int k = 0; k < K; ++k) {
    const uint32_t* row = P + k * width;
    rb[k] = 0;
    g[k] = 0;
    for (int i = 0; i < prime; ++i) {
      rb[k] += SpreadRB(row[i]);
      g[k] += GreenByte(row[i]);
    }
  }
  int x = 0;
  const int headEnd = std::min(r + 1, width);
  for (; x < headEnd; ++x)
    for (int k = 0; k < K; ++k) {
      uint32_t* row = P + k * width;
      if (x + r < width) {
        rb[k] += SpreadRB(row[x + r]);
        g[k] += GreenByte(row[x + r]);
      }
      prev[k] = BlurOut(rb[k], g[k], recip);
      row[x] = prev[k];
    }
  const int bodyEnd = std::max(x, width - r);
#if INTRO_X86_SIMD
  if constexpr (K == 4) {
    if (UseSse2()) x = BlurRowsBody4Sse2(P, width, r, recip, x, bodyEnd, rb, g, prev);
  }
#if INTRO_AVX2
  if constexpr (K == 8) {
    if (ActiveSimdLevel() >= SIMD_AVX2) x = BlurRowsBody8Avx2(P, width, r, recip, x, bodyEnd, rb, g, prev);
  }
#endif
#endif
  for (; x < bodyEnd; ++x)
    for (int k = 0; k < K; ++k) {
      uint32_t* row = P + k * width;
      const uint32_t add = row[x + r];
      rb[k] += SpreadRB(add) - SpreadRB(prev[k]);
      g[k] += GreenByte(add) - GreenByte(prev[k]);
      prev[k] = BlurOut(rb[k], g[k], recip);
      row[x] = prev[k];
    }
  for (; x < width; ++x)
    for (int k = 0; k < K; ++k) {
      rb[k] -= SpreadRB(prev[k]);
      g[k] -= GreenByte(prev[k]);
      prev[k] = BlurOut(rb[k], g[k], recip);
      P[k * width + x] = prev[k];
    }
}

}  // namespace

#if INTRO_X86_SIMD
namespace {

// Edge marks of four pixels: the squared distances come from 16-bit channel differences
// (-255..255) through multiply-add, which sums the blue and green squares in one 32-bit lane
// and red (the top byte masked to 0) in the next; the two lanes of a pixel are then added.
inline __m128i PixelSums(__m128i lo, __m128i hi) {
  const __m128 a = _mm_castsi128_ps(lo), b = _mm_castsi128_ps(hi);
  return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                       _mm_castps_si128(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
}
inline __m128i Distance4(__m128i c, __m128i o) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i dlo = _mm_sub_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(o, zero));
  const __m128i dhi = _mm_sub_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(o, zero));
  return PixelSums(_mm_madd_epi16(dlo, dlo), _mm_madd_epi16(dhi, dhi));
}
// Pixels x0 .. up to W-2 of one row; returns the first pixel left for the scalar loop.
int EdgeRowSse2(const uint32_t* row, const uint32_t* below, uint32_t* out, int W) {
  const __m128i rgb = _mm_set1_epi32(0x00FFFFFF), blue = _mm_set1_epi32(0xFF);
  int x = 0;
  for (; x + 5 <= W; x += 4) {
    const __m128i c = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)), rgb);
    const __m128i r = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 1)), rgb);
    const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(below + x)), rgb);
    const __m128i t = _mm_and_si128(b, blue);
    const __m128i t2 = _mm_madd_epi16(t, t);
    const __m128i quiet = _mm_and_si128(_mm_cmpgt_epi32(t2, Distance4(c, r)), _mm_cmpgt_epi32(t2, Distance4(c, b)));
    __m128i* o = reinterpret_cast<__m128i*>(out + x);
    _mm_storeu_si128(o, _mm_or_si128(_mm_and_si128(quiet, _mm_loadu_si128(o)), _mm_andnot_si128(quiet, rgb)));
  }
  return x;
}

#if INTRO_AVX2
__attribute__((target("avx2"))) inline __m256i Distance8(__m256i c, __m256i o) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i dlo = _mm256_sub_epi16(_mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(o, zero));
  const __m256i dhi = _mm256_sub_epi16(_mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(o, zero));
  const __m256 a = _mm256_castsi256_ps(_mm256_madd_epi16(dlo, dlo));
  const __m256 b = _mm256_castsi256_ps(_mm256_madd_epi16(dhi, dhi));
  // Within each 128-bit half, as PixelSums: pixels 0..3 in the low half, 4..7 in the high.
  return _mm256_add_epi32(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                          _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))));
}
__attribute__((target("avx2"))) int EdgeRowAvx2(const uint32_t* row, const uint32_t* below, uint32_t* out, int W) {
  const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF), blue = _mm256_set1_epi32(0xFF);
  int x = 0;
  for (; x + 9 <= W; x += 8) {
    const __m256i c = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x)), rgb);
    const __m256i r = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x + 1)), rgb);
    const __m256i b = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + x)), rgb);
    const __m256i t = _mm256_and_si256(b, blue);
    const __m256i t2 = _mm256_madd_epi16(t, t);
    const __m256i quiet =
        _mm256_and_si256(_mm256_cmpgt_epi32(t2, Distance8(c, r)), _mm256_cmpgt_epi32(t2, Distance8(c, b)));
    __m256i* o = reinterpret_cast<__m256i*>(out + x);
    _mm256_storeu_si256(o, _mm256_or_si256(_mm256_and_si256(quiet, _mm256_loadu_si256(o)),
                                           _mm256_andnot_si256(quiet, rgb)));
  }
  return x;
}
#endif

}  // namespace
#endif

// Marks white where either the right or the lower neighbour lies at least T away in RGB,
// T being the lower neighbour's blue byte. sqrt(d) >= T for integers d, T >= 0 is d >= T*T.
// In place (dst == src) a pixel's mark is written after its own and its right neighbour's
// value were read, and no later pixel of the row reads it, so vectors of pixels give the
// same marks as one pixel at a time.
void LayerStack::EdgeTrace(int dst, int src) {
  Image* s = Resolve(src);
  Image* d = Resolve(dst);
  const int W = s->width, H = s->height;
  if (W <= 1 || H <= 1) return;
  const int rows = std::min(H - 1, d->pixelCount / W);
  const uint32_t* S = s->pixels;
  uint32_t* D = d->pixels;
#if INTRO_X86_SIMD
  const int level = ActiveSimdLevel();
#endif
  for (int y = 0; y < rows; ++y) {
    const uint32_t* row = S + y * W;
    const uint32_t* below = row + W;
    uint32_t* out = D + y * W;
    int x = 0;
#if INTRO_X86_SIMD
#if INTRO_AVX2
    if (level >= SIMD_AVX2) x = EdgeRowAvx2(row, below, out, W);
#endif
    if (level >= SIMD_SSE2) x += EdgeRowSse2(row + x, below + x, out + x, W - x);
#endif
    for (; x < W - 1; ++x) {
      const uint32_t c = row[x], r = row[x + 1], b = below[x];
      const int cr = RedOf(c), cg = GreenOf(c), cb = BlueOf(c);
      const int r1 = cr - RedOf(r), g1 = cg - GreenOf(r), b1 = cb - BlueOf(r);
      const int r2 = cr - RedOf(b), g2 = cg - GreenOf(b), b2 = cb - BlueOf(b);
      const int t = BlueOf(b);
      const int t2 = t * t;
      // A select rather than a branch: on a busy picture the outcome is a coin toss.
      const bool edge = (r1 * r1 + g1 * g1 + b1 * b1 >= t2) | (r2 * r2 + g2 * g2 + b2 * b2 >= t2);
      out[x] = edge ? 0x00FFFFFFu : out[x];
    }
  }
}

// Running box blur along each row. The window starts primed with the first r pixels; from
// x = r + 1 on, each step drops the pixel just left of x (not the one r + 1 to the left)
// and adds pixel x + r. So the first r pixels of a row stay in every sum, and in place the
// dropped pixel is the value written one step before: the average trails to the right.
// recip = 65536 / (2r + 1) in 16.16; each channel is (sum * recip) >> 16.
void LayerStack::BlurRows(int src, int dst, int width, int height, int radius) {
  if (trace) trace({OP_BLUR_ROWS, {src, dst, width, height, radius}});
  Image* s = Resolve(src);
  Image* d = Resolve(dst);
  if (width <= 0 || height <= 0) return;
  const int r = LimitRadius(radius);
  const uint32_t recip = 65536u / static_cast<uint32_t>(2 * r + 1);
  const int rows = BlurRowsThatFit(width, height, s, d);
  const uint32_t* S = s->pixels;
  uint32_t* D = d->pixels;
  const int prime = std::min(r, width);
  const bool inPlace = S == D;

  for (int y = 0; y < rows && !inPlace; ++y) {
    const uint32_t* sr = S + y * width;
    uint32_t* dr = D + y * width;
    uint64_t rb = 0;
    uint32_t g = 0;
    for (int i = 0; i < prime; ++i) {
      rb += SpreadRB(sr[i]);
      g += GreenByte(sr[i]);
    }
    // x in 0..r: nothing leaves the window yet.
    int x = 0;
    const int headEnd = std::min(r + 1, width);
    for (; x < headEnd; ++x) {
      if (x + r < width) {
        rb += SpreadRB(sr[x + r]);
        g += GreenByte(sr[x + r]);
      }
      dr[x] = BlurOut(rb, g, recip);
    }
    // x > r: the pixel left of x leaves; pixel x + r enters while it exists.
    const int bodyEnd = std::max(x, width - r);
    for (; x < bodyEnd; ++x) {
      const uint32_t add = sr[x + r], sub = sr[x - 1];
      rb += SpreadRB(add) - SpreadRB(sub);
      g += GreenByte(add) - GreenByte(sub);
      dr[x] = BlurOut(rb, g, recip);
    }
    for (; x < width; ++x) {
      const uint32_t sub = sr[x - 1];
      rb -= SpreadRB(sub);
      g -= GreenByte(sub);
      dr[x] = BlurOut(rb, g, recip);
    }
  }
  if (!inPlace) return;
  // In place each output feeds the next step's sum (the pixel left of x is the value just
  // written), a serial chain of a multiply and a few shifts per pixel. Rows never read one
  // another, so four rows run side by side to overlap their chains.
  int y = 0;
#if INTRO_AVX2
  if (ActiveSimdLevel() >= SIMD_AVX2)
    for (; y + 8 <= rows; y += 8) BlurRowsInPlace<8>(D + y * width, width, r, recip);
#endif
  for (; y + 4 <= rows; y += 4) BlurRowsInPlace<4>(D + y * width, width, r, recip);
  for (; y < rows; ++y) BlurRowsInPlace<1>(D + y * width, width, r, recip);
}

// The same along each column: primed with rows 0..r-1; at row y, row y - r + 1 leaves once
// y > r (for r = 1 that is row y itself, read before it is written; for larger r, in place,
// a row already written) and row y + r enters while it exists.
// Columns never read one another, so a strip of columns advances row by row together,
// which walks memory along rows instead of down columns; every column still sees its own
// pixels in the same order.
void LayerStack::BlurColumns(int src, int dst, int width, int height, int radius) {
  if (trace) trace({OP_BLUR_COLUMNS, {src, dst, width, height, radius}});
  Image* s = Resolve(src);
  Image* d = Resolve(dst);
  if (width <= 0 || height <= 0) return;
  const int r = LimitRadius(radius);
  const uint32_t recip = 65536u / static_cast<uint32_t>(2 * r + 1);
  const int rows = BlurRowsThatFit(width, height, s, d);
  const uint32_t* S = s->pixels;
  uint32_t* D = d->pixels;
  const int prime = std::min(r, rows);

  constexpr int STRIP = 256;
  uint64_t rb[STRIP];
  uint32_t g[STRIP];
  for (int x0 = 0; x0 < width; x0 += STRIP) {
    const int n = std::min(STRIP, width - x0);
    for (int c = 0; c < n; ++c) {
      rb[c] = 0;
      g[c] = 0;
    }
    for (int y = 0; y < prime; ++y) {
      const uint32_t* row = S + y * width + x0;
      for (int c = 0; c < n; ++c) {
        rb[c] += SpreadRB(row[c]);
        g[c] += GreenByte(row[c]);
      }
    }
    for (int y = 0; y < rows; ++y) {
      const bool drop = y > r, enter = y + r < rows;
      const uint32_t* subRow = S + (y - r + 1) * width + x0;
      const uint32_t* addRow = S + (y + r) * width + x0;
      uint32_t* out = D + y * width + x0;
      if (drop && enter) {
        for (int c = 0; c < n; ++c) {
          const uint32_t sub = subRow[c], add = addRow[c];
          rb[c] += SpreadRB(add) - SpreadRB(sub);
          g[c] += GreenByte(add) - GreenByte(sub);
          out[c] = BlurOut(rb[c], g[c], recip);
        }
      } else if (drop) {
        for (int c = 0; c < n; ++c) {
          const uint32_t sub = subRow[c];
          rb[c] -= SpreadRB(sub);
          g[c] -= GreenByte(sub);
          out[c] = BlurOut(rb[c], g[c], recip);
        }
      } else if (enter) {
        for (int c = 0; c < n; ++c) {
          const uint32_t add = addRow[c];
          rb[c] += SpreadRB(add);
          g[c] += GreenByte(add);
          out[c] = BlurOut(rb[c], g[c], recip);
        }
      } else {
        for (int c = 0; c < n; ++c) out[c] = BlurOut(rb[c], g[c], recip);
      }
    }
  }
}

namespace {

// One full B x B block (B = 2, 4 or 8) averaged: red and blue sums share a word (each
// below 255 * 64 < 2^16), divided by B * B with a shift.
template <int B>
inline void MosaicBlock(const uint32_t* from, uint32_t* to, int stride) {
  constexpr int SHIFT = B == 2 ? 2 : (B == 4 ? 4 : 6);
  uint32_t rb = 0, g = 0;
  for (int j = 0; j < B; ++j)
    for (int i = 0; i < B; ++i) {
      const uint32_t p = from[j * stride + i];
      rb += p & 0xFF00FFu;
      g += p & 0xFF00u;
    }
  const uint32_t v = (((rb >> 16) >> SHIFT) << 16) | ((((g >> 8) >> SHIFT)) << 8) | ((rb & 0xFFFFu) >> SHIFT);
  for (int j = 0; j < B; ++j)
    for (int i = 0; i < B; ++i) to[j * stride + i] = v;
}

#if INTRO_X86_SIMD
// The same block with SSE2: each row's pixels widened to four 16-bit channels and summed
// (at most 64 * 255, inside 16 bits), the two halves of the vector added, each channel
// shifted, packed back to bytes and the top byte cleared (the word-wide sums leave it 0).
template <int B>
inline void MosaicBlockSse2(const uint32_t* from, uint32_t* to, int stride) {
  constexpr int SHIFT = B == 2 ? 2 : (B == 4 ? 4 : 6);
  const __m128i zero = _mm_setzero_si128();
  __m128i acc = zero;
  for (int j = 0; j < B; ++j) {
    const uint32_t* row = from + j * stride;
    if (B == 2) {
      acc = _mm_add_epi16(acc, _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row)), zero));
      continue;
    }
    for (int i = 0; i < B; i += 4) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
      acc = _mm_add_epi16(acc, _mm_add_epi16(_mm_unpacklo_epi8(p, zero), _mm_unpackhi_epi8(p, zero)));
    }
  }
  const __m128i sum = _mm_srli_epi16(_mm_add_epi16(acc, _mm_srli_si128(acc, 8)), SHIFT);
  const __m128i v = _mm_shuffle_epi32(_mm_and_si128(_mm_packus_epi16(sum, sum), _mm_set1_epi32(0x00FFFFFF)), 0);
  for (int j = 0; j < B; ++j) {
    uint32_t* row = to + j * stride;
    if (B == 2) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(row), v);
      continue;
    }
    for (int i = 0; i < B; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), v);
  }
}

// 2 x 2 blocks two at a time: both rows' four pixels widened and added, the pixel pairs of
// each block added (the halves of the two vectors), shifted, packed and each block's value
// stored twice in both rows.
// Columns x.. of a strip W wide (also the stride); returns the first column left.
int MosaicStrip2Sse2(const uint32_t* from, uint32_t* to, int W, int x) {
  const __m128i zero = _mm_setzero_si128(), rgb = _mm_set1_epi32(0x00FFFFFF);
  for (; x + 4 <= W; x += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + W + x));
    const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
    const __m128i sum = _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi)), 2);
    const __m128i v = _mm_and_si128(_mm_packus_epi16(_mm_unpacklo_epi64(sum, sum), _mm_unpackhi_epi64(sum, sum)), rgb);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + x), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + W + x), v);
  }
  return x;
}

#if INTRO_AVX2
// The same on eight pixels: every step stays inside a 128-bit half, two blocks per half.
__attribute__((target("avx2"))) int MosaicStrip2Avx2(const uint32_t* from, uint32_t* to, int W) {
  const __m256i zero = _mm256_setzero_si256(), rgb = _mm256_set1_epi32(0x00FFFFFF);
  int x = 0;
  for (; x + 8 <= W; x += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + x));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + W + x));
    const __m256i lo = _mm256_add_epi16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero));
    const __m256i hi = _mm256_add_epi16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero));
    const __m256i sum =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_unpacklo_epi64(lo, hi), _mm256_unpackhi_epi64(lo, hi)), 2);
    const __m256i v =
        _mm256_and_si256(_mm256_packus_epi16(_mm256_unpacklo_epi64(sum, sum), _mm256_unpackhi_epi64(sum, sum)), rgb);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + x), v);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + W + x), v);
  }
  return x;
}

// 4 x 4 blocks two at a time, one per 128-bit half, as MosaicBlockSse2<4> does one.
__attribute__((target("avx2"))) int MosaicStrip4Avx2(const uint32_t* from, uint32_t* to, int W) {
  const __m256i zero = _mm256_setzero_si256(), rgb = _mm256_set1_epi32(0x00FFFFFF);
  int x = 0;
  for (; x + 8 <= W; x += 8) {
    __m256i acc = zero;
    for (int j = 0; j < 4; ++j) {
      const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + j * W + x));
      acc = _mm256_add_epi16(acc, _mm256_add_epi16(_mm256_unpacklo_epi8(p, zero), _mm256_unpackhi_epi8(p, zero)));
    }
    const __m256i sum = _mm256_srli_epi16(_mm256_add_epi16(acc, _mm256_srli_si256(acc, 8)), 4);
    const __m256i v = _mm256_shuffle_epi32(_mm256_and_si256(_mm256_packus_epi16(sum, sum), rgb), 0);
    for (int j = 0; j < 4; ++j) _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + j * W + x), v);
  }
  return x;
}

// 8 x 8 blocks: one vector a row, the two halves' sums added, as MosaicBlockSse2<8>.
__attribute__((target("avx2"))) int MosaicStrip8Avx2(const uint32_t* from, uint32_t* to, int W) {
  const __m256i zero = _mm256_setzero_si256();
  int x = 0;
  for (; x + 8 <= W; x += 8) {
    __m256i acc = zero;
    for (int j = 0; j < 8; ++j) {
      const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + j * W + x));
      acc = _mm256_add_epi16(acc, _mm256_add_epi16(_mm256_unpacklo_epi8(p, zero), _mm256_unpackhi_epi8(p, zero)));
    }
    const __m128i half = _mm_add_epi16(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    const __m128i sum = _mm_srli_epi16(_mm_add_epi16(half, _mm_srli_si128(half, 8)), 6);
    const __m128i v = _mm_shuffle_epi32(_mm_and_si128(_mm_packus_epi16(sum, sum), _mm_set1_epi32(0x00FFFFFF)), 0);
    const __m256i v8 = _mm256_broadcastsi128_si256(v);
    for (int j = 0; j < 8; ++j) _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + j * W + x), v8);
  }
  return x;
}
#endif
#endif

// The full blocks of one strip of B rows (B = 2, 4 or 8) from the left; returns the first
// column left over (a block cut by the right edge).
template <int B>
int MosaicStrip(const uint32_t* from, uint32_t* to, int W) {
  int x = 0;
#if INTRO_X86_SIMD
  const int level = ActiveSimdLevel();
#if INTRO_AVX2
  if (level >= SIMD_AVX2 && B == 2) x = MosaicStrip2Avx2(from, to, W);
  if (level >= SIMD_AVX2 && B == 4) x = MosaicStrip4Avx2(from, to, W);
  if (level >= SIMD_AVX2 && B == 8) x = MosaicStrip8Avx2(from, to, W);
#endif
  if (level >= SIMD_SSE2) {
    if (B == 2) x = MosaicStrip2Sse2(from, to, W, x);
    for (; x + B <= W; x += B) MosaicBlockSse2<B>(from + x, to + x, W);
    return x;
  }
#endif
  for (; x + B <= W; x += B) MosaicBlock<B>(from + x, to + x, W);
  return x;
}

}  // namespace

// block x block mosaic: each block of src (row length = dst's width) averaged into the same
// block of dst, top byte 0. A block cut by the right or bottom edge averages the pixels it
// has. Power-of-two blocks (the show's 2, 4 and 8) divide by a shift.
void LayerStack::Pixelate(int dst, int src, int block) {
  Image* d = Resolve(dst);
  Image* s = Resolve(src);
  const int W = d->width;
  if (block <= 0 || W <= 0) return;
  const int H = std::min(d->height, s->pixelCount / W);
  const uint32_t* S = s->pixels;
  uint32_t* D = d->pixels;
  int shift = -1;
  if ((block & (block - 1)) == 0 && block <= (1 << 12)) {
    shift = 0;
    while ((1 << shift) < block) ++shift;
    shift *= 2;
  }
  for (int by = 0; by < H; by += block) {
    const int bh = std::min(block, H - by);
    int bx = 0;
    if (bh == block) {
      const uint32_t* from = S + by * W;
      uint32_t* to = D + by * W;
      if (block == 2) bx = MosaicStrip<2>(from, to, W);
      if (block == 4) bx = MosaicStrip<4>(from, to, W);
      if (block == 8) bx = MosaicStrip<8>(from, to, W);
    }
    for (; bx < W; bx += block) {
      const int bw = std::min(block, W - bx);
      uint32_t R, G, B;
      uint64_t rb = 0, g = 0;
      for (int j = 0; j < bh; ++j) {
        const uint32_t* row = S + (by + j) * W + bx;
        for (int i = 0; i < bw; ++i) {
          rb += SpreadRB(row[i]);
          g += GreenByte(row[i]);
        }
      }
      if (shift >= 0 && bw == block && bh == block) {
        R = static_cast<uint32_t>((rb >> 32) >> shift);
        B = static_cast<uint32_t>((rb & 0xFFFFFFFFu) >> shift);
        G = static_cast<uint32_t>(g >> shift);
      } else {
        const uint64_t count = static_cast<uint64_t>(bw) * bh;
        R = static_cast<uint32_t>((rb >> 32) / count);
        B = static_cast<uint32_t>((rb & 0xFFFFFFFFu) / count);
        G = static_cast<uint32_t>(g / count);
      }
      const uint32_t v = (R << 16) | (G << 8) | B;
      for (int j = 0; j < bh; ++j) {
        uint32_t* row = D + (by + j) * W + bx;
        for (int i = 0; i < bw; ++i) row[i] = v;
      }
    }
  }
}

namespace {

// One quadrant pass of the radial blur, walking from the start corner (x0, y0) toward
// (x1, y1): upward ends are exclusive, downward ends inclusive. r is the strength in 16.16.
void RadialPass(uint32_t* P, int W, int H, int x0, int y0, int x1, int y1, int64_t r) {
  const int xstep = x0 < x1 ? 1 : -1, ystep = y0 < y1 ? 1 : -1;
  const int xcount = xstep > 0 ? x1 - x0 : x0 - x1 + 1;
  const int ycount = ystep > 0 ? y1 - y0 : y0 - y1 + 1;
  // The most recently read inside sample; an outside sample repeats the pixel found
  // there. Before any inside read it is the start corner, which lies inside.
  int64_t last = static_cast<int64_t>(y0) * W + x0;
  for (int yi = 0, y = y0; yi < ycount; ++yi, y += ystep) {
    const int64_t u = static_cast<int64_t>(y0 - y) * r;
    const int64_t sy = y - (u >> 16);
    const uint32_t fy = static_cast<uint32_t>((u >> 8) & 0xFF);
    const bool rowInside = sy >= 1 && sy < H;  // rows sy and sy - 1 both inside
    uint32_t* out = P + static_cast<int64_t>(y) * W;
    for (int xi = 0, x = x0; xi < xcount; ++xi, x += xstep) {
      const int64_t t = static_cast<int64_t>(x0 - x) * r;
      const int64_t sx = x - (t >> 16);
      const uint32_t fx = static_cast<uint32_t>((t >> 8) & 0xFF);
      uint32_t a, b, c, d;
      if (rowInside && sx >= 1 && sx < W) {
        const int64_t i = sy * W + sx;
        a = P[i];
        b = P[i - 1];
        c = P[i - W];
        d = P[i - W - 1];
        last = i - W - 1;
      } else {
        // A = (sx, sy), B = (sx - 1, sy), C = (sx, sy - 1), D = (sx - 1, sy - 1), in order.
        uint32_t* samples[4] = {&a, &b, &c, &d};
        for (int k = 0; k < 4; ++k) {
          const int64_t qx = sx - (k & 1), qy = sy - (k >> 1);
          if (qx >= 0 && qx < W && qy >= 0 && qy < H) last = qy * W + qx;
          *samples[k] = P[last];
        }
      }
      out[x] = Lerp(Lerp(a, b, fx), Lerp(c, d, fx), fy);
    }
  }
}

// The show's strengths, -1 >= r >= -65536 in 16.16, with the centre at column and row 2 or
// more: every sample then lies inside and is one already final or not yet written by every
// order that visits rows and columns from the centre outward, which lets rows overlap.
//
// Walking a pass, the xi-th pixel of a row (x = x0 + xstep * xi) samples column
// sx = x - ((x0 - x) * r >> 16): with |r| <= 65536 that is x0 + xstep * (xi - k) for some
// 0 <= k <= xi (toward the centre, never past it), and column sx - 1 is that step's
// neighbour, one step nearer (to the right: xi - k - 1, at -1 the other half's column x0 - 1,
// which this pass never writes) or one farther (to the left: xi - k + 1, farther than xi only
// when k = 0, where t = 0 and so fx = 0). Rows likewise: rows sy and sy - 1 lie at walk steps
// <= yi, except when u = 0 (the pass's first row), where fy = 0. A weight of 0 takes the
// other sample's value exactly (Lerp(A, B, 0) = A), so a sample one step ahead of the walk
// never shows. Hence the pixel (xi, yi) depends only on pixels at steps (<= xi, <= yi): rows
// walked side by side give the same pixels as long as each later row trails the one before
// it by at least a column. Each row's own chain (a pixel reads the one written just before
// it) is then one of several in flight instead of the whole pass.
//
// Below: each row keeps its sampled row pointer and fy; columns share a table of sx and fx.

// Rows trail one another by a column; a step of the loop does one pixel of each. With the
// SSE2 sample one 320x200 call took 167 us with 4 rows, 115 with 8 and 117 with 16 (the
// pixel-by-pixel passes: 390), so 8.
constexpr int RADIAL_ROWS = 8;

template <int XSTEP, int K, typename Sample>
void RadialRows(uint32_t* P, int W, int x0, int xcount, const int* sxs, const int* ys, const int* sys,
                const uint32_t* fys, const Sample& sample) {
  const uint32_t* src[K];
  uint32_t* out[K];
  typename Sample::Weight wy[K];
  for (int k = 0; k < K; ++k) {
    src[k] = P + sys[k] * W;
    out[k] = P + ys[k] * W + x0;
    wy[k] = sample.RowWeight(fys[k]);
  }
  const int spread = K - 1;
  for (int j = 0; j < xcount + spread; ++j) {
    if (j >= spread && j < xcount) {
      for (int k = 0; k < K; ++k) {
        const int xi = j - k;
        out[k][XSTEP * xi] = sample(src[k] + sxs[xi], xi, wy[k]);
      }
    } else {
      for (int k = 0; k < K; ++k) {
        const int xi = j - k;
        if (xi >= 0 && xi < xcount) out[k][XSTEP * xi] = sample(src[k] + sxs[xi], xi, wy[k]);
      }
    }
  }
}

// The bilinear sample of RadialPass from column and row weights.
struct RadialSamplePlain {
  using Weight = uint32_t;
  const uint32_t* fx;  // per column step
  int W;
  Weight RowWeight(uint32_t fy) const { return fy; }
  uint32_t operator()(const uint32_t* q, int xi, uint32_t fy) const {
    const uint32_t f = fx[xi];
    return Lerp(Lerp(q[0], q[-1], f), Lerp(q[-W], q[-W - 1], f), fy);
  }
};

#if INTRO_X86_SIMD
// The same per channel in 16-bit lanes: the pairs (B, A) and (D, C) interleaved byte by byte,
// then multiply-add with the weights (f, 256 - f) gives A * (256 - f) + B * f (at most
// 255 * 256) in each 32-bit lane, shifted down 8 as Lerp does; the two results side by side
// in 16-bit halves take the row weights the same way. The top byte's row weight is 0.
struct RadialSampleSse2 {
  using Weight = __m128i;
  const uint32_t* wx;  // four words per column step: (256 - f) << 16 | f
  int W;
  Weight RowWeight(uint32_t fy) const {
    const int w = static_cast<int>((fy << 16) | (256u - fy));
    return _mm_set_epi32(0, w, w, w);
  }
  uint32_t operator()(const uint32_t* q, int xi, __m128i wy) const {
    const __m128i ba = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q - 1));
    const __m128i dc = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q - W - 1));
    const __m128i x = _mm_unpacklo_epi32(ba, dc);                  // B D A C
    const __m128i z = _mm_unpacklo_epi8(x, _mm_srli_si128(x, 8));  // B,A and D,C bytes interleaved
    const __m128i zero = _mm_setzero_si128();
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(wx + 4 * xi));
    const __m128i ab = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(z, zero), w), 8);
    const __m128i cd = _mm_srli_epi32(_mm_madd_epi16(_mm_unpackhi_epi8(z, zero), w), 8);
    const __m128i e = _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(ab, _mm_slli_epi32(cd, 16)), wy), 8);
    const __m128i p = _mm_packs_epi32(e, e);
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(p, p)));
  }
};
#endif

// One pass of RadialPass for the show's strengths (see above), RADIAL_ROWS rows at a time.
template <int XSTEP, typename Sample>
void RadialPassRows(uint32_t* P, int W, int x0, int y0, int xcount, int ystep, int ycount, int64_t r,
                    const int* sxs, const Sample& sample) {
  int ys[RADIAL_ROWS], sys[RADIAL_ROWS];
  uint32_t fys[RADIAL_ROWS];
  int yi = 0;
  while (yi < ycount) {
    const int k = ycount - yi >= RADIAL_ROWS ? RADIAL_ROWS : 1;
    for (int j = 0; j < k; ++j, ++yi) {
      const int y = y0 + ystep * yi;
      const int64_t u = static_cast<int64_t>(y0 - y) * r;
      ys[j] = y;
      sys[j] = static_cast<int>(y - (u >> 16));
      fys[j] = static_cast<uint32_t>((u >> 8) & 0xFF);
    }
    if (k == RADIAL_ROWS)
      RadialRows<XSTEP, RADIAL_ROWS>(P, W, x0, xcount, sxs, ys, sys, fys, sample);
    else
      RadialRows<XSTEP, 1>(P, W, x0, xcount, sxs, ys, sys, fys, sample);
  }
}

// Column tables of the pass from (x0, y0) toward (x1, y1) (ends as RadialPass), then its rows.
void RadialPassFast(uint32_t* P, int W, int x0, int y0, int x1, int y1, int64_t r, std::vector<int>& sxs,
                    std::vector<uint32_t>& fxs) {
  const int xstep = x0 < x1 ? 1 : -1, ystep = y0 < y1 ? 1 : -1;
  const int xcount = xstep > 0 ? x1 - x0 : x0 - x1 + 1;
  const int ycount = ystep > 0 ? y1 - y0 : y0 - y1 + 1;
  if (xcount <= 0 || ycount <= 0) return;
  sxs.resize(xcount);
  fxs.resize(xcount);
  for (int xi = 0; xi < xcount; ++xi) {
    const int x = x0 + xstep * xi;
    const int64_t t = static_cast<int64_t>(x0 - x) * r;
    sxs[xi] = static_cast<int>(x - (t >> 16));
    fxs[xi] = static_cast<uint32_t>((t >> 8) & 0xFF);
  }
#if INTRO_X86_SIMD
  if (UseSse2()) {
    std::vector<uint32_t> wx(4 * static_cast<size_t>(xcount));
    for (int xi = 0; xi < xcount; ++xi) std::fill_n(&wx[4 * xi], 4, ((256u - fxs[xi]) << 16) | fxs[xi]);
    const RadialSampleSse2 sample{wx.data(), W};
    if (xstep > 0)
      RadialPassRows<1>(P, W, x0, y0, xcount, ystep, ycount, r, sxs.data(), sample);
    else
      RadialPassRows<-1>(P, W, x0, y0, xcount, ystep, ycount, r, sxs.data(), sample);
    return;
  }
#endif
  const RadialSamplePlain sample{fxs.data(), W};
  if (xstep > 0)
    RadialPassRows<1>(P, W, x0, y0, xcount, ystep, ycount, r, sxs.data(), sample);
  else
    RadialPassRows<-1>(P, W, x0, y0, xcount, ystep, ycount, r, sxs.data(), sample);
}

}  // namespace

// Four quadrant passes from the centre outward. Each pixel samples (x - (x0 - x) * s,
// y - (y0 - y) * s) bilinearly (8-bit weights, 16.16 positions); with a negative strength
// the sample lies nearer the centre, where this pass has already written, so the picture
// streaks outward. The loops cover the stack's working size (X, Y); the rightmost column and
// bottom row stay as they are. The centre is kept inside 1..X-1, 1..Y-1, where every pass
// stays in the image.
void LayerStack::RadialBlur(int dst, int cx, int cy, double strength) {
  Image* d = Resolve(dst);
  const int W = d->width, H = d->height;
  const int X = std::min(width, W), Y = std::min(height, H);
  if (X < 2 || Y < 2) return;
  cx = std::clamp(cx, 1, X - 1);
  cy = std::clamp(cy, 1, Y - 1);
  double fixed = strength * 65536.0 + 0.5;
  if (!(fixed > -1e9)) fixed = -1e9;  // also catches NaN
  if (fixed > 1e9) fixed = 1e9;
  const int64_t r = static_cast<int64_t>(static_cast<int32_t>(fixed));
  uint32_t* P = d->pixels;
  if (r < 0 && r >= -65536 && cx >= 2 && cy >= 2) {
    std::vector<int> sxs;
    std::vector<uint32_t> fxs;
    RadialPassFast(P, W, cx, cy - 1, X - 1, 0, r, sxs, fxs);
    RadialPassFast(P, W, cx - 1, cy - 1, 0, 0, r, sxs, fxs);
    RadialPassFast(P, W, cx, cy, X - 1, Y - 1, r, sxs, fxs);
    RadialPassFast(P, W, cx - 1, cy, 0, Y - 1, r, sxs, fxs);
    return;
  }
  RadialPass(P, W, H, cx, cy - 1, X - 1, 0, r);
  RadialPass(P, W, H, cx - 1, cy - 1, 0, 0, r);
  RadialPass(P, W, H, cx, cy, X - 1, Y - 1, r);
  RadialPass(P, W, H, cx - 1, cy, 0, Y - 1, r);
}

#if INTRO_X86_SIMD
namespace {

// Per-channel floor average of four packed pixels, top byte 0: the rounding-up byte
// average less the carry of two odd low bits gives (p + q) >> 1.
inline __m128i Average4(__m128i p, __m128i q) {
  const __m128i odd = _mm_and_si128(_mm_xor_si128(p, q), _mm_set1_epi8(1));
  return _mm_and_si128(_mm_sub_epi8(_mm_avg_epu8(p, q), odd), _mm_set1_epi32(0x00FFFFFF));
}

// out[i] = Average(out[i], src[idx[i]]) for i in 0..n-1, where src is a row no write of this
// call reaches (so the order of the pixels does not matter). Four scalar loads per vector
// (on the AMD EPYC this was measured on, AVX2's gather instruction made the whole smear
// slower: 56 against 35 us per 320x200 call).
void SmearRowSse2(uint32_t* out, const uint32_t* src, const int* idx, int n) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i q = _mm_set_epi32(static_cast<int>(src[idx[i + 3]]), static_cast<int>(src[idx[i + 2]]),
                                    static_cast<int>(src[idx[i + 1]]), static_cast<int>(src[idx[i]]));
    __m128i* o = reinterpret_cast<__m128i*>(out + i);
    _mm_storeu_si128(o, Average4(_mm_loadu_si128(o), q));
  }
  for (; i < n; ++i) out[i] = Average(out[i], src[idx[i]]);
}

// With AVX2 a block of eight source columns that lies within eight neighbours (the factors
// below 2 step the column by at most one per pixel) is one load and one lane permutation;
// blocks that spread wider, or whose load would pass the row's end, take eight loads.
// Planned once per call for a row's columns 1..W-2: base column (-1: spread) and lane offsets.
constexpr int SMEAR_MAX_BLOCKS = 128;  // rows up to 2 * 8 * 128 + 2 pixels wide
struct SmearPlan {
  int base[SMEAR_MAX_BLOCKS];
  int lane[SMEAR_MAX_BLOCKS][8];
};

void PlanSmear(const int* idx, int n, int W, SmearPlan* plan) {
  for (int c = 0; 8 * c + 8 <= n; ++c) {
    const int* k = idx + 8 * c;
    int lo = k[0], hi = k[0];
    for (int j = 1; j < 8; ++j) {
      lo = std::min(lo, k[j]);
      hi = std::max(hi, k[j]);
    }
    const bool fits = hi - lo < 8 && lo + 8 <= W;
    plan->base[c] = fits ? lo : -1;
    for (int j = 0; j < 8; ++j) plan->lane[c][j] = fits ? k[j] - lo : 0;
  }
}

#if INTRO_AVX2
__attribute__((target("avx2"))) void SmearRowAvx2(uint32_t* out, const uint32_t* src, const int* idx,
                                                   const SmearPlan& plan, int n) {
  const __m256i one = _mm256_set1_epi8(1), rgb = _mm256_set1_epi32(0x00FFFFFF);
  int i = 0;
  for (int c = 0; i + 8 <= n; ++c, i += 8) {
    __m256i q;
    if (plan.base[c] >= 0) {
      q = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + plan.base[c])),
                                      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(plan.lane[c])));
    } else {
      const int* k = idx + i;
      q = _mm256_setr_epi32(static_cast<int>(src[k[0]]), static_cast<int>(src[k[1]]), static_cast<int>(src[k[2]]),
                            static_cast<int>(src[k[3]]), static_cast<int>(src[k[4]]), static_cast<int>(src[k[5]]),
                            static_cast<int>(src[k[6]]), static_cast<int>(src[k[7]]));
    }
    __m256i* o = reinterpret_cast<__m256i*>(out + i);
    const __m256i p = _mm256_loadu_si256(o);
    const __m256i odd = _mm256_and_si256(_mm256_xor_si256(p, q), one);
    _mm256_storeu_si256(o, _mm256_and_si256(_mm256_sub_epi8(_mm256_avg_epu8(p, q), odd), rgb));
  }
  for (; i < n; ++i) out[i] = Average(out[i], src[idx[i]]);
}
#endif

}  // namespace
#endif

// From the centre outward, each of the four mirrored quarters averages a pixel with the one
// (b, a) nearer the centre, b = trunc((x - cx + 1) * factor), a = trunc((y - cy) * factor):
// the picture streams away from the centre. Rows 0 and H-1 and columns 0 and W-1 are never
// written. For 0 <= factor < 2 every sample is inside; other factors have their offsets
// limited to the image (b in x-W+1..x, a in y-H+1..y keep all four samples inside).
//
// b depends on the column alone, so it is tabulated once per call. A row pair whose two
// source rows are neither of the pair's own rows (a != 0 and y - a != H-1-y) reads only
// pixels no write of that pair reaches; with an even width its two halves do not meet
// either, so each half is an independent gather-and-average, done vector-wide. The other
// rows (a few near the centre) keep the pixel-by-pixel order.
void LayerStack::ZoomSmear(int dst, float factor) {
  Image* d = Resolve(dst);
  const int W = d->width, H = d->height;
  const int cx = W / 2, cy = H / 2;
  uint32_t* P = d->pixels;
  if (W < 3 || H < 3) return;  // no pixel lies off the border
  auto offset = [](int k, float f, int lo, int hi) {
    const float v = static_cast<float>(k) * f;
    if (!(v > static_cast<float>(lo))) return lo;  // also NaN
    if (v > static_cast<float>(hi)) return hi;
    const int t = static_cast<int>(v);
    return t < lo ? lo : (t > hi ? hi : t);
  };
  // For x in cx..W-2: b, and the source columns of the mirrored left half (mx + b, stored
  // at mx = W-1-x, ascending) and of the right half (x - b). With an even width the left
  // half is columns 1..cx-1 and the right cx..W-2, so the two tables side by side are one
  // row's columns 1..W-2 in order, which the vector rows take in one sweep.
  const int n = W - 1 - cx;  // columns cx..W-2
  int small[3 * 1024];
  std::vector<int> large;
  int* bTable = small;
  if (n > 1024) {
    large.resize(3 * static_cast<size_t>(n));
    bTable = large.data();
  }
  int* left = bTable + n;
  int* right = left + n;
  for (int i = 0; i < n; ++i) {
    const int x = cx + i;
    const int b = offset(x - cx + 1, factor, x - W + 1, x);
    bTable[i] = b;
    right[i] = x - b;
    left[n - 1 - i] = W - 1 - x + b;
  }
#if INTRO_X86_SIMD
  const int level = ActiveSimdLevel();
  const bool vectorRows = level >= SIMD_SSE2 && W % 2 == 0;
  const int rowPixels = 2 * n;  // columns 1..W-2 when vectorRows
  const bool planned = INTRO_AVX2 && vectorRows && level >= SIMD_AVX2 && rowPixels <= 8 * SMEAR_MAX_BLOCKS;
  SmearPlan plan;
  if (planned) PlanSmear(left, rowPixels, W, &plan);
#endif
  const int leftStart = W - 1 - (W - 2);  // column 1
  for (int y = cy - 1; y >= 1; --y) {
    const int a = offset(y - cy, factor, y - H + 1, y);
    uint32_t* top = P + static_cast<int64_t>(y) * W;          // row y
    uint32_t* topSrc = P + static_cast<int64_t>(y - a) * W;   // row y - a
    uint32_t* bot = P + static_cast<int64_t>(H - 1 - y) * W;  // row H-1-y
    uint32_t* botSrc = P + static_cast<int64_t>(H - 1 - y + a) * W;
#if INTRO_X86_SIMD
#if INTRO_AVX2
    if (planned && a != 0 && y - a != H - 1 - y) {
      SmearRowAvx2(top + leftStart, topSrc, left, plan, rowPixels);
      SmearRowAvx2(bot + leftStart, botSrc, left, plan, rowPixels);
      continue;
    }
#endif
    if (vectorRows && a != 0 && y - a != H - 1 - y) {
      SmearRowSse2(top + leftStart, topSrc, left, rowPixels);
      SmearRowSse2(bot + leftStart, botSrc, left, rowPixels);
      continue;
    }
#endif
    for (int i = 0; i < n; ++i) {
      const int x = cx + i, b = bTable[i];
      const int mx = W - 1 - x;
      top[x] = Average(top[x], topSrc[x - b]);
      top[mx] = Average(top[mx], topSrc[mx + b]);
      bot[mx] = Average(bot[mx], botSrc[mx + b]);
      bot[x] = Average(bot[x], botSrc[x - b]);
    }
  }
}
