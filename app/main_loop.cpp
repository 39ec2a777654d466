#include "app/main_loop.h"

#include <cmath>

#include "app/demo_clock.h"
#include "app/show_constants.h"
#include "display/gl_window.h"

LayerStack screenStack;
LayerStack workStack;

int canvasTop = 40;
int doublingPhase = 0;
int clearPendingAt12 = 1;
int clearPendingAt35 = 1;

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

void DoubleCanvas(const uint32_t* canvas, uint32_t* frame, int top, int phase) {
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

void DoubleCanvasFull(const uint32_t* canvas, uint32_t* frame, int top) {
  for (int r = 0; r < CANVAS_HEIGHT; ++r) {
    const uint32_t* src = canvas + r * CANVAS_WIDTH;
    uint32_t* even = frame + (top + 2 * r) * FRAME_WIDTH;
    WritePairs(src, even);
    WritePairs(src, even + FRAME_WIDTH);
  }
}

int PlaceCanvas(float time) {
  const double t = time;
  canvasTop = 40;
  if (t >= 11.0 && t < 12.0) {
    screenStack.Clear(SLOT_CANVAS, 0);
    canvasTop = SlideTop(t, 11.0);
  }
  constexpr double LAST_FLASH = CUE_TIMES[CUE_LAST_FLASH];
  if (t >= LAST_FLASH && t < LAST_FLASH + 1) {
    screenStack.Clear(SLOT_CANVAS, 0);
    canvasTop = SlideTop(t, LAST_FLASH);
  }
  if (t >= 12.0 && t < 13.0 && clearPendingAt12 != 0) {
    clearPendingAt12 = 0;
    screenStack.Clear(SLOT_CANVAS, 0);
  }
  if (t >= 33.0 && t < 34.0) {
    screenStack.Clear(SLOT_CANVAS, 0);
    canvasTop = SlideTop(t, 33.0);
  }
  if (t >= 35.0 && t < 36.0 && clearPendingAt35 != 0) {
    clearPendingAt35 = 0;
    screenStack.Clear(SLOT_CANVAS, 0);
  }
  return canvasTop;
}

bool MainLoopStep(const FrameSteps& steps) {
  uint32_t* frame = screenStack.Pixels(SLOT_CANVAS);
  const uint32_t* canvas = workStack.Pixels(SLOT_CANVAS);
  DemoClock::Tick();
  const float t = DemoClock::time;
  if (steps.compose) steps.compose(t);
  if (t >= END_TIME) return false;  // composed, but neither doubled nor shown
  if (steps.volumeStep) steps.volumeStep(t);
  PlaceCanvas(t);
  doublingPhase = (doublingPhase - 1) & 1;
  DoubleCanvas(canvas, frame, canvasTop, doublingPhase);
  PresentFrame(frame, FRAME_WIDTH, FRAME_HEIGHT);
  if (steps.presented) steps.presented(t);
  return !quitRequested;
}

void RunMainLoop(const FrameSteps& steps) {
  while (MainLoopStep(steps)) {
  }
}
