// The programs' entry: the show's run order (RunShow, app/show.h) on the real clock, window
// and sound card, then the process ends with status 0. The two programs differ only in the
// fullscreen flag they pass. Never returns.
#pragma once

[[noreturn]] int WinMain(int fullscreen);
