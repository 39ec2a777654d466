// The program's single random generator: the classic C run-time linear congruential
// generator, state = state * 214013 + 2531011 (mod 2^32), result (state >> 16) & 0x7FFF,
// seed 1 at process start. Every run on every machine draws the same sequence.
// The state is a plain word so that whoever owns a sequence holds it as a value: the show
// keeps its own in its state (app/show_state.h); randState is the process's, which tests and
// tools draw from.
#pragma once

#include <cstdint>

namespace crt {

extern uint32_t randState;

// One draw from the sequence whose state is given.
inline int rand(uint32_t& state) {
  state = state * 214013u + 2531011u;
  return static_cast<int>((state >> 16) & 0x7FFF);
}

inline int rand() { return rand(randState); }

// Tests and tools restart the sequence; the show itself never seeds.
inline void srand(uint32_t seed) { randState = seed; }

}  // namespace crt
