#include "app/main_loop.h"

#include <cmath>

#include "app/demo_clock.h"
#include "app/show_constants.h"
#include "display/gl_window.h"
#include "imaging/simd.h"

#if INTRO_X86_SIMD
#include <emmintrin.h>
#endif

namespace {

// A doubled row writes each canvas pixel into two neighbouring frame pixels; as one
// 64-bit store per pair on little-endian machines.
inline void WritePairs(const uint32_t* src, uint32_t* dst) {
  for (int c = 0; c < CANVAS_WIDTH; ++c) {
    const uint32_t p = src[c];
    dst[2 * c] = p;
    dst[2 * c + 1] = p;
  }
}

inline void WriteEven(const uint32_t* src, uint32_t* dst) {
  for (int c = 0; c < CANVAS_WIDTH; ++c) dst[2 * c] = src[c];
}

inline void WriteOdd(const uint32_t* src, uint32_t* dst) {
  for (int c = 0; c < CANVAS_WIDTH; ++c) dst[2 * c + 1] = src[c];
}

// The picture slides up from row 80 to row 40 over one second, on a frame cleared black.
int SlideTop(double t, double start) { return static_cast<int>(80.0 - (t - start) * 40.0); }

}  // namespace

#if INTRO_X86_SIMD
namespace {

// A doubled row, four canvas pixels at a time: each pixel twice side by side (unpack with
// itself), or into the even or odd frame pixels alone, the others kept (a read, a blend by
// mask and a write of the same words).
void DoubleRowsSse2(const uint32_t* canvas, uint32_t* frame, int top, int phase) {
  const __m128i oddWords = _mm_set_epi32(-1, 0, -1, 0);
  for (int r = 0; r < CANVAS_HEIGHT; ++r) {
    const uint32_t* src = canvas + r * CANVAS_WIDTH;
    uint32_t* even = frame + (top + 2 * r) * FRAME_WIDTH;
    uint32_t* odd = even + FRAME_WIDTH;
    for (int c = 0; c < CANVAS_WIDTH; c += 4) {
      const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + c));
      const __m128i lo = _mm_unpacklo_epi32(p, p), hi = _mm_unpackhi_epi32(p, p);
      __m128i* e = reinterpret_cast<__m128i*>(even + 2 * c);
      __m128i* o = reinterpret_cast<__m128i*>(odd + 2 * c);
      if (phase == 2) {
        _mm_storeu_si128(e, lo);
        _mm_storeu_si128(e + 1, hi);
        _mm_storeu_si128(o, lo);
        _mm_storeu_si128(o + 1, hi);
        continue;
      }
      // Phase 1: even rows in full, odd columns of odd rows; phase 0 the other way round.
      __m128i* full = phase == 1 ? e : o;
      __m128i* part = phase == 1 ? o : e;
      const __m128i keep = phase == 1 ? _mm_andnot_si128(oddWords, _mm_set1_epi32(-1)) : oddWords;
      _mm_storeu_si128(full, lo);
      _mm_storeu_si128(full + 1, hi);
      const __m128i a = _mm_loadu_si128(part), b = _mm_loadu_si128(part + 1);
      _mm_storeu_si128(part, _mm_or_si128(_mm_and_si128(keep, a), _mm_andnot_si128(keep, lo)));
      _mm_storeu_si128(part + 1, _mm_or_si128(_mm_and_si128(keep, b), _mm_andnot_si128(keep, hi)));
    }
  }
}

}  // namespace
#endif

void DoubleCanvas(const uint32_t* canvas, uint32_t* frame, int top, int phase) {
#if INTRO_X86_SIMD
  if (UseSse2() && (phase == 0 || phase == 1)) return DoubleRowsSse2(canvas, frame, top, phase);
#endif
  for (int r = 0; r < CANVAS_HEIGHT; ++r) {
    const uint32_t* src = canvas + r * CANVAS_WIDTH;
    uint32_t* even = frame + (top + 2 * r) * FRAME_WIDTH;
    uint32_t* odd = even + FRAME_WIDTH;
    if (phase == 1) {
      WritePairs(src, even);
      WriteOdd(src, odd);
    } else {
      WriteEven(src, even);
      WritePairs(src, odd);
    }
  }
}

// Phase 2 of the vector rows is the full doubling.
void DoubleCanvasFull(const uint32_t* canvas, uint32_t* frame, int top) {
#if INTRO_X86_SIMD
  if (UseSse2()) return DoubleRowsSse2(canvas, frame, top, 2);
#endif
  for (int r = 0; r < CANVAS_HEIGHT; ++r) {
    const uint32_t* src = canvas + r * CANVAS_WIDTH;
    uint32_t* even = frame + (top + 2 * r) * FRAME_WIDTH;
    WritePairs(src, even);
    WritePairs(src, even + FRAME_WIDTH);
  }
}

// Three slides (the ball's, the last flash's, the logo's), each a second long from its start;
// a slide leaves rows below the picture written, which the ball's and the logo's one-shot
// clears remove (the last flash's are left).
int PlaceCanvas(ShowState& show, float time) {
  const double t = time;
  LayerStack& screen = show.screenStack;
  int& canvasTop = show.canvasTop;
  canvasTop = 40;
  if (t >= BALL_SLIDE_TIME && t < BALL_SLIDE_TIME + 1) {
    screen.Clear(SLOT_CANVAS, 0);
    canvasTop = SlideTop(t, BALL_SLIDE_TIME);
  }
  constexpr double LAST_FLASH = CUE_TIMES[CUE_LAST_FLASH];
  if (t >= LAST_FLASH && t < LAST_FLASH + 1) {
    screen.Clear(SLOT_CANVAS, 0);
    canvasTop = SlideTop(t, LAST_FLASH);
  }
  if (t >= BALL_SLIDE_CLEAR_TIME && t < BALL_SLIDE_CLEAR_TIME + 1 && show.clearPendingAt12 != 0) {
    show.clearPendingAt12 = 0;
    screen.Clear(SLOT_CANVAS, 0);
  }
  if (t >= LOGO_SLIDE_TIME && t < LOGO_SLIDE_TIME + 1) {
    screen.Clear(SLOT_CANVAS, 0);
    canvasTop = SlideTop(t, LOGO_SLIDE_TIME);
  }
  if (t >= LOGO_SLIDE_CLEAR_TIME && t < LOGO_SLIDE_CLEAR_TIME + 1 && show.clearPendingAt35 != 0) {
    show.clearPendingAt35 = 0;
    screen.Clear(SLOT_CANVAS, 0);
  }
  return canvasTop;
}

bool MainLoopStep(ShowState& show, const FrameSteps& steps) {
  uint32_t* frame = show.screenStack.Pixels(SLOT_CANVAS);
  const uint32_t* canvas = show.workStack.Pixels(SLOT_CANVAS);
  show.clock.Tick();
  const float t = show.clock.time;
  if (steps.compose) steps.compose(show, t);
  if (t >= END_TIME) return false;  // composed, but neither doubled nor shown
  if (steps.volumeStep) steps.volumeStep(t);
  PlaceCanvas(show, t);
  show.doublingPhase = (show.doublingPhase - 1) & 1;
  DoubleCanvas(canvas, frame, show.canvasTop, show.doublingPhase);
  PresentFrame(frame, FRAME_WIDTH, FRAME_HEIGHT);
  if (TakeQuitRequest()) show.quit = 1;
  if (steps.presented && *steps.presented) (*steps.presented)(t);
  return !show.quit;
}

void RunMainLoop(ShowState& show, const FrameSteps& steps) {
  while (MainLoopStep(show, steps)) {
  }
}
