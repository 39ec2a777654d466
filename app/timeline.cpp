// The effect timeline: the fixed list of steps that composes the 320x200 canvas for time
// t. Every window and formula is evaluated in double precision on t; trunc is the
// conversion toward zero; the generator is drawn at its steps in the order given, in every
// frame whose window is open. The work images, the cue times and every other time, each
// written from the cue it belongs to, are named in app/show_constants.h.
#include <cmath>

#include "app/main_loop.h"
#include "app/show.h"
#include "imaging/trig.h"
#include "platform/crt_rand.h"

namespace {

// Rebuilds the canvas from black for each frame: noise, plasma and rectangles are mixed in work
// images and pixelated onto it, then pictures, blurs, the 3D object, flashes, fades, words and
// stars follow in step order. A step works on whatever the earlier ones left, so moving one
// changes what it affects. The rectangle image and the generator state carry over between frames,
// so the result depends on the frames composed before it as well as on the time.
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
constexpr double FL = CUE_FLASH_LENGTH;

inline int Trunc(double v) { return static_cast<int>(v); }

// Radius swings between 1 and 31.
void BlurPair(LayerStack& workStack, double t) {
  // Rows blur in the last half second of every two, columns in the last half second of every
  // three. At t = 5.5 both tests pass, and the columns work on the blurred rows.
  if (std::fmod(t, 2.0) >= 1.5) workStack.BlurRows(C, C, 320, 200, Trunc(trig::Sin(2 * t) * 15 + 16));
  if (std::fmod(t, 3.0) >= 2.5) workStack.BlurColumns(C, C, 320, 200, Trunc(trig::Cos(2 * t) * 15 + 16));
}

// The canvas jumps by -3..2 pixels each way; the uncovered border is black.
void Shake(LayerStack& workStack, uint32_t& randState) {
  workStack.Copy(IMAGE_SHAKE, C);
  workStack.Clear(C, 0);
  // Separate statements fix the order of the two draws; as arguments of one call their order would
  // be unspecified.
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
  // Inside its own initialiser each name already means the new variable, so :: is needed to reach
  // the function of the same name.
  const auto BlurPair = [&s](double at) { ::BlurPair(s, at); };
  const auto Shake = [&s, &randState]() { ::Shake(s, randState); };
  const auto WhiteFlash = [&s](double amount) { ::WhiteFlash(s, amount); };

  // 1, the depth buffer's clear: in Block3D, just before the render, the only reader
  s.Clear(C, 0);                                                            // 2
  s.Noise(IMAGE_NOISE, 0xafafaf, randState);                                // 3
  // The sine is 0 when this window opens, so the amount begins at 127 and then swings between 0
  // and 254.
  if (t >= NOISE_SOLARIZE_TIME)                                             // 4
    s.Solarize(IMAGE_NOISE, IMAGE_NOISE, Trunc((trig::Sin(t - NOISE_SOLARIZE_TIME) + 1) * 127));
  s.SinePlasma(IMAGE_PLASMA, time, show.plasma);                            // 5
  if (t >= PLASMA_SOLARIZE_TIME)                                            // 6
    s.Solarize(IMAGE_PLASMA, IMAGE_PLASMA, Trunc((trig::Sin(t - PLASMA_SOLARIZE_TIME) + 1) * 127));
  if (t < NOISE_XOR_TIME)                                                   // 7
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
  if (t >= EDGE_TRACE_TIME) s.EdgeTrace(IMAGE_NOISE, IMAGE_RECTS);          // 12
  s.Resolve(IMAGE_NOISE)->AndFrom(*s.Resolve(IMAGE_RECTS));                 // 13
  s.Feedback(IMAGE_RECTS, IMAGE_NOISE, 3);                                  // 14
  {                                                                         // 15
    // n is 1 to 3, so the size passed is 2, 4 or 8: a draw of 5 gives 5 % 3 + 1 = 3, and 1 << 3 =
    // 8.
    const int n = crt::rand(randState) % 3 + 1;
    s.Pixelate(C, IMAGE_NOISE, 1 << n);
  }
  if (t >= LOGO_SHOWN_TIME && t < LOGO_END_TIME) {                         // 16
    s.AddScaled(C, IMAGE_LOGO, Trunc((trig::Cos(trig::Sin(0.37 * t + P) * 4 * t + P) + 1) * 127));
    const int r = crt::rand(randState) % 2;
    // With r = 0 the blur runs at any time; with r = 1 it waits until 0.75 s into each two-second
    // period. At t = 20.5 the remainder is 0.5, so the draw decides whether that frame is blurred.
    if (r * 0.75 <= std::fmod(t, 2.0))
      s.RadialBlur(C, Trunc(trig::Cos(std::fmod(4 * t, 7.0)) * 60 + 110),
                   Trunc(trig::Sin(std::fmod(2.2 * t, 6.0)) * 40 + 120), std::fmod(2 * t, 0.01) - 0.02);
  }
  if (t >= COMPETITIONS && t < SECOND_WORDS) {                              // 17
    s.AddScaled(C, IMAGE_COMPETITIONS, 255);
    BlurPair(t);
  }
  if (t < BALL || t >= BLUR_RETURN_TIME) BlurPair(t);                      // 18
  if (t <= FL) WhiteFlash((FL - t) * 255);                                  // 19
  if (t >= FLASH_SOLARIZE_START && t <= FLASH_SOLARIZE_END)                 // 20
    s.Solarize(C, C, Trunc((FLASH_SOLARIZE_END - t) * 255));
  // Step 30 flashes for the same cue again after the 3D block, so the canvas is blended with white
  // twice in these frames.
  if (t >= FLASH && t < FLASH + FL) WhiteFlash((FLASH + FL - t) * 255);     // 21
  if (t >= 0 && t < WORDS) s.AddScaled(C, IMAGE_TITLE, 255);                // 22
  Block3D(show, time);                                                      // 23
  // Comes after the 3D block so that the object is blurred together with the background.
  if (t >= BALL && t < SHAKE_SWITCH_TIME) BlurPair(t);                      // 24
  // Here the shake precedes the flashes of steps 26 to 28, which then lighten its black border
  // too. From SHAKE_SWITCH_TIME on, step 29 shakes after them instead.
  if (t >= 0 && t < SHAKE_SWITCH_TIME) Shake();                             // 25
  if (t >= WORDS && t <= WORDS + FL) WhiteFlash((WORDS + FL - t) * 255);    // 26
  if (t >= BALL && t <= BALL + FL) WhiteFlash((BALL + FL - t) * 255);       // 27
  if (t >= COMPETITIONS && t <= COMPETITIONS + FL)                         // 28
    WhiteFlash((COMPETITIONS + FL - t) * 255);
  if (t >= SHAKE_SWITCH_TIME && t < SHAKE_END_TIME) Shake();                // 29
  // This form starts at 255 whatever FL is, while (cue + FL - t) * 255 ends at 0 whatever FL is;
  // the two agree only when FL is 1.
  if (t >= FLASH && t <= FLASH + FL) WhiteFlash(255 - (t - FLASH) * 255);   // 30
  if (t >= THIRD_WORDS && t <= THIRD_WORDS + FL)                           // 31
    WhiteFlash(255 - (t - THIRD_WORDS) * 255);
  if (t >= LOGO && t <= LOGO + FL) WhiteFlash(255 - (t - LOGO) * 255);      // 32
  if (t >= LAST_FLASH && t < LAST_FLASH + FL)                              // 33
    WhiteFlash(255 - (t - LAST_FLASH) * 255);
  // The amount of white taken off grows by 21.25 a second: 85 after 4 s, 255 after 12 s.
  if (t >= WHITEN_START && t < WHITEN_END)                                  // 34
    s.SubtractScaled(C, SLOT_WHITE, Trunc((t - WHITEN_START) * 21.25));
  // Reaches 255 after 8 s; at 4 s the product is 127.5, which truncates to 127.
  if (t >= CLOSING_FADE && t < DARKEN_END)                                  // 35
    s.CrossFade(C, C, SLOT_BLACK, Trunc((t - CLOSING_FADE) * 31.875));
  // Wipes the canvas but not the work images, which have already advanced for this frame; the
  // pictures of the later steps are then added to black.
  if (t >= BLACK_START && t < BLACK_END) s.Clear(C, 0);                     // 36
  if (t >= FACTS && t < CLOSING_FADE)                                       // 37
    s.AddScaled(C, IMAGE_FACTS, Trunc((t - FACTS) * 31.875));
  if (t >= CLOSING_FADE && t < FACTS_FADE_OUT_TIME)                         // 38
    s.AddScaled(C, IMAGE_FACTS, 255);
  if (t >= FACTS_FADE_OUT_TIME && t < BLACK_END)                            // 39
    s.AddScaled(C, IMAGE_FACTS, Trunc(255 - (t - FACTS_FADE_OUT_TIME) * 32));
  if (t >= CREDITS_IN_TIME && t < CREDITS_OUT_TIME)                         // 40
    s.AddScaled(C, IMAGE_CREDITS, Trunc((t - CREDITS_IN_TIME) * 64));
  if (t >= CREDITS_OUT_TIME && t < FAREWELL_IN_TIME)                        // 41
    s.AddScaled(C, IMAGE_CREDITS, Trunc(255 - (t - CREDITS_OUT_TIME) * 64));
  if (t >= FAREWELL_IN_TIME && t < FAREWELL_OUT_TIME)                       // 42
    s.AddScaled(C, IMAGE_FAREWELL, Trunc((t - FAREWELL_IN_TIME) * 127.5));
  if (t >= FAREWELL_OUT_TIME && t < FAREWELL_GONE_TIME)                     // 43
    s.AddScaled(C, IMAGE_FAREWELL, Trunc(255 - (t - FAREWELL_OUT_TIME) * 127.5));
  // Drawn after the fades and the clear above, so words and stars keep their full strength over a
  // darkened canvas. Only step 45 dims them.
  BlockWordsAndStars(show, time);                                           // 44
  // Has to stay last to take everything on the canvas to black together; 4 s in, the amount is
  // 128.
  if (t >= FINAL_FADE_START)                                                // 45
    s.CrossFade(C, C, SLOT_BLACK, Trunc((t - FINAL_FADE_START) * 32));
}
