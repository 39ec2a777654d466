#include "app/runner/headless_show.h"

#include "app/runner/show_schedule.h"
#include "platform/bass.h"
#include "platform/counter.h"
#include "platform/ddraw.h"

namespace {

int AudioFramesFor(int k, FrameRate rate) {
  return static_cast<int>(SamplesBefore(k + 1, rate) - SamplesBefore(k, rate));
}

}  // namespace

HeadlessRun::HeadlessRun(ShowState& show, const HeadlessOptions& options) {
  run_.headless = true;
  run_.counterFrequency = options.fps;
  Progress* p = &progress_;
  ShowState* s = &show;
  const HeadlessOptions* o = &options;

  // The loading phase always runs, so the generator draws what the show's does; its frames
  // are only passed on when asked for. The main loop's first frame ends it.
  auto presented = [p, s, o](float t) {
    const bool shown = o->withLoading || !p->loadingPhase;
    int n = 0;
    if (o->withAudio && shown) {
      n = AudioFramesFor(p->frameIndex, {o->fps, o->fpsDen});
      p->audio.resize(static_cast<size_t>(n) * 2);
      BassRenderOffline(p->audio.data(), n);
    }
    if (shown) {
      HeadlessFrame f{p->frameIndex, p->loadingPhase, t, DirectDrawHeadlessScreen(nullptr, nullptr),
                      s->workStack.Pixels(SLOT_CANVAS), p->audio.data(), n};
      if (o->onFrame && !o->onFrame(f)) {
        p->stopRequested = true;
        s->quit = 1;
      }
      ++p->frameIndex;
    }
    CounterAdvance(o->fpsDen);
  };
  run_.hooks.loadingPresented = presented;
  run_.hooks.presented = [p, presented](float t) {
    p->loadingPhase = false;
    presented(t);
  };
  // The end sequence's fade: the player's own, waiting by mixing that much audio offline
  // (44.1 output frames per millisecond, the remainder carried). It is passed on only when the
  // soundtrack is wanted and the caller has not stopped the run.
  run_.hooks.wait = [p, s, o](uint32_t milliseconds) {
    const uint32_t tenthsOfFrames = milliseconds * 441 + p->carriedTenths;
    const int frames = static_cast<int>(tenthsOfFrames / 10);
    p->carriedTenths = tenthsOfFrames % 10;
    p->audio.resize(static_cast<size_t>(frames) * 2);
    BassRenderOffline(p->audio.data(), frames);
    if (!o->withAudio || p->stopRequested) return;
    HeadlessFrame f{p->frameIndex, false, s->clock.time, nullptr, nullptr, p->audio.data(), frames};
    if (o->onFrame) o->onFrame(f);
  };
}

void RunHeadlessShow(ShowState& show, const HeadlessOptions& options) {
  HeadlessRun run(show, options);
  RunShow(show, run.Options());
}

void RunHeadlessShow(const HeadlessOptions& options) {
  ShowState show;
  RunHeadlessShow(show, options);
}
