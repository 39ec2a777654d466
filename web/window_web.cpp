// The window system in the browser: the "window" is the page's canvas, its title the tab's
// title, and its message queue is fed by the page's key handler (WebPostKey). Messages are
// read one at a time, as the program reads them, and reach the window procedure unchanged.
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "platform/key_map.h"
#include "platform/win32.h"
#include "platform/window_system.h"

namespace {

std::string lastError;
WindowRecord* mainWindow = nullptr;

}  // namespace

EM_JS(void, WebSetTitle, (const char* title), { document.title = UTF8ToString(title); });
EM_JS(void, WebShowMessage, (const char* caption, const char* text), {
  if (Module.onShowMessage) Module.onShowMessage(UTF8ToString(caption), UTF8ToString(text));
});

// The page's key handler: a key press is a WM_KEYDOWN with the virtual key the programs give
// the same key (platform/key_map.h), from the browser's name for it (KeyboardEvent.key).
// Returns 1 when the key reached the show, 0 for a key the program does not know.
extern "C" EMSCRIPTEN_KEEPALIVE int WebPostKey(const char* key, int down, int repeat) {
  const WPARAM virtualKey = VirtualKeyForName(key);
  if (mainWindow == nullptr || virtualKey == 0) return 0;
  PostMessageA(mainWindow, static_cast<UINT>(down ? WM_KEYDOWN : WM_KEYUP), virtualKey, repeat ? KEY_WAS_DOWN : 0);
  return 1;
}

// The page's close (leaving it, or the show's own stop button) is the close button.
extern "C" EMSCRIPTEN_KEEPALIVE void WebPostClose() {
  if (mainWindow != nullptr) PostMessageA(mainWindow, WM_CLOSE, 0, 0);
}

// The page has no frame around its canvas.
int GetSystemMetrics(int) { return 0; }

HWND CreateWindowExA(uint32_t, const char* className, const char* title, uint32_t style, int, int, int, int, HWND,
                     void*, HINSTANCE, void*) {
  const WNDCLASSA* wc = FindWindowClass(className);
  if (wc == nullptr) {
    lastError = std::string("window class \"") + className + "\" is not registered";
    return nullptr;
  }
  WebSetTitle(title);
  mainWindow = new WindowRecord{nullptr, wc->lpfnWndProc, style};
  return mainWindow;
}

bool ShowWindow(HWND window, int) { return window != nullptr; }
bool UpdateWindow(HWND window) { return window != nullptr; }
int ShowCursor(bool show) { return show ? 0 : -1; }  // the page hides the cursor over the show itself

// Only what the page posted: the program's own messages and the visitor's keys.
bool PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT remove) { return TakePostedMessage(msg, remove); }

// Fullscreen is the page's: the page switches it itself on F11, Alt+Enter and its button, and
// these answer for the window procedure's own switch.
EM_JS(int, WebIsFullscreen, (), { return document.fullscreenElement ? 1 : 0; });
EM_JS(void, WebRequestFullscreen, (int on), {
  if (on) document.documentElement.requestFullscreen().catch(() => {});
  else if (document.fullscreenElement) document.exitFullscreen();
});

bool IsWindowFullscreen(HWND window) { return window != nullptr && WebIsFullscreen() != 0; }

bool SetWindowFullscreen(HWND window, bool fullscreen) {
  if (window == nullptr) return false;
  WebRequestFullscreen(fullscreen ? 1 : 0);
  return true;
}

// The canvas is the client area: its origin is the frame's origin.
bool ClientToScreen(HWND window, POINT*) { return window != nullptr; }

const char* WindowSystemError() { return lastError.c_str(); }

SDL_Window* WindowSdlHandle(HWND) { return nullptr; }

int MessageBoxA(HWND, const char* text, const char* caption, UINT) {
  std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
  WebShowMessage(caption ? caption : "", text ? text : "");
  return 1;  // IDOK
}

// The page learns the status through Module.onExit and says so; nothing runs after this.
void ExitProcess(UINT exitCode) {
  std::fflush(stdout);
  std::fflush(stderr);
  emscripten_force_exit(static_cast<int>(exitCode));
  __builtin_unreachable();
}

// The browser must not be blocked: the web run order never waits through Sleep (the closing
// fade is scheduled on the audio clock instead), so a call only records nothing.
void Sleep(uint32_t) {}
