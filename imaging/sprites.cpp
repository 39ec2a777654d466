// Sprite drawing: one image drawn into another at natural size, in the way the sprite's
// draw mode selects, and the additive zoomed sprite of the word pictures.
//
// Fading by a level: each byte c of the sprite contributes max(c + level - 255, 0), which for
// 0 <= level <= 255 is c - (255 - level) saturated at 0, so one packed saturating subtract
// fades all four bytes; at level <= 0 every byte fades to 0 and nothing is drawn.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "imaging/layer_stack.h"

namespace {

inline uint32_t FadeAmount(int level) { return static_cast<uint32_t>(255 - level) * 0x01010101u; }

}  // namespace

// The rectangle tests of the alpha and additive modes are made once per row and column
// range (the same pixels as testing each one); the subtractive mode bounds only the linear
// index, so a sprite past the left or right edge wraps into the neighbouring row.
void LayerStack::DrawSprite(int dst, int sprite, int x, int y, int level) {
  Image* d = Resolve(dst);
  Image* s = Resolve(sprite);
  const int dw = d->width, dh = d->height, dn = d->pixelCount;
  const int sw = s->width, sh = s->height;
  const uint32_t* S = s->pixels;
  uint32_t* D = d->pixels;
  if (level > 255) level = 255;
  const int mode = s->drawMode;
  if (mode != DRAW_ALPHA && mode != DRAW_ADD && mode != DRAW_SUBTRACT) return;
  if (mode != DRAW_ALPHA && level <= 0) return;

  if (mode == DRAW_SUBTRACT) {
    // SubtractSaturated also ignores indices past the largest image of the program.
    const int64_t bound = std::min<int64_t>(dn, MAX_PIXEL_INDEX + 1);
    const uint32_t fade = FadeAmount(level);
    for (int j = 0; j < sh; ++j) {
      const int64_t base = (static_cast<int64_t>(y) + j) * dw + x;
      const int64_t i0 = std::max<int64_t>(0, -base), i1 = std::min<int64_t>(sw, bound - base);
      const uint32_t* srow = S + static_cast<int64_t>(j) * sw;
      for (int64_t i = i0; i < i1; ++i) {
        const uint32_t v = SubtractSaturatedWord(srow[i] & 0xFFFFFFu, fade);
        D[base + i] = SubtractSaturatedWord(D[base + i], v);
      }
    }
    return;
  }

  // Sprite columns i with 0 <= x + i < dw, rows j with 0 <= y + j < dh.
  const int64_t i0 = std::max<int64_t>(0, -static_cast<int64_t>(x));
  const int64_t i1 = std::min<int64_t>(sw, static_cast<int64_t>(dw) - x);
  const int64_t j0 = std::max<int64_t>(0, -static_cast<int64_t>(y));
  const int64_t j1 = std::min<int64_t>(sh, static_cast<int64_t>(dh) - y);
  if (i0 >= i1 || j0 >= j1) return;

  if (mode == DRAW_ALPHA) {
    // d = (s * a + d * (255 - a)) >> 8 per channel, a the sprite's top byte; top byte 0.
    for (int64_t j = j0; j < j1; ++j) {
      const uint32_t* srow = S + j * sw;
      uint32_t* drow = D + (y + j) * dw + x;
      for (int64_t i = i0; i < i1; ++i) {
        const uint32_t sp = srow[i], dp = drow[i];
        const uint32_t a = sp >> 24, na = 255u - a;
        drow[i] = ((((sp & 0xFF00FFu) * a + (dp & 0xFF00FFu) * na) >> 8) & 0xFF00FFu) +
                  ((((sp & 0xFF00u) * a + (dp & 0xFF00u) * na) >> 8) & 0xFF00u);
      }
    }
    return;
  }

  // DRAW_ADD: all four bytes faded, the top byte included, and added saturating.
  const uint32_t fade = FadeAmount(level);
  for (int64_t j = j0; j < j1; ++j) {
    const uint32_t* srow = S + j * sw;
    uint32_t* drow = D + (y + j) * dw + x;
    for (int64_t i = i0; i < i1; ++i) drow[i] = AddSaturatedWord(drow[i], SubtractSaturatedWord(srow[i], fade));
  }
}

// Draws a DRAW_ADD sprite grown by `scale` pixels in height (the width in proportion),
// centred on (cx, cy). Rows and columns are stepped by float accumulators of SH / rows and
// SW / cols; only the linear index into dst is bounded, as in the subtractive sprite. The
// added word carries the sprite's blue in red and its red in blue (the word pictures have
// always been drawn with their channels exchanged). The accumulators can round up to the
// sprite's size at the last column or row, so the sampled position is held at the sprite's
// last column and row.
void LayerStack::DrawSpriteScaled(int dst, int sprite, int cx, int cy, float scale, int level) {
  if (trace) trace({OP_DRAW_SPRITE_SCALED, {dst, sprite, cx, cy, level}, scale});
  Image* d = Resolve(dst);
  Image* s = Resolve(sprite);
  if (s->drawMode != DRAW_ADD) return;
  const int dw = d->width, dn = d->pixelCount;
  const int sw = s->width, sh = s->height;
  if (sw <= 0 || sh <= 0) return;
  const uint32_t* S = s->pixels;
  uint32_t* D = d->pixels;

  const int x0 = static_cast<int>(cx - sw * 0.5);
  const int y0 = static_cast<int>(cy - sh * 0.5);
  const float rows = static_cast<float>(sh) + scale;
  const float cols = static_cast<float>(sw) + static_cast<float>(sw) * scale / static_cast<float>(sh);
  const float stepY = static_cast<float>(sh) / rows;
  const float stepX = static_cast<float>(sw) / cols;
  const double offXf = -0.5 * sw * static_cast<double>(scale) / sh;
  const double offYf = -0.5 * static_cast<double>(scale);
  if (level > 255) level = 255;
  if (!(rows > 0.0f)) return;
  // Past +-2^30 the picture lies far outside any image; the limit only keeps the integer
  // conversions defined.
  if (!(std::fabs(offXf) < 1e9 && std::fabs(offYf) < 1e9 && rows < 1e9f && cols < 1e9f)) return;
  if (level <= 0) return;  // every byte fades to 0: nothing is added
  const int offX = static_cast<int>(offXf), offY = static_cast<int>(offYf);
  const uint32_t fade = FadeAmount(level);
  const int64_t start = (static_cast<int64_t>(y0) + offY) * dw + x0 + offX;

  float fy = 0.0f;
  for (int j = 0; static_cast<float>(j) < rows; ++j, fy += stepY) {
    const int64_t base = start + static_cast<int64_t>(j) * dw;
    if (base >= dn) break;  // this row and every later one start past the end
    const int sy = std::min(static_cast<int>(fy), sh - 1);
    const uint32_t* srow = S + static_cast<int64_t>(sy) * sw;
    float fx = 0.0f;
    for (int i = 0; static_cast<float>(i) < cols; ++i, fx += stepX) {
      const int64_t index = base + i;
      if (index < 0) continue;
      if (index >= dn) break;
      const int sx = std::min(static_cast<int>(fx), sw - 1);
      const uint32_t f = SubtractSaturatedWord(srow[sx] & 0xFFFFFFu, fade);
      const uint32_t swapped = ((f & 0xFFu) << 16) | (f & 0xFF00u) | ((f >> 16) & 0xFFu);
      D[index] = AddSaturatedWord(D[index], swapped);
    }
  }
}
