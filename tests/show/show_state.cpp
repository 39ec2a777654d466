#include "show/show_state.h"

#include <cmath>

#include "app/demo_clock.h"
#include "app/show.h"
#include "assets/music_player.h"
#include "platform/crt_rand.h"
#include "show/show_support.h"
#include "tools/headless_show.h"

const StartedShow& StartShowOnce() {
  static StartedShow* started = nullptr;
  if (started) return *started;
  started = new StartedShow;
  UseHeadlessPlatform(60);

  showtest::ScratchDir folder("startup");
  folder.LinkContent();
  const showtest::fs::path back = showtest::fs::current_path();
  showtest::fs::current_path(folder.path);
  started->randStateBefore = crt::randState;
  StartUp(0);
  started->leftOnDisk = folder.Listing();
  showtest::fs::current_path(back);
  music.Play();
  return *started;
}

void Compose(float t) {
  DemoClock::time = t;
  ComposeFrame(t);
}

std::vector<bool> StarColumns(float t) {
  std::vector<bool> columns(320, false);
  for (const Star& s : stars) {
    const int m = static_cast<int>(static_cast<double>(t) * s.speed * -40);
    const int column = (s.x - m) % 320;
    columns[column < 0 ? 320 + column : column] = true;
  }
  return columns;
}
