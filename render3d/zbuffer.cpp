// The depth buffer's storage.
#include "render3d/zbuffer.h"

#include <cstddef>
#include <vector>

namespace ZBuffer {

namespace {
// Owns the depths that entries and size expose; Create refreshes both after assign, which can move
// the storage.
std::vector<int32_t> storage;
}

int32_t* entries = nullptr;
int32_t size = 0;

void Create(int width, int height) {
  const int count = width > 0 && height > 0 ? width * height : 0;
  storage.assign(static_cast<size_t>(count), ZBUFFER_EMPTY);
  entries = storage.data();
  size = count;
}

void Clear(int count) {
  // Before Create, size is 0, so the loop never touches the null entries.
  if (count > size) count = size;
  int32_t* z = entries;
  for (int i = count - 1; i >= 0; --i) z[i] = ZBUFFER_EMPTY;
}

}  // namespace ZBuffer
