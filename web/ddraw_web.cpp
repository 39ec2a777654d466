// The presentation in the browser: the page has no window face, so every surface is one of
// the in-memory surfaces the headless back end uses (platform/ddraw.cpp), and the primary
// keeps the frame last blitted to it. When presenting is on, each blit to it also hands the
// frame to the page, which puts it on its 640x480 canvas and scales that canvas by the
// programs' fitting rule. The test mode turns presenting off and shows only the frame it
// asked for (WebScreenRgba).
#include <emscripten.h>

#include <vector>

#include "platform/ddraw.h"
#include "platform/ddraw_window.h"

void WebFinishFrame(uint32_t* pixels);  // web_main.cpp: the gentle frames, when asked for

namespace {

bool presenting = true;
std::vector<uint8_t> rgba;  // the primary in the canvas's byte order: R, G, B, A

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
  rgba.resize(n * 4);
  uint8_t* out = rgba.data();
  for (size_t i = 0; i < n; ++i, out += 4) {
    const uint32_t v = p[i];  // 0x00RRGGBB
    out[0] = static_cast<uint8_t>(v >> 16);
    out[1] = static_cast<uint8_t>(v >> 8);
    out[2] = static_cast<uint8_t>(v);
    out[3] = 255;
  }
  return rgba.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE void WebSetPresenting(int on) { presenting = on != 0; }

// Each frame on the primary: made gentle where asked for, then shown on the canvas.
void WebScreenBlitted(uint32_t* pixels, int width, int height) {
  WebFinishFrame(pixels);
  if (presenting) WebPutFrame(WebScreenRgba(), width, height);
}
