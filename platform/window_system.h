// Shared by the window-system stand-ins (window.cpp over SDL, the web edition's over the
// page): the window record, the registered classes and the program's own message queue.
#pragma once

#include "platform/win32.h"

// A window's place on the desktop: position and client size.
struct WindowPlace {
  int x = 0, y = 0, w = 0, h = 0;
};

struct WindowRecord {
  SDL_Window* sdl = nullptr;  // none in the browser
  WNDPROC proc = nullptr;
  uint32_t style = 0;
  WindowPlace windowed;  // where the window returns to when it leaves fullscreen
};

// The class registered under name, or null.
const WNDCLASSA* FindWindowClass(const char* name);
// The first posted message (posted messages come before the system's events), removed with
// PM_REMOVE; false when none is waiting.
bool TakePostedMessage(MSG* msg, UINT remove);
// Puts a message back at the front of the queue (a peek without PM_REMOVE).
void PutBackMessage(const MSG& msg);
