/*
 * Turns shapes into per-pixel coverage and uses it to lay colour on float canvases, either adding
 * light or painting over what is there. Coverage comes from testing sample points and can be
 * blurred into a halo before it is applied. Channel values may exceed 1 while a picture builds up
 * and are clamped only on conversion to bytes. Pixel access has no bounds check, so the drawing
 * functions skip or clip whatever falls outside the canvas.
 */
#include "content/raster.h"

#include <algorithm>
#include <cmath>

// t is not clamped: 0 gives a, 1 gives b, and values beyond that range extrapolate.
Rgb Mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

Rgb Scaled(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }

Mask MakeMask(int width, int height) {
  Mask m;
  m.width = width;
  m.height = height;
  m.alpha.assign(static_cast<size_t>(width) * height, 0.0f);
  return m;
}

Canvas MakeCanvas(int width, int height) {
  Canvas c;
  c.width = width;
  c.height = height;
  c.pixels.assign(static_cast<size_t>(width) * height, Rgb{0, 0, 0});
  return c;
}

namespace {

// One box pass along rows (dx = 1) or columns; running sum over 2r + 1 samples, zero outside.
void BoxPass(Mask& m, int radius, bool rows) {
  const int len = rows ? m.width : m.height;
  const int lines = rows ? m.height : m.width;
  // Each line is copied first, so results written back never feed into the running sum.
  std::vector<float> line(len), out(len);
  const float scale = 1.0f / (2 * radius + 1);
  for (int l = 0; l < lines; ++l) {
    for (int i = 0; i < len; ++i) line[i] = rows ? m.At(i, l) : m.At(l, i);
    float sum = 0;
    // The window around sample 0 reaches from -radius to radius, and only its right half has data.
    // With radius 1, {0, 3, 0} starts at sum 3 and comes out as {1, 1, 1}.
    for (int i = 0; i <= radius && i < len; ++i) sum += line[i];
    for (int i = 0; i < len; ++i) {
      out[i] = sum * scale;
      if (i + radius + 1 < len) sum += line[i + radius + 1];
      if (i - radius >= 0) sum -= line[i - radius];
    }
    for (int i = 0; i < len; ++i) (rows ? m.At(i, l) : m.At(l, i)) = out[i];
  }
}

}  // namespace

Mask Blurred(const Mask& mask, int radius, int passes) {
  // Each pass spreads coverage by radius, so radius 2 with 3 passes adds 6 pixels per side and a
  // 10x10 mask becomes 22x22. To keep the halo centred, draw the result that much further left and
  // up.
  const int grow = radius * passes;
  Mask m = MakeMask(mask.width + 2 * grow, mask.height + 2 * grow);
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x) m.At(x + grow, y + grow) = mask.At(x, y);
  for (int p = 0; p < passes; ++p) {
    BoxPass(m, radius, true);
    BoxPass(m, radius, false);
  }
  return m;
}

namespace {

template <typename Blend>
void ApplyMask(Canvas& canvas, const Mask& mask, int x, int y, Paint paint, Blend blend) {
  for (int j = 0; j < mask.height; ++j) {
    const int cy = y + j;
    if (cy < 0 || cy >= canvas.height) continue;
    // The gradient spans the mask's full height, including rows off the canvas, so clipping
    // doesn't shift the colours. A one-row mask takes the top colour.
    const float t = mask.height > 1 ? static_cast<float>(j) / (mask.height - 1) : 0.0f;
    const Rgb colour = Mix(paint.top, paint.bottom, t);
    for (int i = 0; i < mask.width; ++i) {
      const int cx = x + i;
      if (cx < 0 || cx >= canvas.width) continue;
      const float a = mask.At(i, j);
      if (a > 0) blend(canvas.At(cx, cy), colour, a);
    }
  }
}

}  // namespace

void AddMask(Canvas& canvas, const Mask& mask, int x, int y, Paint paint, float strength) {
  ApplyMask(canvas, mask, x, y, paint, [strength](Rgb& out, Rgb c, float a) {
    out.r += c.r * a * strength;
    out.g += c.g * a * strength;
    out.b += c.b * a * strength;
  });
}

void PaintMask(Canvas& canvas, const Mask& mask, int x, int y, Paint paint) {
  ApplyMask(canvas, mask, x, y, paint, [](Rgb& out, Rgb c, float a) {
    // Coverage above 1 would push Mix past the paint colour.
    a = std::min(a, 1.0f);
    out = Mix(out, c, a);
  });
}

namespace {

// Samples sit at the centres of a 4x4 grid (offsets 0.125 to 0.875), so coverage moves in steps of
// 1/16; 8 hits give 0.5.
float Coverage(int x, int y, const std::function<bool(float, float)>& inside) {
  int hits = 0;
  for (int sy = 0; sy < 4; ++sy)
    for (int sx = 0; sx < 4; ++sx)
      if (inside(x + (sx + 0.5f) * 0.25f, y + (sy + 0.5f) * 0.25f)) ++hits;
  return hits / 16.0f;
}

}  // namespace

void PaintShape(Canvas& canvas, int x0, int y0, int x1, int y1, const std::function<bool(float, float)>& inside,
                const std::function<Rgb(float, float)>& shade) {
  // Clipping only shortens the loops; inside and shade still get canvas coordinates.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, canvas.width);
  y1 = std::min(y1, canvas.height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const float a = Coverage(x, y, inside);
      // The colour is taken once, at the pixel's centre, and only where the shape has coverage.
      if (a > 0) canvas.At(x, y) = Mix(canvas.At(x, y), shade(x + 0.5f, y + 0.5f), a);
    }
}

Mask ShapeMask(int width, int height, const std::function<bool(float, float)>& inside) {
  Mask m = MakeMask(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) m.At(x, y) = Coverage(x, y, inside);
  return m;
}

// Source pixels are summed without a cap, and black ones leave dst unchanged.
void AddCanvas(Canvas& dst, const Canvas& src, int x, int y) {
  for (int j = 0; j < src.height; ++j)
    for (int i = 0; i < src.width; ++i) {
      const int cx = x + i, cy = y + j;
      if (cx < 0 || cy < 0 || cx >= dst.width || cy >= dst.height) continue;
      Rgb& o = dst.At(cx, cy);
      const Rgb& s = src.At(i, j);
      o = {o.r + s.r, o.g + s.g, o.b + s.b};
    }
}

std::vector<uint8_t> ToRgb8(const Canvas& canvas) {
  std::vector<uint8_t> bytes(canvas.pixels.size() * 3);
  auto toByte = [](float v) {
    // Clamping must come before the cast: 1.2 would scale to 306, which wraps to 50 in a byte.
    const float c = std::clamp(v, 0.0f, 1.0f);
    return static_cast<uint8_t>(std::lround(c * 255.0f));
  };
  for (size_t i = 0; i < canvas.pixels.size(); ++i) {
    bytes[3 * i] = toByte(canvas.pixels[i].r);
    bytes[3 * i + 1] = toByte(canvas.pixels[i].g);
    bytes[3 * i + 2] = toByte(canvas.pixels[i].b);
  }
  return bytes;
}
