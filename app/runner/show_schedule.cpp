/*
 * Finds frame counts by stepping through the clock's own float formula, so rounding matches
 * DemoClock::Tick.
 */
#include "app/runner/show_schedule.h"

#include <cmath>

#include "app/demo_clock.h"
#include "app/main_loop.h"
#include "app/show.h"

// The virtual counter ticks num times a second and a frame advances it den ticks.
float ClockTime(int64_t frames, FrameRate rate) {
  return static_cast<float>(DemoClock::Seconds(frames * rate.den, rate.num));
}

int64_t LoadingFrames(FrameRate rate) {
  int64_t last = 0;
  while (ClockTime(last, rate) < LOADING_TIME) ++last;
  // Counting starts at frame 0, hence one more than the last index.
  return last + 1;
}

int64_t MainLoopFrames(FrameRate rate) {
  int64_t shown = 0;
  while (ClockTime(shown, rate) < END_TIME) ++shown;
  return shown;
}

int64_t FrameAtTime(double t, FrameRate rate) {
  // Halves round away from zero: 0.25 s at 30 fps is 7.5, giving 8.
  return LoadingFrames(rate) + static_cast<int64_t>(std::llround(t * rate.PerSecond()));
}

double TimeOfFrame(int64_t frame, FrameRate rate) { return rate.Seconds(frame - LoadingFrames(rate)); }
