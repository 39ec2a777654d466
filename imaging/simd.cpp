/*
 * Holds one process-wide vector level, detected on first use unless SetSimdLevel, which clamps
 * every choice, has already set it.
 */
#include "imaging/simd.h"

#include <cstdlib>
#include <cstring>

namespace simd_detail {

int level = -1;

int Detect() {
  int want = BestSimdLevel();
  if (const char* env = std::getenv("INTRO_SIMD")) {
    // Any other value, avx2 included, keeps the best level.
    if (std::strcmp(env, "plain") == 0) want = SIMD_PLAIN;
    if (std::strcmp(env, "sse2") == 0) want = SIMD_SSE2;
  }
  return SetSimdLevel(want);
}

}  // namespace simd_detail

int BestSimdLevel() {
#if INTRO_X86_SIMD && !INTRO_AVX2
  return SIMD_SSE2;  // WebAssembly SIMD: the SSE2 paths
#elif INTRO_X86_SIMD
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") ? SIMD_AVX2 : SIMD_SSE2;
#else
  return SIMD_PLAIN;
#endif
}

int SetSimdLevel(int level) {
  const int best = BestSimdLevel();
  // Negatives become 0, so the -1 that triggers detection never returns; 2 where the best is 1
  // gives 1.
  simd_detail::level = level < SIMD_PLAIN ? SIMD_PLAIN : (level > best ? best : level);
  return simd_detail::level;
}
