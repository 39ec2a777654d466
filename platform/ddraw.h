// The presentation layer the program is written against: a DirectDraw-shaped object with a
// primary surface (the window), an off-screen frame surface, a clipper, lock/unlock and a
// blit. Two back ends:
//  - SDL: an SDL renderer with a streaming 32-bit texture as the frame surface; the blit
//    requests vsync. Fullscreen 640x480x32 is SDL's desktop fullscreen: no real mode
//    switch. The program's screen (the display mode, or the client size the window was
//    created with) is scaled onto the window as it measures at each blit, by FitFrame
//    (platform/frame_fit.h): nearest-neighbour, 4:3 kept, black bars.
//  - headless (in memory): surfaces are plain buffers and the primary keeps the last frame
//    blitted to it, for tests and the capture tool.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>

#include "platform/win32.h"

using HRESULT = int32_t;
constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = -1;
constexpr HRESULT DDERR_INVALIDPARAMS = -2;
constexpr HRESULT DDERR_UNSUPPORTEDMODE = -3;
constexpr HRESULT DDERR_NOTLOCKED = -4;
constexpr HRESULT DDERR_SURFACEBUSY = -5;

constexpr uint32_t DDSCL_NORMAL = 0x00000008;
constexpr uint32_t DDSCL_EXCLUSIVE = 0x00000010;
constexpr uint32_t DDSCL_FULLSCREEN = 0x00000001;
constexpr uint32_t DDSD_CAPS = 0x00000001;
constexpr uint32_t DDSD_HEIGHT = 0x00000002;
constexpr uint32_t DDSD_WIDTH = 0x00000004;
constexpr uint32_t DDSD_PITCH = 0x00000008;
constexpr uint32_t DDSD_LPSURFACE = 0x00000800;
constexpr uint32_t DDSCAPS_OFFSCREENPLAIN = 0x00000040;
constexpr uint32_t DDSCAPS_PRIMARYSURFACE = 0x00000200;
constexpr uint32_t DDLOCK_WAIT = 0x00000001;
constexpr uint32_t DDBLT_WAIT = 0x01000000;

struct RECT {
  long left;
  long top;
  long right;
  long bottom;
};

struct DDSCAPS {
  uint32_t dwCaps;
};

struct DDSURFACEDESC {
  uint32_t dwSize;
  uint32_t dwFlags;
  uint32_t dwHeight;
  uint32_t dwWidth;
  int32_t lPitch;
  void* lpSurface;
  DDSCAPS ddsCaps;
};

struct IDirectDrawClipper;
struct DirectDrawState;

struct IDirectDrawSurface {
  DirectDrawState* owner = nullptr;
  bool primary = false;
  int width = 0;
  int height = 0;
  int32_t pitch = 0;  // bytes per row
  uint32_t* memory = nullptr;  // headless buffer, or the caller's (clientMemory)
  void* texture = nullptr;     // SDL texture of the frame surface
  bool locked = false;
  bool clientMemory = false;   // memory is the caller's, set by SetSurfaceDesc
  IDirectDrawClipper* clipper = nullptr;

  HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, uint32_t flags, void* event);
  // An off-screen surface made to show the caller's pixels in place (DDSD_LPSURFACE, with
  // DDSD_PITCH or rows of width * 4 bytes; width and height, when given, must be the
  // surface's): a blit from it reads them directly, with no copy into the surface first.
  // The memory stays the caller's and must outlive the surface's use.
  HRESULT SetSurfaceDesc(DDSURFACEDESC* desc, uint32_t flags);
  HRESULT Unlock(void* rect);
  HRESULT Blt(RECT* dstRect, IDirectDrawSurface* src, RECT* srcRect, uint32_t flags, void* fx);
  HRESULT SetClipper(IDirectDrawClipper* c);
  uint32_t Release();
};

struct IDirectDrawClipper {
  HWND window = nullptr;
  HRESULT SetHWnd(uint32_t flags, HWND w);
  uint32_t Release();
};

struct IDirectDraw {
  DirectDrawState* state = nullptr;

  HRESULT SetCooperativeLevel(HWND window, uint32_t flags);
  HRESULT SetDisplayMode(uint32_t width, uint32_t height, uint32_t bitsPerPixel);
  HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, void* outer);
  HRESULT CreateClipper(uint32_t flags, IDirectDrawClipper** clipper, void* outer);
  uint32_t Release();
};

HRESULT DirectDrawCreate(void* driver, IDirectDraw** directDraw, void* outer);

// Surface buffers of the in-memory back ends: zeroed pages from calloc, which take no memory
// until drawn on (the off-screen frame surface never is once it shows the caller's pixels),
// released with std::free.
inline uint32_t* AllocateSurfaceMemory(size_t words) {
  void* p = std::calloc(words, sizeof(uint32_t));
  if (p == nullptr) throw std::bad_alloc();
  return static_cast<uint32_t*>(p);
}

// Both back ends keep the frame surface's pixels in memory the same way.
inline HRESULT IDirectDrawSurface::SetSurfaceDesc(DDSURFACEDESC* desc, uint32_t) {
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

// Selects the in-memory back end for every DirectDraw object created afterwards.
// Its frame surface rows are padded, so a copy that ignores the pitch shows.
void DirectDrawUseHeadless(bool headless);
// The pixels last blitted to the headless primary surface (its size: width x height).
const uint32_t* DirectDrawHeadlessScreen(int* width, int* height);
// SDL's reason for the last presentation failure.
const char* DirectDrawError();
