// The presentation layer the program is written against: a DirectDraw-shaped object with a
// primary surface (the window), an off-screen frame surface, a clipper, lock/unlock and a
// blit. platform/ddraw.cpp holds the calls for every edition; the surfaces are
//  - in memory (headless, and the page's): plain buffers, and a primary that keeps the last
//    frame blitted to it, for tests, the capture tool and the page's canvas;
//  - or a window face's (platform/ddraw_window.h): on the desktop an SDL renderer and
//    texture, shown scaled onto the window by FitFrame (platform/frame_fit.h).
#pragma once

#include <cstdint>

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
  uint32_t* memory = nullptr;  // in-memory buffer, or the caller's (clientMemory)
  void* texture = nullptr;     // the window face's (an SDL texture)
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

// Selects the in-memory back end for every DirectDraw object created afterwards.
// Its frame surface rows are padded, so a copy that ignores the pitch shows.
void DirectDrawUseHeadless(bool headless);
// Called after every blit to the in-memory primary with its pixels, which the callee may
// still change (the page makes them gentle and puts them on its canvas); null: nothing.
void DirectDrawOnScreenBlit(void (*blitted)(uint32_t* pixels, int width, int height));
// The pixels last blitted to the in-memory primary surface (its size: width x height).
const uint32_t* DirectDrawHeadlessScreen(int* width, int* height);
// The reason for the last presentation failure.
const char* DirectDrawError();
