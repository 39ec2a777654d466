// The process-wide depth buffer of the depth-tested rasterizers: 32-bit signed depths in 24.8
// fixed point (camera z * 256; z is negative in front of the camera, so larger is nearer),
// addressed like the pixels of the image being drawn, entry (x, y) at y * width + x.
#pragma once

#include <cstdint>

constexpr int32_t ZBUFFER_EMPTY = INT32_MIN;  // 0x80000000: accepts every depth

namespace ZBuffer {

extern int32_t* entries;
extern int32_t size;  // number of entries; a target larger than this is not drawn

// Takes width * height entries, all ZBUFFER_EMPTY. A second call replaces the buffer.
void Create(int width, int height);
// Empties the first count entries (at most size).
void Clear(int count);

}  // namespace ZBuffer
