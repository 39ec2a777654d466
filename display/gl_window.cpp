/*
 * Opens the program's window, ties a DirectDraw primary and frame surface to it, and puts one
 * 32-bit frame on screen per call. The GLWindow constructor goes in a fixed order, window,
 * DirectDraw, surfaces, and leaves the results in globals that BlitFrame needs before a frame can
 * appear. Input comes back through PresentFrame, which dispatches a message to WindowProc, where
 * quitRequested is set or fullscreen toggled.
 */
#include "display/gl_window.h"

#include <cstdio>
#include <cstring>

#include "platform/program_name.h"

int quitRequested = 0;
HWND windowHandle = nullptr;
IDirectDraw* directDraw = nullptr;
IDirectDrawSurface* primarySurface = nullptr;
IDirectDrawSurface* frameSurface = nullptr;
IDirectDrawClipper* clipper = nullptr;

ATOM RegisterWindowClass(WNDPROC procedure, HINSTANCE instance, const char* className) {
  WNDCLASSA wc;
  // Fields not assigned below must be zero, such as the extra byte counts and the menu name.
  std::memset(&wc, 0, sizeof wc);
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = procedure;
  wc.hInstance = instance;
  wc.hIcon = LoadIconA(instance, nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = GetStockObject(BLACK_BRUSH);
  wc.lpszClassName = className;
  return RegisterClassA(&wc);
}

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      // This queues WM_QUIT, which a later PresentFrame retrieves and turns into its 0 result.
      PostQuitMessage(0);
      return 0;
    case WM_CLOSE:  // the window stays: the show ends through its own end sequence
      // Returning without DefWindowProcA is what keeps the window, since the default handling of
      // WM_CLOSE destroys it.
      quitRequested = 1;
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Escape needs no repeat test, because setting the flag again changes nothing.
      if (wParam == VK_ESCAPE) {
        quitRequested = 1;
      } else if ((wParam == VK_F11 || (message == WM_SYSKEYDOWN && wParam == VK_RETURN)) &&
                 !(lParam & KEY_WAS_DOWN)) {  // a held key switches once
        ToggleFullscreen(window);
      }
      // Key presses end here whether or not they were used, so none reaches DefWindowProcA.
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

int InitDirectDraw(HWND window, int width, int height, int fullscreen) {
  if (DirectDrawCreate(nullptr, &directDraw, nullptr) != DD_OK) return -1;
  const uint32_t level = fullscreen ? (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) : DDSCL_NORMAL;
  if (directDraw->SetCooperativeLevel(window, level) != DD_OK) return -2;
  // Only fullscreen changes the display mode, and only after the exclusive level is granted, which
  // DirectDraw requires for it; a window keeps the desktop's mode.
  if (fullscreen && directDraw->SetDisplayMode(width, height, 32) != DD_OK) return -3;
  return 0;
}

bool CreateSurfaces(HWND window, int width, int height) {
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  if (directDraw->CreateSurface(&desc, &primarySurface, nullptr) != DD_OK) {
    // Both failure paths drop the DirectDraw object and null its pointer, so after false it must
    // not be used again without another InitDirectDraw.
    directDraw->Release();
    directDraw = nullptr;
    return false;
  }
  // The descriptor is reused with a size added: the primary surface takes its size from the
  // display, while an off-screen one must be given its own.
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = static_cast<uint32_t>(width);
  desc.dwHeight = static_cast<uint32_t>(height);
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
  if (directDraw->CreateSurface(&desc, &frameSurface, nullptr) != DD_OK) {
    directDraw->Release();
    directDraw = nullptr;
    return false;
  }
  directDraw->CreateClipper(0, &clipper, nullptr);
  clipper->SetHWnd(0, window);
  // The clipper follows the window's visible area, so blits to the primary surface, which covers
  // the whole screen, do not paint over other windows.
  primarySurface->SetClipper(clipper);
  return true;
}

GLWindow::GLWindow(const char* title, int width, int height, int fullscreen) {
  // The class must exist before CreateWindowExA names it.
  RegisterWindowClass(WindowProc, nullptr, WINDOW_CLASS_NAME);
  uint32_t style = WS_OVERLAPPEDWINDOW;
  if (fullscreen) {
    style = WS_POPUP;
    ShowCursor(false);
  }
  const int outerWidth = width + 2 * GetSystemMetrics(SM_CYFRAME);
  const int outerHeight = height + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CXFRAME);
  windowHandle = CreateWindowExA(0, WINDOW_CLASS_NAME, title, style, CW_USEDEFAULT, CW_USEDEFAULT, outerWidth,
                                 outerHeight, nullptr, nullptr, nullptr, nullptr);
  if (windowHandle == nullptr) {
    Fail("create the window", WindowSystemError());
    return;
  }
  ShowWindow(windowHandle, SW_SHOW);
  const int ddResult = InitDirectDraw(windowHandle, width, height, fullscreen);
  if (ddResult != 0) {
    // The negative codes of InitDirectDraw pick the text, with -3 falling to the last branch; a
    // new code there needs a case here.
    const char* what = ddResult == -1   ? "create the presentation object"
                       : ddResult == -2 ? "set the cooperative level"
                                        : "switch the display to 640x480x32";
    Fail(what, DirectDrawError());
    return;
  }
  if (!CreateSurfaces(windowHandle, width, height)) {
    Fail("create the display surfaces", DirectDrawError());
    return;
  }
  UpdateWindow(windowHandle);
}

void GLWindow::Fail(const char* what, const char* reason) {
  // A null or empty reason still gives a full message, as in "cannot create the window: unknown
  // reason".
  failure = std::string("cannot ") + what + ": " + (reason && *reason ? reason : "unknown reason");
}

void ToggleFullscreen(HWND window) {
  // The target is the opposite of the window's present state, asked for each time, so no separate
  // flag can drift from it.
  const bool fullscreen = !IsWindowFullscreen(window);
  if (!SetWindowFullscreen(window, fullscreen)) {
    std::fprintf(stderr, "%s: cannot switch to %s: %s\n", ProgramName(), fullscreen ? "fullscreen" : "a window",
                 WindowSystemError());
    return;  // the show goes on as it was
  }
  // ShowCursor moves a counter rather than setting a state, so it runs once per successful switch;
  // the early return above keeps the count balanced when a switch fails.
  ShowCursor(!fullscreen);
}

int PresentFrame(const uint32_t* pixels, int width, int height) {
  MSG msg;
  // One message at most is taken per frame, so a burst of input is spread over several frames
  // instead of delaying this one.
  if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) return 0;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  BlitFrame(primarySurface, frameSurface, pixels, width, height);
  return 1;
}

void BlitFrame(IDirectDrawSurface* primary, IDirectDrawSurface* frame, const uint32_t* pixels, int width,
               int height) {
  // Without surfaces nothing is drawn, yet PresentFrame still returns 1, so its result does not
  // tell whether a frame appeared.
  if (frame == nullptr || primary == nullptr) return;

  // The frame surface shows the frame where it lies (the frame stays the program's: the
  // alternating half refresh reads the previous frame back), so the blit is the one copy
  // a presentation makes, instead of a copy into the surface and another out of it.
  if (frame->memory != pixels || frame->pitch != width * 4) {
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_LPSURFACE | DDSD_PITCH | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = static_cast<uint32_t>(width);
    desc.dwHeight = static_cast<uint32_t>(height);
    // Pitch is in bytes and rows have no padding: 640 pixels give 2560.
    desc.lPitch = width * 4;
    desc.lpSurface = const_cast<uint32_t*>(pixels);  // read only: the surface is only a blit's source
    if (frame->SetSurfaceDesc(&desc, 0) != DD_OK) return;  // nothing drawn
  }

  // The primary surface is addressed in screen coordinates, so the client corner is looked up per
  // frame and a moved window is followed. With the corner at (100, 50), a 640x480 frame goes to
  // (100, 50)-(740, 530).
  POINT origin{0, 0};
  ClientToScreen(windowHandle, &origin);
  RECT dstRect{origin.x, origin.y, origin.x + width, origin.y + height};
  RECT srcRect{0, 0, width, height};
  primary->Blt(&dstRect, frame, &srcRect, DDBLT_WAIT, nullptr);
}
