// Times every 2D operation on the 320x200 work stack with the arguments the show uses, and
// prints each one's time next to its ratio to copying one 320x200 image (256,000 bytes)
// with memcpy, measured in the same run. The effect timeline runs 30 to 45 of these per
// frame, so the ratios say how many image copies' worth each one costs.
//
//   build/bench/imaging_bench [--benchmark_filter=...] [--benchmark_min_time=...]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "imaging/layer_stack.h"
#include "platform/crt_rand.h"

namespace {

PlasmaPhases plasma;  // the plasma's phases, carried from call to call as in the show

// Images 0..3 work images, 4 a 320x200 picture, 5 a 100x20 word picture (DRAW_ADD),
// 6 a 16x16 sprite (DRAW_ADD), 7 a 16x16 sprite (DRAW_ALPHA), all random.
LayerStack& Stack() {
  static LayerStack s;
  static bool ready = false;
  if (!ready) {
    s.Setup(320, 200, 0);
    for (int i = 0; i < 5; ++i) s.AddBlank(320, 200, 0);
    s.AddBlank(100, 20, 0);
    s.AddBlank(16, 16, 0);
    s.AddBlank(16, 16, 0);
    std::mt19937 rng(3);
    for (int i = -4; i < s.count; ++i) {
      Image* image = s.Resolve(i);
      if (i == SLOT_WHITE || i == SLOT_BLACK) continue;
      for (int p = 0; p < image->pixelCount; ++p) image->pixels[p] = rng() & 0x00FFFFFF;
    }
    s.SetDrawMode(5, DRAW_ADD);
    s.SetDrawMode(6, DRAW_ADD);
    s.SetDrawMode(7, DRAW_ALPHA);
    ready = true;
  }
  return s;
}

template <typename Op>
void Run(benchmark::State& state, Op op) {
  LayerStack& s = Stack();
  for (auto _ : state) {
    op(s);
    benchmark::ClobberMemory();
  }
}

void BM_Memcpy256K(benchmark::State& state) {
  std::vector<uint32_t> a(64000, 1), b(64000, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), 64000 * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy256K);

#define OP(name, body) \
  void BM_##name(benchmark::State& state) { Run(state, [](LayerStack& s) { body; }); } \
  BENCHMARK(BM_##name)

OP(Copy, s.Copy(3, SLOT_CANVAS));
OP(CrossFade, s.CrossFade(SLOT_CANVAS, SLOT_CANVAS, SLOT_WHITE, 128));
OP(AddImage, s.AddImage(SLOT_CANVAS, 0));
OP(AddScaled, s.AddScaled(SLOT_CANVAS, 4, 200));
OP(SubtractScaled, s.SubtractScaled(SLOT_CANVAS, SLOT_WHITE, 64));
OP(Solarize, s.Solarize(0, 0, 100));
OP(BlitOffset, s.BlitOffset(SLOT_CANVAS, 3, -2, 1));
OP(Feedback3, s.Feedback(1, 0, 3));
OP(AddRect29, s.AddRect(2, 100, 50, 29, 29, 0xFFFFFF));
OP(Noise, s.Noise(0, 0xAFAFAF, crt::randState));
OP(AddFrom, s.Resolve(0)->AddFrom(*s.Resolve(1)));
OP(XorFrom, s.Resolve(0)->XorFrom(*s.Resolve(1)));
OP(AndFrom, s.Resolve(0)->AndFrom(*s.Resolve(2)));
OP(EdgeTrace, s.EdgeTrace(0, 2));
OP(BlurRows1, s.BlurRows(SLOT_CANVAS, SLOT_CANVAS, 320, 200, 1));
OP(BlurRows16, s.BlurRows(SLOT_CANVAS, SLOT_CANVAS, 320, 200, 16));
OP(BlurRows31, s.BlurRows(SLOT_CANVAS, SLOT_CANVAS, 320, 200, 31));
OP(BlurColumns1, s.BlurColumns(SLOT_CANVAS, SLOT_CANVAS, 320, 200, 1));
OP(BlurColumns16, s.BlurColumns(SLOT_CANVAS, SLOT_CANVAS, 320, 200, 16));
OP(BlurColumns31, s.BlurColumns(SLOT_CANVAS, SLOT_CANVAS, 320, 200, 31));
OP(Pixelate2, s.Pixelate(SLOT_CANVAS, 0, 2));
OP(Pixelate4, s.Pixelate(SLOT_CANVAS, 0, 4));
OP(Pixelate8, s.Pixelate(SLOT_CANVAS, 0, 8));
OP(RadialBlur, s.RadialBlur(SLOT_CANVAS, 110, 120, -0.015));
OP(ZoomSmear, s.ZoomSmear(0, 0.5f));
// The ball's trail (0.1: twenty rows by the centre pixel by pixel) and a factor above 1.
OP(ZoomSmear01, s.ZoomSmear(0, 0.1f));
OP(ZoomSmear15, s.ZoomSmear(0, 1.5f));
OP(SinePlasma, s.SinePlasma(1, 0.0f, plasma));
// One star column; the timeline draws 20 per frame.
OP(SprinkleColumn, s.SprinkleColumn(SLOT_CANVAS, 100, 300, 64, 1.0f, crt::randState));
OP(DrawSpriteScaled, s.DrawSpriteScaled(SLOT_CANVAS, 5, 160, 100, 5.0f, 255));
OP(DrawSpriteAdd16, s.DrawSprite(SLOT_CANVAS, 6, 150, 90, 200));
OP(DrawSpriteAlpha16, s.DrawSprite(SLOT_CANVAS, 7, 150, 90, 255));

// Collects each run's time per iteration while printing the usual console output.
struct Collector : benchmark::ConsoleReporter {
  std::vector<std::pair<std::string, double>> times;  // nanoseconds per iteration
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times.emplace_back(r.benchmark_name(), r.GetAdjustedRealTime() *
                                                   (r.time_unit == benchmark::kMicrosecond   ? 1e3
                                                    : r.time_unit == benchmark::kMillisecond ? 1e6
                                                                                             : 1.0));
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  double copy = 0;
  for (auto& [name, ns] : collector.times)
    if (name == "BM_Memcpy256K") copy = ns;
  std::printf("\n%-22s %12s %10s\n", "operation (320x200)", "time (us)", "x memcpy");
  for (auto& [name, ns] : collector.times) {
    if (copy > 0)
      std::printf("%-22s %12.2f %10.2f\n", name.c_str() + 3, ns / 1e3, ns / copy);
    else
      std::printf("%-22s %12.2f %10s\n", name.c_str() + 3, ns / 1e3, "(no copy run)");
  }
  benchmark::Shutdown();
  return 0;
}
