/*
 * Answers both queries from one of three sources, tested in the same order so that count and
 * frequency match: the virtual count, an installed clock, then CLOCK_MONOTONIC.
 */
#include "platform/counter.h"

#include <ctime>

namespace {
bool useVirtual = false;
int64_t virtualFrequency = 0;
int64_t virtualCount = 0;
int64_t (*clockNow)() = nullptr;
int64_t clockFrequency = 0;
}  // namespace

bool QueryPerformanceFrequency(int64_t* frequency) {
  *frequency = useVirtual ? virtualFrequency : clockNow ? clockFrequency : 1000000000;
  // False only when the chosen source was given a frequency of 0.
  return *frequency != 0;
}

bool QueryPerformanceCounter(int64_t* count) {
  if (useVirtual) {
    *count = virtualCount;
    return true;
  }
  if (clockNow) {
    *count = clockNow();
    return true;
  }
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  *count = static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
  return true;
}

void CounterUseVirtual(int64_t frequency) {
  useVirtual = true;
  virtualFrequency = frequency;
  virtualCount = 0;
}

// An installed clock stays in place, so this returns to it, not to the monotonic clock.
void CounterUseReal() { useVirtual = false; }

void CounterUseClock(int64_t (*now)(), int64_t frequency) {
  useVirtual = false;
  clockNow = now;
  clockFrequency = frequency;
}

void CounterAdvance(int64_t ticks) { virtualCount += ticks; }
void CounterSet(int64_t count) { virtualCount = count; }
