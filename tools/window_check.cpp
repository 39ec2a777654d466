// window_check: opens the program window and presents a fixed test pattern every frame, to
// check the window and the presentation on a real display.
//   window_check [--fullscreen] [--linger-ms N]
// Prints "window ready" once the first frame is shown and "quit requested" when Escape or
// the close button sets the quit request; then keeps presenting for the linger time (the
// window must stay open after a close request) and exits 0.
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/show_constants.h"
#include "display/gl_window.h"
#include "launch/command_line.h"

namespace {

// Test pattern: coloured quadrants with a 1-pixel grid every 16 pixels, so that both the
// placement and 1:1 copying show on a screenshot.
uint32_t Pattern(int x, int y) {
  if (x % 16 == 0 || y % 16 == 0) return 0xFFFFFF;
  const bool right = x >= 320, bottom = y >= 240;
  if (!right && !bottom) return 0xFF0000;
  if (right && !bottom) return 0x00FF00;
  if (!right && bottom) return 0x0000FF;
  return 0xFFFF00;
}

const char USAGE[] =
    "usage: window_check [--fullscreen] [--linger-ms N]\n"
    "\n"
    "Opens the program window and presents a test pattern every frame. Prints \"window ready\"\n"
    "once the first frame is shown and \"quit requested\" on Escape or the close button, keeps\n"
    "presenting for the linger time, then exits 0.\n"
    "\n"
    "  --fullscreen     fullscreen, as intro\n"
    "  --linger-ms N    milliseconds to keep presenting after the quit request. Default 1500\n"
    "  --help           this text; --version the version\n";

}  // namespace

int main(int argc, char** argv) {
  int fullscreen = 0;
  long long lingerMs = 1500;
  const ParsedArguments args =
      ParseArgumentsOrExit("window_check", argc, argv, {{"--fullscreen", false}, {"--linger-ms", true}}, USAGE);
  for (const ParsedOption& o : args.options) {
    if (o.name == "--fullscreen") {
      fullscreen = 1;
    } else if (!ParseWholeNumber(o.value, 0, 3600000, &lingerMs)) {
      ExitWithUsageError("window_check", "--linger-ms " + o.value + ": give milliseconds, 0 to 3600000");
    }
  }
  GLWindow window(WINDOW_TITLE, 640, 480, fullscreen);
  if (!window.failure.empty()) {
    std::fprintf(stderr, "window_check: %s\n", window.failure.c_str());
    return 1;
  }
  std::vector<uint32_t> frame(640 * 480);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) frame[y * 640 + x] = Pattern(x, y);

  bool announced = false;
  using Clock = std::chrono::steady_clock;
  Clock::time_point quitAt{};
  for (;;) {
    PresentFrame(frame.data(), 640, 480);
    if (!announced) {
      std::printf("window ready\n");
      std::fflush(stdout);
      announced = true;
    }
    if (quitRequested && quitAt == Clock::time_point{}) {
      std::printf("quit requested\n");
      std::fflush(stdout);
      quitAt = Clock::now();
    }
    if (quitAt != Clock::time_point{} && Clock::now() - quitAt > std::chrono::milliseconds(lingerMs)) break;
    Sleep(5);
  }
  return 0;
}
