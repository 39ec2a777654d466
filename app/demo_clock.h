// The demo clock: seconds since the start of the current phase, read from the
// performance counter. One clock per process, module-level state.
#pragma once

#include <cstdint>
#include <ctime>

namespace DemoClock {

extern int64_t frequency;
extern int64_t startCount;
extern int64_t nowCount;
extern float time;
extern float previousTime;
extern float delta;
extern int32_t frameCount;
extern clock_t startClock;
extern clock_t endClock;

void Start();
void Tick();
// Records the process clock at the end; the name is kept for the caller's sake only:
// nothing is opened, written or printed.
void StampEnd(const char* name);

}  // namespace DemoClock
