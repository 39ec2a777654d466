// intro: the show fullscreen at 640x480x32.
#include "app/win_main.h"

int main() { return WinMain(1); }
