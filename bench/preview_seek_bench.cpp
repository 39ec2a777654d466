// The preview's seek: the time from a seek key to its frame being ready to show, for seeks
// across the whole show, through the preview's own session (headless: the show's
// presentation in memory; the window's upload and present, about one display frame, are not
// in the figure).
//
// Phases:
//   - start-up: the show's start-up and loading phase to the start of its main loop;
//   - on demand: seeks before the first pass, each a random key from a random frame (a seek
//     past the furthest snapshot runs the show from there);
//   - first pass: the rest of the snapshots, as the preview takes them while idle;
//   - seeks: 2000 random keys from random frames with every snapshot held. The goal is p99 at
//     most 100 ms.
// Keys: Left, Right, Up, Down, Page Up, Page Down, C, Shift+C, Home, comma, period.
//
// Usage: preview_seek_bench [--show-dir DIR] [--seeks N]
// The last line is the summary: preview_seek: p50_ms= p99_ms= max_ms= first_pass_s= snapshots=
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

std::vector<double> Seeks(PreviewSession& session, int count) {
  std::vector<double> ms;
  const int64_t frames = session.control.lastFrame + 1;
  for (int i = 0; i < count; ++i) {
    session.control.frame = static_cast<int64_t>(Next() % static_cast<uint32_t>(frames));
    session.Seeker().GoTo(session.control.frame);  // standing there first, not timed
    const C key = KEYS[Next() % (sizeof KEYS / sizeof KEYS[0])];
    const Clock::time_point start = Clock::now();
    session.Press(key);
    ms.push_back(Ms(start, Clock::now()));
  }
  return ms;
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

  const Figures demand = Percentiles(Seeks(session, 20));
  std::printf("on demand, 20 seeks before the first pass: p50 %.1f ms, p99 %.1f ms, max %.1f ms (%lld snapshots)\n",
              demand.p50, demand.p99, demand.max, static_cast<long long>(session.Seeker().SnapshotsHeld()));

  const Clock::time_point t2 = Clock::now();
  int64_t scouted = 0;
  while (session.Scout()) ++scouted;
  const double firstPass = Ms(t2, Clock::now()) / 1000;
  std::printf("first pass: %lld frames in %.2f s, %lld snapshots\n", static_cast<long long>(scouted), firstPass,
              static_cast<long long>(session.Seeker().SnapshotsHeld()));

  const Figures seeks = Percentiles(Seeks(session, count));
  std::printf("%d seeks: p50 %.1f ms, p99 %.1f ms, max %.1f ms (goal: p99 at most 100 ms)\n", count, seeks.p50,
              seeks.p99, seeks.max);
  std::printf("preview_seek: p50_ms=%.1f p99_ms=%.1f max_ms=%.1f first_pass_s=%.2f snapshots=%lld\n", seeks.p50,
              seeks.p99, seeks.max, firstPass, static_cast<long long>(session.Seeker().SnapshotsHeld()));
  return 0;
}
