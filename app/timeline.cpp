// The effect timeline: the fixed list of steps that composes the 320x200 canvas for time
// t. Every window and formula is evaluated in double precision on t; trunc is the
// conversion toward zero; the generator is drawn at its steps in the order given, in every
// frame whose window is open. The work images and the cue times are named in
// app/show_constants.h; the other times are the timeline's own.
#include <cmath>

#include "app/main_loop.h"
#include "app/show.h"
#include "imaging/trig.h"
#include "platform/crt_rand.h"
#include "render3d/zbuffer.h"

namespace {

constexpr double P = SHOW_PI;
constexpr int C = SLOT_CANVAS;

// The cues, by the moment they mark.
constexpr double WORDS = CUE_TIMES[CUE_WORDS];
constexpr double BALL = CUE_TIMES[CUE_BALL];
constexpr double COMPETITIONS = CUE_TIMES[CUE_COMPETITIONS];
constexpr double SECOND_WORDS = CUE_TIMES[CUE_SECOND_WORDS];
constexpr double THIRD_WORDS = CUE_TIMES[CUE_THIRD_WORDS];
constexpr double LOGO = CUE_TIMES[CUE_LOGO];
constexpr double FACTS = CUE_TIMES[CUE_FACTS];
constexpr double LAST_FLASH = CUE_TIMES[CUE_LAST_FLASH];
constexpr double CLOSING_FADE = CUE_TIMES[CUE_CLOSING_FADE];
constexpr double FLASH = WHITE_FLASH_TIME;

inline int Trunc(double v) { return static_cast<int>(v); }

// Radius swings between 1 and 31.
void BlurPair(LayerStack& workStack, double t) {
  if (std::fmod(t, 2.0) >= 1.5) workStack.BlurRows(C, C, 320, 200, Trunc(trig::Sin(2 * t) * 15 + 16));
  if (std::fmod(t, 3.0) >= 2.5) workStack.BlurColumns(C, C, 320, 200, Trunc(trig::Cos(2 * t) * 15 + 16));
}

// The canvas jumps by -3..2 pixels each way; the uncovered border is black.
void Shake(LayerStack& workStack, uint32_t& randState) {
  workStack.Copy(IMAGE_SHAKE, C);
  workStack.Clear(C, 0);
  const int dy = crt::rand(randState) % 6 - 3;
  const int dx = crt::rand(randState) % 6 - 3;
  workStack.BlitOffset(C, IMAGE_SHAKE, dx, dy);
}

void WhiteFlash(LayerStack& workStack, double amount) { workStack.CrossFade(C, C, SLOT_WHITE, Trunc(amount)); }

}  // namespace

void ComposeFrame(ShowState& show, float time) {
  const double t = time;
  LayerStack& s = show.workStack;
  uint32_t& randState = show.randState;
  const auto BlurPair = [&s](double at) { ::BlurPair(s, at); };
  const auto Shake = [&s, &randState]() { ::Shake(s, randState); };
  const auto WhiteFlash = [&s](double amount) { ::WhiteFlash(s, amount); };

  ZBuffer::Clear(64000);                                                    // 1
  s.Clear(C, 0);                                                            // 2
  s.Noise(IMAGE_NOISE, 0xafafaf, randState);                                       // 3
  if (t >= 34) s.Solarize(IMAGE_NOISE, IMAGE_NOISE, Trunc((trig::Sin(t - 34) + 1) * 127));   // 4
  s.SinePlasma(IMAGE_PLASMA, time, show.plasma);                        // 5
  if (t >= 28) s.Solarize(IMAGE_PLASMA, IMAGE_PLASMA, Trunc((trig::Sin(t - 28) + 1) * 127));  // 6
  if (t < 45)                                                               // 7
    s.Resolve(IMAGE_NOISE)->AddFrom(*s.Resolve(IMAGE_PLASMA));
  else
    s.Resolve(IMAGE_NOISE)->XorFrom(*s.Resolve(IMAGE_PLASMA));
  s.ZoomSmear(IMAGE_NOISE, static_cast<float>(std::fmod(t, 1.0)));         // 8
  s.Feedback(IMAGE_PLASMA, IMAGE_NOISE, 3);                                 // 9
  {                                                                         // 10
    const int h = crt::rand(randState) % 30;
    const int w = crt::rand(randState) % 30;
    const int y = crt::rand(randState) % 180;
    const int x = crt::rand(randState) % 200;
    s.AddRect(IMAGE_RECTS, x, y, w, h, 0xffffff);
  }
  s.ZoomSmear(IMAGE_RECTS, static_cast<float>(std::fmod(3 * t, 2.0)));     // 11
  if (t >= 41) s.EdgeTrace(IMAGE_NOISE, IMAGE_RECTS);                       // 12
  s.Resolve(IMAGE_NOISE)->AndFrom(*s.Resolve(IMAGE_RECTS));                 // 13
  s.Feedback(IMAGE_RECTS, IMAGE_NOISE, 3);                                  // 14
  {                                                                         // 15
    const int n = crt::rand(randState) % 3 + 1;
    s.Pixelate(C, IMAGE_NOISE, 1 << n);
  }
  if (t >= 33.5 && t < 14 * P) {                                            // 16
    s.AddScaled(C, IMAGE_LOGO, Trunc((trig::Cos(trig::Sin(0.37 * t + P) * 4 * t + P) + 1) * 127));
    const int r = crt::rand(randState) % 2;
    if (r * 0.75 <= std::fmod(t, 2.0))
      s.RadialBlur(C, Trunc(trig::Cos(std::fmod(4 * t, 7.0)) * 60 + 110),
                   Trunc(trig::Sin(std::fmod(2.2 * t, 6.0)) * 40 + 120), std::fmod(2 * t, 0.01) - 0.02);
  }
  if (t >= COMPETITIONS && t < SECOND_WORDS) {                              // 17
    s.AddScaled(C, IMAGE_COMPETITIONS, 255);
    BlurPair(t);
  }
  if (t < BALL || t >= 41.5) BlurPair(t);                                   // 18
  if (t <= 1.0) WhiteFlash((1 - t) * 255);                                  // 19
  if (t >= 21.5 && t <= 22.5) s.Solarize(C, C, Trunc((22.5 - t) * 255));   // 20
  if (t >= FLASH && t < FLASH + 1) WhiteFlash((FLASH + 1 - t) * 255);       // 21
  if (t >= 0 && t < WORDS) s.AddScaled(C, IMAGE_TITLE, 255);                // 22
  Block3D(show, time);                                                      // 23
  if (t >= BALL && t < 32.5) BlurPair(t);                                   // 24
  if (t >= 0 && t < 32.5) Shake();                                          // 25
  if (t >= WORDS && t <= WORDS + 1) WhiteFlash((WORDS + 1 - t) * 255);      // 26
  if (t >= BALL && t <= BALL + 1) WhiteFlash((BALL + 1 - t) * 255);         // 27
  if (t >= COMPETITIONS && t <= COMPETITIONS + 1)                          // 28
    WhiteFlash((COMPETITIONS + 1 - t) * 255);
  if (t >= 32.5 && t < 44.0) Shake();                                       // 29
  if (t >= FLASH && t <= FLASH + 1) WhiteFlash(255 - (t - FLASH) * 255);    // 30
  if (t >= THIRD_WORDS && t <= THIRD_WORDS + 1)                            // 31
    WhiteFlash(255 - (t - THIRD_WORDS) * 255);
  if (t >= LOGO && t <= LOGO + 1) WhiteFlash(255 - (t - LOGO) * 255);       // 32
  if (t >= LAST_FLASH && t < LAST_FLASH + 1)                               // 33
    WhiteFlash(255 - (t - LAST_FLASH) * 255);
  if (t >= 51.5 && t < 62.5) s.SubtractScaled(C, SLOT_WHITE, Trunc((t - 51.5) * 21.25));          // 34
  if (t >= CLOSING_FADE && t < 60.5)                                                               // 35
    s.CrossFade(C, C, SLOT_BLACK, Trunc((t - CLOSING_FADE) * 31.875));
  if (t >= 60.0 && t < 65.5) s.Clear(C, 0);                                                        // 36
  if (t >= FACTS && t < CLOSING_FADE)                                                              // 37
    s.AddScaled(C, IMAGE_FACTS, Trunc((t - FACTS) * 31.875));
  if (t >= CLOSING_FADE && t < 55.5) s.AddScaled(C, IMAGE_FACTS, 255);                            // 38
  if (t >= 55.5 && t < 65.5) s.AddScaled(C, IMAGE_FACTS, Trunc(255 - (t - 55.5) * 32));           // 39
  if (t >= 61.5 && t < 68.5) s.AddScaled(C, IMAGE_CREDITS, Trunc((t - 61.5) * 64));               // 40
  if (t >= 68.5 && t < 72.5) s.AddScaled(C, IMAGE_CREDITS, Trunc(255 - (t - 68.5) * 64));         // 41
  if (t >= 72.5 && t < 80.5) s.AddScaled(C, IMAGE_FAREWELL, Trunc((t - 72.5) * 127.5));           // 42
  if (t >= 80.5 && t < 82.5) s.AddScaled(C, IMAGE_FAREWELL, Trunc(255 - (t - 80.5) * 127.5));     // 43
  BlockWordsAndStars(show, time);                                                                   // 44
  if (t >= 82.0) s.CrossFade(C, C, SLOT_BLACK, Trunc((t - 82) * 32));                              // 45
}
