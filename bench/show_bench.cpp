// The whole show as a benchmark: start-up, the four seconds of loading, then the real
// composition, doubling and presentation at a fixed 60 fps step from 0 to 90 s, through the
// headless runner (virtual clock, in-memory presentation, no audio mixing).
//
// Figures:
//   - per frame, CPU time of this thread and wall time from the end of one presented frame
//     to the next (the bench's own work between frames is outside both);
//   - mean, median, p99 and max per phase of the show (cue times) and over the main loop;
//   - per operation: the image operations, the 3D render, the presentation and the doubling
//     (wall time, exclusive of the operations they call), reached through the linker's
//     --wrap (see bench/CMakeLists.txt) so the show itself carries no timing code;
//   - the memory limit: a 256,000-byte memcpy (one 320x200 image) timed in this run gives a
//     bandwidth; every operation counts the bytes it reads and writes; bytes per frame over
//     that bandwidth is the time a frame would take if it only moved its pixels, and
//     mean CPU time over it is the limit ratio;
//   - start-up: the bench re-executes itself once so that "process start" is the moment the
//     program image is loaded (dynamic linking and static set-up included), and the first
//     loading frame presented ends it;
//   - peak RSS (getrusage), and the resident size after the first shown second and at the
//     end, which shows growth.
// The last line is the summary: show: mean_ms= fps= p99_ms= limit_ratio= startup_ms= peak_rss_mb=
//
// Usage: show_bench [--show-dir DIR] [--hash] [--no-ops]
//   --hash    FNV-1a 64 over every shown canvas and frame (proves an optimisation changed
//             no pixel; costs time between frames, which is not counted)
//   --no-ops  no per-operation timing (the wrappers then only count calls and bytes)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/main_loop.h"
#include "app/runner/fnv1a.h"
#include "app/runner/headless_show.h"
#include "app/show_constants.h"
#include "imaging/layer_stack.h"
#include "render3d/object3d.h"

#ifndef INTRO_SHOW_DIR
#define INTRO_SHOW_DIR "."
#endif

namespace {

constexpr const char* START_ENV = "SHOW_BENCH_START_NS";
constexpr int IMAGE_BYTES = 320 * 200 * 4;

int64_t Nanos(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}
int64_t WallNs() { return Nanos(CLOCK_MONOTONIC); }
int64_t CpuNs() { return Nanos(CLOCK_THREAD_CPUTIME_ID); }

// ---- per-operation accounting ---------------------------------------------------------

enum Op {
  OP_COMPOSE, OP_FILL, OP_COPY, OP_CROSSFADE, OP_ADDIMAGE, OP_ADDSCALED, OP_SUBSCALED, OP_SOLARIZE,
  OP_BLITOFFSET, OP_FEEDBACK, OP_ADDRECT, OP_NOISE, OP_EDGETRACE, OP_BLURROWS, OP_BLURCOLUMNS,
  OP_PIXELATE, OP_RADIALBLUR, OP_ZOOMSMEAR, OP_SPRINKLE, OP_PLASMA, OP_SPRITESCALED, OP_ADDFROM,
  OP_XORFROM, OP_ANDFROM, OP_RENDER3D, OP_ZCLEAR, OP_PRESENT, OP_DOUBLING, OP_COUNT
};
const char* const OP_NAMES[OP_COUNT] = {
    "compose (rest)", "Fill", "Copy", "CrossFade", "AddImage", "AddScaled", "SubtractScaled", "Solarize",
    "BlitOffset", "Feedback", "AddRect", "Noise", "EdgeTrace", "BlurRows", "BlurColumns",
    "Pixelate", "RadialBlur", "ZoomSmear", "SprinkleColumn", "SinePlasma", "DrawSpriteScaled", "AddFrom",
    "XorFrom", "AndFrom", "3D render", "ZBuffer::Clear", "presentation", "loop+doubling"};

struct OpTotals {
  int64_t calls = 0;
  int64_t bytes = 0;        // read + written
  int64_t timedCalls = 0;   // calls in frames that ran without being preempted
  int64_t ns = 0;           // their exclusive wall time
};

bool timeOps = true;
bool inShow = false;  // main-loop frames only: loading frames are not in the breakdown
OpTotals totals[OP_COUNT];
int64_t frameBytes = 0;  // bytes of the current frame
// The current frame's wall times and calls: kept only when the frame's wall time is close to
// its CPU time, since a frame that lost the processor to another program would charge that
// time to whichever operation was running.
int64_t frameNs[OP_COUNT];
int64_t frameCalls[OP_COUNT];
int timedFrames = 0;

void EndFrameTimes(bool keep) {
  for (int i = 0; i < OP_COUNT; ++i) {
    if (keep) {
      totals[i].ns += frameNs[i];
      totals[i].timedCalls += frameCalls[i];
    }
    frameNs[i] = 0;
    frameCalls[i] = 0;
  }
  if (keep) ++timedFrames;
}

// Exclusive timing: an operation's time excludes the operations it calls.
struct Frame {
  Op op;
  int64_t start;
  int64_t child;
};
Frame stack[16];
int depth = 0;

struct Scope {
  bool active;
  Scope(Op op, int64_t bytes) : active(inShow) {
    if (!active) return;
    totals[op].calls++;
    totals[op].bytes += bytes;
    frameBytes += bytes;
    if (!timeOps || depth >= 16) {
      active = false;
      return;
    }
    frameCalls[op]++;
    stack[depth++] = {op, WallNs(), 0};
  }
  ~Scope() {
    if (!active) return;
    const Frame f = stack[--depth];
    const int64_t total = WallNs() - f.start;
    frameNs[f.op] += total - f.child;
    if (depth > 0) stack[depth - 1].child += total;
  }
};

int64_t B(LayerStack* s, int index) { return static_cast<int64_t>(s->Resolve(index)->pixelCount) * 4; }

// The gap between the end of one frame's composition and its presentation: the clock tick,
// volume step, canvas placement (its clears are counted as Fill) and the doubling.
int64_t composeEnd = 0;
int64_t gapChild = 0;

}  // namespace

// The linker sends the show's calls of these functions here; __real_ is the function itself.
#define WRAP(ret, name, params, args, op, bytes)     \
  extern "C" ret __real_##name params;               \
  extern "C" ret __wrap_##name params {              \
    Scope scope(op, bytes);                          \
    return __real_##name args;                       \
  }

WRAP(void, _ZN5Image4FillEj, (Image * s, uint32_t c), (s, c), OP_FILL, static_cast<int64_t>(s->pixelCount) * 4)
WRAP(void, _ZN10LayerStack4CopyEii, (LayerStack * s, int d, int a), (s, d, a), OP_COPY, 2 * B(s, a))
WRAP(void, _ZN10LayerStack9CrossFadeEiiii, (LayerStack * s, int d, int a, int b, int m), (s, d, a, b, m),
     OP_CROSSFADE, B(s, a) + B(s, b) + B(s, d))
WRAP(void, _ZN10LayerStack8AddImageEii, (LayerStack * s, int d, int a), (s, d, a), OP_ADDIMAGE, 3 * B(s, a))
WRAP(void, _ZN10LayerStack9AddScaledEiii, (LayerStack * s, int d, int a, int l), (s, d, a, l), OP_ADDSCALED,
     l > 0 ? 3 * B(s, a) : 0)
WRAP(void, _ZN10LayerStack14SubtractScaledEiii, (LayerStack * s, int d, int a, int l), (s, d, a, l), OP_SUBSCALED,
     l > 0 ? 3 * B(s, a) : 0)
WRAP(void, _ZN10LayerStack8SolarizeEiii, (LayerStack * s, int d, int a, int l), (s, d, a, l), OP_SOLARIZE,
     B(s, a) + 2 * B(s, d))
WRAP(void, _ZN10LayerStack10BlitOffsetEiiii, (LayerStack * s, int d, int a, int x, int y), (s, d, a, x, y),
     OP_BLITOFFSET, 2 * B(s, a))
WRAP(void, _ZN10LayerStack8FeedbackEiii, (LayerStack * s, int d, int a, int p), (s, d, a, p), OP_FEEDBACK,
     4 * B(s, d))
WRAP(void, _ZN10LayerStack7AddRectEiiiiij, (LayerStack * s, int d, int x, int y, int w, int h, uint32_t c),
     (s, d, x, y, w, h, c), OP_ADDRECT, 8 * static_cast<int64_t>(std::max(w, 0)) * std::max(h, 0))
WRAP(void, _ZN10LayerStack5NoiseEijRj, (LayerStack * s, int d, uint32_t t, uint32_t& r), (s, d, t, r), OP_NOISE,
     B(s, d))
WRAP(void, _ZN10LayerStack9EdgeTraceEii, (LayerStack * s, int d, int a), (s, d, a), OP_EDGETRACE,
     B(s, a) + 2 * B(s, d))
WRAP(void, _ZN10LayerStack8BlurRowsEiiiii, (LayerStack * s, int a, int d, int w, int h, int r), (s, a, d, w, h, r),
     OP_BLURROWS, 8 * static_cast<int64_t>(w) * h)
WRAP(void, _ZN10LayerStack11BlurColumnsEiiiii, (LayerStack * s, int a, int d, int w, int h, int r),
     (s, a, d, w, h, r), OP_BLURCOLUMNS, 8 * static_cast<int64_t>(w) * h)
WRAP(void, _ZN10LayerStack8PixelateEiii, (LayerStack * s, int d, int a, int b), (s, d, a, b), OP_PIXELATE,
     B(s, a) + B(s, d))
WRAP(void, _ZN10LayerStack10RadialBlurEiiid, (LayerStack * s, int d, int x, int y, double r), (s, d, x, y, r),
     OP_RADIALBLUR, 2 * B(s, d))
WRAP(void, _ZN10LayerStack9ZoomSmearEif, (LayerStack * s, int d, float f), (s, d, f), OP_ZOOMSMEAR, 2 * B(s, d))
WRAP(void, _ZN10LayerStack14SprinkleColumnEiiiifRj,
     (LayerStack * s, int d, int x, int f, int r, float t, uint32_t& g), (s, d, x, f, r, t, g), OP_SPRINKLE, 200 * 8)
WRAP(void, _ZN10LayerStack10SinePlasmaEifR12PlasmaPhases, (LayerStack * s, int d, float t, PlasmaPhases& p),
     (s, d, t, p), OP_PLASMA, B(s, d))
// The zoomed sprite reads and writes the part of its footprint that lies on the canvas.
WRAP(void, _ZN10LayerStack16DrawSpriteScaledEiiiifi,
     (LayerStack * s, int d, int sp, int x, int y, float sc, int l), (s, d, sp, x, y, sc, l), OP_SPRITESCALED,
     [&] {
       const Image* img = s->Resolve(sp);
       const double rows = img->height + static_cast<double>(sc);
       if (l <= 0 || img->height <= 0 || !(rows > 0)) return int64_t{0};
       const double cols = img->width * rows / img->height;
       return static_cast<int64_t>(std::min(rows * cols, static_cast<double>(B(s, d) / 4)) * 8);
     }())
WRAP(void, _ZN5Image7AddFromERKS_, (Image * s, const Image& a), (s, a), OP_ADDFROM,
     3 * static_cast<int64_t>(a.pixelCount) * 4)
WRAP(void, _ZN5Image7XorFromERKS_, (Image * s, const Image& a), (s, a), OP_XORFROM,
     3 * static_cast<int64_t>(a.pixelCount) * 4)
WRAP(void, _ZN5Image7AndFromERKS_, (Image * s, const Image& a), (s, a), OP_ANDFROM,
     3 * static_cast<int64_t>(a.pixelCount) * 4)
// The object covers at most its target once in colour and once in depth.
WRAP(void, _ZN8Object3D6RenderER10LayerStackiii, (Object3D * o, LayerStack& l, int t, int x, int sp),
     (o, l, t, x, sp), OP_RENDER3D, 2 * B(&l, t))
WRAP(void, _ZN7ZBuffer5ClearEi, (int n), (n), OP_ZCLEAR, 4 * static_cast<int64_t>(std::max(n, 0)))

// The composition (its own code between the operations it calls), and the presentation:
// the frame blitted to the headless screen straight from where it lies (read once, written once).
extern "C" void __real__Z12ComposeFrameR9ShowStatef(ShowState& show, float t);
extern "C" void __wrap__Z12ComposeFrameR9ShowStatef(ShowState& show, float t) {
  inShow = true;  // only the main loop composes
  {
    Scope scope(OP_COMPOSE, 0);
    __real__Z12ComposeFrameR9ShowStatef(show, t);
  }
  composeEnd = WallNs();
  gapChild = frameNs[OP_FILL];
}
extern "C" int __real__Z12PresentFramePKjii(const uint32_t* p, int w, int h);
extern "C" int __wrap__Z12PresentFramePKjii(const uint32_t* p, int w, int h) {
  if (inShow) {
    // The doubling: read the canvas, write three quarters of 400 frame rows.
    const int64_t doublingBytes = IMAGE_BYTES + 400LL * 640 * 4 * 3 / 4;
    totals[OP_DOUBLING].calls++;
    totals[OP_DOUBLING].bytes += doublingBytes;
    frameBytes += doublingBytes;
    if (timeOps) {
      frameNs[OP_DOUBLING] += WallNs() - composeEnd - (frameNs[OP_FILL] - gapChild);
      frameCalls[OP_DOUBLING]++;
    }
  }
  Scope scope(OP_PRESENT, 2LL * w * h * 4);
  return __real__Z12PresentFramePKjii(p, w, h);
}

namespace {

// ---- statistics ---------------------------------------------------------------------

struct Sample {
  float time;
  double cpuMs;
  double wallMs;
  int64_t bytes;
};

struct Stats {
  double mean = 0, median = 0, p99 = 0, max = 0;
};

Stats Summarise(std::vector<double> v) {
  Stats s;
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  double sum = 0;
  for (double x : v) sum += x;
  s.mean = sum / v.size();
  s.median = v[v.size() / 2];
  // p99: the smallest value that at least 99% of the frames do not exceed.
  size_t k = (v.size() * 99 + 99) / 100;
  s.p99 = v[std::min(v.size(), std::max<size_t>(k, 1)) - 1];
  s.max = v.back();
  return s;
}

double MemcpyMicros() {
  std::vector<uint8_t> a(IMAGE_BYTES, 1), b(IMAGE_BYTES, 2);
  int64_t best = INT64_MAX;
  for (int i = 0; i < 400; ++i) {
    const int64_t t0 = WallNs();
    std::memcpy(i & 1 ? a.data() : b.data(), i & 1 ? b.data() : a.data(), IMAGE_BYTES);
    const int64_t t = WallNs() - t0;
    best = std::min(best, t);
  }
  volatile uint8_t sink = a[IMAGE_BYTES / 2] + b[IMAGE_BYTES / 3];
  (void)sink;
  return best / 1000.0;
}

long ResidentKb() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  long size = 0, resident = 0;
  const int n = std::fscanf(f, "%ld %ld", &size, &resident);
  std::fclose(f);
  return n == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Start-up is timed from the moment this program image begins to load: the first
  // process only notes the time and replaces itself with a second copy of the program.
  const char* startEnv = std::getenv(START_ENV);
  if (startEnv == nullptr) {
    char value[32];
    std::snprintf(value, sizeof value, "%" PRId64, WallNs());
    setenv(START_ENV, value, 1);
    execv("/proc/self/exe", argv);
    std::perror("show_bench: re-executing itself");
    return 1;
  }
  const int64_t processStart = std::strtoll(startEnv, nullptr, 10);

  std::string dir = INTRO_SHOW_DIR;
  bool hash = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--show-dir") == 0 && i + 1 < argc) {
      dir = argv[++i];
    } else if (std::strcmp(argv[i], "--hash") == 0) {
      hash = true;
    } else if (std::strcmp(argv[i], "--no-ops") == 0) {
      timeOps = false;
    } else {
      std::fprintf(stderr, "usage: show_bench [--show-dir DIR] [--hash] [--no-ops]\n");
      return 2;
    }
  }
  if (chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "show_bench: cannot enter %s (it must hold data.pak and the soundtrack)\n", dir.c_str());
    return 1;
  }

  std::vector<Sample> samples;
  samples.reserve(6000);
  int64_t firstFrameNs = 0;
  int loadingFrames = 0;
  long rssAfterFirstSecond = 0;
  uint64_t h = 0xcbf29ce484222325ull;
  int64_t lastCpu = 0, lastWall = 0;

  HeadlessOptions options;
  options.fps = 60;
  options.withLoading = true;
  options.withAudio = false;
  options.onFrame = [&](const HeadlessFrame& f) {
    const int64_t cpu = CpuNs(), wall = WallNs();
    if (f.frame == nullptr) return true;
    if (firstFrameNs == 0) firstFrameNs = wall;
    if (f.loading) {
      ++loadingFrames;
    } else if (inShow) {
      const double cpuMs = (cpu - lastCpu) / 1e6, wallMs = (wall - lastWall) / 1e6;
      samples.push_back({f.time, cpuMs, wallMs, frameBytes});
      EndFrameTimes(wallMs <= cpuMs * 1.05 + 0.01);
      if (rssAfterFirstSecond == 0 && f.time >= 1.0f) rssAfterFirstSecond = ResidentKb();
    }
    if (hash) {
      h = Fnv1a(h, f.canvas, IMAGE_BYTES);
      h = Fnv1a(h, f.frame, 640 * 480 * 4);
    }
    frameBytes = 0;
    lastCpu = CpuNs();
    lastWall = WallNs();
    return true;
  };
  RunHeadlessShow(options);
  inShow = false;

  const double memcpyUs = MemcpyMicros();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double peakRssMb = usage.ru_maxrss / 1024.0;
  const double startupMs = (firstFrameNs - processStart) / 1e6;

  // Phases between the show's cues (and 0 and the end), then the whole main loop.
  struct Phase {
    std::string name;
    float from, to;
  };
  std::vector<Phase> phases;
  double cueStart = 0.0;
  auto label = [](double a, double b) {
    char text[32];
    std::snprintf(text, sizeof text, "%g-%g", a, b);
    return std::string(text);
  };
  for (int c = 0; c <= CUE_COUNT; ++c) {
    const double end = c < CUE_COUNT ? CUE_TIMES[c] : END_TIME;
    phases.push_back({label(cueStart, end), static_cast<float>(cueStart), c < CUE_COUNT ? static_cast<float>(end) : 1e9f});
    cueStart = end;
  }
  phases.push_back({"all", -1.0f, 1e9f});
  std::printf("show_bench: %zu main-loop frames at 60 fps (+%d loading frames), %s per-operation timing\n",
              samples.size(), loadingFrames, timeOps ? "with" : "without");
  std::printf("%-10s %6s | %8s %8s %8s %8s | %8s %8s %8s %8s | %7s\n", "phase (s)", "frames", "cpu mean", "median",
              "p99", "max", "wall mean", "median", "p99", "max", "MB/frame");
  Stats all{};
  for (const Phase& p : phases) {
    std::vector<double> cpu, wall;
    double bytes = 0;
    for (const Sample& s : samples)
      if (s.time >= p.from && s.time < p.to) {
        cpu.push_back(s.cpuMs);
        wall.push_back(s.wallMs);
        bytes += s.bytes;
      }
    const Stats c = Summarise(cpu), w = Summarise(wall);
    if (p.from < 0) all = c;
    std::printf("%-10s %6zu | %8.3f %8.3f %8.3f %8.3f | %8.3f %8.3f %8.3f %8.3f | %7.2f\n", p.name.c_str(), cpu.size(),
                c.mean, c.median, c.p99, c.max, w.mean, w.median, w.p99, w.max,
                cpu.empty() ? 0.0 : bytes / cpu.size() / 1e6);
  }

  const double frames = samples.empty() ? 1.0 : static_cast<double>(samples.size());
  int64_t totalBytes = 0;
  int64_t totalNs = 0;
  for (const OpTotals& t : totals) {
    totalBytes += t.bytes;
    totalNs += t.ns;
  }
  std::printf("\nper operation (main loop; wall time exclusive of nested operations, from the %d frames "
              "not preempted)\n", timedFrames);
  std::printf("%-18s %9s %10s %10s %7s %10s\n", "operation", "calls", "us/frame", "us/call", "share", "KB/frame");
  std::vector<int> order(OP_COUNT);
  for (int i = 0; i < OP_COUNT; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [](int a, int b) { return totals[a].ns > totals[b].ns; });
  for (int i : order) {
    const OpTotals& t = totals[i];
    if (t.calls == 0) continue;
    const double timed = std::max(timedFrames, 1);
    std::printf("%-18s %9" PRId64 " %10.2f %10.2f %6.1f%% %10.1f\n", OP_NAMES[i], t.calls, t.ns / 1e3 / timed,
                t.timedCalls > 0 ? t.ns / 1e3 / t.timedCalls : 0.0, totalNs > 0 ? 100.0 * t.ns / totalNs : 0.0, t.bytes / 1024.0 / frames);
  }

  const double bytesPerFrame = totalBytes / frames;
  // A memcpy of n bytes reads n and writes n.
  const double bandwidth = 2.0 * IMAGE_BYTES / (memcpyUs * 1e-6);  // bytes per second
  const double limitMs = bytesPerFrame / bandwidth * 1e3;
  const double limitRatio = limitMs > 0 ? all.mean / limitMs : 0.0;
  std::printf("\nmemory: memcpy of %d bytes %.2f us (%.1f GB/s read+write); %.2f MB touched per frame -> "
              "limit %.3f ms per frame; mean CPU is %.1fx that\n",
              IMAGE_BYTES, memcpyUs, bandwidth / 1e9, bytesPerFrame / 1e6, limitMs, limitRatio);
  std::printf("start-up: %.1f ms from process start to the first presented frame\n", startupMs);
  std::printf("memory use: peak RSS %.1f MB; resident %.1f MB after the first shown second, %.1f MB at the end\n",
              peakRssMb, rssAfterFirstSecond / 1024.0, ResidentKb() / 1024.0);
  if (hash) std::printf("frames hash: %016" PRIx64 "\n", h);
  std::printf("show: mean_ms=%.3f fps=%.0f p99_ms=%.3f limit_ratio=%.1f startup_ms=%.0f peak_rss_mb=%.0f\n", all.mean,
              all.mean > 0 ? 1000.0 / all.mean : 0.0, all.p99, limitRatio, startupMs, peakRssMb);
  return 0;
}
