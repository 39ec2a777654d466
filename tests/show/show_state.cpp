/*
 * Starts the show once per test process in a throwaway folder and keeps it for later calls. The
 * other helpers work on that one shared state, so the clock time Compose sets stays for the next
 * caller.
 */
#include "show/show_state.h"

#include <cmath>

#include "app/demo_clock.h"
#include "app/show.h"
#include "assets/music_player.h"
#include "show/show_support.h"

namespace {
StartedShow* started = nullptr;
}  // namespace

StartedShow& StartShowOnce() {
  if (started) return *started;
  started = new StartedShow;
  RunOptions headless;
  headless.headless = true;
  UsePlatform(headless);

  showtest::ScratchDir folder("startup");
  folder.LinkContent();
  const showtest::fs::path back = showtest::fs::current_path();
  showtest::fs::current_path(folder.path);
  StartUp(started->show, 0);
  started->leftOnDisk = folder.Listing();
  showtest::fs::current_path(back);
  music.Play();
  return *started;
}

ShowState& Show() { return started->show; }

void Compose(float t) {
  Show().clock.time = t;
  ComposeFrame(Show(), t);
}

std::vector<bool> StarColumns(float t) {
  std::vector<bool> columns(320, false);
  for (const Star& s : Show().stars) {
    // With t 10, speed -0.5 and x 10, m is 200 and the remainder is -190, which wraps to column
    // 130.
    const int m = static_cast<int>(static_cast<double>(t) * s.speed * -40);
    const int column = (s.x - m) % 320;
    columns[column < 0 ? 320 + column : column] = true;
  }
  return columns;
}
