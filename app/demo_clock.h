// The demo clock: seconds since the start of the current phase, read from the
// performance counter. A value: the show's state holds one (app/show_state.h).
#pragma once

#include <cstdint>
#include <ctime>

struct DemoClock {
  int64_t frequency = 0;
  int64_t startCount = 0;
  int64_t nowCount = 0;
  float time = 0.0f;
  float previousTime = 0.0f;
  float delta = 0.0f;
  int32_t frameCount = 0;
  clock_t startClock = 0;
  clock_t endClock = 0;

  void Start();
  void Tick();
  // The clock's reading `ticks` counter ticks after its start at `frequency` ticks a second
  // (what Tick computes; the frame schedule reads the same formula).
  static double Seconds(int64_t ticks, int64_t frequency) {
    return static_cast<double>(ticks) / static_cast<double>(frequency);
  }
  // Records the process clock at the end; the name is kept for the caller's sake only:
  // nothing is opened, written or printed.
  void StampEnd(const char* name);
};
