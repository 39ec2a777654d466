#include "platform/ddraw.h"

#include <SDL.h>

#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/frame_fit.h"

struct DirectDrawState {
  HWND window = nullptr;
  uint32_t level = 0;
  bool headless = false;
  bool fullscreen = false;
  // The screen the program draws on: the display mode, or the window's client size when it
  // was created. The SDL back end scales it onto whatever the window measures now.
  int screenWidth = 0;
  int screenHeight = 0;
  SDL_Renderer* renderer = nullptr;
  IDirectDrawSurface* primary = nullptr;
};

namespace {

bool useHeadless = false;
std::string lastError;
// The headless primary stands for the 640x480 client area the program shows on.
constexpr int HEADLESS_SCREEN_W = 640;
constexpr int HEADLESS_SCREEN_H = 480;
constexpr int HEADLESS_ROW_PADDING = 16;  // pixels
IDirectDrawSurface* headlessPrimary = nullptr;

// The headless screen is written once per frame and read by nothing in the show itself, so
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

HRESULT Fail(const char* what) {
  lastError = std::string(what) + ": " + SDL_GetError();
  return DDERR_GENERIC;
}

}  // namespace

void DirectDrawUseHeadless(bool headless) { useHeadless = headless; }

const uint32_t* DirectDrawHeadlessScreen(int* width, int* height) {
  if (headlessPrimary == nullptr) return nullptr;
  if (width) *width = headlessPrimary->width;
  if (height) *height = headlessPrimary->height;
  return headlessPrimary->memory;
}

const char* DirectDrawError() { return lastError.c_str(); }

HRESULT DirectDrawCreate(void*, IDirectDraw** directDraw, void*) {
  if (directDraw == nullptr) return DDERR_INVALIDPARAMS;
  DirectDrawState* s = new DirectDrawState();
  s->headless = useHeadless;
  if (!s->headless && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    delete s;
    *directDraw = nullptr;
    return Fail("video subsystem");
  }
  *directDraw = new IDirectDraw{s};
  return DD_OK;
}

HRESULT IDirectDraw::SetCooperativeLevel(HWND window, uint32_t flags) {
  if (window == nullptr && !state->headless) {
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
  if (state->headless) return DD_OK;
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
  IDirectDrawSurface* surface = new IDirectDrawSurface();
  surface->owner = state;
  surface->primary = isPrimary;

  if (isPrimary) {
    if (state->headless) {
      surface->width = HEADLESS_SCREEN_W;
      surface->height = HEADLESS_SCREEN_H;
      surface->pitch = HEADLESS_SCREEN_W * 4;
      surface->memory = AllocateSurfaceMemory(HEADLESS_SCREEN_W * HEADLESS_SCREEN_H);
      headlessPrimary = surface;
    } else {
      SDL_Window* w = WindowSdlHandle(state->window);
      SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
      SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_PRESENTVSYNC);
      if (r == nullptr) r = SDL_CreateRenderer(w, -1, 0);
      if (r == nullptr) {
        delete surface;
        return Fail("renderer");
      }
      state->renderer = r;
      if (!state->fullscreen) SDL_GetWindowSize(w, &state->screenWidth, &state->screenHeight);
      surface->width = state->screenWidth;
      surface->height = state->screenHeight;
    }
    state->primary = surface;
    *out = surface;
    return DD_OK;
  }

  if (!(desc->dwFlags & DDSD_WIDTH) || !(desc->dwFlags & DDSD_HEIGHT) || desc->dwWidth == 0 || desc->dwHeight == 0 ||
      desc->dwWidth > 16384 || desc->dwHeight > 16384) {
    delete surface;
    lastError = "off-screen surface needs a width and a height";
    return DDERR_INVALIDPARAMS;
  }
  surface->width = static_cast<int>(desc->dwWidth);
  surface->height = static_cast<int>(desc->dwHeight);
  if (state->headless) {
    surface->pitch = (surface->width + HEADLESS_ROW_PADDING) * 4;
    surface->memory = AllocateSurfaceMemory(static_cast<size_t>(surface->pitch / 4) * surface->height);
  } else {
    if (state->renderer == nullptr) {
      delete surface;
      lastError = "the primary surface must exist first";
      return DDERR_GENERIC;
    }
    // The 32-bit frame words are 0x00RRGGBB: the texture ignores the top byte.
    SDL_Texture* t = SDL_CreateTexture(state->renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                       surface->width, surface->height);
    if (t == nullptr) {
      delete surface;
      return Fail("frame texture");
    }
    surface->texture = t;
  }
  *out = surface;
  return DD_OK;
}

uint32_t IDirectDraw::Release() {
  if (state->renderer) SDL_DestroyRenderer(state->renderer);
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
    if (SDL_LockTexture(static_cast<SDL_Texture*>(texture), nullptr, &bits, &rowBytes) != 0) return Fail("lock");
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
  if (texture != nullptr && !clientMemory) SDL_UnlockTexture(static_cast<SDL_Texture*>(texture));
  locked = false;
  return DD_OK;
}

// Copies src's source rectangle to the destination rectangle given in screen coordinates.
// Without scaling: the program always blits its frame 1:1.
HRESULT IDirectDrawSurface::Blt(RECT* dstRect, IDirectDrawSurface* src, RECT* srcRect, uint32_t, void*) {
  if (!primary || src == nullptr || dstRect == nullptr || src->locked) return DDERR_INVALIDPARAMS;
  RECT s = srcRect ? *srcRect : RECT{0, 0, src->width, src->height};
  const long w = s.right - s.left, h = s.bottom - s.top;
  if (w <= 0 || h <= 0) return DDERR_INVALIDPARAMS;

  // The destination arrives in screen coordinates; both back ends draw in client
  // coordinates, whose origin is the client area's top-left.
  POINT origin{0, 0};
  ClientToScreen(owner->window, &origin);
  const long left = dstRect->left - origin.x, top = dstRect->top - origin.y;

  if (owner->headless) {
    // The headless primary is the client area: it keeps the last frame, clipped to it.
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
    return DD_OK;
  }

  SDL_Rect from{static_cast<int>(s.left), static_cast<int>(s.top), static_cast<int>(w), static_cast<int>(h)};
  // The program's screen (width x height) is shown where FitFrame puts it in the window as
  // it measures now: resized, maximised or fullscreen. Nearest sampling (the renderer's
  // scale hint), black bars from the clear.
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(owner->renderer, &outW, &outH);
  const FrameFit fit = FitFrame(width, height, outW, outH);
  auto scaleX = [&](long x) { return static_cast<int>(static_cast<int64_t>(x) * fit.width / width); };
  auto scaleY = [&](long y) { return static_cast<int>(static_cast<int64_t>(y) * fit.height / height); };
  SDL_Rect to{fit.x + scaleX(left), fit.y + scaleY(top), scaleX(dstRect->right - dstRect->left),
              scaleY(dstRect->bottom - dstRect->top)};
  // A surface over the caller's pixels goes to the texture in one upload from them; locking
  // the texture instead would mean a copy into SDL's staging buffer and a second from there
  // (and locked texture memory is write-only, so the caller's frame must stay the master).
  if (src->clientMemory &&
      SDL_UpdateTexture(static_cast<SDL_Texture*>(src->texture), &from,
                        src->memory + static_cast<size_t>(from.y) * (src->pitch / 4) + from.x, src->pitch) != 0)
    return Fail("upload");
  SDL_SetRenderDrawColor(owner->renderer, 0, 0, 0, 255);
  SDL_RenderClear(owner->renderer);
  if (SDL_RenderCopy(owner->renderer, static_cast<SDL_Texture*>(src->texture), &from, &to) != 0) return Fail("blit");
  SDL_RenderPresent(owner->renderer);
  return DD_OK;
}

uint32_t IDirectDrawSurface::Release() {
  if (texture) SDL_DestroyTexture(static_cast<SDL_Texture*>(texture));
  if (headlessPrimary == this) headlessPrimary = nullptr;
  if (!clientMemory) std::free(memory);
  delete this;
  return 0;
}
