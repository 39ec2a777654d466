// The window system over SDL2: class registration, window creation, and a message queue
// read one message at a time. SDL events become the messages the window procedure
// expects: the close button (and a termination request) a WM_CLOSE, a key press a
// WM_KEYDOWN carrying its virtual key (WM_SYSKEYDOWN while Alt is held); keys the program
// does not know are passed over. Posted messages (WM_QUIT, test input) come first.
#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/key_map.h"
#include "platform/win32.h"
#include "platform/window_icon.h"
#include "platform/window_system.h"

namespace {

constexpr int FRAME_THICKNESS = 4;  // SM_CXFRAME / SM_CYFRAME
constexpr int CAPTION_HEIGHT = 23;  // SM_CYCAPTION

std::string lastError;
WindowRecord* mainWindow = nullptr;

struct {
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
} windowIcon;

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
      case SDL_KEYUP: {
        // By SDL's name for the key, through the table the page shares (platform/key_map.h);
        // a key the program does not know is passed over.
        const WPARAM vk = VirtualKeyForName(SDL_GetKeyName(e.key.keysym.sym));
        if (vk == 0) break;
        const bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
        const bool down = e.type == SDL_KEYDOWN;
        const UINT message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
        *msg = {mainWindow, message, vk,
                (alt ? KEY_ALT_HELD : 0) | (down && e.key.repeat ? KEY_WAS_DOWN : 0) |
                    ((e.key.keysym.mod & KMOD_SHIFT) != 0 ? KEY_SHIFT_HELD : 0)};
        return true;
      }
      default:
        break;
    }
  }
  return false;
}

// Left to itself, SDL 2.26 falls back to its offscreen video driver when no display answers
// (measured: DISPLAY unset, no Wayland), and the show would play unseen and exit 0. So when
// SDL_VIDEODRIVER names no driver, SDL is given its own list without the headless ones
// (offscreen, dummy): they are used only when asked for by name, as tests and the headless
// tools do. Wayland is left out too when no compositor can be reached (neither
// WAYLAND_DISPLAY nor XDG_RUNTIME_DIR set): libwayland would then add a complaint of its
// own to the one line the program prints.
std::string DriversWithADisplay() {
  const bool noWayland = SDL_getenv("WAYLAND_DISPLAY") == nullptr && SDL_getenv("XDG_RUNTIME_DIR") == nullptr;
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* d = SDL_GetVideoDriver(i);
    if (SDL_strcasecmp(d, "offscreen") == 0 || SDL_strcasecmp(d, "dummy") == 0) continue;
    if (noWayland && SDL_strcasecmp(d, "wayland") == 0) continue;
    if (!list.empty()) list += ',';
    list += d;
  }
  return list;
}

// Starts SDL's video for a window; false with lastError set when there is nothing to show on.
bool StartVideo() {
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const bool named = asked != nullptr && *asked != '\0';
  if (!named) SDL_SetHint(SDL_HINT_VIDEODRIVER, DriversWithADisplay().c_str());
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    // SDL's reason comes along: a display that is there but refuses (too many clients, no
    // authority) reads differently from none at all.
    const std::string reason = SDL_GetError();
    lastError = named ? reason
                      : "there is no display" + (reason.empty() ? std::string() : " (" + reason + ")") +
                            "; for a video of the show instead: cd build/show && ./capture show.mp4";
    return false;
  }
  return true;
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
  if (!StartVideo()) return nullptr;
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
  if (!windowIcon.pixels.empty()) {
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(windowIcon.pixels.data(), windowIcon.width,
                                                           windowIcon.height, 32, windowIcon.width * 4,
                                                           SDL_PIXELFORMAT_RGB888);
    if (icon != nullptr) {
      SDL_SetWindowIcon(sdl, icon);  // copies the pixels
      SDL_FreeSurface(icon);
    }
  }
  // A popup leaving fullscreen becomes the framed window the same outer size makes, centred
  // (the program passes the outer size of its 640x480 client area either way).
  const WindowPlace windowed =
      popup ? WindowPlace{static_cast<int>(SDL_WINDOWPOS_CENTERED), static_cast<int>(SDL_WINDOWPOS_CENTERED),
                          width - 2 * FRAME_THICKNESS, height - CAPTION_HEIGHT - 2 * FRAME_THICKNESS}
            : WindowPlace{px, py, clientW, clientH};
  WindowRecord* w = new WindowRecord{sdl, wc->lpfnWndProc, style, windowed};
  mainWindow = w;
  return w;
}

void SetWindowIcon(const uint32_t* pixels, int width, int height) {
  windowIcon.pixels.assign(pixels, pixels + static_cast<size_t>(width) * height);
  windowIcon.width = width;
  windowIcon.height = height;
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
  // Called before the window exists: video starts with the same choice of driver.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && !StartVideo()) return show ? 0 : -1;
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

bool IsWindowFullscreen(HWND window) {
  return window != nullptr && (SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_FULLSCREEN) != 0;
}

bool SetWindowFullscreen(HWND window, bool fullscreen) {
  if (window == nullptr) {
    lastError = "no window";
    return false;
  }
  SDL_Window* w = window->sdl;
  if (IsWindowFullscreen(window) == fullscreen) return true;
  if (fullscreen) {
    if (!(window->style & WS_POPUP)) {
      SDL_GetWindowPosition(w, &window->windowed.x, &window->windowed.y);
      SDL_GetWindowSize(w, &window->windowed.w, &window->windowed.h);
    }
    // Cover the whole display first: without a window manager the fullscreen state alone
    // moves and sizes nothing.
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w), &bounds) != 0) {
      lastError = std::string("display bounds: ") + SDL_GetError();
      return false;
    }
    SDL_SetWindowPosition(w, bounds.x, bounds.y);
    SDL_SetWindowSize(w, bounds.w, bounds.h);
    if (SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      lastError = std::string("fullscreen: ") + SDL_GetError();
      return false;
    }
    return true;
  }
  if (SDL_SetWindowFullscreen(w, 0) != 0) {
    lastError = std::string("leaving fullscreen: ") + SDL_GetError();
    return false;
  }
  // From here on it is a framed window, whatever it was created as.
  window->style = WS_OVERLAPPEDWINDOW;
  SDL_SetWindowBordered(w, SDL_TRUE);
  SDL_SetWindowResizable(w, SDL_TRUE);
  SDL_SetWindowSize(w, window->windowed.w, window->windowed.h);
  SDL_SetWindowPosition(w, window->windowed.x, window->windowed.y);
  return true;
}

const char* WindowSystemError() { return lastError.c_str(); }

SDL_Window* WindowSdlHandle(HWND window) { return window ? window->sdl : nullptr; }
