// show_timing: runs the real show in a real window, exactly as intro_windowed (or intro with
// --fullscreen) does, and prints the frame rate it reached: per five-second stretch of the
// show's time and overall. Escape or the close button ends it early, as in the show.
//   show_timing [--fullscreen]      (in the folder holding data.pak and the soundtrack)
#include <cstdio>

#include "app/show.h"
#include "launch/command_line.h"
#include "platform/win32.h"

namespace {

int framesInStretch = 0;
int stretch = 0;
int totalFrames = 0;
int loadingFrames = 0;
float lastTime = 0;

void CountLoading(float) { ++loadingFrames; }

void Count(float t) {
  ++totalFrames;
  const int s = static_cast<int>(t / 5.0f);
  if (s != stretch) {
    std::printf("%5.1f..%5.1f s: %6.1f fps\n", stretch * 5.0, stretch * 5.0 + 5.0, framesInStretch / 5.0);
    stretch = s;
    framesInStretch = 0;
  }
  ++framesInStretch;
  lastTime = t;
}

const char USAGE[] =
    "usage: show_timing [--fullscreen]\n"
    "\n"
    "Runs the show in a real window, as intro_windowed does, and prints the frame rate reached\n"
    "per five seconds of show time and overall. Run it in the folder holding data.pak and the\n"
    "soundtrack (build/show). Escape or the close button ends it early.\n"
    "\n"
    "  --fullscreen   fullscreen, as intro\n"
    "  --help         this text; --version the version\n";

}  // namespace

int main(int argc, char** argv) {
  const ParsedArguments args = ParseArgumentsOrExit("show_timing", argc, argv, {{"--fullscreen", false}}, USAGE);
  const int fullscreen = args.options.empty() ? 0 : 1;
  ShowState show;
  RunOptions options;
  options.fullscreen = fullscreen;
  options.hooks.loadingPresented = CountLoading;
  options.hooks.presented = Count;
  RunShow(show, options);
  std::printf("loading: %d frames in 4 s; show: %d frames in %.2f s: %.1f fps\n", loadingFrames, totalFrames,
              lastTime, lastTime > 0 ? totalFrames / lastTime : 0.0f);
  std::fflush(stdout);
  ExitProcess(0);
}
