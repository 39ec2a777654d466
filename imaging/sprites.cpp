// Sprite drawing: one image drawn into another at natural size, in the way the sprite's
// draw mode selects, and the additive zoomed sprite of the word pictures.
#include "imaging/layer_stack.h"

namespace {

// Each byte c of the sprite contributes max(c + level - 255, 0): lower levels fade the
// dark parts out first.
inline uint32_t FadeByte(uint32_t c, int level) {
  int v = static_cast<int>(c) + level - 255;
  return v > 0 ? static_cast<uint32_t>(v) : 0u;
}

}  // namespace

void LayerStack::DrawSprite(int dst, int sprite, int x, int y, int level) {
  Image* d = Resolve(dst);
  Image* s = Resolve(sprite);
  const int dw = d->width, dh = d->height, dn = d->pixelCount;
  const int sw = s->width, sh = s->height;
  const uint32_t* S = s->pixels;
  uint32_t* D = d->pixels;
  if (level > 255) level = 255;

  switch (s->drawMode) {
    case DRAW_ALPHA:
      for (int j = 0; j < sh; ++j)
        for (int i = 0; i < sw; ++i) {
          if (!InsideRect(x + i, y + j, dw, dh)) continue;
          const uint32_t sp = S[j * sw + i];
          const uint32_t a = sp >> 24;
          uint32_t& dp = D[(y + j) * dw + x + i];
          dp = ((((sp & 0xFF00FFu) * a + (dp & 0xFF00FFu) * (255 - a)) >> 8) & 0xFF00FFu) +
               ((((sp & 0xFF00u) * a + (dp & 0xFF00u) * (255 - a)) >> 8) & 0xFF00u);
        }
      break;
    case DRAW_ADD:
      for (int j = 0; j < sh; ++j)
        for (int i = 0; i < sw; ++i) {
          if (!InsideRect(x + i, y + j, dw, dh)) continue;
          const uint32_t sp = S[j * sw + i];
          const uint32_t v = FadeByte(sp & 0xFF, level) | FadeByte((sp >> 8) & 0xFF, level) << 8 |
                             FadeByte((sp >> 16) & 0xFF, level) << 16 | FadeByte(sp >> 24, level) << 24;
          AddSaturated(D, (y + j) * dw + x + i, v);
        }
      break;
    case DRAW_SUBTRACT:
      // No rectangle test: only the linear index is bounded, so a sprite past the left or
      // right edge wraps into the neighbouring row.
      for (int j = 0; j < sh; ++j)
        for (int i = 0; i < sw; ++i) {
          const int index = (y + j) * dw + x + i;
          if (index < 0 || index >= dn) continue;
          const uint32_t sp = S[j * sw + i];
          const uint32_t v = FadeByte(sp & 0xFF, level) | FadeByte((sp >> 8) & 0xFF, level) << 8 |
                             FadeByte((sp >> 16) & 0xFF, level) << 16;
          SubtractSaturated(D, index, v);
        }
      break;
    default:
      break;
  }
}
