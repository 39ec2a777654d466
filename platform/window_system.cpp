// The parts of the window system that need no display: stock objects, class registration,
// the posted-message queue and dispatching to the window procedure.
#include "platform/window_system.h"

#include <deque>
#include <string>

const char* const IDC_ARROW = "IDC_ARROW";

namespace {

struct ClassEntry {
  std::string name;
  WNDCLASSA windowClass;
};
std::deque<ClassEntry> classes;
std::deque<MSG> posted;

}  // namespace

const WNDCLASSA* FindWindowClass(const char* name) {
  for (const ClassEntry& e : classes)
    if (e.name == name) return &e.windowClass;
  return nullptr;
}

bool TakePostedMessage(MSG* msg, UINT remove) {
  if (posted.empty()) return false;
  *msg = posted.front();
  if (remove & PM_REMOVE) posted.pop_front();
  return true;
}

void PutBackMessage(const MSG& msg) { posted.push_front(msg); }

const void* LoadIconA(HINSTANCE, const char*) { return nullptr; }  // a null name yields no icon
const void* LoadCursorA(HINSTANCE, const char* name) { return name; }
const void* GetStockObject(int object) { return reinterpret_cast<const void*>(static_cast<intptr_t>(object)); }

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
  if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpfnWndProc == nullptr) return 0;
  if (FindWindowClass(windowClass->lpszClassName) != nullptr) return 0;  // already registered
  classes.push_back({windowClass->lpszClassName, *windowClass});
  return static_cast<ATOM>(classes.size());
}

bool TranslateMessage(const MSG*) { return false; }

LRESULT DispatchMessageA(const MSG* msg) {
  if (msg->hwnd == nullptr || msg->hwnd->proc == nullptr) return 0;
  return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Nothing of the default handling matters to the program: a close still arrives through
// its own procedure, which never destroys the window.
LRESULT DefWindowProcA(HWND, UINT, WPARAM, LPARAM) { return 0; }

void PostQuitMessage(int exitCode) { posted.push_back({nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0}); }

bool PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  posted.push_back({window, message, wParam, lParam});
  return true;
}
