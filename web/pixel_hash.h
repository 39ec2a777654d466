// FNV-1a over an image's size and pixel words: the web edition's picture check prints it for
// every picture both loaders decode, and the two lists must be equal.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint64_t PixelHash(int width, int height, const uint32_t* pixels) {
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](uint32_t word) {
    for (int i = 0; i < 4; ++i) {
      h ^= (word >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  mix(static_cast<uint32_t>(width));
  mix(static_cast<uint32_t>(height));
  for (size_t i = 0, n = static_cast<size_t>(width) * static_cast<size_t>(height); i < n; ++i) mix(pixels[i]);
  return h;
}
