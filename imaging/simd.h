// Which vector instructions the image operations use, chosen once at run time: AVX2 where the
// processor has it, SSE2 on every x86-64 processor, plain C++ elsewhere. Every path gives the
// same pixels; the plain one is the definition the others are tested against.
//
// INTRO_SIMD=plain|sse2|avx2 in the environment caps the choice (a level the processor lacks
// falls back to the best it has); tests switch levels with SetSimdLevel.
#pragma once

// The vector paths exist on x86 processors with SSE2 (every x86-64 one), and the SSE2 ones
// in WebAssembly built with -msse2 -msimd128, where the compiler's SSE2 header maps each
// intrinsic onto 128-bit WebAssembly vectors (the same lane arithmetic, so the same pixels;
// the web test compares its frames with the programs'). AVX2 is x86 only.
#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define INTRO_X86_SIMD 1
#define INTRO_AVX2 1
#elif defined(__SSE2__) && defined(__wasm_simd128__)
#define INTRO_X86_SIMD 1
#define INTRO_AVX2 0
#else
#define INTRO_X86_SIMD 0
#define INTRO_AVX2 0
#endif

enum SimdLevel : int {
  SIMD_PLAIN = 0,
  SIMD_SSE2 = 1,
  SIMD_AVX2 = 2,
};

namespace simd_detail {
extern int level;  // -1 until first asked
int Detect();
}  // namespace simd_detail

inline int ActiveSimdLevel() {
  const int l = simd_detail::level;
  return l >= 0 ? l : simd_detail::Detect();
}
inline bool UseSse2() { return ActiveSimdLevel() >= SIMD_SSE2; }

// The best level this processor runs.
int BestSimdLevel();
// Sets the level, limited to BestSimdLevel(); returns the level now active.
int SetSimdLevel(int level);
