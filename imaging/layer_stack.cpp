// Image allocation and the layer stack's set-up.
#include "imaging/layer_stack.h"

#include <new>

bool Image::Allocate(int w, int h) {
  const int count = w * h;
  uint32_t* buffer = new (std::nothrow) uint32_t[count > 0 ? count : 1];
  uint32_t* table = buffer ? new (std::nothrow) uint32_t[256]() : nullptr;
  if (table == nullptr) {
    delete[] buffer;
    return false;
  }
  width = w;
  height = h;
  pixelCount = count;
  byteSize = pixelCount * 4;
  pixels = buffer;
  bytes = reinterpret_cast<uint8_t*>(pixels);
  Fill(fillColor);
  drawMode = DRAW_OPAQUE;
  palette = table;
  palettised = false;
  return true;
}

void Image::Create(int w, int h, uint32_t color) {
  fillColor = color;
  Allocate(w, h);
}

void Image::Fill(uint32_t color) {
  fillColor = color;
  uint32_t* p = pixels;
  for (int i = 0; i < pixelCount; ++i) p[i] = color;
}

void LayerStack::Setup(int w, int h, uint32_t canvasColor) {
  width = w;
  height = h;
  pixelCount = w * h;
  canvas.Create(w, h, canvasColor);
  black.Create(w, h, 0);
  white.Create(w, h, 0xFFFFFF);
  spare.Create(w, h, 0);
}

// The list grows by exactly one pointer per image; the image records themselves never move.
Image* LayerStack::AppendImage() {
  Image* image = new Image();
  items.push_back(image);
  count = static_cast<int32_t>(items.size());
  return image;
}

void LayerStack::AddBlank(int w, int h, uint32_t color) { AppendImage()->Create(w, h, color); }
