// The icon the window manager shows for the program's windows (title bar, task switcher). On
// Windows it comes from the executable's resources through the window class; here the program
// hands over the pixels once, before its window is created.
#pragma once

#include <cstdint>

// Pixels 0x00RRGGBB, row-major, copied. Windows created afterwards carry the icon.
void SetWindowIcon(const uint32_t* pixels, int width, int height);
