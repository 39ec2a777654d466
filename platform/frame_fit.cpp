#include "platform/frame_fit.h"

#include <algorithm>
#include <cstdint>

FrameFit FitFrame(int frameWidth, int frameHeight, int outputWidth, int outputHeight) {
  if (frameWidth <= 0 || frameHeight <= 0 || outputWidth <= 0 || outputHeight <= 0) return {0, 0, 0, 0};
  // s = min(outW / fw, outH / fh) compared without division: the output is width-limited
  // when outW * fh <= outH * fw.
  const int64_t fw = frameWidth, fh = frameHeight, ow = outputWidth, oh = outputHeight;
  const bool widthLimited = ow * fh <= oh * fw;
  const int64_t k = std::min(ow / fw, oh / fh);
  int64_t w, h;
  // k >= 0.85 s, in integers on the limiting side: 20 k fw >= 17 outW (or the height).
  if (k > 0 && (widthLimited ? 20 * k * fw >= 17 * ow : 20 * k * fh >= 17 * oh)) {
    w = k * fw;
    h = k * fh;
  } else if (widthLimited) {
    w = ow;
    h = ow * fh / fw;  // rounded down, so it never exceeds the output
  } else {
    h = oh;
    w = oh * fw / fh;
  }
  return {static_cast<int>((ow - w) / 2), static_cast<int>((oh - h) / 2), static_cast<int>(w), static_cast<int>(h)};
}
