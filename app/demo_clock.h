// The demo clock: seconds since the start of the current phase, read from the
// performance counter. One clock per process, module-level state.
#pragma once

#include <cstdint>

namespace DemoClock {

extern int64_t frequency;
extern int64_t startCount;
extern float time;
// Ticks since the last Start (the web edition reports it as the frames shown).
extern int32_t frameCount;

void Start();
void Tick();

}  // namespace DemoClock
