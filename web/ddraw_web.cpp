// The presentation in the browser: every surface is a plain buffer, and the primary surface
// keeps the frame last blitted to it (as the headless back end does). When presenting is on,
// a blit also hands the frame to the page, which puts it on its 640x480 canvas; the page
// scales that canvas by whole multiples with nearest sampling, black around it. The test
// mode turns presenting off and shows only the frame it asked for (WebScreenRgba).
#include <emscripten.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ddraw.h"

void WebFinishFrame(uint32_t* pixels);  // web_main.cpp: the gentle frames, when asked for

struct DirectDrawState {
  HWND window = nullptr;
};

namespace {

std::string lastError;
IDirectDrawSurface* primary = nullptr;
bool presenting = true;
std::vector<uint8_t> rgba;  // the primary in the canvas's byte order: R, G, B, A

EM_JS(void, WebPutFrame, (const uint8_t* pixels, int width, int height), {
  if (Module.onFrame) Module.onFrame(pixels, width, height);
});

}  // namespace

// The primary surface converted for a canvas: bytes R, G, B, 255 per pixel, row-major.
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* WebScreenRgba() {
  if (primary == nullptr) return nullptr;
  const size_t n = static_cast<size_t>(primary->width) * static_cast<size_t>(primary->height);
  rgba.resize(n * 4);
  const uint32_t* p = primary->memory;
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

void DirectDrawUseHeadless(bool) {}

const uint32_t* DirectDrawHeadlessScreen(int* width, int* height) {
  if (primary == nullptr) return nullptr;
  if (width) *width = primary->width;
  if (height) *height = primary->height;
  return primary->memory;
}

const char* DirectDrawError() { return lastError.c_str(); }

HRESULT DirectDrawCreate(void*, IDirectDraw** directDraw, void*) {
  *directDraw = new IDirectDraw{new DirectDrawState};
  return DD_OK;
}

HRESULT IDirectDraw::SetCooperativeLevel(HWND window, uint32_t) {
  state->window = window;
  return DD_OK;
}

// The page is the display: its canvas is always 640x480, however large it is shown.
HRESULT IDirectDraw::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
  if (width != 640 || height != 480 || bitsPerPixel != 32) {
    lastError = "the page shows 640x480x32 only";
    return DDERR_UNSUPPORTEDMODE;
  }
  return DD_OK;
}

HRESULT IDirectDraw::CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, void*) {
  if (desc == nullptr || out == nullptr) return DDERR_INVALIDPARAMS;
  IDirectDrawSurface* surface = new IDirectDrawSurface;
  surface->owner = state;
  surface->primary = (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE) != 0;
  surface->width = surface->primary ? 640 : static_cast<int>(desc->dwWidth);
  surface->height = surface->primary ? 480 : static_cast<int>(desc->dwHeight);
  surface->pitch = surface->width * 4;
  surface->memory = AllocateSurfaceMemory(static_cast<size_t>(surface->width) * surface->height);
  if (surface->primary) primary = surface;
  *out = surface;
  return DD_OK;
}

uint32_t IDirectDraw::Release() {
  delete state;
  delete this;
  return 0;
}

HRESULT IDirectDrawSurface::Lock(RECT*, DDSURFACEDESC* desc, uint32_t, void*) {
  if (locked) return DDERR_SURFACEBUSY;
  locked = true;
  desc->dwWidth = static_cast<uint32_t>(width);
  desc->dwHeight = static_cast<uint32_t>(height);
  desc->lPitch = pitch;
  desc->lpSurface = memory;
  return DD_OK;
}

HRESULT IDirectDrawSurface::Unlock(void*) {
  if (!locked) return DDERR_NOTLOCKED;
  locked = false;
  return DD_OK;
}

// Copies the source rectangle to the destination rectangle (same size, clipped to this
// surface), then, on the primary, shows the frame.
HRESULT IDirectDrawSurface::Blt(RECT* dstRect, IDirectDrawSurface* src, RECT* srcRect, uint32_t, void*) {
  if (src == nullptr || dstRect == nullptr || srcRect == nullptr) return DDERR_INVALIDPARAMS;
  const long w = srcRect->right - srcRect->left, h = srcRect->bottom - srcRect->top;
  for (long y = 0; y < h; ++y) {
    const long dy = dstRect->top + y, sy = srcRect->top + y;
    if (dy < 0 || dy >= height || sy < 0 || sy >= src->height) continue;
    const long x0 = dstRect->left < 0 ? -dstRect->left : 0;
    const long x1 = dstRect->left + w > width ? width - dstRect->left : w;
    if (x1 <= x0 || srcRect->left + x1 > src->width) continue;
    std::memcpy(memory + dy * width + dstRect->left + x0, src->memory + sy * (src->pitch / 4) + srcRect->left + x0,
                static_cast<size_t>(x1 - x0) * 4);
  }
  if (primary && this == ::primary) {
    WebFinishFrame(memory);
    if (presenting) WebPutFrame(WebScreenRgba(), width, height);
  }
  return DD_OK;
}

uint32_t IDirectDrawSurface::Release() {
  if (::primary == this) ::primary = nullptr;
  if (!clientMemory) std::free(memory);
  delete this;
  return 0;
}
