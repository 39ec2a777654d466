// The demo clock: seconds since the start of the current phase, read from the
// performance counter. A value: the show's state holds one (app/show_state.h).
#pragma once

#include <cstdint>

struct DemoClock {
  int64_t frequency = 0;
  int64_t startCount = 0;
  float time = 0.0f;
  // Ticks since the last Start (the web edition reports it as the frames shown).
  int32_t frameCount = 0;

  void Start();
  void Tick();
  // The clock's reading `ticks` counter ticks after its start at `frequency` ticks a second
  // (what Tick computes; the frame schedule reads the same formula).
  static double Seconds(int64_t ticks, int64_t frequency) {
    return static_cast<double>(ticks) / static_cast<double>(frequency);
  }
};
