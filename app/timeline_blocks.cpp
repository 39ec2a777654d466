// The timeline's blocks: the 3D object with its trail, the zooming words with the star
// columns, and the closing music fade.
#include <cmath>
#include <type_traits>
#include <utility>

#include "app/main_loop.h"
#include "app/manifest.h"
#include "app/show.h"
#include "app/word_pops.h"
#include "imaging/trig.h"
#include "platform/bass.h"
#include "platform/crt_rand.h"

namespace {

inline int Trunc(double v) { return static_cast<int>(v); }

// Each drawn word group's offsets in the show's state, in WORD_POPS's order; each table
// holds one offset per word of its group.
const WordOffset* GroupOffsets(const ShowState& show, int group) {
  const WordOffset* const offsets[] = {show.wordOffsets1, show.wordOffsets2, show.wordOffsets4};
  static_assert(sizeof(offsets) / sizeof(offsets[0]) == WORD_GROUP_COUNT);
  return offsets[group];
}
static_assert(WORD_POPS[0].words == std::extent_v<decltype(ShowState::wordOffsets1)> &&
              WORD_POPS[1].words == std::extent_v<decltype(ShowState::wordOffsets2)> &&
              WORD_POPS[2].words == std::extent_v<decltype(ShowState::wordOffsets4)>);

}  // namespace

void PoseBall(Object3D& spiky, float time) {
  constexpr double BALL = CUE_TIMES[CUE_BALL];
  const double t = time;
  spiky.ResetTransform();
  if (t < BALL_SPIN_TURN_TIME)
    spiky.Rotate(Vector3(time, time, time));
  else
    spiky.Rotate(Vector3(time, time, static_cast<float>(BALL_SPIN_TURN_TIME - 1.0 - t)));
  spiky.Translate(Vector3(static_cast<float>(trig::Sin(4 * t) * trig::Cos(1.4 * t) * 40),
                          static_cast<float>(trig::Sin(t) * 40),
                          static_cast<float>(trig::Sin(2.2 * t) * 150 - 400 - trig::Cos(1.3 * t) * 120)));
  spiky.cullMode = -1;
  // Outline and filled alternate for the first second, then the ball stays filled.
  spiky.polygonMode = Trunc(std::fmod((t - BALL) * 0.7, 2.0));
  if (t >= BALL_FILLED_TIME) {
    spiky.SetRenderMode(SHADE_LIT, 0xffffff);
    spiky.polygonMode = POLYGON_FLAT;
  }
}

void Block3D(ShowState& show, float time) {
  constexpr double BALL = CUE_TIMES[CUE_BALL];
  const double t = time;
  Object3D& spiky = show.spiky;
  LayerStack& workStack = show.workStack;
  PoseBall(spiky, time);
  if (t >= BALL && t < CUE_TIMES[CUE_COMPETITIONS]) {
    workStack.Clear(IMAGE_OBJECT, 0);
    spiky.Render(workStack, IMAGE_OBJECT, 0, 0);
    workStack.Feedback(IMAGE_OBJECT, IMAGE_TRAIL, 1);
    workStack.ZoomSmear(IMAGE_OBJECT, 0.1f);
    workStack.AddImage(SLOT_CANVAS, IMAGE_OBJECT);
    workStack.SubtractScaled(SLOT_CANVAS, SLOT_WHITE, Trunc(crt::rand(show.randState) % 64 + (trig::Sin(2.4 * t) + 1) * 32));
  }
}

void BlockWordsAndStars(ShowState& show, float t) {
  LayerStack& workStack = show.workStack;
  for (int k = 0; k < WORD_GROUP_COUNT; ++k) {
    const WordPops& g = WORD_POPS[k];
    const WordOffset* offsets = GroupOffsets(show, k);
    for (int i = 0; i < g.words; ++i) {
      const float start = g.PopTime(i);
      if (t >= start)
        workStack.DrawSpriteScaled(SLOT_CANVAS, g.firstImage + i, 160 + offsets[i].dx, 100 + offsets[i].dy,
                                   10.0f - (t - start) * 50.0f, 255);
    }
  }

  const double td = t;
  const int range = td >= FAREWELL_IN_TIME ? 64 : 32;
  for (const Star& star : show.stars) {
    const int m = Trunc(td * star.speed * -40);
    const int column = (star.x - m) % 320;  // keeps the dividend's sign: the dots wrap a row up
    const int freq = crt::rand(show.randState) % 255;
    workStack.SprinkleColumn(SLOT_CANVAS, column, freq, range, show.clock.time, show.randState);
  }
}

// From MUSIC_FADE_START (a second after the closing cue) the volume falls one step every
// 0.12 s. Once it reaches 0 the output is stopped and stays silent: a later, negative volume
// is held at 0 rather than letting the music come back at full volume.
void MusicVolumeStep(float time) {
  const double t = time;
  if (t < MUSIC_FADE_START) return;
  int volume = 100 - Trunc((t - MUSIC_FADE_START) * 8.333);
  if (volume < 0) volume = 0;
  if (volume == 0) BASS_Stop();
  BASS_SetVolume(static_cast<uint32_t>(volume));
}
