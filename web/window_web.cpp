// The window system in the browser: the "window" is the page's canvas, its title the tab's
// title, and its message queue is fed by the page's key handler (WebPostKey). Messages are
// read one at a time, as the program reads them, and reach the window procedure unchanged.
#include <emscripten.h>

#include <cstdio>
#include <deque>
#include <string>

#include "platform/win32.h"

struct WindowRecord {
  WNDPROC proc = nullptr;
  uint32_t style = 0;
};

const char* const IDC_ARROW = "IDC_ARROW";

namespace {

struct ClassEntry {
  std::string name;
  WNDCLASSA windowClass;
};
std::deque<ClassEntry> classes;
std::deque<MSG> posted;
std::string lastError;
WindowRecord* mainWindow = nullptr;

const WNDCLASSA* FindClass(const char* name) {
  for (const ClassEntry& e : classes)
    if (e.name == name) return &e.windowClass;
  return nullptr;
}

}  // namespace

EM_JS(void, WebSetTitle, (const char* title), { document.title = UTF8ToString(title); });
EM_JS(void, WebShowMessage, (const char* caption, const char* text), {
  if (Module.onShowMessage) Module.onShowMessage(UTF8ToString(caption), UTF8ToString(text));
});

// The page's key handler: a key press is a WM_KEYDOWN with its virtual key, as on the desktop.
extern "C" EMSCRIPTEN_KEEPALIVE void WebPostKey(int virtualKey, int down, int repeat) {
  if (mainWindow == nullptr) return;
  posted.push_back({mainWindow, static_cast<UINT>(down ? WM_KEYDOWN : WM_KEYUP), static_cast<WPARAM>(virtualKey),
                    repeat ? 1 << 30 : 0});
}

// The page's close (leaving it, or the show's own stop button) is the close button.
extern "C" EMSCRIPTEN_KEEPALIVE void WebPostClose() {
  if (mainWindow != nullptr) posted.push_back({mainWindow, WM_CLOSE, 0, 0});
}

const void* LoadIconA(HINSTANCE, const char*) { return nullptr; }
const void* LoadCursorA(HINSTANCE, const char* name) { return name; }
const void* GetStockObject(int object) { return reinterpret_cast<const void*>(static_cast<intptr_t>(object)); }

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
  if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr) return 0;
  if (FindClass(windowClass->lpszClassName) != nullptr) return 0;
  classes.push_back({windowClass->lpszClassName, *windowClass});
  return static_cast<ATOM>(classes.size());
}

// The page has no frame around its canvas.
int GetSystemMetrics(int) { return 0; }

HWND CreateWindowExA(uint32_t, const char* className, const char* title, uint32_t style, int, int, int, int, HWND,
                     void*, HINSTANCE, void*) {
  const WNDCLASSA* wc = FindClass(className);
  if (wc == nullptr) {
    lastError = std::string("window class \"") + className + "\" is not registered";
    return nullptr;
  }
  WebSetTitle(title);
  mainWindow = new WindowRecord{wc->lpfnWndProc, style};
  return mainWindow;
}

bool ShowWindow(HWND window, int) { return window != nullptr; }
bool UpdateWindow(HWND window) { return window != nullptr; }
int ShowCursor(bool show) { return show ? 0 : -1; }  // the page hides the cursor over the show itself

bool PeekMessageA(MSG* msg, HWND, UINT, UINT, UINT remove) {
  if (posted.empty()) return false;
  *msg = posted.front();
  if (remove & PM_REMOVE) posted.pop_front();
  return true;
}

bool TranslateMessage(const MSG*) { return false; }

LRESULT DispatchMessageA(const MSG* msg) {
  if (msg->hwnd == nullptr || msg->hwnd->proc == nullptr) return 0;
  return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

void PostQuitMessage(int exitCode) { posted.push_back({nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0}); }

bool PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  posted.push_back({window, message, wParam, lParam});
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
