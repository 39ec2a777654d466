// The polygon draw modes: each cuts the clipped screen polygon into the fan (p0, p[i+1], p[i+2])
// and hands the triangles to a rasterizer, or walks its edges (wire) or corners (sprites).
#include <cstdint>

#include "render3d/object3d.h"
#include "render3d/rasterizers.h"
#include "render3d/zbuffer.h"

namespace {

// The wire mode writes into a canvas of this size whatever the target (see ClipLine).
constexpr int WIRE_CANVAS_WIDTH = 320;

// passes is 1 or 2: the edge drawn that many times over. A plain line stores its colour, so a
// second pass would write the same values again and is skipped.
void WireEdge(uint32_t* canvasPixels, const ScreenVertex& a, const ScreenVertex& b, uint32_t colour, bool antiAlias,
              int passes) {
  int x0 = a.x, y0 = a.y, x1 = b.x, y1 = b.y;
  if (!ClipLine(x0, y0, x1, y1)) return;
  if (!antiAlias) {
    DrawLine(canvasPixels, WIRE_CANVAS_WIDTH, x0, y0, x1, y1, colour);
    return;
  }
  const float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
  const float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
  if (passes == 2)
    DrawLineAATwice(canvasPixels, WIRE_CANVAS_WIDTH, fx0, fy0, fx1, fy1, colour);
  else
    DrawLineAA(canvasPixels, WIRE_CANVAS_WIDTH, fx0, fy0, fx1, fy1, colour);
}

inline bool InsideTarget(const ScreenVertex& p, int width, int height) { return InsideRect(p.x, p.y, width, height); }

}  // namespace

// Every edge but the closing one is drawn twice, so its pixels are blended twice.
void ClipPolygon::DrawWire(uint32_t* canvasPixels, uint32_t colour) const {
  const int n = screenCount;
  const ScreenVertex* p = screenPoints.data();
  for (int i = 0; i < n; ++i) {
    if (i < n - 1)
      WireEdge(canvasPixels, p[i], p[i + 1], colour, antiAlias != 0, 2);
    else
      WireEdge(canvasPixels, p[n - 1], p[0], colour, antiAlias != 0, 1);
  }
}

void ClipPolygon::DrawFlat(LayerStack& layers, int target, uint32_t colour) const {
  uint32_t* pixels = layers.Pixels(target);
  const int width = layers.Width(target), height = layers.Height(target);
  const ScreenVertex* p = screenPoints.data();
  for (int i = 0; i + 2 < screenCount; ++i)
    FillTriangleFlat(pixels, width, height, p[0].x, p[0].y, p[0].z, p[i + 1].x, p[i + 1].y, p[i + 1].z, p[i + 2].x,
                     p[i + 2].y, p[i + 2].z, colour);
}

// The colours belong to the fan positions: corner 0 gets colour0, corner 1 colour1, corner 2
// colour2. x is passed as it is. The Gouraud rasterizer tests no bounds, so a triangle with a
// corner outside the target (or a target larger than the depth buffer) is skipped.
void ClipPolygon::DrawGouraud(LayerStack& layers, int target, uint32_t colour0, uint32_t colour1,
                              uint32_t colour2) const {
  uint32_t* pixels = layers.Pixels(target);
  const int width = layers.Width(target), height = layers.Height(target);
  if (ZBuffer::entries == nullptr || static_cast<int64_t>(width) * height > ZBuffer::size) return;
  const int r0 = RedOf(colour0), g0 = GreenOf(colour0), b0 = BlueOf(colour0);
  const int r1 = RedOf(colour1), g1 = GreenOf(colour1), b1 = BlueOf(colour1);
  const int r2 = RedOf(colour2), g2 = GreenOf(colour2), b2 = BlueOf(colour2);
  const ScreenVertex* p = screenPoints.data();
  for (int i = 0; i + 2 < screenCount; ++i) {
    const ScreenVertex &a = p[0], &b = p[i + 1], &c = p[i + 2];
    if (!InsideTarget(a, width, height) || !InsideTarget(b, width, height) || !InsideTarget(c, width, height))
      continue;
    FillTriangleGouraud(pixels, width, a.x, a.y, a.z, r0, g0, b0, b.x, b.y, b.z, r1, g1, b1, c.x, c.y, c.z, r2, g2, b2);
  }
}

// Both mappers address the texture as 256x256; a smaller texture image draws nothing.
void ClipPolygon::DrawTextured(LayerStack& layers, int target, int textureIndex) const {
  uint32_t* pixels = layers.Pixels(target);
  const int width = layers.Width(target), height = layers.Height(target);
  const uint32_t* texels = layers.Pixels(textureIndex);
  const int textureWidth = layers.Width(textureIndex);
  if (textureWidth < 256 || layers.Height(textureIndex) < 256) return;
  const ScreenVertex* p = screenPoints.data();
  for (int i = 0; i + 2 < screenCount; ++i) {
    const ScreenVertex &a = p[0], &b = p[i + 1], &c = p[i + 2];
    if (perspective) {
      FillTrianglePerspective(pixels, width, height, static_cast<float>(a.x), static_cast<float>(a.y),
                              static_cast<float>(a.z), static_cast<float>(b.x), static_cast<float>(b.y),
                              static_cast<float>(b.z), static_cast<float>(c.x), static_cast<float>(c.y),
                              static_cast<float>(c.z), static_cast<float>(a.u), static_cast<float>(a.v),
                              static_cast<float>(b.u), static_cast<float>(b.v), static_cast<float>(c.u),
                              static_cast<float>(c.v), texels);
    } else {
      FillTriangleAffine(pixels, width, height, a.x, a.y, a.u, a.v, b.x, b.y, b.u, b.v, c.x, c.y, c.u, c.v, texels,
                         textureWidth);
    }
  }
}

// The sprite is centred on every corner of every fan triangle (hw = w / 2 left, hh = h / 2 up),
// so a corner shared by two triangles is drawn twice.
void ClipPolygon::DrawVertexSprites(LayerStack& layers, int target, int spriteIndex, int level) const {
  const int hw = layers.Width(spriteIndex) / 2, hh = layers.Height(spriteIndex) / 2;
  const ScreenVertex* p = screenPoints.data();
  for (int i = 0; i + 2 < screenCount; ++i) {
    layers.DrawSprite(target, spriteIndex, p[0].x - hw, p[0].y - hh, level);
    layers.DrawSprite(target, spriteIndex, p[i + 1].x - hw, p[i + 1].y - hh, level);
    layers.DrawSprite(target, spriteIndex, p[i + 2].x - hw, p[i + 2].y - hh, level);
  }
}
