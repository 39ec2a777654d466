// Start-up, loading phase and end sequence. The random tables are drawn in a fixed order
// from the never-seeded generator, so every run shows the same stars and word positions.
#include <cstdio>

#include "app/demo_clock.h"
#include "app/main_loop.h"
#include "app/manifest.h"
#include "app/startup_guard.h"
#include "app/show.h"
#include "assets/music_player.h"
#include "assets/pak_archive.h"
#include "display/gl_window.h"
#include "platform/bass.h"
#include "platform/crt_rand.h"
#include "platform/program_name.h"
#include "platform/win32.h"
#include "render3d/zbuffer.h"

Star stars[20];
WordOffset wordOffsets1[std::size(WORD_GROUP_1)];
WordOffset wordOffsets2[std::size(WORD_GROUP_2)];
WordOffset wordOffsets3[std::size(WORD_GROUP_3)];
WordOffset wordOffsets4[std::size(WORD_GROUP_4)];
Object3D spiky;

namespace {

template <int N>
void DrawOffsets(WordOffset (&table)[N]) {
  for (WordOffset& o : table) {
    o.dx = crt::rand() % 60 - 40;
    o.dy = crt::rand() % 40 - 20;
  }
}

}  // namespace

void StartUp(int fullscreen) {
  ExitOnOutOfMemory();
  static GLWindow window(WINDOW_TITLE, FRAME_WIDTH, FRAME_HEIGHT, fullscreen);
  if (!window.failure.empty()) {  // nothing can be shown: end before anything else starts
    std::fprintf(stderr, "%s: %s\n", ProgramName(), window.failure.c_str());
    ExitProcess(1);
  }
  ZBuffer::Create(CANVAS_WIDTH, CANVAS_HEIGHT);
  for (Star& s : stars) {
    s.x = crt::rand() % 320;
    s.speed = static_cast<float>(crt::rand() % 20) * 0.1f - 1.0f;
  }
  music.Load(MUSIC_PATH);
  music.WarnIfEndsBefore(MUSIC_PATH, MUSIC_STOP_TIME);
  BASS_SetVolume(100);
  DrawOffsets(wordOffsets1);
  DrawOffsets(wordOffsets2);
  DrawOffsets(wordOffsets3);
  DrawOffsets(wordOffsets4);

  // From here to the pack's cleanup a stop signal removes the extracted files first.
  ExtractionSignalGuard signalGuard;
  PakArchive pak;
  if (!pak.Extract(PACK_PATH)) ExitProcess(1);  // Extract said why and left nothing behind
  screenStack.Setup(FRAME_WIDTH, FRAME_HEIGHT, 0);
  workStack.Setup(CANVAS_WIDTH, CANVAS_HEIGHT, 0);
  ManifestEntry manifest[MANIFEST_SIZE];
  char wordPaths[WORD_COUNT][64];
  BuildManifest(manifest, wordPaths);
  for (int i = 0; i < MANIFEST_SIZE; ++i) {
    if (manifest[i].path == nullptr) {
      workStack.AddBlank(CANVAS_WIDTH, CANVAS_HEIGHT, 0);
    } else {
      workStack.AddPng(manifest[i].path);
      if (manifest[i].word) workStack.SetDrawMode(i, DRAW_ADD);
    }
  }

  spiky.SetViewport(1, 1, 319, 199);
  spiky.useTexture = 1;
  spiky.LoadAse(MESH_PATH);
  spiky.SetFov(90.0f);
  spiky.nearZ = -30.0f;
  spiky.perspectiveTexture = 1;
  spiky.holdTransform = 0;
  spiky.SetRenderMode(SHADE_LIT, 0xbfbfbf);

  pak.Cleanup();
  DemoClock::Start();
}

bool LoadingStep(void (*presented)(float t)) {
  if (DemoClock::time >= LOADING_TIME) return false;
  uint32_t* frame = screenStack.Pixels(SLOT_CANVAS);
  DemoClock::Tick();
  workStack.Copy(SLOT_CANVAS, IMAGE_LOADING);
  workStack.Noise(IMAGE_NOISE, 0x3f3f3f);
  workStack.AddImage(SLOT_CANVAS, IMAGE_NOISE);
  DoubleCanvasFull(workStack.Pixels(SLOT_CANVAS), frame, 40);
  PresentFrame(frame, FRAME_WIDTH, FRAME_HEIGHT);
  if (presented) presented(DemoClock::time);
  return true;
}

void LoadingPhase(void (*presented)(float t)) {
  while (LoadingStep(presented)) {
  }
}

void RunShow(int fullscreen, const RunHooks& hooks) {
  StartUp(fullscreen);
  LoadingPhase(hooks.loadingPresented);
  music.Play();
  DemoClock::Start();  // the show's time runs from the music's start
  if (!quitRequested) RunMainLoop({ComposeFrame, MusicVolumeStep, hooks.presented});
  EndSequence(hooks.wait);
}

void EndSequence(void (*wait)(uint32_t milliseconds)) {
  music.FadeOutAndFree(wait ? wait : Sleep);
}
