#include "app/demo_clock.h"

#include "platform/counter.h"

namespace DemoClock {

int64_t frequency = 0;
int64_t startCount = 0;
float time = 0.0f;
int32_t frameCount = 0;

void Start() {
  time = 0.0f;
  frameCount = 0;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&startCount);
}

void Tick() {
  int64_t nowCount = 0;
  QueryPerformanceCounter(&nowCount);
  frameCount += 1;
  // Without a counter (frequency 0) time stays where it is rather than dividing by zero.
  if (frequency != 0)
    time = static_cast<float>(static_cast<double>(nowCount - startCount) / static_cast<double>(frequency));
}

}  // namespace DemoClock
