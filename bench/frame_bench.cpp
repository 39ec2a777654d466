// Cost per frame of the canvas doubling and of presenting a frame headless.
//   build/bench/frame_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "app/main_loop.h"
#include "display/gl_window.h"

namespace {

void BM_DoubleCanvas(benchmark::State& state) {
  std::vector<uint32_t> canvas(CANVAS_WIDTH * CANVAS_HEIGHT, 0x123456), frame(FRAME_WIDTH * FRAME_HEIGHT);
  int phase = 0;
  for (auto _ : state) {
    // Starting from 0, the phase runs 1, 0, 1, 0 (-1 & 1 is 1), so the timing averages both
    // values.
    phase = (phase - 1) & 1;
    DoubleCanvas(canvas.data(), frame.data(), 40, phase);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DoubleCanvas);

void BM_DoubleCanvasFull(benchmark::State& state) {
  std::vector<uint32_t> canvas(CANVAS_WIDTH * CANVAS_HEIGHT, 0x123456), frame(FRAME_WIDTH * FRAME_HEIGHT);
  for (auto _ : state) {
    // No phase is passed here, so each iteration repeats the same call on the same input.
    DoubleCanvasFull(canvas.data(), frame.data(), 40);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DoubleCanvasFull);

void BM_PresentFrameHeadless(benchmark::State& state) {
  // The final 0 keeps a driver already set in the environment; "dummy" is only the fallback.
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  DirectDrawUseHeadless(true);
  // Static because the library may call this function several times while settling the iteration
  // count; the window is built once, outside the timed loop.
  static GLWindow window("bench", FRAME_WIDTH, FRAME_HEIGHT, 0);
  std::vector<uint32_t> frame(FRAME_WIDTH * FRAME_HEIGHT, 0x654321);
  for (auto _ : state) PresentFrame(frame.data(), FRAME_WIDTH, FRAME_HEIGHT);
}
BENCHMARK(BM_PresentFrameHeadless);

}  // namespace

BENCHMARK_MAIN();
