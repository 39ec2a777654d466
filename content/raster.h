// Float RGB canvases and coverage masks for drawing the show's pictures at build time.
// Colours are 0..1 floats; they are clamped and rounded to bytes only when written out.
// Pictures are added onto the show's canvas, so black is the transparent colour.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct Rgb {
  float r, g, b;
};

Rgb Mix(Rgb a, Rgb b, float t);
Rgb Scaled(Rgb c, float k);

// Coverage 0..1 per pixel, row-major.
struct Mask {
  int width = 0;
  int height = 0;
  std::vector<float> alpha;

  float At(int x, int y) const { return alpha[static_cast<size_t>(y) * width + x]; }
  float& At(int x, int y) { return alpha[static_cast<size_t>(y) * width + x]; }
};

Mask MakeMask(int width, int height);

// Box blur repeated `passes` times (three passes approximate a Gaussian); the mask grows by
// radius * passes on every side so the halo is not cut off.
Mask Blurred(const Mask& mask, int radius, int passes);

struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<Rgb> pixels;

  Rgb& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Rgb& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

Canvas MakeCanvas(int width, int height);

// Colour of the mask at a given mask row: a vertical gradient from `top` (row 0) to `bottom`.
struct Paint {
  Rgb top;
  Rgb bottom;
};

// out = out + colour * coverage * strength (light adds up, as on the show's canvas).
void AddMask(Canvas& canvas, const Mask& mask, int x, int y, Paint paint, float strength = 1.0f);
// out = out * (1 - coverage) + colour * coverage (paint over what is there).
void PaintMask(Canvas& canvas, const Mask& mask, int x, int y, Paint paint);

// Rasterises any shape given by an inside test at 4x4 samples per pixel over the box
// [x0, x1) x [y0, y1); the result is painted over the canvas with the colour `shade` returns.
void PaintShape(Canvas& canvas, int x0, int y0, int x1, int y1, const std::function<bool(float, float)>& inside,
                const std::function<Rgb(float, float)>& shade);

// The same coverage as a mask of the canvas's size (for glows of shapes).
Mask ShapeMask(int width, int height, const std::function<bool(float, float)>& inside);

void AddCanvas(Canvas& dst, const Canvas& src, int x, int y);

// 8-bit RGB bytes, rounded and clamped.
std::vector<uint8_t> ToRgb8(const Canvas& canvas);
