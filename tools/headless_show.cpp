#include "tools/headless_show.h"

#include <cstdlib>
#include <vector>

#include "app/demo_clock.h"
#include "app/main_loop.h"
#include "app/show.h"
#include "assets/music_player.h"
#include "display/gl_window.h"
#include "platform/bass.h"
#include "platform/counter.h"
#include "tools/show_schedule.h"

namespace {

const HeadlessOptions* active = nullptr;
int frameIndex = 0;
bool loadingPhase = true;
bool stopRequested = false;
std::vector<int16_t> audio;

int AudioFramesFor(int k, FrameRate rate) {
  return static_cast<int>(SamplesBefore(k + 1, rate) - SamplesBefore(k, rate));
}

void Presented(float t) {
  const HeadlessOptions& o = *active;
  const bool shown = o.withLoading || !loadingPhase;
  int n = 0;
  if (o.withAudio && shown) {
    n = AudioFramesFor(frameIndex, {o.fps, o.fpsDen});
    audio.resize(static_cast<size_t>(n) * 2);
    BassRenderOffline(audio.data(), n);
  }
  if (shown) {
    HeadlessFrame f{frameIndex, loadingPhase, t, DirectDrawHeadlessScreen(nullptr, nullptr),
                    workStack.Pixels(SLOT_CANVAS), audio.data(), n};
    if (o.onFrame && !o.onFrame(f)) {
      stopRequested = true;
      quitRequested = 1;
    }
    ++frameIndex;
  }
  CounterAdvance(active->fpsDen);
}

// The loading phase always runs (through Presented), so the generator draws what the show's
// does; its frames are only passed on when asked for. The main loop's first frame ends it.
void ShowPresented(float t) {
  loadingPhase = false;
  Presented(t);
}

// The end sequence's fade: the player's own, waiting by mixing that much audio offline
// (44.1 output frames per millisecond, the remainder carried). It is passed on only when the
// soundtrack is wanted and the caller has not stopped the run.
void RenderMilliseconds(uint32_t milliseconds) {
  static uint32_t carried = 0;
  const uint32_t tenthsOfFrames = milliseconds * 441 + carried;
  const int frames = static_cast<int>(tenthsOfFrames / 10);
  carried = tenthsOfFrames % 10;
  audio.resize(static_cast<size_t>(frames) * 2);
  BassRenderOffline(audio.data(), frames);
  if (!active->withAudio || stopRequested) return;
  HeadlessFrame f{frameIndex, false, DemoClock::time, nullptr, nullptr, audio.data(), frames};
  if (active->onFrame) active->onFrame(f);
}

}  // namespace

void UseHeadlessPlatform(int fps) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  DirectDrawUseHeadless(true);
  musicOutputDevice = 0;  // offline mixing, no sound card
  CounterUseVirtual(fps);
}

void RunHeadlessShow(const HeadlessOptions& options) {
  active = &options;
  frameIndex = 0;
  stopRequested = false;
  loadingPhase = true;
  UseHeadlessPlatform(options.fps);
  RunShow(0, {Presented, ShowPresented, RenderMilliseconds});
  active = nullptr;
}
