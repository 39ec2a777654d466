// Line clipping to the canvas margin and anti-aliased (Wu) lines.
//
// The clipping rectangle is 2..318 x 2..198 inclusive: a Wu line writes up to one pixel right of
// and below its rounded endpoints, so every pixel stays inside a 320x200 canvas.
// A Wu line blends two pixels per step across its minor axis, weighted by the fractional part of
// the ideal line's position there: weight a of 0..255, c' = c + ((C - c) * a >> 8) per channel.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "imaging/image.h"
#include "imaging/simd.h"
#include "render3d/rasterizers.h"

#if INTRO_X86_SIMD
#include <emmintrin.h>
#endif

namespace {

constexpr float CLIP_MIN_X = 2.0f;
constexpr float CLIP_MIN_Y = 2.0f;
constexpr float CLIP_MAX_X = 318.0f;
constexpr float CLIP_MAX_Y = 198.0f;

// Each endpoint is moved at most once per edge; a few more rounds cover truncation settling it
// just outside again. Past that the segment is given up rather than looping.
constexpr int MAX_CLIP_ROUNDS = 16;

inline float Frac(float v) { return static_cast<float>(v - std::floor(static_cast<double>(v))); }

// Frac and the truncated value at once. For 0 <= v < 2^31 the floor is the truncation, which a
// float holds exactly (it only drops bits of v), and v minus it is v's fractional bits, exact
// in float as in double: the same value as Frac, without the double floor. Lines inside the
// clipping rectangle only meet such v; anything else takes Frac.
struct Split {
  int whole;
  float frac;
};
inline Split SplitPositive(float v) {
  if (v >= 0.0f && v < 2147483648.0f) {
    const int whole = static_cast<int>(v);
    return {whole, v - static_cast<float>(whole)};
  }
  return {static_cast<int>(v), Frac(v)};
}

// Each blend comes in a pair: pixel (m, n) with weight a0 and (m, n + 1) with a1 on the major
// axis m and minor axis n (Steep: m is y), blended in that order, each Passes times in a row;
// Step is the walk's pair, weights 255 - f and f.
//
// The plain form, per channel: c' = c + ((C - c) * a >> 8). The walker takes its blender by
// value: members read through a reference would be reloaded after every pixel store (a
// uint32_t store may alias an int).
template <bool Steep, int Passes>
struct PlainPairs {
  uint32_t* pixels;
  ptrdiff_t width;
  int r, g, b;
  static int Channel(int old, int c, int a) {
    for (int i = 0; i < Passes; ++i) old += ((c - old) * a) >> 8;
    return old;
  }
  void Blend(uint32_t& p, int a) const {
    const uint32_t old = p;
    p = static_cast<uint32_t>(Channel(RedOf(old), r, a) << 16 | Channel(GreenOf(old), g, a) << 8 |
                              Channel(BlueOf(old), b, a));
  }
  void Pair(int m, int n, int a0, int a1) const {
    uint32_t* p = Steep ? pixels + static_cast<ptrdiff_t>(m) * width + n : pixels + static_cast<ptrdiff_t>(n) * width + m;
    Blend(p[0], a0);
    Blend(p[Steep ? 1 : width], a1);
  }
  void Step(int m, int n, int f) const { Pair(m, n, 255 - f, f); }
};

#if INTRO_X86_SIMD
// The same blends on both pixels at once, channels in 16-bit lanes. With d = C - c in
// -255..255 and a in 0..255, (d * a) >> 8 is the high half of the 16-bit product
// (2d) * (128a), both factors within 16 bits: pmulhw's floor((2d * 128a) / 65536) is
// floor(d * a / 256), the arithmetic shift exactly. Each result stays between c and C, so it
// packs to bytes unchanged; the top byte is cleared, as the plain form leaves it. The walk's
// weight pairs (255 - f, f) come from a table of the lanes ready-made.
struct PairWeights {
  __m128i lanes[256];  // f: 128 (255 - f) in the first pixel's lanes, 128 f in the second's
  PairWeights() {
    for (int f = 0; f < 256; ++f) lanes[f] = Lanes(255 - f, f);
  }
  static __m128i Lanes(int a0, int a1) {
    __m128i a = _mm_cvtsi32_si128(a0 << 7 | a1 << 23);
    a = _mm_unpacklo_epi16(a, a);
    return _mm_unpacklo_epi32(a, a);
  }
};

template <bool Steep, int Passes>
struct Sse2Pairs {
  uint32_t* pixels;
  ptrdiff_t width;
  __m128i colour;  // b, g, r, 0 in 16-bit lanes, twice
  const PairWeights* weights;
  Sse2Pairs(uint32_t* pixels_, ptrdiff_t width_, int r, int g, int b)
      : pixels(pixels_), width(width_), colour(_mm_setr_epi16(b, g, r, 0, b, g, r, 0)) {
    static const PairWeights table;
    weights = &table;
  }
  void Blend(uint32_t* p, __m128i a) const {
    const __m128i zero = _mm_setzero_si128();
    __m128i packed;
    if (Steep)
      packed = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    else
      packed = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(p[0])), _mm_cvtsi32_si128(static_cast<int>(p[width])));
    __m128i c = _mm_unpacklo_epi8(packed, zero);
    for (int i = 0; i < Passes; ++i) {
      const __m128i d = _mm_sub_epi16(colour, c);
      c = _mm_add_epi16(c, _mm_mulhi_epi16(_mm_add_epi16(d, d), a));
    }
    const __m128i out = _mm_and_si128(_mm_packus_epi16(c, c), _mm_set1_epi32(0x00FFFFFF));
    if (Steep) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p), out);
    } else {
      p[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(out));
      p[width] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(out, 4)));
    }
  }
  uint32_t* At(int m, int n) const {
    return Steep ? pixels + static_cast<ptrdiff_t>(m) * width + n : pixels + static_cast<ptrdiff_t>(n) * width + m;
  }
  void Pair(int m, int n, int a0, int a1) const { Blend(At(m, n), PairWeights::Lanes(a0, a1)); }
  void Step(int m, int n, int f) const { Blend(At(m, n), weights->lanes[f]); }
};
#endif

}  // namespace

int OutCode(int x, int y) {
  int code = 0;
  if (static_cast<float>(x) < CLIP_MIN_X) code |= CLIP_LEFT;
  if (static_cast<float>(x) > CLIP_MAX_X) code |= CLIP_RIGHT;
  if (static_cast<float>(y) > CLIP_MAX_Y) code |= CLIP_BOTTOM;
  if (static_cast<float>(y) < CLIP_MIN_Y) code |= CLIP_TOP;
  return code;
}

bool InsideClipRect(int x, int y) { return OutCode(x, y) == 0; }

bool ClipLine(int& x0, int& y0, int& x1, int& y1) {
  for (int round = 0; round < MAX_CLIP_ROUNDS; ++round) {
    int c0 = OutCode(x0, y0), c1 = OutCode(x1, y1);
    if (c0 & c1) return false;
    if ((c0 | c1) == 0) return true;
    if (c0 == 0) {
      std::swap(x0, x1);
      std::swap(y0, y1);
      std::swap(c0, c1);
    }
    // Point 0 is outside; its partner lies across that edge's line, so no divisor is 0.
    const float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
    const float ddx = static_cast<float>(x1 - x0), ddy = static_cast<float>(y1 - y0);
    if (c0 & CLIP_TOP) {
      x0 = static_cast<int>((CLIP_MIN_Y - fy0) * ddx / ddy + fx0);
      y0 = 2;
    } else if (c0 & CLIP_BOTTOM) {
      x0 = static_cast<int>((CLIP_MAX_Y - fy0) * ddx / ddy + fx0);
      y0 = 198;
    } else if (c0 & CLIP_LEFT) {
      y0 = static_cast<int>((CLIP_MIN_X - fx0) * ddy / ddx + fy0);
      x0 = 2;
    } else {
      y0 = static_cast<int>((CLIP_MAX_X - fx0) * ddy / ddx + fy0);
      x0 = 318;
    }
  }
  return false;
}

namespace {

// One Wu line along its major axis m (one step per whole m) with the pixel pairs stacked along
// the minor axis n; the pairs' blender knows which screen axis is which. The endpoints are
// ordered by m. Each pixel is blended Passes times in a row, which equals drawing the line
// Passes times over because the line blends no pixel twice: a drawn line spans at least 1 along
// m (shorter ones draw nothing), so its ends round to different places, pm1 < pm2, and every
// pixel has its own (m, n). Should that ever fail, false is returned before anything is drawn.
template <int Passes, typename Pairs>
bool WuLine(const Pairs out, float m0, float n0, float m1, float n1) {
  const float grad = (n1 - n0) / (m1 - m0);

  const float me1 = static_cast<float>(std::floor(m0 + 0.5));
  const float ne1 = n0 + grad * (me1 - m0);
  const float gap1 = 1.0f - Frac(static_cast<float>(m0 + 0.5));
  const int pm1 = static_cast<int>(me1);

  // The far end's gap takes frac(m1 - 0.5), the same form as the near end's for whole numbers.
  const float me2 = static_cast<float>(std::floor(m1 + 0.5));
  const float ne2 = n1 + grad * (me2 - m1);
  const float gap2 = 1.0f - Frac(static_cast<float>(m1 - 0.5));
  const int pm2 = static_cast<int>(me2);
  if (Passes > 1 && !(pm1 < pm2)) return false;

  out.Pair(pm1, static_cast<int>(ne1), static_cast<int>((1.0f - Frac(ne1)) * gap1 * 255.0f),
           static_cast<int>(Frac(ne1) * gap1 * 255.0f));
  out.Pair(pm2, static_cast<int>(ne2), static_cast<int>((1.0f - Frac(ne2)) * gap2 * 255.0f),
           static_cast<int>(Frac(ne2) * gap2 * 255.0f));

  float inter = ne1 + grad;
  for (int m = pm1 + 1; m < pm2; ++m) {
    const Split at = SplitPositive(inter);
    const int f = static_cast<int>(at.frac * 255.0f);
    out.Step(m, at.whole, f);
    inter += grad;
  }
  return true;
}

template <bool Steep, int Passes>
bool WuLineAt(uint32_t* pixels, int width, uint32_t colour, float m0, float n0, float m1, float n1) {
  const int r = RedOf(colour), g = GreenOf(colour), b = BlueOf(colour);
#if INTRO_X86_SIMD
  if (UseSse2()) return WuLine<Passes>(Sse2Pairs<Steep, Passes>(pixels, width, r, g, b), m0, n0, m1, n1);
#endif
  return WuLine<Passes>(PlainPairs<Steep, Passes>{pixels, width, r, g, b}, m0, n0, m1, n1);
}

template <int Passes>
bool DrawLineAAPasses(uint32_t* pixels, int width, float x0, float y0, float x1, float y1, uint32_t colour) {
  const int idx = static_cast<int>(x1 - x0), idy = static_cast<int>(y1 - y0);
  if (idx == 0 && idy == 0) return true;
  if (std::abs(idx) > std::abs(idy)) {  // shallow: one step per column, pairs one above the other
    if (x0 > x1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    return WuLineAt<false, Passes>(pixels, width, colour, x0, y0, x1, y1);
  }
  // steep, 45 degrees included: one step per row, pairs side by side
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  return WuLineAt<true, Passes>(pixels, width, colour, y0, x0, y1, x1);
}

}  // namespace

void DrawLineAA(uint32_t* pixels, int width, float x0, float y0, float x1, float y1, uint32_t colour) {
  DrawLineAAPasses<1>(pixels, width, x0, y0, x1, y1, colour);
}

void DrawLineAATwice(uint32_t* pixels, int width, float x0, float y0, float x1, float y1, uint32_t colour) {
  if (DrawLineAAPasses<2>(pixels, width, x0, y0, x1, y1, colour)) return;
  DrawLineAA(pixels, width, x0, y0, x1, y1, colour);
  DrawLineAA(pixels, width, x0, y0, x1, y1, colour);
}

void DrawLine(uint32_t* pixels, int width, int x0, int y0, int x1, int y1, uint32_t colour) {
  // Bresenham: err tracks (distance to the ideal line) * 2 * max(|dx|, |dy|).
  const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  for (;;) {
    pixels[static_cast<ptrdiff_t>(y0) * width + x0] = colour;
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}
