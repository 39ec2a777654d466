// preview: the show in a window with its sound from any moment, for the people who make it.
// The show runs on the virtual counter, one fixed 60 fps step a frame, exactly as capture
// runs it, and its own presentation stays in memory; the preview shows the frames it wants
// in the show's window through a presentation of its own (scaled as the programs scale),
// reaching any frame through the seeker's snapshots (preview/show_seeker.h).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "display/gl_window.h"
#include "launch/command_line.h"
#include "launch/show_files.h"
#include "platform/ddraw.h"
#include "platform/window_system.h"
#include "preview/preview_control.h"
#include "preview/preview_options.h"
#include "preview/preview_overlay.h"
#include "preview/preview_session.h"

#ifndef INTRO_SHOW_DIR
#error "the build defines INTRO_SHOW_DIR (the build tree's show folder)"
#endif

namespace {

using Clock = std::chrono::steady_clock;

std::vector<PreviewCommand> pending;  // commands from the window, in the order pressed

// The window's procedure while the preview runs: its keys become commands, the close
// button quits; the rest (F11, Alt+Enter) goes to the programs' own procedure. The show's
// frames pump messages too, so whichever loop takes a key, it lands here.
LRESULT PreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  PreviewCommand command;
  if (message == WM_CLOSE) {
    pending.push_back(PreviewCommand::QUIT);
    return 0;
  }
  if (message == WM_KEYDOWN && CommandForKey(wParam, (lParam & KEY_SHIFT_HELD) != 0, &command)) {
    pending.push_back(command);
    return 0;
  }
  return WindowProc(window, message, wParam, lParam);
}

// The preview's presentation on the show's window: the show's own stays in memory.
struct Screen {
  IDirectDraw* draw = nullptr;
  IDirectDrawSurface* primary = nullptr;
  IDirectDrawSurface* frame = nullptr;

  void Open() {
    DirectDrawUseHeadless(false);
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    bool ok = DirectDrawCreate(nullptr, &draw, nullptr) == DD_OK &&
              draw->SetCooperativeLevel(windowHandle, DDSCL_NORMAL) == DD_OK &&
              draw->CreateSurface(&desc, &primary, nullptr) == DD_OK;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = FRAME_WIDTH;
    desc.dwHeight = FRAME_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    ok = ok && draw->CreateSurface(&desc, &frame, nullptr) == DD_OK;
    if (!ok) {
      std::fprintf(stderr, "preview: cannot show frames in the window: %s\n", DirectDrawError());
      std::exit(1);
    }
    DirectDrawUseHeadless(true);
  }

  void Show(const uint32_t* pixels) { BlitFrame(primary, frame, pixels, FRAME_WIDTH, FRAME_HEIGHT); }
};

std::string ShowFolder(const PreviewOptions& o) {
  if (!o.showDir.empty()) return o.showDir;
  return HoldsShowFiles(".") ? "." : INTRO_SHOW_DIR;
}

}  // namespace

int main(int argc, char** argv) {
  PreviewOptions options;
  std::string error;
  if (!ParsePreviewOptions(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc), &options, &error))
    ExitWithUsageError("preview", error);
  if (options.help) {
    std::fputs(PreviewUsage().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (options.version) {
    std::printf("preview %s\n", ProgramVersion());
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  const std::string folder = ShowFolder(options);
  if (!HoldsShowFiles(folder)) {
    std::fprintf(stderr, "preview: %s does not hold %s and \"%s\"\n", folder.c_str(), PACK_PATH, MUSIC_PATH);
    return 1;
  }
  if (chdir(folder.c_str()) != 0) {
    std::fprintf(stderr, "preview: %s: %s\n", folder.c_str(), std::strerror(errno));
    return 1;
  }

  static PreviewSession session;
  PreviewControl& control = session.control;
  control.frame = PreviewFrameAt(options.from, control.lastFrame);
  control.paused = options.paused;
  if (options.loopGiven) {
    control.loopStart = PreviewFrameAt(options.loopA, control.lastFrame);
    control.loopEnd = PreviewFrameAt(options.loopB, control.lastFrame);
    control.loopOn = true;
  }
  if (!session.Start(false)) return 0;
  windowHandle->proc = PreviewProc;
  Screen screen;
  screen.Open();

  std::vector<uint32_t> shown(static_cast<size_t>(FRAME_WIDTH) * FRAME_HEIGHT);
  Clock::time_point last = Clock::now();
  int64_t reported = -1;
  int64_t drawn = -1;
  std::vector<std::string> drawnLines;  // the overlay's lines on screen (none without it)
  Clock::time_point lastDrawn = last;
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    bool quit = false;
    const std::vector<PreviewCommand> commands = std::move(pending);
    pending.clear();
    for (PreviewCommand c : commands) {
      const PreviewEffect e = session.Press(c);
      quit = quit || e.quit;
      if (e.reload) drawn = -1;
    }
    if (quit) break;
    const Clock::time_point now = Clock::now();
    const PreviewEffect played = session.Play(std::chrono::duration<double>(now - last).count());
    last = now;
    if (played.jumped) {
      std::printf("preview: loop back to %.3f s (frame %lld)\n", static_cast<double>(control.Time()),
                  static_cast<long long>(control.frame));
      std::fflush(stdout);
    }
    // What is on screen: the frame, with or without the overlay (and its lines' state).
    const int64_t state = (control.frame * 2 + (control.overlay ? 1 : 0)) * 8 + (control.paused ? 4 : 0) +
                          (control.loopOn ? 2 : 0) + (control.LoopValid() ? 1 : 0);
    const std::vector<std::string> lines =
        control.overlay ? OverlayLines(control, session.Seeker().Calls()) : std::vector<std::string>();
    // Redrawn when it or the overlay's text changes, and at least every 50 ms: a resized or
    // uncovered window gets its picture back without a message for it.
    if (state != drawn || lines != drawnLines || now - lastDrawn > std::chrono::milliseconds(50)) {
      lastDrawn = now;
      std::memcpy(shown.data(), session.Frame(), shown.size() * 4);
      if (control.overlay) DrawOverlay(shown.data(), lines);
      screen.Show(shown.data());
      drawn = state;
      drawnLines = lines;
      // Where a pause, seek or step has left the preview, for whoever watches the terminal.
      if (control.paused && reported != drawn) {
        std::printf("preview: showing %.3f s (frame %lld)%s\n", static_cast<double>(control.Time()),
                    static_cast<long long>(control.frame), control.overlay ? " with the overlay" : "");
        std::fflush(stdout);
        reported = drawn;
      }
    }
    if (!control.paused) reported = -1;
    // While paused, the first pass goes on a stretch a turn (half a second of show: some
    // 20 ms); playing, the show takes the snapshots it passes. Otherwise a short rest.
    const bool scouted = control.paused && session.Scout();
    if (!scouted) Sleep(control.paused ? 5 : 1);
  }
  return 0;  // the session releases the sound
}
