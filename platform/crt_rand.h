// The program's single random generator: the classic C run-time linear congruential
// generator, state = state * 214013 + 2531011 (mod 2^32), result (state >> 16) & 0x7FFF,
// seed 1 at process start. Every run on every machine draws the same sequence.
#pragma once

#include <cstdint>

namespace crt {

extern uint32_t randState;

inline int rand() {
  randState = randState * 214013u + 2531011u;
  return static_cast<int>((randState >> 16) & 0x7FFF);
}

// Tests and tools restart the sequence; the show itself never seeds.
inline void srand(uint32_t seed) { randState = seed; }

}  // namespace crt
