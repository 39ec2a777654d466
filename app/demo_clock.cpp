#include "app/demo_clock.h"

#include "platform/counter.h"

namespace DemoClock {

int64_t frequency = 0;
int64_t startCount = 0;
int64_t nowCount = 0;
float time = 0.0f;
float previousTime = 0.0f;
float delta = 0.0f;
int32_t frameCount = 0;
clock_t startClock = 0;
clock_t endClock = 0;

void Start() {
  previousTime = delta = time = 0.0f;
  frameCount = 0;
  endClock = 0;
  startClock = 0;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&startCount);
  startClock = clock();
}

void Tick() {
  QueryPerformanceCounter(&nowCount);
  previousTime = time;
  frameCount += 1;
  // Without a counter (frequency 0) time stays where it is rather than dividing by zero.
  double quotient = frequency != 0 ? static_cast<double>(nowCount - startCount) / static_cast<double>(frequency)
                                   : static_cast<double>(time);
  time = static_cast<float>(quotient);
  delta = static_cast<float>(quotient - previousTime);
}

void StampEnd(const char* /*name*/) { endClock = clock(); }

}  // namespace DemoClock
