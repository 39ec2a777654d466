// intro_windowed: the show in an overlapped window on the desktop.
#include "app/win_main.h"

int main() { return WinMain(0); }
