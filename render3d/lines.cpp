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
#include "render3d/rasterizers.h"

namespace {

constexpr float CLIP_MIN_X = 2.0f;
constexpr float CLIP_MIN_Y = 2.0f;
constexpr float CLIP_MAX_X = 318.0f;
constexpr float CLIP_MAX_Y = 198.0f;

// Each endpoint is moved at most once per edge; a few more rounds cover truncation settling it
// just outside again. Past that the segment is given up rather than looping.
constexpr int MAX_CLIP_ROUNDS = 16;

inline float Frac(float v) { return static_cast<float>(v - std::floor(static_cast<double>(v))); }

struct LineBlender {
  uint32_t* pixels;
  int width;
  int r, g, b;
  void Blend(int x, int y, int a) const {
    uint32_t& p = pixels[static_cast<ptrdiff_t>(y) * width + x];
    const int oldR = RedOf(p), oldG = GreenOf(p), oldB = BlueOf(p);
    const int nr = oldR + (((r - oldR) * a) >> 8);
    const int ng = oldG + (((g - oldG) * a) >> 8);
    const int nb = oldB + (((b - oldB) * a) >> 8);
    p = static_cast<uint32_t>(nr << 16 | ng << 8 | nb);
  }
};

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
// the minor axis n; Steep says which screen axis is which. The endpoints are ordered by m.
template <bool Steep>
void WuLine(const LineBlender& out, float m0, float n0, float m1, float n1) {
  auto blend = [&out](int m, int n, int a) { Steep ? out.Blend(n, m, a) : out.Blend(m, n, a); };
  const float g = (n1 - n0) / (m1 - m0);

  float me = static_cast<float>(std::floor(m0 + 0.5));
  float ne = n0 + g * (me - m0);
  float gap = 1.0f - Frac(static_cast<float>(m0 + 0.5));
  const int pm1 = static_cast<int>(me);
  int pn = static_cast<int>(ne);
  blend(pm1, pn, static_cast<int>((1.0f - Frac(ne)) * gap * 255.0f));
  blend(pm1, pn + 1, static_cast<int>(Frac(ne) * gap * 255.0f));
  float inter = ne + g;

  // The far end's gap takes frac(m1 - 0.5), the same form as the near end's for whole numbers.
  me = static_cast<float>(std::floor(m1 + 0.5));
  ne = n1 + g * (me - m1);
  gap = 1.0f - Frac(static_cast<float>(m1 - 0.5));
  const int pm2 = static_cast<int>(me);
  pn = static_cast<int>(ne);
  blend(pm2, pn, static_cast<int>((1.0f - Frac(ne)) * gap * 255.0f));
  blend(pm2, pn + 1, static_cast<int>(Frac(ne) * gap * 255.0f));

  for (int m = pm1 + 1; m < pm2; ++m) {
    const int f = static_cast<int>(Frac(inter) * 255.0f);
    pn = static_cast<int>(inter);
    blend(m, pn, 255 - f);
    blend(m, pn + 1, f);
    inter += g;
  }
}

}  // namespace

void DrawLineAA(uint32_t* pixels, int width, float x0, float y0, float x1, float y1, uint32_t colour) {
  const LineBlender out{pixels, width, RedOf(colour), GreenOf(colour), BlueOf(colour)};
  const int idx = static_cast<int>(x1 - x0), idy = static_cast<int>(y1 - y0);
  if (idx == 0 && idy == 0) return;
  if (std::abs(idx) > std::abs(idy)) {  // shallow: one step per column, pairs one above the other
    if (x0 > x1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    WuLine<false>(out, x0, y0, x1, y1);
  } else {  // steep, 45 degrees included: one step per row, pairs side by side
    if (y0 > y1) {
      std::swap(x0, x1);
      std::swap(y0, y1);
    }
    WuLine<true>(out, y0, x0, y1, x1);
  }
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
