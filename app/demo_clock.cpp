#include "app/demo_clock.h"

#include "platform/counter.h"

void DemoClock::Start() {
  previousTime = delta = time = 0.0f;
  frameCount = 0;
  endClock = 0;
  startClock = 0;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&startCount);
  startClock = clock();
}

void DemoClock::Tick() {
  QueryPerformanceCounter(&nowCount);
  previousTime = time;
  frameCount += 1;
  // Without a counter (frequency 0) time stays where it is rather than dividing by zero.
  double quotient = frequency != 0 ? Seconds(nowCount - startCount, frequency) : static_cast<double>(time);
  time = static_cast<float>(quotient);
  delta = static_cast<float>(quotient - previousTime);
}

void DemoClock::StampEnd(const char* /*name*/) { endClock = clock(); }
