#include "app/win_main.h"

#include "app/show.h"
#include "platform/win32.h"

int WinMain(int fullscreen) {
  ShowState show;
  RunOptions options;
  options.fullscreen = fullscreen;
  options.hooks.wait = Sleep;
  RunShow(show, options);
  ExitProcess(0);  // at once: the images and the mesh are never freed one by one
}
