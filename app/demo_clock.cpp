#include "app/demo_clock.h"

#include "platform/counter.h"

void DemoClock::Start() {
  time = 0.0f;
  frameCount = 0;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&startCount);
}

void DemoClock::Tick() {
  int64_t nowCount = 0;
  QueryPerformanceCounter(&nowCount);
  frameCount += 1;
  // Without a counter (frequency 0) time stays where it is rather than dividing by zero.
  if (frequency != 0) time = static_cast<float>(Seconds(nowCount - startCount, frequency));
}
