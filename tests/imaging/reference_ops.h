// Slow, obviously-correct versions of the 2D operations: one channel at a time, one pixel at
// a time, every bound tested per pixel, in the visiting order the effects depend on. The
// fast operations must match them bit for bit.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/layer_stack.h"
#include "platform/crt_rand.h"

namespace ref {

inline uint32_t Byte(uint32_t p, int k) { return (p >> (8 * k)) & 0xFF; }
// The arguments are not masked, so each must already lie in 0..255 or it spills into the next
// channel. The top byte of the result is zero.
inline uint32_t Rgb(int r, int g, int b) {
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}
inline int Clamp255(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Four bytes added (or subtracted) one by one, each clamped.
inline uint32_t AddBytes(uint32_t a, uint32_t b) {
  // All four bytes take part, so the top byte saturates like a colour channel.
  uint32_t r = 0;
  for (int k = 0; k < 4; ++k) r |= static_cast<uint32_t>(Clamp255(Byte(a, k) + Byte(b, k))) << (8 * k);
  return r;
}
inline uint32_t SubBytes(uint32_t a, uint32_t b) {
  uint32_t r = 0;
  // The bytes become int before subtracting so that a result below zero is negative and clamps to
  // 0.
  for (int k = 0; k < 4; ++k)
    r |= static_cast<uint32_t>(Clamp255(static_cast<int>(Byte(a, k)) - static_cast<int>(Byte(b, k)))) << (8 * k);
  return r;
}
// Expects a level in 0..255, which the callers here ensure by clamping. The shift rounds down, so
// level 128 halves 255 to 127, and the top byte is dropped.
inline uint32_t Scale(uint32_t p, int level) {
  uint32_t r = 0;
  for (int k = 0; k < 3; ++k) r |= ((Byte(p, k) * level) >> 8) << (8 * k);
  return r;
}

// The loops cover the destination's size while the source is indexed by its own width, so the
// source must be at least as wide and as high as the destination.
inline void Copy(LayerStack& s, int dst, int src) {
  Image* d = s.Resolve(dst);
  Image* i = s.Resolve(src);
  d->drawMode = i->drawMode;
  for (int y = 0; y < d->height; ++y)
    for (int x = 0; x < d->width; ++x) {
      uint32_t v = i->pixels[y * i->width + x];
      // The palette lookup comes before the key test, so a keyed image is transparent where the
      // looked-up colour is zero, not where the index is. The test takes the whole word, top byte
      // included.
      if (i->palettised) v = i->palette[v & 0xFF];
      if (i->drawMode == DRAW_KEYED && v == 0) continue;
      d->pixels[y * d->width + x] = v;
    }
}

inline void CrossFade(LayerStack& s, int dst, int a, int b, int amount) {
  amount = Clamp255(amount);
  const int n = s.PixelCount(b);
  for (int i = 0; i < n; ++i) {
    const uint32_t A = s.Pixels(a)[i], B = s.Pixels(b)[i];
    int c[3];
    // The weights add up to 255 but the shift divides by 256, so even two equal pixels darken
    // slightly. With amount 128, 200 and 100 give (200 * 127 + 100 * 128) >> 8 = 149.
    for (int k = 0; k < 3; ++k) c[k] = (Byte(A, k) * (255 - amount) + Byte(B, k) * amount) >> 8;
    s.Pixels(dst)[i] = Rgb(c[2], c[1], c[0]);
  }
}

inline void AddImage(LayerStack& s, int dst, int src) {
  // Both images are walked by one flat index, so the pictures line up only if their widths agree.
  const int n = s.Width(src) * s.Height(src);
  for (int i = 0; i < n; ++i) s.Pixels(dst)[i] = AddBytes(s.Pixels(dst)[i], s.Pixels(src)[i]);
}

inline void AddScaled(LayerStack& s, int dst, int src, int level) {
  level = Clamp255(level);
  for (int y = 0; y < s.Height(src); ++y)
    for (int x = 0; x < s.Width(src); ++x) {
      // The destination row stride is fixed at 320 here, whatever its real width, so a smaller
      // source lands in the top left corner of a 320-wide image.
      uint32_t& d = s.Pixels(dst)[y * 320 + x];
      d = AddBytes(d, Scale(s.Pixels(src)[y * s.Width(src) + x], level));
    }
}

inline void SubtractScaled(LayerStack& s, int dst, int src, int level) {
  level = Clamp255(level);
  // Source pixels beyond MAX_PIXEL_INDEX are skipped and leave the destination as it was.
  for (int i = 0; i < s.PixelCount(src); ++i)
    if (i <= MAX_PIXEL_INDEX) s.Pixels(dst)[i] = SubBytes(s.Pixels(dst)[i], Scale(s.Pixels(src)[i], level));
}

inline void Solarize(LayerStack& s, int dst, int src, int level) {
  const int n = s.Width(src) * s.Height(src);
  for (int i = 0; i < n; ++i) {
    const uint32_t c = s.Pixels(src)[i];
    uint32_t out = s.Pixels(dst)[i] & 0xFF000000u;
    for (int k = 0; k < 3; ++k) {
      const int64_t v = Byte(c, k);
      // At most one of the two terms is nonzero, so the result is the distance between v and
      // level: for level 100, 30 gives 70 and 180 gives 80. The level is not clamped, hence the
      // cap at 255 and the 64-bit arithmetic.
      int64_t o = std::max<int64_t>(level - v, 0) + std::max<int64_t>(v - level, 0);
      if (o > 255) o = 255;
      out |= static_cast<uint32_t>(o) << (8 * k);
    }
    s.Pixels(dst)[i] = out;
  }
}

// Writes past the destination's last pixel are dropped.
inline void BlitOffset(LayerStack& s, int dst, int src, int x, int y) {
  // The destination's size drives the loops and is also the stride for reading the source. The
  // clip rectangle is 320x200 for every destination, so on a 37-wide one column 40 of row 0 is
  // index 40, which is column 3 of row 1.
  const int W = s.Width(dst), H = s.Height(dst);
  for (int i = 0; i < W; ++i)
    for (int j = 0; j < H; ++j)
      if (InsideRect(x + i, y + j, 320, 200) && (y + j) * W + x + i < s.PixelCount(dst))
        s.Pixels(dst)[(y + j) * W + x + i] = s.Pixels(src)[j * W + i];
}

inline void Feedback(LayerStack& s, int dst, int src, int passes) {
  const int n = s.PixelCount(dst);
  for (int p = 0; p < passes; ++p)
    for (int i = 0; i < n; ++i) {
      const uint32_t a = s.Pixels(src)[i], b = s.Pixels(dst)[i];
      int c[3];
      // The low bits are cleared before adding, so two equal odd values lose one. Each pass
      // averages the previous result with the source again and closes in on it: from 0 towards 255
      // the passes give 127, 190, 222.
      for (int k = 0; k < 3; ++k) c[k] = ((Byte(a, k) & 0xFE) + (Byte(b, k) & 0xFE)) >> 1;
      s.Pixels(dst)[i] = Rgb(c[2], c[1], c[0]);
    }
  // The source is overwritten only after the last pass, so with separate images every pass blends
  // against the original picture. With zero passes this is a plain copy from dst to src.
  for (int i = 0; i < n; ++i) s.Pixels(src)[i] = s.Pixels(dst)[i];
}

inline void AddRect(LayerStack& s, int dst, int x, int y, int w, int h, uint32_t color) {
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      if (InsideRect(x + i, y + j, s.Width(dst), s.Height(dst))) {
        uint32_t& d = s.Pixels(dst)[(y + j) * s.Width(dst) + x + i];
        // The colour's top byte is added to the pixel's top byte as well.
        d = AddBytes(d, color);
      }
}

inline void Noise(LayerStack& s, int dst, uint32_t tint) {
  const int n = s.Width(dst) * s.Height(dst);
  // One number is drawn per pixel, from the last pixel to the first. Walking forwards would hand
  // the same sequence to different pixels.
  for (int k = n - 1; k >= 0; --k) {
    const int d = crt::rand() % 255;
    // The tint works as a bit mask, not as a brightness: a draw of 200 under a tint byte of 0x0F
    // leaves 8.
    s.Pixels(dst)[k] = Rgb(d & Byte(tint, 2), d & Byte(tint, 1), d & Byte(tint, 0));
  }
}

// op 0: AddFrom, 1: XorFrom, 2: AndFrom.
inline void Combine(Image& self, const Image& src, int op) {
  for (int p = src.pixelCount - 1; p >= 0; --p) {
    const uint32_t a = self.pixels[p], b = src.pixels[p];
    // A zero source word leaves the pixel alone, top byte included, for add and for and. Xor has
    // no such skip, so it clears the top byte even where the source is zero.
    if (op != 1 && b == 0) continue;
    int c[3];
    for (int k = 0; k < 3; ++k) {
      const int x = Byte(a, k), y = Byte(b, k);
      c[k] = op == 0 ? Clamp255(x + y) : (op == 1 ? (x ^ y) : (x & y));
    }
    self.pixels[p] = Rgb(c[2], c[1], c[0]);
  }
}

inline double Distance(uint32_t a, uint32_t b) {
  double sum = 0;
  for (int k = 0; k < 3; ++k) {
    const double d = static_cast<double>(Byte(a, k)) - static_cast<double>(Byte(b, k));
    sum += d * d;
  }
  return std::sqrt(sum);
}

inline void EdgeTrace(LayerStack& s, int dst, int src) {
  const int W = s.Width(src), H = s.Height(src);
  const uint32_t* S = s.Pixels(src);
  for (int y = 0; y <= H - 2; ++y)
    for (int x = 0; x <= W - 2; ++x) {
      const uint32_t c = S[y * W + x], r = S[y * W + x + 1], b = S[(y + 1) * W + x];
      // The threshold is the blue of the pixel below, so it varies across the picture. If blue
      // alone changes downwards from 100 to 60, the distance 40 stays under 60; from 100 to 40,
      // the distance 60 passes 40 and the pixel is marked. Running in place is well defined,
      // because the three pixels read have not been written yet.
      const double t = Byte(b, 0);
      if (Distance(c, r) >= t || Distance(c, b) >= t) s.Pixels(dst)[y * W + x] = 0x00FFFFFFu;
    }
}

// One running sum per channel, visited in the defined order; `at(i)` maps the i-th pixel
// of a line to its buffer index.
template <typename At>
void BlurLine(const uint32_t* S, uint32_t* D, int length, int r, bool columns, At at) {
  // The reciprocal is rounded down, so averages come out slightly low: with r = 1 it is 21845, and
  // a sum of 30 gives 9 instead of 10.
  const int recip = 65536 / (2 * r + 1);
  int sum[3] = {0, 0, 0};
  auto add = [&](uint32_t p, int sign) {
    for (int k = 0; k < 3; ++k) sum[k] += sign * static_cast<int>(Byte(p, k));
  };
  // Loads the pixels ahead of the start, so that x = 0 has only pixel r left to add. The line must
  // hold at least r pixels.
  for (int i = 0; i < r; ++i) add(S[at(i)], 1);
  for (int x = 0; x < length; ++x) {
    // With r = 3 and x = 5, rows subtract pixel 4 and columns pixel 3. The value is read from S at
    // this moment, so in place it may already be blurred, and the visiting order becomes part of
    // the result.
    if (x > r) add(S[at(columns ? x - r + 1 : x - 1)], -1);
    if (x + r < length) add(S[at(x + r)], 1);
    int c[3];
    // In place, the sum can grow past what a byte average allows; the mask keeps the overflow out
    // of the neighbouring channel.
    for (int k = 0; k < 3; ++k) c[k] = ((sum[k] * recip) >> 16) & 0xFF;
    D[at(x)] = Rgb(c[2], c[1], c[0]);
  }
}

// The width argument is also the row stride, so it need not match the image's own width.
inline void BlurRows(LayerStack& s, int src, int dst, int width, int height, int radius) {
  for (int y = 0; y < height; ++y)
    BlurLine(s.Pixels(src), s.Pixels(dst), width, radius, false, [&](int i) { return y * width + i; });
}

inline void BlurColumns(LayerStack& s, int src, int dst, int width, int height, int radius) {
  for (int x = 0; x < width; ++x)
    BlurLine(s.Pixels(src), s.Pixels(dst), height, radius, true, [&](int i) { return i * width + x; });
}

// The block must be positive, since both loops step by it. The source is read with the
// destination's width.
inline void Pixelate(LayerStack& s, int dst, int src, int block) {
  const int W = s.Width(dst), H = s.Height(dst);
  for (int by = 0; by < H; by += block)
    for (int bx = 0; bx < W; bx += block) {
      // A block cut by the right or bottom edge averages the pixels it has.
      const int bw = std::min(block, W - bx), bh = std::min(block, H - by);
      int sum[3] = {0, 0, 0};
      for (int j = 0; j < bh; ++j)
        for (int i = 0; i < bw; ++i)
          for (int k = 0; k < 3; ++k) sum[k] += Byte(s.Pixels(src)[(by + j) * W + bx + i], k);
      // Each block is summed completely before it is written, which makes dst == src work. On a
      // 37x23 image with block 10, the corner block is 7x3 and divides by 21.
      const uint32_t v = Rgb(sum[2] / (bw * bh), sum[1] / (bw * bh), sum[0] / (bw * bh));
      for (int j = 0; j < bh; ++j)
        for (int i = 0; i < bw; ++i) s.Pixels(dst)[(by + j) * W + bx + i] = v;
    }
}

inline void RadialBlur(LayerStack& s, int dst, int cx, int cy, double strength) {
  const int W = s.Width(dst), H = s.Height(dst), X = s.width, Y = s.height;
  uint32_t* P = s.Pixels(dst);
  // Converts to 16.16 fixed point; the cast truncates towards zero after the 0.5 is added, so
  // -0.02 becomes -1310.
  const int r = static_cast<int>(strength * 65536 + 0.5);
  // Each row holds a start corner beside the centre and an end corner at the picture's edge, one
  // per quadrant. Walking outwards matters: with a negative strength, pixels sample nearer the
  // centre, where this pass has already written, and that feeds the streaks. Two passes start at
  // cx - 1 and two at cy - 1, so both coordinates must be at least 1.
  const int passes[4][4] = {{cx, cy - 1, X - 1, 0}, {cx - 1, cy - 1, 0, 0}, {cx, cy, X - 1, Y - 1}, {cx - 1, cy, 0, Y - 1}};
  for (const auto& p : passes) {
    const int x0 = p[0], y0 = p[1], x1 = p[2], y1 = p[3];
    const int xs = x0 < x1 ? 1 : -1, ys = y0 < y1 ? 1 : -1;
    int lastX = x0, lastY = y0;  // before any inside sample: the start corner
    // Rising loops stop before their end and falling ones include it, so row 0 and column 0 are
    // written while the last row and column normally are not.
    for (int y = y0; ys > 0 ? y < y1 : y >= y1; y += ys)
      for (int x = x0; xs > 0 ? x < x1 : x >= x1; x += xs) {
        // The high 16 bits move the sample by whole pixels and the next 8 are the blend weight.
        // With x0 = 110 and r = -1310, x = 161 gives t = 66810: one pixel back, weight 4 of 256
        // towards the next one.
        const int t = (x0 - x) * r, u = (y0 - y) * r;
        const int sx = x - (t >> 16), sy = y - (u >> 16);
        const int fx = (t >> 8) & 0xFF, fy = (u >> 8) & 0xFF;
        const int qx[4] = {sx, sx - 1, sx, sx - 1}, qy[4] = {sy, sy, sy - 1, sy - 1};
        uint32_t q[4];
        for (int k = 0; k < 4; ++k) {
          // A sample outside the image reuses the last inside position. That position carries over
          // from pixel to pixel and row to row within a pass, so the order of the four samples
          // matters too.
          if (qx[k] >= 0 && qx[k] < W && qy[k] >= 0 && qy[k] < H) {
            lastX = qx[k];
            lastY = qy[k];
          }
          q[k] = P[lastY * W + lastX];
        }
        int c[3];
        for (int k = 0; k < 3; ++k) {
          const int A = Byte(q[0], k), B = Byte(q[1], k), C = Byte(q[2], k), D = Byte(q[3], k);
          const int E = A + (((B - A) * fx) >> 8), F = C + (((D - C) * fx) >> 8);
          c[k] = E + (((F - E) * fy) >> 8);
        }
        P[y * W + x] = Rgb(c[2], c[1], c[0]);
      }
  }
}

inline uint32_t Avg(uint32_t p, uint32_t q) {
  return Rgb((Byte(p, 2) + Byte(q, 2)) >> 1, (Byte(p, 1) + Byte(q, 1)) >> 1, (Byte(p, 0) + Byte(q, 0)) >> 1);
}

inline void ZoomSmear(LayerStack& s, int dst, float factor) {
  const int W = s.Width(dst), H = s.Height(dst), cx = W / 2, cy = H / 2;
  uint32_t* P = s.Pixels(dst);
  auto px = [&](int x, int y) -> uint32_t& { return P[y * W + x]; };
  // Rows and columns are visited from the centre outwards, so for factors between 0 and 1 the
  // pixels sampled nearer the centre may already be smeared. The outermost rows and columns are
  // not written.
  for (int y = cy - 1; y >= 1; --y) {
    const int a = static_cast<int>(static_cast<float>(y - cy) * factor);
    for (int x = cx; x <= W - 2; ++x) {
      const int b = static_cast<int>(static_cast<float>(x - cx + 1) * factor);
      // The four mirrored pixels are updated one after another and may read each other's results,
      // so their order is fixed. At width 320 and factor 0.5, x = 259 has b = 50 and reads column
      // 209, while its mirror, column 60, reads 110. At odd widths the middle column is its own
      // mirror and is averaged twice.
      px(x, y) = Avg(px(x, y), px(x - b, y - a));
      px(W - 1 - x, y) = Avg(px(W - 1 - x, y), px(W - 1 - x + b, y - a));
      px(W - 1 - x, H - 1 - y) = Avg(px(W - 1 - x, H - 1 - y), px(W - 1 - x + b, H - 1 - y + a));
      px(x, H - 1 - y) = Avg(px(x, H - 1 - y), px(x - b, H - 1 - y + a));
    }
  }
}

// Fading subtracts instead of scaling, so dark channels vanish first: at level 100, 200 becomes 45
// and 150 becomes 0. Level 255 changes nothing; higher levels would brighten, so callers cap them.
inline uint32_t Fade(uint32_t c, int level) {
  const int v = static_cast<int>(c) + level - 255;
  return v > 0 ? static_cast<uint32_t>(v) : 0u;
}

inline void DrawSprite(LayerStack& s, int dst, int sprite, int x, int y, int level) {
  const int DW = s.Width(dst), DH = s.Height(dst), DN = s.PixelCount(dst);
  const int SW = s.Width(sprite), SH = s.Height(sprite);
  const uint32_t* S = s.Pixels(sprite);
  uint32_t* D = s.Pixels(dst);
  const int mode = s.GetDrawMode(sprite);
  if (level > 255) level = 255;
  for (int j = 0; j < SH; ++j)
    for (int i = 0; i < SW; ++i) {
      const uint32_t p = S[j * SW + i];
      // Subtract tests this flat index alone, so a sprite past the right edge continues on the
      // next row: in a 320-wide image column 325 is column 5 one row down. Alpha and add clip on x
      // and y. Sprites in other modes draw nothing.
      const int index = (y + j) * DW + x + i;
      if (mode == DRAW_ALPHA && InsideRect(x + i, y + j, DW, DH)) {
        const uint32_t a = Byte(p, 3), d = D[index];
        int c[3];
        // Alpha ignores the level. Even with alpha 0 a nonzero channel drops by one, as 100 * 255
        // >> 8 = 99.
        for (int k = 0; k < 3; ++k) c[k] = (Byte(p, k) * a + Byte(d, k) * (255 - a)) >> 8;
        D[index] = Rgb(c[2], c[1], c[0]);
      } else if (mode == DRAW_ADD && InsideRect(x + i, y + j, DW, DH)) {
        uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= Fade(Byte(p, k), level) << (8 * k);
        D[index] = AddBytes(D[index], v);
      } else if (mode == DRAW_SUBTRACT && index >= 0 && index < DN) {
        uint32_t v = 0;
        // The top byte of v stays zero, so subtracting keeps the destination's top byte, whereas
        // add fades and adds all four.
        for (int k = 0; k < 3; ++k) v |= Fade(Byte(p, k), level) << (8 * k);
        if (index <= MAX_PIXEL_INDEX) D[index] = SubBytes(D[index], v);
      }
    }
}

// The sampled column and row are held at the sprite's last ones (the float accumulators
// may round up to the size).
inline void DrawSpriteScaled(LayerStack& s, int dst, int sprite, int cx, int cy, float scale, int level) {
  if (s.GetDrawMode(sprite) != DRAW_ADD) return;
  const int DW = s.Width(dst), DN = s.PixelCount(dst), SW = s.Width(sprite), SH = s.Height(sprite);
  const uint32_t* S = s.Pixels(sprite);
  uint32_t* D = s.Pixels(dst);
  const int x0 = static_cast<int>(cx - SW * 0.5), y0 = static_cast<int>(cy - SH * 0.5);
  // The scale is a number of rows to add, not a factor, and the columns follow in proportion. A
  // 100x60 sprite with scale 30 becomes 150x90, steps 2/3 of a pixel, and shifts by -25 and -15 to
  // stay centred.
  const float rows = SH + scale, cols = SW + SW * scale / SH;
  const float stepY = SH / rows, stepX = SW / cols;
  const int offX = static_cast<int>(-0.5 * SW * scale / SH), offY = static_cast<int>(-0.5 * scale);
  if (level > 255) level = 255;
  if (rows <= 0) return;
  const int start = (y0 + offY) * DW + x0 + offX;
  float fy = 0;
  for (int j = 0; j < rows; ++j) {
    const int sy = std::min(static_cast<int>(fy), SH - 1);
    float fx = 0;
    for (int i = 0; i < cols; ++i) {
      const int index = start + j * DW + i;
      if (index >= 0 && index < DN) {
        const uint32_t p = S[sy * SW + std::min(static_cast<int>(fx), SW - 1)];
        const uint32_t b = Fade(Byte(p, 0), level), g = Fade(Byte(p, 1), level), r = Fade(Byte(p, 2), level);
        // Red and blue trade places on the way: at level 255 a sprite pixel 0x00FF0000 adds
        // 0x000000FF.
        D[index] = AddBytes(D[index], (b << 16) | (g << 8) | r);
      }
      // The step is accumulated, not computed as i * stepX, because the two can round differently
      // and select another column.
      fx += stepX;
    }
    fy += stepY;
  }
}

inline void SprinkleColumn(LayerStack& s, int dst, int x, int freq, int range, float time) {
  const int W = s.Width(dst);
  // The sine swings the count between 0 and 200 dots; a sine of 0.5 gives 150.
  const int n = static_cast<int>((std::sin(static_cast<double>(freq) * time * 0.3) + 1) * 100);
  for (int k = 0; k < n; ++k) {
    // Both numbers are drawn before the bounds test, so a dropped dot advances the generator just
    // like a visible one.
    const int row = crt::rand() % 200;
    const int value = crt::rand() % range;
    const int index = row * W + x;
    if (index >= 0 && index <= MAX_PIXEL_INDEX) s.Pixels(dst)[index] = AddBytes(s.Pixels(dst)[index], (value & 0x7F) * 0x010101u);
  }
}

struct PlasmaPhases {
  float a = 0, b = 0, c = 0;
};

inline void SinePlasma(LayerStack& s, int dst, PlasmaPhases& ph) {
  const int W = s.Width(dst), H = s.Height(dst);
  const float pi12 = 37.699112f, pi6 = 18.849556f, pi4 = 12.566371f, pi8 = 25.132742f;
  std::vector<int> rows(H), cols(W);
  // The loops below use the phases as running accumulators. The starting values are kept so that
  // each call moves them on by one small step, not by the whole sweep.
  const float a0 = ph.a, b0 = ph.b, c0 = ph.c;
  const float stepA = pi12 / W, stepB = pi6 / W, stepC = pi4 / H;
  for (int y = 0; y < H; ++y) {
    ph.a += stepA;
    ph.b += stepB;
    // For a height of 200 the row term stays within 85..115, and for a width of 320 the column
    // term within 155..165, so their sum can pass 255.
    rows[y] = static_cast<int>(5 * std::sin(static_cast<double>(ph.a)) + 10 * std::sin(static_cast<double>(ph.b)) + H / 2) & 0xFF;
  }
  ph.a = a0 + pi4 / W;
  ph.b = b0 + pi8 / W;
  for (int x = 0; x < W; ++x) {
    ph.c += stepC;
    cols[x] = static_cast<int>(5 * std::cos(static_cast<double>(ph.c)) + W / 2) & 0xFF;
  }
  ph.c = c0 + pi4 / H;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      // The sum is not masked, so its ninth bit runs into the next channel up and, from red, into
      // the top byte.
      const uint32_t v = rows[y] + cols[x];
      s.Pixels(dst)[y * W + x] = (v << 16) | (v << 8) | v;
    }
}

}  // namespace ref
