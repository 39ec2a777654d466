// show_timing: runs the real show in a real window, exactly as intro_windowed (or intro with
// --fullscreen) does, and prints the frame rate it reached: per five-second stretch of the
// show's time and overall. Escape or the close button ends it early, as in the show.
//   show_timing [--fullscreen]      (in the folder holding data.pak and the soundtrack)
#include <cstdio>
#include <cstring>

#include "app/demo_clock.h"
#include "app/main_loop.h"
#include "app/show.h"
#include "assets/music_player.h"
#include "display/gl_window.h"

namespace {

int framesInStretch = 0;
int stretch = 0;
int totalFrames = 0;

void Count(float t) {
  ++totalFrames;
  const int s = static_cast<int>(t / 5.0f);
  if (s != stretch) {
    std::printf("%5.1f..%5.1f s: %6.1f fps\n", stretch * 5.0, stretch * 5.0 + 5.0, framesInStretch / 5.0);
    stretch = s;
    framesInStretch = 0;
  }
  ++framesInStretch;
}

}  // namespace

int main(int argc, char** argv) {
  const int fullscreen = argc > 1 && std::strcmp(argv[1], "--fullscreen") == 0;
  StartUp(fullscreen);
  LoadingPhase(nullptr);
  const int loadingFrames = DemoClock::frameCount;
  music.Play();
  DemoClock::Start();
  if (!quitRequested) RunMainLoop({ComposeFrame, MusicVolumeStep, Count});
  const float seconds = DemoClock::time;
  std::printf("loading: %d frames in 4 s; show: %d frames in %.2f s: %.1f fps\n", loadingFrames, totalFrames,
              seconds, seconds > 0 ? totalFrames / seconds : 0.0f);
  std::fflush(stdout);
  EndSequence();
}
