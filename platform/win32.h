// The window-system calls the program is written against, provided over SDL2.
// Messages, styles, keys and metrics carry the values the program expects of them.
#pragma once

#include <cstdint>

struct WindowRecord;
using HWND = WindowRecord*;
using HINSTANCE = void*;
using UINT = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using ATOM = uint16_t;
using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);

constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_SIZE = 0x0005;
constexpr UINT WM_PAINT = 0x000F;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_KEYDOWN = 0x0100;
constexpr UINT WM_KEYUP = 0x0101;
constexpr UINT WM_CHAR = 0x0102;
constexpr UINT WM_SYSKEYDOWN = 0x0104;  // a key pressed while Alt is held
constexpr UINT WM_SYSKEYUP = 0x0105;

constexpr WPARAM VK_ESCAPE = 0x1B;
constexpr WPARAM VK_SPACE = 0x20;
constexpr WPARAM VK_RETURN = 0x0D;
constexpr WPARAM VK_F1 = 0x70;  // VK_F1 .. VK_F12 are consecutive
constexpr WPARAM VK_F11 = 0x7A;
constexpr WPARAM VK_LEFT = 0x25;  // VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN are consecutive
constexpr WPARAM VK_UP = 0x26;
constexpr WPARAM VK_RIGHT = 0x27;
constexpr WPARAM VK_DOWN = 0x28;
constexpr LPARAM KEY_ALT_HELD = LPARAM{1} << 29;      // key message lParam: context code
constexpr LPARAM KEY_WAS_DOWN = LPARAM{1} << 30;      // key message lParam: an auto-repeat

constexpr uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t CS_VREDRAW = 0x0001;
constexpr uint32_t CS_HREDRAW = 0x0002;
constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000);
constexpr int SW_SHOW = 5;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CYCAPTION = 4;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONERROR = 0x00000010;

struct WNDCLASSA {
  uint32_t style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  const void* hIcon;
  const void* hCursor;
  const void* hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
};

struct POINT {
  long x;
  long y;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// The stock objects the class registration asks for; only their identity matters here.
const void* LoadIconA(HINSTANCE instance, const char* name);
const void* LoadCursorA(HINSTANCE instance, const char* name);
const void* GetStockObject(int object);
constexpr int BLACK_BRUSH = 4;
extern const char* const IDC_ARROW;

ATOM RegisterClassA(const WNDCLASSA* windowClass);
HWND CreateWindowExA(uint32_t exStyle, const char* className, const char* title, uint32_t style, int x, int y,
                     int width, int height, HWND parent, void* menu, HINSTANCE instance, void* param);
bool ShowWindow(HWND window, int command);
bool UpdateWindow(HWND window);
int GetSystemMetrics(int index);
int ShowCursor(bool show);
bool PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove);
bool TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
bool ClientToScreen(HWND window, POINT* point);
// Shows the text in a message box when a display exists, and always writes it to stderr.
int MessageBoxA(HWND window, const char* text, const char* caption, UINT type);
[[noreturn]] void ExitProcess(UINT exitCode);
void Sleep(uint32_t milliseconds);

// Puts a message at the end of the program's own queue, as posted messages are.
bool PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// SDL's reason for the last window-system failure, for the caller's error line.
const char* WindowSystemError();
// Switches the window between desktop fullscreen (covering its display) and a framed,
// resizable window at its last windowed size and place (for a window created as a popup:
// the client area its outer size gives a framed window, centred). False, with WindowSystemError set, when the switch failed.
bool SetWindowFullscreen(HWND window, bool fullscreen);
bool IsWindowFullscreen(HWND window);
// The SDL window behind a handle, for the presentation layer.
struct SDL_Window;
SDL_Window* WindowSdlHandle(HWND window);
