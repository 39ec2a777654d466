// Inside the presentation: the state of a DirectDraw object, and the window face that shows
// its surfaces in a window. platform/ddraw.cpp, compiled into every edition, holds the calls,
// their checks and the in-memory surfaces (headless, and the page's); a face adds real
// output. The desktop's is SDL's renderer (platform/ddraw_sdl.cpp); the page has none
// (web/ddraw_web.cpp): its surfaces stay in memory and each frame on the primary is handed
// to the canvas (DirectDrawOnScreenBlit).
#pragma once

#include <string>

#include "platform/ddraw.h"

struct WindowFace;

struct DirectDrawState {
  HWND window = nullptr;
  uint32_t level = 0;
  const WindowFace* face = nullptr;  // null: every surface in memory
  bool fullscreen = false;
  // The screen the program draws on: the display mode, or the window's client size when it
  // was created. A face scales it onto whatever the window measures now.
  int screenWidth = 0;
  int screenHeight = 0;
  void* renderer = nullptr;  // the face's own
  IDirectDrawSurface* primary = nullptr;
};

// Each call returns DD_OK or an error with DirectDrawSetError called.
struct WindowFace {
  HRESULT (*open)();  // before the first window's surfaces
  // The primary (its width and height from the state's screen) and an off-screen frame
  // surface (width and height set): each gets what the face shows it with.
  HRESULT (*createPrimary)(DirectDrawState* state, IDirectDrawSurface* primary);
  HRESULT (*createFrame)(DirectDrawState* state, IDirectDrawSurface* surface);
  HRESULT (*lock)(IDirectDrawSurface* surface, void** bits, int* rowBytes);
  void (*unlock)(IDirectDrawSurface* surface);
  // src's rectangle `from` to the rectangle `to` of the program's screen (client
  // coordinates), shown at once.
  HRESULT (*blit)(IDirectDrawSurface* primary, IDirectDrawSurface* src, const RECT& from, const RECT& to);
  void (*releaseSurface)(IDirectDrawSurface* surface);
  void (*close)(DirectDrawState* state);
};

// The edition's window face, or null where every surface stays in memory.
const WindowFace* EditionWindowFace();

void DirectDrawSetError(const std::string& reason);
