#include "app/win_main.h"

#include "app/demo_clock.h"
#include "app/main_loop.h"
#include "app/show.h"
#include "assets/music_player.h"
#include "display/gl_window.h"

int WinMain(int fullscreen) {
  StartUp(fullscreen);
  LoadingPhase(nullptr);
  music.Play();
  DemoClock::Start();  // the show's time runs from the music's start
  if (!quitRequested) RunMainLoop({ComposeFrame, MusicVolumeStep, nullptr});
  EndSequence();
}
