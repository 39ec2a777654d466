// Image allocation and the layer stack's set-up.
#include "imaging/layer_stack.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Zeroed pixels from calloc: a large buffer comes as fresh zero pages from the system, which
// take no memory until something is drawn on them (the frame-sized black, white and spare images
// of the screen stack never are), and a picture about to be decoded into its buffer is not
// cleared first. A failure goes through the new handler as nothrow new's would (the
// start-up's out-of-memory handler ends the run there).
uint32_t* AllocateZeroedPixels(size_t count) {
  for (;;) {
    if (void* p = std::calloc(count, sizeof(uint32_t))) return static_cast<uint32_t*>(p);
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) return nullptr;
    try {
      handler();
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }
}

}  // namespace

// The pixels are released with std::free (nothing in the show releases them).
bool Image::Allocate(int w, int h) {
  const int count = w * h;
  uint32_t* buffer = AllocateZeroedPixels(count > 0 ? static_cast<size_t>(count) : 1);
  uint32_t* table = buffer ? new (std::nothrow) uint32_t[256]() : nullptr;
  if (table == nullptr) {
    std::free(buffer);
    return false;
  }
  width = w;
  height = h;
  pixelCount = count;
  byteSize = pixelCount * 4;
  pixels = buffer;
  bytes = reinterpret_cast<uint8_t*>(pixels);
  if (fillColor != 0) Fill(fillColor);  // zero already
  drawMode = DRAW_OPAQUE;
  palette = table;
  palettised = false;
  return true;
}

void Image::Create(int w, int h, uint32_t color) {
  fillColor = color;
  if (!Allocate(w, h)) throw std::bad_alloc();
}

// The count is read once into a local: a uint32_t store may alias the int32_t member, so a
// loop bound read through `this` would be reloaded after every store and the loop could not
// be vectorised (34 us a 640x480 frame against 5.5 with the local, measured). A colour whose
// four bytes are equal (black, white) is a byte fill.
void Image::Fill(uint32_t color) {
  fillColor = color;
  uint32_t* p = pixels;
  const int n = pixelCount;
  if (n <= 0) return;
  if (color == (color & 0xFFu) * 0x01010101u) {
    std::memset(p, static_cast<int>(color & 0xFFu), static_cast<size_t>(n) * 4);
    return;
  }
  for (int i = 0; i < n; ++i) p[i] = color;
}

void LayerStack::Setup(int w, int h, uint32_t canvasColor) {
  width = w;
  height = h;
  pixelCount = w * h;
  canvas.Create(w, h, canvasColor);
  black.Create(w, h, 0);
  white.Create(w, h, 0);
  whiteFilled = false;
  spare.Create(w, h, 0);
}

void LayerStack::FillWhite() {
  white.Fill(0xFFFFFF);
  whiteFilled = true;
}

// The list grows by exactly one pointer per image; the image records themselves never move.
Image* LayerStack::AppendImage() {
  Image* image = new Image();
  items.push_back(image);
  count = static_cast<int32_t>(items.size());
  return image;
}

void LayerStack::AddBlank(int w, int h, uint32_t color) { AppendImage()->Create(w, h, color); }
