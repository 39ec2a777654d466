// The desktop's window face of the presentation: an SDL renderer with a streaming 32-bit
// texture as the frame surface; the blit requests vsync. Fullscreen 640x480x32 is SDL's
// desktop fullscreen: no real mode switch. The program's screen (the display mode, or the
// client size the window was created with) is scaled onto the window as it measures at each
// blit, by FitFrame (platform/frame_fit.h): nearest-neighbour, 4:3 kept, black bars.
#include <SDL.h>

#include <cstdint>
#include <string>

#include "platform/ddraw_window.h"
#include "platform/frame_fit.h"
#include "platform/window_system.h"

namespace {

HRESULT Fail(const char* what) {
  DirectDrawSetError(std::string(what) + ": " + SDL_GetError());
  return DDERR_GENERIC;
}

SDL_Renderer* RendererOf(const DirectDrawState* state) { return static_cast<SDL_Renderer*>(state->renderer); }

HRESULT Open() { return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 ? DD_OK : Fail("video subsystem"); }

HRESULT CreatePrimary(DirectDrawState* state, IDirectDrawSurface* surface) {
  SDL_Window* w = WindowSdlHandle(state->window);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_PRESENTVSYNC);
  if (r == nullptr) r = SDL_CreateRenderer(w, -1, 0);
  if (r == nullptr) return Fail("renderer");
  state->renderer = r;
  if (!state->fullscreen) SDL_GetWindowSize(w, &state->screenWidth, &state->screenHeight);
  surface->width = state->screenWidth;
  surface->height = state->screenHeight;
  return DD_OK;
}

HRESULT CreateFrame(DirectDrawState* state, IDirectDrawSurface* surface) {
  if (state->renderer == nullptr) {
    DirectDrawSetError("the primary surface must exist first");
    return DDERR_GENERIC;
  }
  // The 32-bit frame words are 0x00RRGGBB: the texture ignores the top byte.
  SDL_Texture* t = SDL_CreateTexture(RendererOf(state), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                     surface->width, surface->height);
  if (t == nullptr) return Fail("frame texture");
  surface->texture = t;
  return DD_OK;
}

HRESULT Lock(IDirectDrawSurface* surface, void** bits, int* rowBytes) {
  return SDL_LockTexture(static_cast<SDL_Texture*>(surface->texture), nullptr, bits, rowBytes) == 0 ? DD_OK
                                                                                                     : Fail("lock");
}

void Unlock(IDirectDrawSurface* surface) { SDL_UnlockTexture(static_cast<SDL_Texture*>(surface->texture)); }

HRESULT Blit(IDirectDrawSurface* primary, IDirectDrawSurface* src, const RECT& s, const RECT& d) {
  SDL_Renderer* renderer = RendererOf(primary->owner);
  SDL_Rect from{static_cast<int>(s.left), static_cast<int>(s.top), static_cast<int>(s.right - s.left),
                static_cast<int>(s.bottom - s.top)};
  // The program's screen (width x height) is shown where FitFrame puts it in the window as
  // it measures now: resized, maximised or fullscreen. Nearest sampling (the renderer's
  // scale hint), black bars from the clear.
  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer, &outW, &outH);
  const int width = primary->width, height = primary->height;
  const FrameFit fit = FitFrame(width, height, outW, outH);
  auto scaleX = [&](long x) { return static_cast<int>(static_cast<int64_t>(x) * fit.width / width); };
  auto scaleY = [&](long y) { return static_cast<int>(static_cast<int64_t>(y) * fit.height / height); };
  SDL_Rect to{fit.x + scaleX(d.left), fit.y + scaleY(d.top), scaleX(d.right - d.left), scaleY(d.bottom - d.top)};
  // A surface over the caller's pixels goes to the texture in one upload from them; locking
  // the texture instead would mean a copy into SDL's staging buffer and a second from there
  // (and locked texture memory is write-only, so the caller's frame must stay the master).
  if (src->clientMemory &&
      SDL_UpdateTexture(static_cast<SDL_Texture*>(src->texture), &from,
                        src->memory + static_cast<size_t>(from.y) * (src->pitch / 4) + from.x, src->pitch) != 0)
    return Fail("upload");
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  if (SDL_RenderCopy(renderer, static_cast<SDL_Texture*>(src->texture), &from, &to) != 0) return Fail("blit");
  SDL_RenderPresent(renderer);
  return DD_OK;
}

void ReleaseSurface(IDirectDrawSurface* surface) { SDL_DestroyTexture(static_cast<SDL_Texture*>(surface->texture)); }

void Close(DirectDrawState* state) {
  if (state->renderer) SDL_DestroyRenderer(RendererOf(state));
}

constexpr WindowFace SDL_FACE{Open, CreatePrimary, CreateFrame, Lock, Unlock, Blit, ReleaseSurface, Close};

}  // namespace

const WindowFace* EditionWindowFace() { return &SDL_FACE; }
