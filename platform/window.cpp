// The window system over SDL2: class registration, window creation, and a message queue
// read one message at a time. SDL events become the messages the window procedure
// expects: the close button (and a termination request) a WM_CLOSE, a key press a
// WM_KEYDOWN carrying its virtual key. Posted messages (WM_QUIT, test input) come first.
#include <SDL.h>

#include <cstring>
#include <string>

#include "platform/win32.h"
#include "platform/window_system.h"

namespace {

constexpr int FRAME_THICKNESS = 4;  // SM_CXFRAME / SM_CYFRAME
constexpr int CAPTION_HEIGHT = 23;  // SM_CYCAPTION

std::string lastError;
WindowRecord* mainWindow = nullptr;

// Virtual-key codes: letters and digits are their upper-case ASCII codes.
WPARAM VirtualKey(SDL_Keycode key) {
  if (key >= 'a' && key <= 'z') return static_cast<WPARAM>(key - 'a' + 'A');
  if (key >= '0' && key <= '9') return static_cast<WPARAM>(key);
  switch (key) {
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    default: return static_cast<WPARAM>(key & 0xFF);
  }
}

// Turns the next SDL event that means something to the program into a message.
bool NextSdlMessage(MSG* msg) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        *msg = {mainWindow, WM_CLOSE, 0, 0};
        return true;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
          *msg = {mainWindow, WM_CLOSE, 0, 0};
          return true;
        }
        break;
      case SDL_KEYDOWN:
        *msg = {mainWindow, WM_KEYDOWN, VirtualKey(e.key.keysym.sym), e.key.repeat ? 1 << 30 : 0};
        return true;
      case SDL_KEYUP:
        *msg = {mainWindow, WM_KEYUP, VirtualKey(e.key.keysym.sym), 0};
        return true;
      default:
        break;
    }
  }
  return false;
}

}  // namespace

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXFRAME:
    case SM_CYFRAME: return FRAME_THICKNESS;
    case SM_CYCAPTION: return CAPTION_HEIGHT;
    default: return 0;
  }
}

HWND CreateWindowExA(uint32_t, const char* className, const char* title, uint32_t style, int x, int y, int width,
                     int height, HWND, void*, HINSTANCE, void*) {
  const WNDCLASSA* wc = FindWindowClass(className);
  if (wc == nullptr) {
    lastError = std::string("window class \"") + className + "\" is not registered";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    lastError = SDL_GetError();
    return nullptr;
  }
  // SDL sizes windows by their client area; the caller passes the outer size, so the
  // frame and caption it added are taken off again.
  const bool popup = (style & WS_POPUP) != 0;
  int clientW = width, clientH = height;
  uint32_t flags = SDL_WINDOW_HIDDEN;
  if (popup) {
    flags |= SDL_WINDOW_BORDERLESS;
  } else {
    clientW = width - 2 * FRAME_THICKNESS;
    clientH = height - CAPTION_HEIGHT - 2 * FRAME_THICKNESS;
    if (style & 0x00040000) flags |= SDL_WINDOW_RESIZABLE;  // WS_THICKFRAME, part of the overlapped style
  }
  // A default-placed popup lands at the screen origin.
  int px = x == CW_USEDEFAULT ? (popup ? 0 : static_cast<int>(SDL_WINDOWPOS_UNDEFINED)) : x;
  int py = x == CW_USEDEFAULT ? (popup ? 0 : static_cast<int>(SDL_WINDOWPOS_UNDEFINED)) : y;
  SDL_Window* sdl = SDL_CreateWindow(title, px, py, clientW, clientH, flags);
  if (sdl == nullptr) {
    lastError = SDL_GetError();
    return nullptr;
  }
  WindowRecord* w = new WindowRecord{sdl, wc->lpfnWndProc, style};
  mainWindow = w;
  return w;
}

bool ShowWindow(HWND window, int) {
  if (window == nullptr) return false;
  SDL_ShowWindow(window->sdl);
  SDL_RaiseWindow(window->sdl);
  return true;
}

bool UpdateWindow(HWND window) {
  if (window == nullptr) return false;
  SDL_PumpEvents();
  return true;
}

int ShowCursor(bool show) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) SDL_InitSubSystem(SDL_INIT_VIDEO);
  SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
  return show ? 0 : -1;
}

bool PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT remove) {
  if (TakePostedMessage(msg, remove)) return true;
  if (!NextSdlMessage(msg)) return false;
  if (!(remove & PM_REMOVE)) PutBackMessage(*msg);
  return true;
}

bool ClientToScreen(HWND window, POINT* point) {
  if (window == nullptr) return false;
  int x = 0, y = 0;
  if (!(SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN_DESKTOP)) SDL_GetWindowPosition(window->sdl, &x, &y);
  point->x += x;
  point->y += y;
  return true;
}

const char* WindowSystemError() { return lastError.c_str(); }

SDL_Window* WindowSdlHandle(HWND window) { return window ? window->sdl : nullptr; }
