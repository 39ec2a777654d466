// Triangle and line rasterizers of the 3D renderer.
//
//   rasterizers_shaded.cpp    depth-tested flat and Gouraud triangles (16.16 x and colour,
//                             24.8 depth); rows Y0 .. Y2-1 and columns xa .. xb-1 are filled
//   rasterizers_textured.cpp  affine (16.16) and perspective-correct (float) texture mappers over
//                             a repeating 256x256 texture; no depth test
//   lines.cpp                 line clipping to the canvas margin and anti-aliased lines
#pragma once

#include <cstdint>

void SwapInt(int& a, int& b);

// Depth-tested triangle in one colour; each pixel is tested against the target's rectangle.
// Corner depths are integer camera z. Nothing is drawn when the target is larger than the depth
// buffer.
void FillTriangleFlat(uint32_t* pixels, int width, int height, int x0, int y0, int z0, int x1, int y1, int z1, int x2,
                      int y2, int z2, uint32_t colour);
// One row, columns xa .. xb-1 (either order); za, zb are 24.8 depths.
void FillSpanFlat(uint32_t* pixels, int width, int height, int xa, int xb, int za, int zb, int y, uint32_t colour);

// Depth-tested triangle with per-corner channels 0..255. No bounds test: every corner must lie
// inside the target, and the target must fit the depth buffer.
void FillTriangleGouraud(uint32_t* pixels, int width, int x0, int y0, int z0, int r0, int g0, int b0, int x1, int y1,
                         int z1, int r1, int g1, int b1, int x2, int y2, int z2, int r2, int g2, int b2);
// One row; depths 24.8, channels 16.16.
void FillSpanGouraud(uint32_t* pixels, int width, int xa, int xb, int za, int zb, int ra, int ga, int ba, int rb,
                     int gb, int bb, int y);

// Affine mapper: texel (u >> 16 & 0xFF, v >> 16 & 0xFF) of a texture whose rows are textureWidth
// apart (it must hold 256 rows of 256 pixels).
void FillTriangleAffine(uint32_t* pixels, int width, int height, int x0, int y0, int u0, int v0, int x1, int y1, int u1,
                        int v1, int x2, int y2, int u2, int v2, const uint32_t* texels, int textureWidth);

// The perspective mapper interpolates 1/z, u/z and v/z linearly and divides per pixel.
struct PerspectiveEdges {
  float dWdx, dUWdx, dVWdx;
  float dWdy, dUWdy, dVWdy;
  float leftX, rightX;
  float leftXStep, rightXStep;
  float leftW, leftUW, leftVW;
  float leftWStep, leftUWStep, leftVWStep;
};
extern PerspectiveEdges perspectiveEdges;

// Corners with non-zero z; the texture is addressed as 256 texels per row.
void FillTrianglePerspective(uint32_t* pixels, int width, int height, float x0, float y0, float z0, float x1, float y1,
                             float z1, float x2, float y2, float z2, float u0, float v0, float u1, float v1, float u2,
                             float v2, const uint32_t* texels);
// Rows yFirst .. yEnd-1 from perspectiveEdges, which it advances.
void FillSpansPerspective(uint32_t* pixels, int width, int height, int yFirst, int yEnd, const uint32_t* texels);

// Line clipping to the inclusive rectangle 2..318 x 2..198 of a 320x200 canvas.
constexpr int CLIP_LEFT = 1;
constexpr int CLIP_RIGHT = 2;
constexpr int CLIP_BOTTOM = 4;
constexpr int CLIP_TOP = 8;
int OutCode(int x, int y);
bool InsideClipRect(int x, int y);
// Clips in place; false when nothing is left. The endpoints may come back exchanged.
bool ClipLine(int& x0, int& y0, int& x1, int& y1);

// Wu line blended into an image whose rows are width apart: c' = c + ((C - c) * a >> 8) per
// channel. No bounds test: both endpoints must lie within 0..width-2 and 0..height-2.
void DrawLineAA(uint32_t* pixels, int width, float x0, float y0, float x1, float y1, uint32_t colour);
// The same line drawn twice over (every pixel blended twice), in one walk where it can.
void DrawLineAATwice(uint32_t* pixels, int width, float x0, float y0, float x1, float y1, uint32_t colour);
// Plain one-pixel line through integer endpoints, same bounds contract.
void DrawLine(uint32_t* pixels, int width, int x0, int y0, int x1, int y1, uint32_t colour);
