#include "app/win_main.h"

#include <cstdlib>

int WinMain(int /*fullscreen*/) {
  std::exit(0);
}
