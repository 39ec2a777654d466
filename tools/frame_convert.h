// Frames made ready for their output: whole-pixel nearest scaling, kept as RGB for PNG and
// lossless video, or turned straight into the planar 4:2:0 YUV that H.264 encodes.
#pragma once

#include <cstdint>

// Every source pixel becomes a scale x scale block. dst holds width * scale * height * scale
// pixels (0x00RRGGBB).
void ScaleNearest(const uint32_t* src, int width, int height, int scale, uint32_t* dst);

// The frame as the programs show it on a screen of outWidth x outHeight (platform/frame_fit.h:
// a whole scale when it fills 85% of the largest fitting rectangle, else that rectangle),
// centred, nearest-sampled, the rest black. dst holds outWidth * outHeight pixels. Where the
// fit is a whole scale k, each source pixel is exactly a k x k block, as ScaleNearest makes it.
void PlaceOnScreen(const uint32_t* src, int width, int height, int outWidth, int outHeight, uint32_t* dst);

// The scaled frame as YUV 4:2:0 in BT.709 limited range (what players assume for HD video; the
// encoder tags it so): the Y plane (width * scale by height * scale), then Cb and Cr at half
// that in each direction. Width * scale and height * scale must be even. Each chroma sample is
// the rounded mean of the chroma of the four pixels it covers, so at even scales it is exactly
// the source pixel's chroma. Done here on the unscaled pixels, this costs about a tenth of
// converting the scaled frame in ffmpeg (4.5 ms a 1280x960 frame, measured).
//   Y  = 16  + ( 11966 R + 40254 G +  4064 B) / 65536
//   Cb = 128 + ( -6596 R - 22188 G + 28784 B) / 65536
//   Cr = 128 + ( 28784 R - 26145 G -  2639 B) / 65536
// (the BT.709 weights 0.2126, 0.7152, 0.0722, scaled to 219 and 224 levels, in 16.16 fixed
// point, rounded to nearest).
void ScaleToYuv420(const uint32_t* src, int width, int height, int scale, uint8_t* dst);
