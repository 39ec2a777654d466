// Start-up, loading phase, end sequence and the run order. The random tables are drawn in a
// fixed order from the never-seeded generator, so every run shows the same stars and word
// positions.
#include <cstdio>
#include <cstdlib>
#include <functional>

#include "app/demo_clock.h"
#include "app/main_loop.h"
#include "app/manifest.h"
#include "app/startup_guard.h"
#include "app/show.h"
#include "assets/music_player.h"
#include "assets/pak_archive.h"
#include "display/gl_window.h"
#include "platform/bass.h"
#include "platform/counter.h"
#include "platform/crt_rand.h"
#include "platform/ddraw.h"
#include "platform/program_name.h"
#include "platform/win32.h"
#include "render3d/zbuffer.h"

namespace {

// Carries the show from nothing to its end as a chain of steps: RunShowStep does the work for
// show.step, stores the step that follows and returns it, and RunShow repeats that until DONE.
// StartUp has to come first, because the loading frames use the layer stacks, images and clock it
// prepares. One generator state in the show feeds the stars, the word offsets and the loading
// noise in turn, so an added, dropped or moved draw changes the random values after it.
template <int N>
void DrawOffsets(WordOffset (&table)[N], uint32_t& randState) {
  for (WordOffset& o : table) {
    o.dx = crt::rand(randState) % 60 - 40;
    o.dy = crt::rand(randState) % 40 - 20;
  }
}

// The process's window: made by the first start-up, shown in by every later one.
GLWindow& ProcessWindow(int fullscreen) {
  // Built on the first call only, so a later start-up's fullscreen argument has no effect.
  static GLWindow window(WINDOW_TITLE, FRAME_WIDTH, FRAME_HEIGHT, fullscreen);
  return window;
}

}  // namespace

void UsePlatform(const RunOptions& options) {
  if (!options.headless) return;
  // The final 0 keeps a driver already set in the environment.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  DirectDrawUseHeadless(true);
  musicOutputDevice = 0;  // offline mixing, no sound card
  CounterUseVirtual(options.counterFrequency);
}

void StartUp(ShowState& show, int fullscreen) {
  ExitOnOutOfMemory();
  GLWindow& window = ProcessWindow(fullscreen);
  if (!window.failure.empty()) {  // nothing can be shown: end before anything else starts
    std::fprintf(stderr, "%s: %s\n", ProgramName(), window.failure.c_str());
    ExitProcess(1);
  }
  ZBuffer::Create(CANVAS_WIDTH, CANVAS_HEIGHT);
  for (Star& s : show.stars) {
    // Two draws per star, x first. For the speed, a draw of 25 leaves 5 and gives 5 * 0.1 - 1.0 =
    // -0.5.
    s.x = crt::rand(show.randState) % 320;
    s.speed = static_cast<float>(crt::rand(show.randState) % 20) * 0.1f - 1.0f;
  }
  music.Load(MUSIC_PATH);
  music.WarnIfEndsBefore(MUSIC_PATH, MUSIC_STOP_TIME);
  BASS_SetVolume(100);
  DrawOffsets(show.wordOffsets1, show.randState);
  DrawOffsets(show.wordOffsets2, show.randState);
  // These draws also move the generator on: without this call group 4's offsets and the loading
  // noise would change.
  DrawOffsets(show.wordOffsets3, show.randState);
  DrawOffsets(show.wordOffsets4, show.randState);

  // From here to the pack's cleanup a stop signal removes the extracted files first.
  ExtractionSignalGuard signalGuard;
  PakArchive pak;
  if (!pak.Extract(PACK_PATH)) ExitProcess(1);  // Extract said why and left nothing behind
  LayerStack& workStack = show.workStack;
  show.screenStack.Setup(FRAME_WIDTH, FRAME_HEIGHT, 0);
  workStack.Setup(CANVAS_WIDTH, CANVAS_HEIGHT, 0);
  ManifestEntry manifest[MANIFEST_SIZE];
  char wordPaths[WORD_COUNT][64];
  BuildManifest(manifest, wordPaths);
  // Each entry adds one image, blank or loaded, so position i in the stack stays manifest index i,
  // which SetDrawMode below relies on.
  for (int i = 0; i < MANIFEST_SIZE; ++i) {
    if (manifest[i].path == nullptr) {
      workStack.AddBlank(CANVAS_WIDTH, CANVAS_HEIGHT, 0);
    } else {
      workStack.AddPng(manifest[i].path);
      if (manifest[i].word) workStack.SetDrawMode(i, DRAW_ADD);
    }
  }

  Object3D& spiky = show.spiky;
  spiky.SetViewport(1, 1, 319, 199);
  spiky.useTexture = 1;
  spiky.LoadAse(MESH_PATH);
  spiky.SetFov(90.0f);
  spiky.nearZ = -30.0f;
  spiky.perspectiveTexture = 1;
  spiky.holdTransform = 0;
  spiky.SetRenderMode(SHADE_LIT, 0xbfbfbf);

  pak.Cleanup();
  // Started last, so that the time spent loading files is not taken from the loading phase.
  show.clock.Start();
}

bool LoadingStep(ShowState& show, const std::function<void(float t)>& presented) {
  // Tests the time of the previous tick, so the last loading frame may fall at or past
  // LOADING_TIME; the call that returns false presents nothing.
  if (show.clock.time >= LOADING_TIME) return false;
  LayerStack& workStack = show.workStack;
  uint32_t* frame = show.screenStack.Pixels(SLOT_CANVAS);
  show.clock.Tick();
  workStack.Copy(SLOT_CANVAS, IMAGE_LOADING);
  workStack.Noise(IMAGE_NOISE, 0x3f3f3f, show.randState);
  workStack.AddImage(SLOT_CANVAS, IMAGE_NOISE);
  DoubleCanvasFull(workStack.Pixels(SLOT_CANVAS), frame, 40);
  PresentFrame(frame, FRAME_WIDTH, FRAME_HEIGHT);
  // A quit request is only noted here: the loading phase still runs to its end, and CLOCK_RESTART
  // acts on it.
  if (TakeQuitRequest()) show.quit = 1;
  if (presented) presented(show.clock.time);
  return true;
}

void LoadingPhase(ShowState& show, const std::function<void(float t)>& presented) {
  while (LoadingStep(show, presented)) {
  }
}

ShowStep RunShowStep(ShowState& show, const RunOptions& options) {
  switch (show.step) {
    case ShowStep::START_UP:
      // The driver settings have to be in place before StartUp makes the window.
      UsePlatform(options);
      StartUp(show, options.fullscreen);
      show.step = ShowStep::LOADING;
      break;
    case ShowStep::LOADING:
      if (!LoadingStep(show, options.hooks.loadingPresented)) show.step = ShowStep::MUSIC_START;
      break;
    case ShowStep::MUSIC_START:
      music.Play();
      show.step = ShowStep::CLOCK_RESTART;
      break;
    case ShowStep::CLOCK_RESTART:
      show.clock.Start();  // the show's time runs from the music's start
      // A quit noted during loading skips the main loop, but the music has been started by then,
      // so the end sequence still fades it.
      show.step = show.quit ? ShowStep::END_SEQUENCE : ShowStep::MAIN_LOOP;
      break;
    case ShowStep::MAIN_LOOP:
      if (!MainLoopStep(show, {ComposeFrame, MusicVolumeStep, &options.hooks.presented}))
        show.step = ShowStep::END_SEQUENCE;
      break;
    case ShowStep::END_SEQUENCE:
      EndSequence(options.hooks.wait);
      show.step = ShowStep::DONE;
      break;
    case ShowStep::DONE:
      break;
  }
  return show.step;
}

void RunShow(ShowState& show, const RunOptions& options) {
  while (RunShowStep(show, options) != ShowStep::DONE) {
  }
}

void EndSequence(const std::function<void(uint32_t milliseconds)>& wait) {
  // Calling an empty std::function would throw, so Sleep is used when the caller gives no wait.
  if (wait)
    music.FadeOutAndFree(wait);
  else
    music.FadeOutAndFree(Sleep);
}
