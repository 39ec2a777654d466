// The keys the program tells apart, as virtual keys, from the name each edition's keyboard
// reports: SDL's key name on the desktop (SDL_GetKeyName: "Escape", "Return", "Left", "A")
// and the browser's KeyboardEvent.key in the page ("Escape", "Enter", "ArrowLeft", "a").
// One table serves both, so a key means the same to the show in a window and in the page.
#pragma once

#include "platform/win32.h"

// A single ASCII character is its upper-case code (letters and digits are their virtual
// keys, punctuation keeps its code); F1..F12 are VK_F1 onwards; Escape, Enter, Space and the
// arrows come from the table under either edition's name. 0 for any other name.
WPARAM VirtualKeyForName(const char* name);
