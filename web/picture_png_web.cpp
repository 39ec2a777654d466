// DecodePng in the browser. The page decodes every PNG of the pack with the browser's own
// decoder before the start-up (pictures.js, decodePicture) and keeps the pixels with the file's
// bytes; this finds the entry whose bytes are these and copies its pixels. Only 8-bit grey
// and RGB pictures without transparency are accepted there: for them the browser's RGBA is
// exact (no premultiplied alpha on the way) and equals what libpng gives, 0x00RRGGBB.
#include <emscripten.h>

#include <cstdlib>

#include "assets/picture_loader.h"

namespace {

// The index of the decoded picture with exactly these bytes, -1 if none; its size in *w, *h.
EM_JS(int, JsFindPicture, (const uint8_t* data, size_t size, int* w, int* h), {
  const found = Module.findPicture(HEAPU8.subarray(data, data + size));
  if (!found) return -1;
  HEAP32[w >> 2] = found.width;
  HEAP32[h >> 2] = found.height;
  return found.index;
});
EM_JS(void, JsCopyPicture, (int index, uint32_t* out), { Module.copyPicture(index, out); });
EM_JS(const char*, JsPictureError, (const uint8_t* data, size_t size), {
  return allocateUTF8(Module.pictureError(HEAPU8.subarray(data, data + size)));
});

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, Image* out, std::string* reason) {
  int width = 0, height = 0;
  const int index = JsFindPicture(data, size, &width, &height);
  if (index < 0) {
    char* why = const_cast<char*>(JsPictureError(data, size));
    *reason = why;
    free(why);
    return false;
  }
  if (static_cast<int64_t>(width) * height > MAX_PICTURE_PIXELS || width <= 0 || height <= 0) {
    *reason = "picture of unusable size";
    return false;
  }
  if (!out->Allocate(width, height)) {
    *reason = "out of memory for a " + std::to_string(width) + "x" + std::to_string(height) + " picture";
    return false;
  }
  JsCopyPicture(index, out->pixels);
  reason->clear();
  return true;
}
