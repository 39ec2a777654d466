// FNV-1a over an image's size and pixel words: the web edition's picture check prints it for
// every picture both loaders decode, and the two lists must be equal.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/runner/fnv1a.h"

// The width and height as 32-bit words, then the pixels, all little-endian (as both the
// programs and WebAssembly store them).
inline uint64_t PixelHash(int width, int height, const uint32_t* pixels) {
  const uint32_t size[2] = {static_cast<uint32_t>(width), static_cast<uint32_t>(height)};
  const uint64_t h = Fnv1a(FNV1A_START, size, sizeof size);
  return Fnv1a(h, pixels, static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
}
