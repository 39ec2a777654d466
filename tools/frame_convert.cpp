/*
 * Turns packed 32-bit frames into larger or fitted pictures, or into planar YUV 4:2:0: a full-size
 * luma plane, then the Cb and Cr planes at half the width and height. The functions keep no state,
 * and each fills a buffer the caller has sized, with no padding between rows; the YUV form takes
 * one and a half bytes for each output pixel. Repeated rows are built once and then copied from
 * the output itself, so dst must not overlap src.
 */
#include "tools/frame_convert.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/frame_fit.h"

void ScaleNearest(const uint32_t* src, int width, int height, int scale, uint32_t* dst) {
  const size_t outWidth = static_cast<size_t>(width) * scale;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = dst + static_cast<size_t>(y) * scale * outWidth;
    const uint32_t* in = src + static_cast<size_t>(y) * width;
    if (scale == 1) {
      std::memcpy(row, in, outWidth * 4);
      continue;
    }
    uint32_t* o = row;
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < scale; ++k) *o++ = in[x];
    // Starts at 1 because the first of the scale rows is the one just built.
    for (int k = 1; k < scale; ++k) std::memcpy(row + k * outWidth, row, outWidth * 4);
  }
}

void PlaceOnScreen(const uint32_t* src, int width, int height, int outWidth, int outHeight, uint32_t* dst) {
  const FrameFit fit = FitFrame(width, height, outWidth, outHeight);
  // Clears the whole screen first, so that the borders around the fitted rectangle are 0, and so
  // is everything when the fit is empty.
  std::fill(dst, dst + static_cast<size_t>(outWidth) * outHeight, 0u);
  if (fit.width == 0 || fit.height == 0) return;
  // Output pixel i of the fitted rectangle samples source pixel floor(i * width / fit.width):
  // its left edge's position, exact in integers.
  std::vector<int> column(fit.width);
  // With 640 pixels fitted to 960, outputs 0 to 3 take columns 0, 0, 1 and 2, and the last, 959,
  // takes 639, so the index stays inside the row.
  for (int i = 0; i < fit.width; ++i) column[i] = static_cast<int>(static_cast<int64_t>(i) * width / fit.width);
  // No source row is -1, so the first row is always sampled and the copy below never reaches above
  // the rectangle.
  int previous = -1;
  for (int j = 0; j < fit.height; ++j) {
    const int sy = static_cast<int>(static_cast<int64_t>(j) * height / fit.height);
    uint32_t* row = dst + static_cast<size_t>(fit.y + j) * outWidth + fit.x;
    if (sy == previous) {  // the same source row: copy the row above
      std::memcpy(row, row - outWidth, static_cast<size_t>(fit.width) * 4);
      continue;
    }
    const uint32_t* in = src + static_cast<size_t>(sy) * width;
    for (int i = 0; i < fit.width; ++i) row[i] = in[column[i]];
    previous = sy;
  }
}

namespace {

// BT.709 weights in 16.16, scaled to video range: black gives 16 and white 235. The 32768 rounds
// to nearest.
inline int Luma(uint32_t p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return (11966 * r + 40254 * g + 4064 * b + 32768 + (16 << 16)) >> 16;
}

// Cb and Cr without the 128 offset, still in 16.16, so that four can be summed before rounding.
inline int ChromaB(uint32_t p) {
  // The weights sum to 0, so any grey gives exactly 0, which becomes 128 once the offset is added.
  // The extremes are about 112 either way, hence bytes from 16 to 240.
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return -6596 * r - 22188 * g + 28784 * b;
}
inline int ChromaR(uint32_t p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return 28784 * r - 26145 * g - 2639 * b;
}

}  // namespace

void ScaleToYuv420(const uint32_t* src, int width, int height, int scale, uint8_t* dst) {
  // The halves round down, so an odd output width or height leaves its last column or row out of
  // the chroma.
  const int outW = width * scale, outH = height * scale, chromaW = outW / 2, chromaH = outH / 2;
  std::vector<uint8_t> lumaRow(static_cast<size_t>(width));
  for (int y = 0; y < height; ++y) {
    const uint32_t* in = src + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) lumaRow[x] = static_cast<uint8_t>(Luma(in[x]));
    uint8_t* row = dst + static_cast<size_t>(y) * scale * outW;
    uint8_t* o = row;
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < scale; ++k) *o++ = lumaRow[x];
    for (int k = 1; k < scale; ++k) std::memcpy(row + static_cast<size_t>(k) * outW, row, outW);
  }

  // For 640x480 at scale 2, Cb starts at byte 1228800 and Cr at 1536000, of 1843200 in all.
  uint8_t* cbPlane = dst + static_cast<size_t>(outW) * outH;
  uint8_t* crPlane = cbPlane + static_cast<size_t>(chromaW) * chromaH;
  if (scale % 2 == 0) {
    // Each chroma sample lies inside one source pixel's block: its chroma, repeated scale / 2 times.
    const int repeat = scale / 2;
    for (int y = 0; y < height; ++y) {
      const uint32_t* in = src + static_cast<size_t>(y) * width;
      uint8_t* cb = cbPlane + static_cast<size_t>(y) * repeat * chromaW;
      uint8_t* cr = crPlane + static_cast<size_t>(y) * repeat * chromaW;
      for (int x = 0; x < width; ++x) {
        // The mean of four equal values, rounded as below: (4c + 2^17) >> 18 = (c + 2^15) >> 16.
        const uint8_t b = static_cast<uint8_t>(128 + ((ChromaB(in[x]) + (1 << 15)) >> 16));
        const uint8_t r = static_cast<uint8_t>(128 + ((ChromaR(in[x]) + (1 << 15)) >> 16));
        for (int k = 0; k < repeat; ++k) {
          cb[x * repeat + k] = b;
          cr[x * repeat + k] = r;
        }
      }
      for (int k = 1; k < repeat; ++k) {
        std::memcpy(cb + static_cast<size_t>(k) * chromaW, cb, chromaW);
        std::memcpy(cr + static_cast<size_t>(k) * chromaW, cr, chromaW);
      }
    }
    return;
  }

  // The source column (row) under output column (row) i is i / scale.
  std::vector<int> column0(chromaW), column1(chromaW);
  for (int cx = 0; cx < chromaW; ++cx) {
    // At scale 3, samples 0, 1 and 2 cover source columns 0 and 0, 0 and 1, 1 and 1: the middle
    // one straddles two pixels, which is why four are averaged. At scale 1 each sample averages a
    // 2x2 block.
    column0[cx] = 2 * cx / scale;
    column1[cx] = (2 * cx + 1) / scale;
  }
  for (int cy = 0; cy < chromaH; ++cy) {
    const uint32_t* row0 = src + static_cast<size_t>(2 * cy / scale) * width;
    const uint32_t* row1 = src + static_cast<size_t>((2 * cy + 1) / scale) * width;
    uint8_t* cb = cbPlane + static_cast<size_t>(cy) * chromaW;
    uint8_t* cr = crPlane + static_cast<size_t>(cy) * chromaW;
    for (int cx = 0; cx < chromaW; ++cx) {
      const uint32_t a = row0[column0[cx]], b = row0[column1[cx]], c = row1[column0[cx]], d = row1[column1[cx]];
      // The mean of four in 16.16 is the sum in 18.16: round at bit 17.
      const int sumB = ChromaB(a) + ChromaB(b) + ChromaB(c) + ChromaB(d);
      const int sumR = ChromaR(a) + ChromaR(b) + ChromaR(c) + ChromaR(d);
      cb[cx] = static_cast<uint8_t>(128 + ((sumB + (1 << 17)) >> 18));
      cr[cx] = static_cast<uint8_t>(128 + ((sumR + (1 << 17)) >> 18));
    }
  }
}
