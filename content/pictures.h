// The show's full-canvas pictures (320x200) and the picture record shared by the builder.
#pragma once

#include <string>
#include <vector>

#include "content/raster.h"
#include "content/text.h"

constexpr int PICTURE_WIDTH = 320;
constexpr int PICTURE_HEIGHT = 200;

struct Picture {
  std::string name;  // path inside the pack, e.g. "data/title.png"
  Canvas canvas;     // the pixels as stored in the file
  bool word = false; // word pictures are shown with red and blue exchanged
};

// A ring of the given radius and thickness, its colour running from inner at the top to
// outer at the bottom.
void DrawRing(Canvas& canvas, float cx, float cy, float radius, float thickness, Rgb inner, Rgb outer);

// mirtalo, title, compo, end, cred, blank, seeyou, loading: in the order the show loads them.
std::vector<Picture> MakePictures(const Fonts& fonts);
