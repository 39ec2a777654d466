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

namespace {

const HeadlessOptions* active = nullptr;
int frameIndex = 0;
bool loadingPhase = true;
bool stopRequested = false;
std::vector<int16_t> audio;

// Audio for frame k covers output frames floor(k * 44100 / fps) .. floor((k + 1) * 44100 / fps).
int AudioFramesFor(int k, int fps) {
  return static_cast<int>((static_cast<int64_t>(k + 1) * 44100) / fps - (static_cast<int64_t>(k) * 44100) / fps);
}

void Presented(float t) {
  const HeadlessOptions& o = *active;
  int n = 0;
  if (o.withAudio) {
    n = AudioFramesFor(frameIndex, o.fps);
    audio.resize(static_cast<size_t>(n) * 2);
    BassRenderOffline(audio.data(), n);
  }
  HeadlessFrame f{frameIndex, loadingPhase, t, DirectDrawHeadlessScreen(nullptr, nullptr),
                  workStack.Pixels(SLOT_CANVAS), audio.data(), n};
  if (o.onFrame && !o.onFrame(f)) {
    stopRequested = true;
    quitRequested = 1;
  }
  ++frameIndex;
  CounterAdvance(1);
}

// The end sequence's fade, rendered instead of waited for.
void RenderFade() {
  const uint32_t channel = music.stream ? music.stream : music.module;
  auto render = [](int frames) {
    audio.resize(static_cast<size_t>(frames) * 2);
    BassRenderOffline(audio.data(), frames);
    HeadlessFrame f{frameIndex, false, DemoClock::time, nullptr, nullptr, audio.data(), frames};
    if (active->onFrame) active->onFrame(f);
  };
  BASS_ChannelSlideAttributes(channel, 1000, -1, -101, 500);
  render(44100 * 300 / 1000);
  BASS_ChannelSlideAttributes(channel, -1, -2, -101, 200);
  for (int guard = 0; BASS_ChannelIsSliding(channel) && guard < 100; ++guard) render(441);
  BASS_Free();
}

}  // namespace

void RunHeadlessShow(const HeadlessOptions& options) {
  active = &options;
  frameIndex = 0;
  stopRequested = false;
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  DirectDrawUseHeadless(true);
  musicOutputDevice = 0;  // offline mixing, no sound card
  CounterUseVirtual(options.fps);

  StartUp(0);
  loadingPhase = true;
  if (options.withLoading) {
    LoadingPhase(Presented);
  } else {
    while (DemoClock::time < LOADING_TIME) {  // keep the generator's draws of the loading phase
      DemoClock::Tick();
      workStack.Noise(0, 0x3f3f3f);
      CounterAdvance(1);
    }
  }
  loadingPhase = false;
  music.Play();
  DemoClock::Start();
  if (!quitRequested) RunMainLoop({ComposeFrame, MusicVolumeStep, Presented});
  if (options.withAudio && !stopRequested)
    RenderFade();
  else
    BASS_Free();  // without a device nothing would ever finish a fade
  active = nullptr;
}
