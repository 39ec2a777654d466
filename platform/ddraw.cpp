// The presentation's calls, the same in every edition: their checks, and the in-memory
// surfaces that the headless back end and the page use. A window face
// (platform/ddraw_window.h) takes over the surfaces that a window shows.
#include "platform/ddraw.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/ddraw_window.h"

namespace {

bool useHeadless = false;
std::string lastError;
// The in-memory primary stands for the 640x480 client area the program shows on.
constexpr int MEMORY_SCREEN_W = 640;
constexpr int MEMORY_SCREEN_H = 480;
constexpr int MEMORY_ROW_PADDING = 16;  // pixels
IDirectDrawSurface* memoryPrimary = nullptr;
void (*screenBlitted)(uint32_t* pixels, int width, int height) = nullptr;

// The in-memory screen is written once per frame and read by nothing in the show itself, so
// its rows are written with streaming stores, which do not read the destination first and
// leave the caches to the frame's working images.
void CopyToScreen(uint32_t* dst, const uint32_t* src, size_t count) {
#if defined(__SSE2__)
  size_t i = 0;
  for (; i < count && (reinterpret_cast<uintptr_t>(dst + i) & 15) != 0; ++i) dst[i] = src[i];
  for (; i + 4 <= count; i += 4)
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst + i), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)));
  for (; i < count; ++i) dst[i] = src[i];
#else
  std::memcpy(dst, src, count * 4);
#endif
}

// Surface buffers of the in-memory surfaces: zeroed pages from calloc, which take no memory
// until drawn on (the off-screen frame surface never is once it shows the caller's pixels),
// released with std::free.
uint32_t* AllocateSurfaceMemory(size_t words) {
  void* p = std::calloc(words, sizeof(uint32_t));
  if (p == nullptr) throw std::bad_alloc();
  return static_cast<uint32_t*>(p);
}

}  // namespace

void DirectDrawSetError(const std::string& reason) { lastError = reason; }

void DirectDrawUseHeadless(bool headless) { useHeadless = headless; }

void DirectDrawOnScreenBlit(void (*blitted)(uint32_t* pixels, int width, int height)) { screenBlitted = blitted; }

const uint32_t* DirectDrawHeadlessScreen(int* width, int* height) {
  if (memoryPrimary == nullptr) return nullptr;
  if (width) *width = memoryPrimary->width;
  if (height) *height = memoryPrimary->height;
  return memoryPrimary->memory;
}

const char* DirectDrawError() { return lastError.c_str(); }

HRESULT DirectDrawCreate(void*, IDirectDraw** directDraw, void*) {
  if (directDraw == nullptr) return DDERR_INVALIDPARAMS;
  *directDraw = nullptr;
  DirectDrawState* s = new DirectDrawState();
  s->face = useHeadless ? nullptr : EditionWindowFace();
  if (s->face != nullptr) {
    const HRESULT opened = s->face->open();
    if (opened != DD_OK) {
      delete s;
      return opened;
    }
  }
  *directDraw = new IDirectDraw{s};
  return DD_OK;
}

HRESULT IDirectDraw::SetCooperativeLevel(HWND window, uint32_t flags) {
  if (window == nullptr && state->face != nullptr) {
    lastError = "no window";
    return DDERR_INVALIDPARAMS;
  }
  state->window = window;
  state->level = flags;
  return DD_OK;
}

HRESULT IDirectDraw::SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
  if (bitsPerPixel != 32 || width == 0 || height == 0) {
    lastError = "only 32 bits per pixel are supported";
    return DDERR_UNSUPPORTEDMODE;
  }
  if (!(state->level & DDSCL_EXCLUSIVE)) {
    lastError = "display mode needs exclusive cooperation";
    return DDERR_GENERIC;
  }
  state->fullscreen = true;
  state->screenWidth = static_cast<int>(width);
  state->screenHeight = static_cast<int>(height);
  if (state->face == nullptr) return DD_OK;
  if (!SetWindowFullscreen(state->window, true)) {
    lastError = WindowSystemError();
    return DDERR_GENERIC;
  }
  return DD_OK;
}

HRESULT IDirectDraw::CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, void*) {
  if (desc == nullptr || out == nullptr) return DDERR_INVALIDPARAMS;
  *out = nullptr;
  const bool isPrimary = (desc->dwFlags & DDSD_CAPS) && (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);
  if (!isPrimary && (!(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT) || desc->dwWidth == 0 ||
                     desc->dwHeight == 0 || desc->dwWidth > 16384 || desc->dwHeight > 16384)) {
    lastError = "off-screen surface needs a width and a height";
    return DDERR_INVALIDPARAMS;
  }
  IDirectDrawSurface* surface = new IDirectDrawSurface();
  surface->owner = state;
  surface->primary = isPrimary;
  if (!isPrimary) {
    surface->width = static_cast<int>(desc->dwWidth);
    surface->height = static_cast<int>(desc->dwHeight);
  }

  if (state->face != nullptr) {
    const HRESULT made =
        isPrimary ? state->face->createPrimary(state, surface) : state->face->createFrame(state, surface);
    if (made != DD_OK) {
      delete surface;
      return made;
    }
  } else if (isPrimary) {
    surface->width = MEMORY_SCREEN_W;
    surface->height = MEMORY_SCREEN_H;
    surface->pitch = MEMORY_SCREEN_W * 4;
    surface->memory = AllocateSurfaceMemory(MEMORY_SCREEN_W * MEMORY_SCREEN_H);
    memoryPrimary = surface;
  } else {
    // Rows padded, so that a copy that ignores the pitch shows.
    surface->pitch = (surface->width + MEMORY_ROW_PADDING) * 4;
    surface->memory = AllocateSurfaceMemory(static_cast<size_t>(surface->pitch / 4) * surface->height);
  }
  if (isPrimary) state->primary = surface;
  *out = surface;
  return DD_OK;
}

uint32_t IDirectDraw::Release() {
  if (state->face != nullptr) state->face->close(state);
  delete state;
  delete this;
  return 0;
}

HRESULT IDirectDrawSurface::Lock(RECT*, DDSURFACEDESC* desc, uint32_t, void*) {
  if (desc == nullptr) return DDERR_INVALIDPARAMS;
  if (locked) return DDERR_SURFACEBUSY;
  void* bits = memory;
  int rowBytes = pitch;
  if (texture != nullptr && !clientMemory) {
    const HRESULT r = owner->face->lock(this, &bits, &rowBytes);
    if (r != DD_OK) return r;
  }
  if (bits == nullptr) return DDERR_GENERIC;
  locked = true;
  desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH;
  desc->dwWidth = static_cast<uint32_t>(width);
  desc->dwHeight = static_cast<uint32_t>(height);
  desc->lPitch = rowBytes;
  desc->lpSurface = bits;
  return DD_OK;
}

HRESULT IDirectDrawSurface::Unlock(void*) {
  if (!locked) return DDERR_NOTLOCKED;
  if (texture != nullptr && !clientMemory) owner->face->unlock(this);
  locked = false;
  return DD_OK;
}

// A frame surface over the caller's pixels, the same on every face.
HRESULT IDirectDrawSurface::SetSurfaceDesc(DDSURFACEDESC* desc, uint32_t) {
  if (desc == nullptr || !(desc->dwFlags & DDSD_LPSURFACE) || desc->lpSurface == nullptr || primary) return DDERR_INVALIDPARAMS;
  if (locked) return DDERR_SURFACEBUSY;
  if (((desc->dwFlags & DDSD_WIDTH) && desc->dwWidth != static_cast<uint32_t>(width)) ||
      ((desc->dwFlags & DDSD_HEIGHT) && desc->dwHeight != static_cast<uint32_t>(height)))
    return DDERR_INVALIDPARAMS;
  const int32_t rowBytes = (desc->dwFlags & DDSD_PITCH) ? desc->lPitch : width * 4;
  if (rowBytes < width * 4 || rowBytes % 4 != 0) return DDERR_INVALIDPARAMS;
  if (!clientMemory) std::free(memory);
  memory = static_cast<uint32_t*>(desc->lpSurface);
  pitch = rowBytes;
  clientMemory = true;
  return DD_OK;
}

// Copies src's source rectangle to the destination rectangle given in screen coordinates.
// Without scaling: the program always blits its frame 1:1.
HRESULT IDirectDrawSurface::Blt(RECT* dstRect, IDirectDrawSurface* src, RECT* srcRect, uint32_t, void*) {
  if (!primary || src == nullptr || dstRect == nullptr || src->locked) return DDERR_INVALIDPARAMS;
  const RECT s = srcRect ? *srcRect : RECT{0, 0, src->width, src->height};
  const long w = s.right - s.left, h = s.bottom - s.top;
  if (w <= 0 || h <= 0 || s.left < 0 || s.top < 0 || s.right > src->width || s.bottom > src->height)
    return DDERR_INVALIDPARAMS;

  // The destination arrives in screen coordinates; every back end draws in client
  // coordinates, whose origin is the client area's top-left.
  POINT origin{0, 0};
  ClientToScreen(owner->window, &origin);
  const long left = dstRect->left - origin.x, top = dstRect->top - origin.y;
  if (owner->face != nullptr) {
    const RECT to{left, top, left + (dstRect->right - dstRect->left), top + (dstRect->bottom - dstRect->top)};
    return owner->face->blit(this, src, s, to);
  }

  // The in-memory primary is the client area: it keeps the last frame, clipped to it.
  const int stride = src->pitch / 4;
  const long x0 = left < 0 ? -left : 0, x1 = left + w > width ? width - left : w;
  if (x1 <= x0) return DD_OK;
  for (long y = 0; y < h; ++y) {
    const long dy = top + y;
    if (dy < 0 || dy >= height) continue;
    CopyToScreen(memory + dy * width + left + x0, src->memory + (s.top + y) * stride + s.left + x0,
                 static_cast<size_t>(x1 - x0));
  }
#if defined(__SSE2__)
  _mm_sfence();  // the streamed rows are in memory before anyone reads the screen
#endif
  if (screenBlitted != nullptr) screenBlitted(memory, width, height);
  return DD_OK;
}

uint32_t IDirectDrawSurface::Release() {
  if (texture != nullptr) EditionWindowFace()->releaseSurface(this);
  if (memoryPrimary == this) memoryPrimary = nullptr;
  if (!clientMemory) std::free(memory);
  delete this;
  return 0;
}
