// The high-resolution performance counter. The real source is the monotonic clock in
// nanoseconds; the virtual source is advanced by hand, so tests and the capture tool can
// run the show frame-exactly without sleeping.
#pragma once

#include <cstdint>

bool QueryPerformanceFrequency(int64_t* frequency);
bool QueryPerformanceCounter(int64_t* count);

// Switches to the virtual source with the given frequency; its count starts at 0.
void CounterUseVirtual(int64_t frequency);
void CounterUseReal();
// Switches the real source to another clock: now() in ticks of the given frequency (the web
// edition counts on the audio clock). A null now() goes back to the monotonic clock.
void CounterUseClock(int64_t (*now)(), int64_t frequency);
void CounterAdvance(int64_t ticks);
void CounterSet(int64_t count);
