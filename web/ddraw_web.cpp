// The presentation in the browser: the page has no window face, so every surface is one of
// the in-memory surfaces the headless back end uses (platform/ddraw.cpp), and the primary
// keeps the frame last blitted to it. When presenting is on, each blit to it also hands the
// frame to the page, which puts it on its 640x480 canvas and scales that canvas by the
// programs' fitting rule. The test mode turns presenting off and shows only the frame it
// asked for (WebScreenRgba).
#include <emscripten.h>
#include <wasm_simd128.h>

#include <vector>

#include "platform/ddraw.h"
#include "platform/ddraw_window.h"

void WebFinishFrame(uint32_t* pixels);  // web_main.cpp: the gentle frames, when asked for

namespace {

bool presenting = true;
std::vector<uint32_t> rgba;  // the primary in the canvas's byte order: R, G, B, A

EM_JS(void, WebPutFrame, (const uint8_t* pixels, int width, int height), {
  if (Module.onFrame) Module.onFrame(pixels, width, height);
});

}  // namespace

const WindowFace* EditionWindowFace() { return nullptr; }

// The primary surface converted for a canvas: bytes R, G, B, 255 per pixel, row-major.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* WebScreenRgba() {
  int width = 0, height = 0;
  const uint32_t* p = DirectDrawHeadlessScreen(&width, &height);
  if (p == nullptr) return nullptr;
  const size_t n = static_cast<size_t>(width) * static_cast<size_t>(height);
  rgba.resize(n);
  uint32_t* out = rgba.data();
  // A pixel 0x00RRGGBB is the bytes B, G, R, 0 in memory: one byte shuffle per four pixels
  // puts them as R, G, B and the top byte is set to 255.
  const v128_t opaque = wasm_i32x4_splat(static_cast<int32_t>(0xFF000000u));
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const v128_t v = wasm_v128_load(p + i);
    const v128_t rgb = wasm_i8x16_shuffle(v, v, 2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
    wasm_v128_store(out + i, wasm_v128_or(rgb, opaque));
  }
  for (; i < n; ++i) {
    const uint32_t v = p[i];
    out[i] = 0xFF000000u | (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
  }
  return reinterpret_cast<const uint8_t*>(rgba.data());
}

extern "C" EMSCRIPTEN_KEEPALIVE void WebSetPresenting(int on) { presenting = on != 0; }

// Each frame on the primary: made gentle where asked for, then shown on the canvas.
void WebScreenBlitted(uint32_t* pixels, int width, int height) {
  WebFinishFrame(pixels);
  if (presenting) WebPutFrame(WebScreenRgba(), width, height);
}
