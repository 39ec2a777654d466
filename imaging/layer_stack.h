// LayerStack: the images of one working resolution, addressed by a signed index.
//   -1 SLOT_CANVAS, -2 SLOT_BLACK, -3 SLOT_WHITE, -4 SLOT_SPARE, 0..count-1 the appended images.
// A copy of a stack is a shallow record copy: it shares every image and pixel buffer, so
// drawing through a copy draws into the original's images. Nothing is ever released.
//
// The operations are grouped by family, one source file each:
//   layer_stack.cpp  set-up, appending, accessors, clear
//   blend.cpp        copy, cross-fade, add/subtract, solarize, offsets, feedback, rects, noise
//   filters.cpp      edge trace, row/column blurs, pixelate, radial blur, zoom smear
//   generators.cpp   sprinkled columns, sine plasma
//   sprites.cpp      sprite drawing at natural size and zoomed
//   assets/picture_loader.cpp   AddPng
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/image.h"

enum LayerSlot : int {
  SLOT_CANVAS = -1,
  SLOT_BLACK = -2,
  SLOT_WHITE = -3,
  SLOT_SPARE = -4,
};

// A traced operation and its arguments, in the order the operation takes them.
enum LayerOp { OP_BLUR_ROWS, OP_BLUR_COLUMNS, OP_ADD_SCALED, OP_CROSS_FADE, OP_DRAW_SPRITE_SCALED };
struct LayerCall {
  LayerOp op;
  int args[5];       // BlurRows/Columns: src dst width height radius; AddScaled: dst src level;
                     // CrossFade: dst a b amount; DrawSpriteScaled: dst sprite cx cy level
  float scale = 0;   // DrawSpriteScaled's scale
};

// The sine plasma's three phases. They move a step per SinePlasma call; their owner (the show's
// state) keeps them apart from the stacks so that one set serves whichever stack draws.
struct PlasmaPhases {
  float a = 0.0f;
  float b = 0.0f;
  float c = 0.0f;
};

struct LayerStack {
  // Called at the start of the traced operations with what they were given; null in the
  // show. The show tests record a frame's calls through it. Copies of the stack share it.
  void (*trace)(const LayerCall& call) = nullptr;
  std::vector<Image*> items;
  Image canvas;
  Image black;
  Image white;
  Image spare;
  int32_t count = 0;
  uint8_t plasmaRows[480] = {};
  uint8_t plasmaColumns[640] = {};
  int32_t width = 0;
  int32_t height = 0;
  int32_t pixelCount = 0;
  int64_t pictureBytes = 0;  // decoded bytes of the pictures AddPng has loaded, against its budget
  // The white image is filled the first time it is asked for: until then its buffer is
  // untouched zero pages that take no memory (the frame-sized stack never uses its white, a
  // 1.2 MB saving). A copy of the stack shares the buffer, so whichever fills it first fills
  // it for both; a second fill writes the same white.
  bool whiteFilled = false;

  // --- set-up and accessors ---
  void Setup(int width, int height, uint32_t canvasColor);
  void FillWhite();
  Image* AppendImage();
  void AddBlank(int width, int height, uint32_t color);
  // Defined with the picture decoders in assets/picture_loader.cpp: it reads a file and ends
  // the process on a bad picture, which is start-up policy this folder of pure pixel
  // operations does not hold; the stack only declares it so the start-up calls it by its name.
  void AddPng(const char* path);
  void SetDrawMode(int index, int mode) { Resolve(index)->SetDrawMode(mode); }
  void Clear(int dst, uint32_t color) { Resolve(dst)->Fill(color); }

  Image* Resolve(int index) {
    switch (index) {
      case SLOT_CANVAS: return &canvas;
      case SLOT_BLACK: return &black;
      case SLOT_WHITE:
        if (!whiteFilled) FillWhite();
        return &white;
      case SLOT_SPARE: return &spare;
      default: return items[index];
    }
  }
  uint32_t* Pixels(int index) { return Resolve(index)->pixels; }
  int Width(int index) { return Resolve(index)->width; }
  int Height(int index) { return Resolve(index)->height; }
  int PixelCount(int index) { return Resolve(index)->pixelCount; }
  int GetDrawMode(int index) { return Resolve(index)->drawMode; }
  uint32_t* Palette(int index) { return Resolve(index)->palette; }
  bool IsPalettised(int index) { return Resolve(index)->palettised; }

  // --- blending ---
  void Copy(int dst, int src);
  void CrossFade(int dst, int a, int b, int amount);
  void AddImage(int dst, int src);
  void AddScaled(int dst, int src, int level);
  void SubtractScaled(int dst, int src, int level);
  void Solarize(int dst, int src, int level);
  void BlitOffset(int dst, int src, int x, int y);
  void Feedback(int dst, int src, int passes);
  void AddRect(int dst, int x, int y, int w, int h, uint32_t color);
  // Draws from the generator whose state is given (crt_rand.h), leaving it where the draws end.
  void Noise(int dst, uint32_t tint, uint32_t& randState);

  // --- filters and distortions ---
  void EdgeTrace(int dst, int src);
  void BlurRows(int src, int dst, int width, int height, int radius);
  void BlurColumns(int src, int dst, int width, int height, int radius);
  void Pixelate(int dst, int src, int block);
  void RadialBlur(int dst, int cx, int cy, double strength);
  void ZoomSmear(int dst, float factor);

  // --- generators and sprites ---
  // clockTime is the show clock's time (the column's density follows the music).
  void SprinkleColumn(int dst, int x, int freq, int range, float clockTime, uint32_t& randState);
  void SinePlasma(int dst, float time, PlasmaPhases& phases);
  void DrawSprite(int dst, int sprite, int x, int y, int level);
  void DrawSpriteScaled(int dst, int sprite, int cx, int cy, float scale, int level);
};
