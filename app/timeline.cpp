// The effect timeline: the fixed list of steps that composes the 320x200 canvas for time
// t. Every window and formula is evaluated in double precision on t; trunc is the
// conversion toward zero; the generator is drawn at its steps in the order given, in every
// frame whose window is open. Work images: 0 noise/feedback, 1 plasma, 2 accumulated
// rectangles, 3 shake copy, 4 logo, 5 title, 8 competitions, 9 facts, 10 credits, 69 farewell.
#include <cmath>

#include "app/main_loop.h"
#include "app/show.h"
#include "imaging/trig.h"
#include "platform/crt_rand.h"
#include "render3d/zbuffer.h"

namespace {

constexpr double P = 3.14159265359;
constexpr int C = SLOT_CANVAS;

inline int Trunc(double v) { return static_cast<int>(v); }

// Radius swings between 1 and 31.
void BlurPair(double t) {
  if (std::fmod(t, 2.0) >= 1.5) workStack.BlurRows(C, C, 320, 200, Trunc(trig::Sin(2 * t) * 15 + 16));
  if (std::fmod(t, 3.0) >= 2.5) workStack.BlurColumns(C, C, 320, 200, Trunc(trig::Cos(2 * t) * 15 + 16));
}

// The canvas jumps by -3..2 pixels each way; the uncovered border is black.
void Shake() {
  workStack.Copy(3, C);
  workStack.Clear(C, 0);
  const int dy = crt::rand() % 6 - 3;
  const int dx = crt::rand() % 6 - 3;
  workStack.BlitOffset(C, 3, dx, dy);
}

void WhiteFlash(double amount) { workStack.CrossFade(C, C, SLOT_WHITE, Trunc(amount)); }

}  // namespace

void ComposeFrame(float time) {
  const double t = time;
  LayerStack& s = workStack;

  ZBuffer::Clear(64000);                                                    // 1
  s.Clear(C, 0);                                                            // 2
  s.Noise(0, 0xafafaf);                                                     // 3
  if (t >= 34) s.Solarize(0, 0, Trunc((trig::Sin(t - 34) + 1) * 127));      // 4
  s.SinePlasma(1, time);                                                    // 5
  if (t >= 28) s.Solarize(1, 1, Trunc((trig::Sin(t - 28) + 1) * 127));      // 6
  if (t < 45)                                                               // 7
    s.Resolve(0)->AddFrom(*s.Resolve(1));
  else
    s.Resolve(0)->XorFrom(*s.Resolve(1));
  s.ZoomSmear(0, static_cast<float>(std::fmod(t, 1.0)));                   // 8
  s.Feedback(1, 0, 3);                                                      // 9
  {                                                                         // 10
    const int h = crt::rand() % 30;
    const int w = crt::rand() % 30;
    const int y = crt::rand() % 180;
    const int x = crt::rand() % 200;
    s.AddRect(2, x, y, w, h, 0xffffff);
  }
  s.ZoomSmear(2, static_cast<float>(std::fmod(3 * t, 2.0)));               // 11
  if (t >= 41) s.EdgeTrace(0, 2);                                           // 12
  s.Resolve(0)->AndFrom(*s.Resolve(2));                                     // 13
  s.Feedback(2, 0, 3);                                                      // 14
  {                                                                         // 15
    const int n = crt::rand() % 3 + 1;
    s.Pixelate(C, 0, 1 << n);
  }
  if (t >= 33.5 && t < 43.98229715026) {                                    // 16
    s.AddScaled(C, 4, Trunc((trig::Cos(trig::Sin(0.37 * t + P) * 4 * t + P) + 1) * 127));
    const int r = crt::rand() % 2;
    if (r * 0.75 <= std::fmod(t, 2.0))
      s.RadialBlur(C, Trunc(trig::Cos(std::fmod(4 * t, 7.0)) * 60 + 110),
                   Trunc(trig::Sin(std::fmod(2.2 * t, 6.0)) * 40 + 120), std::fmod(2 * t, 0.01) - 0.02);
  }
  if (t >= 16.6 && t < 22.2) {                                              // 17
    s.AddScaled(C, 8, 255);
    BlurPair(t);
  }
  if (t < 10.6 || t >= 41.5) BlurPair(t);                                   // 18
  if (t <= 1.0) WhiteFlash((1 - t) * 255);                                  // 19
  if (t >= 21.5 && t <= 22.5) s.Solarize(C, C, Trunc((22.5 - t) * 255));   // 20
  if (t >= 22.0 && t < 23.0) WhiteFlash((23 - t) * 255);                    // 21
  if (t >= 0 && t < 5.3) s.AddScaled(C, 5, 255);                            // 22
  Block3D(time);                                                            // 23
  if (t >= 10.6 && t < 32.5) BlurPair(t);                                   // 24
  if (t >= 0 && t < 32.5) Shake();                                          // 25
  if (t >= 5.3 && t <= 6.3) WhiteFlash((6.3 - t) * 255);                    // 26
  if (t >= 10.6 && t <= 11.6) WhiteFlash((11.6 - t) * 255);                 // 27
  if (t >= 16.6 && t <= 17.6) WhiteFlash((17.6 - t) * 255);                 // 28
  if (t >= 32.5 && t < 44.0) Shake();                                       // 29
  if (t >= 22.0 && t <= 23.0) WhiteFlash(255 - (t - 22) * 255);             // 30
  if (t >= 27.5 && t <= 28.5) WhiteFlash(255 - (t - 27.5) * 255);           // 31
  if (t >= 33.1 && t <= 34.1) WhiteFlash(255 - (t - 33.1) * 255);           // 32
  if (t >= 49.3 && t < 50.3) WhiteFlash(255 - (t - 49.3) * 255);            // 33
  if (t >= 51.5 && t < 62.5) s.SubtractScaled(C, SLOT_WHITE, Trunc((t - 51.5) * 21.25));          // 34
  if (t >= 52.5 && t < 60.5) s.CrossFade(C, C, SLOT_BLACK, Trunc((t - 52.5) * 31.875));          // 35
  if (t >= 60.0 && t < 65.5) s.Clear(C, 0);                                                        // 36
  if (t >= 44.5 && t < 52.5) s.AddScaled(C, 9, Trunc((t - 44.5) * 31.875));                       // 37
  if (t >= 52.5 && t < 55.5) s.AddScaled(C, 9, 255);                                               // 38
  if (t >= 55.5 && t < 65.5) s.AddScaled(C, 9, Trunc(255 - (t - 55.5) * 32));                     // 39
  if (t >= 61.5 && t < 68.5) s.AddScaled(C, 10, Trunc((t - 61.5) * 64));                          // 40
  if (t >= 68.5 && t < 72.5) s.AddScaled(C, 10, Trunc(255 - (t - 68.5) * 64));                    // 41
  if (t >= 72.5 && t < 80.5) s.AddScaled(C, 69, Trunc((t - 72.5) * 127.5));                       // 42
  if (t >= 80.5 && t < 82.5) s.AddScaled(C, 69, Trunc(255 - (t - 80.5) * 127.5));                 // 43
  BlockWordsAndStars(time);                                                                         // 44
  if (t >= 82.0) s.CrossFade(C, C, SLOT_BLACK, Trunc((t - 82) * 32));                              // 45
}
