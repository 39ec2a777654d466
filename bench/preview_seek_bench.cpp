// The preview's seek: the time from a seek key to its frame being ready to show, for seeks
// across the whole show, through the preview's own session (headless: the show's
// presentation in memory; the window's upload and present, about one display frame, are not
// in the figure).
//
// Phases:
//   - start-up: the show's start-up and loading phase to the start of its main loop;
//   - first pass: every snapshot, as the preview takes them while idle (until it is done, a
//     seek past the furthest snapshot runs the show on from there: at worst this long);
//   - seeks: N random keys (default 2000) from random frames, every snapshot held. Each is
//     timed on the wall clock and in this thread's CPU time: on a machine shared with other
//     jobs the wall time includes waiting for a core, the CPU time does not. The goal is a
//     wall-clock p99 of at most 100 ms.
// Keys: Left, Right, Up, Down, Page Up, Page Down, C, Shift+C, Home, comma, period.
//
// Usage: preview_seek_bench [--show-dir DIR] [--seeks N]
// The last line is the summary:
//   preview_seek: p50_ms= p99_ms= max_ms= cpu_p99_ms= first_pass_s= snapshots= peak_rss_mb=
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/show_constants.h"
#include "preview/preview_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using C = PreviewCommand;

double Ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

struct Figures {
  double p50, p99, max;
};

Figures Percentiles(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, static_cast<size_t>(q * static_cast<double>(ms.size())))]; };
  return {at(0.5), at(0.99), ms.back()};
}

// A fixed sequence, so every run seeks the same way.
uint32_t state = 12345;
uint32_t Next() {
  state = state * 1664525u + 1013904223u;
  return state >> 8;
}

const C KEYS[] = {C::BACK_SECOND, C::FORWARD_SECOND, C::BACK_FIVE,  C::FORWARD_FIVE, C::NEXT_CUE,
                  C::PREVIOUS_CUE, C::HOME,          C::FRAME_BACK, C::FRAME_FORWARD};

double ThreadCpuMs() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

void Seeks(PreviewSession& session, int count, std::vector<double>* wall, std::vector<double>* cpu) {
  const int64_t frames = session.control.lastFrame + 1;
  for (int i = 0; i < count; ++i) {
    session.control.frame = static_cast<int64_t>(Next() % static_cast<uint32_t>(frames));
    session.Seeker().GoTo(session.control.frame);  // standing there first, not timed
    const C key = KEYS[Next() % (sizeof KEYS / sizeof KEYS[0])];
    const double cpu0 = ThreadCpuMs();
    const Clock::time_point start = Clock::now();
    session.Press(key);
    wall->push_back(Ms(start, Clock::now()));
    cpu->push_back(ThreadCpuMs() - cpu0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = INTRO_SHOW_DIR;
  int count = 2000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--show-dir") == 0 && i + 1 < argc) {
      dir = argv[++i];
    } else if (std::strcmp(argv[i], "--seeks") == 0 && i + 1 < argc) {
      count = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: preview_seek_bench [--show-dir DIR] [--seeks N]\n");
      return 2;
    }
  }
  if (chdir(dir.c_str()) != 0) {
    std::perror(dir.c_str());
    return 1;
  }
  PreviewSession session;
  session.control.paused = true;
  const Clock::time_point t0 = Clock::now();
  session.Start(true);
  const Clock::time_point t1 = Clock::now();
  std::printf("start-up to the main loop: %.0f ms\n", Ms(t0, t1));

  const Clock::time_point t2 = Clock::now();
  int64_t stretches = 0;
  while (session.Scout()) ++stretches;
  const double firstPass = Ms(t2, Clock::now()) / 1000;
  std::printf("first pass: %lld stretches in %.2f s, %lld snapshots\n", static_cast<long long>(stretches), firstPass,
              static_cast<long long>(session.Seeker().SnapshotsHeld()));

  std::vector<double> wallMs, cpuMs;
  Seeks(session, count, &wallMs, &cpuMs);
  const Figures wall = Percentiles(wallMs), cpu = Percentiles(cpuMs);
  std::printf("%d seeks, wall: p50 %.1f ms, p99 %.1f ms, max %.1f ms (goal: p99 at most 100 ms)\n", count, wall.p50,
              wall.p99, wall.max);
  std::printf("%d seeks, CPU:  p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", count, cpu.p50, cpu.p99, cpu.max);
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  const long peakMb = usage.ru_maxrss / 1024;
  std::printf("peak RSS: %ld MB\n", peakMb);
  std::printf(
      "preview_seek: p50_ms=%.1f p99_ms=%.1f max_ms=%.1f cpu_p99_ms=%.1f first_pass_s=%.2f snapshots=%lld "
      "peak_rss_mb=%ld\n",
      wall.p50, wall.p99, wall.max, cpu.p99, firstPass, static_cast<long long>(session.Seeker().SnapshotsHeld()), peakMb);
  return 0;
}
