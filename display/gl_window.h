// The program window and its presentation: one window (overlapped, or a borderless
// fullscreen popup), a DirectDraw primary surface clipped to it and an off-screen frame
// surface. PresentFrame pumps at most one window message, points the off-screen surface at
// the frame and blits it to the window's client area.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ddraw.h"
#include "platform/win32.h"

extern int quitRequested;  // set on close or Escape
// The quit request, cleared: the show moves it into its own state once per frame, so that a
// request ends the show it was made in and not the next one.
inline int TakeQuitRequest() {
  const int requested = quitRequested;
  quitRequested = 0;
  return requested;
}
extern HWND windowHandle;
extern IDirectDraw* directDraw;
extern IDirectDrawSurface* primarySurface;
extern IDirectDrawSurface* frameSurface;
extern IDirectDrawClipper* clipper;

constexpr const char* WINDOW_CLASS_NAME = "windowclass";

struct GLWindow {
  // Empty when the window and its surfaces exist; otherwise what failed and why
  // ("cannot create the window: <reason>"). Creation stops at the first failure, and the
  // start-up then ends the program, since it cannot show anything.
  std::string failure;

  GLWindow(const char* title, int width, int height, int fullscreen);
  void Fail(const char* what, const char* reason);
};

ATOM RegisterWindowClass(WNDPROC procedure, HINSTANCE instance, const char* className);
// Close and Escape set the quit request; F11 and Alt+Enter switch between window and
// fullscreen.
LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Window to fullscreen or back; the cursor is hidden in fullscreen. A failed switch is
// reported on stderr and leaves the window as it was.
void ToggleFullscreen(HWND window);
// 0 on success, -1 no DirectDraw object, -2 cooperative level refused, -3 display mode refused.
int InitDirectDraw(HWND window, int width, int height, int fullscreen);
bool CreateSurfaces(HWND window, int width, int height);
// 0 when the quit message was retrieved (nothing drawn), otherwise 1.
int PresentFrame(const uint32_t* pixels, int width, int height);
