// Image: one 32-bit pixel buffer (0x00RRGGBB words, little-endian: byte 0 blue, 1 green,
// 2 red, 3 the top byte, which holds alpha for pictures that have one), row-major with no
// gaps between rows, plus the shared packed-pixel helpers every operation uses.
#pragma once

#include <cstdint>

enum DrawMode : int32_t {
  DRAW_OPAQUE = 0,
  DRAW_KEYED = 1,
  DRAW_ALPHA = 2,
  DRAW_ADD = 3,
  DRAW_SUBTRACT = 4,
};

// The largest image of the program is the 640x480 frame.
constexpr int MAX_PIXEL_INDEX = 640 * 480 - 1;

struct Image {
  uint32_t fillColor = 0;
  int32_t drawMode = DRAW_ALPHA;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pixelCount = 0;
  int32_t byteSize = 0;
  uint32_t* palette = nullptr;
  bool palettised = false;
  uint32_t* pixels = nullptr;
  uint8_t* bytes = nullptr;

  // Takes the buffer once (std::calloc, so std::free releases it); the size never changes
  // afterwards. Buffers live until the process ends (nothing in the show releases an image). False, with the image left as it
  // was, when there is no memory for it: a failed allocation is the caller's to report, never
  // an exception (in the show the start-up's out-of-memory handler ends the run first).
  [[nodiscard]] bool Allocate(int width, int height);
  // Allocate for an image the program cannot go on without: a failure is std::bad_alloc, as
  // from a plain new (in the show the out-of-memory handler ends the run before that).
  void Create(int width, int height, uint32_t color);
  void Fill(uint32_t color);
  void SetDrawMode(int mode) { drawMode = mode; }

  // Channel-wise combinations of src into this image, visited from the last pixel to the
  // first; the written top byte is 0.
  void AddFrom(const Image& src);
  void XorFrom(const Image& src);
  void AndFrom(const Image& src);
};

// Packed saturating arithmetic on all four bytes of a word at once: a carry (or borrow)
// out of each byte is detected with the high-bit trick and turned into a 0xFF (0x00) mask.
inline uint32_t AddSaturatedWord(uint32_t a, uint32_t b) {
  uint32_t sum = (a & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu);
  uint32_t top = (a ^ b) & 0x80808080u;
  uint32_t carry = ((a & b) | (top & sum)) & 0x80808080u;
  uint32_t mask = (carry >> 7) * 0xFFu;
  return ((sum ^ top) | mask);
}

inline uint32_t SubtractSaturatedWord(uint32_t a, uint32_t b) {
  // Per byte: a - b clamped at 0. diff computed with the borrow isolated in bit 7.
  uint32_t diff = ((a | 0x80808080u) - (b & 0x7F7F7F7Fu)) ^ ((a ^ ~b) & 0x80808080u);
  uint32_t borrow = ((~a & b) | (~(a ^ b) & diff)) & 0x80808080u;
  uint32_t mask = (borrow >> 7) * 0xFFu;
  return diff & ~mask;
}

inline void AddSaturated(uint32_t* pixels, int index, uint32_t value) {
  pixels[index] = AddSaturatedWord(pixels[index], value);
}

// Bounded by the largest image of the program, not by the buffer passed.
inline void SubtractSaturated(uint32_t* pixels, int index, uint32_t value) {
  if (index >= 0 && index <= MAX_PIXEL_INDEX) pixels[index] = SubtractSaturatedWord(pixels[index], value);
}

inline bool InsideRect(int x, int y, int w, int h) { return x >= 0 && x < w && y >= 0 && y < h; }

inline int ClampByte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

// Red, green and blue each times level/256, truncated; the top byte becomes 0.
// Red and blue travel together in one word (mask 0xFF00FF), green apart.
inline uint32_t ScalePixel(uint32_t p, uint32_t level) {
  return (((p & 0xFF00FFu) * level >> 8) & 0xFF00FFu) + (((p & 0xFF00u) * level >> 8) & 0xFF00u);
}

inline int RedOf(uint32_t c) { return (c >> 16) & 0xFF; }
inline int GreenOf(uint32_t c) { return (c >> 8) & 0xFF; }
inline int BlueOf(uint32_t c) { return c & 0xFF; }
