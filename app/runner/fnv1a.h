// FNV-1a, 64 bits, over bytes: what identifies a frame or a picture in the golden frames, the
// capture tests, the benchmark's pixel check and the web edition's picture check.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint64_t FNV1A_START = 0xcbf29ce484222325ull;

// Continues the hash h over n bytes (start with FNV1A_START).
inline uint64_t Fnv1a(uint64_t h, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 0x100000001b3ull;
  return h;
}

// A picture's pixel words as they lie in memory (little-endian).
inline uint64_t Fnv1a(const uint32_t* pixels, size_t count) { return Fnv1a(FNV1A_START, pixels, count * 4); }
