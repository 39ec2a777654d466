// Anti-aliased text from the DejaVu fonts through FreeType, rendered into coverage masks.
#pragma once

#include <string>

#include "content/raster.h"

enum FontId { FONT_SANS, FONT_BOLD, FONT_CONDENSED_BOLD, FONT_LIGHT, FONT_COUNT };

struct Fonts {
  void* library = nullptr;        // FT_Library
  void* faces[FONT_COUNT] = {};   // FT_Face per FontId
};

// Opens the four faces from the DejaVu font directory (content/fonts, committed with the
// source so that every machine draws the same pictures); false with a reason on failure.
bool LoadFonts(const std::string& directory, Fonts* fonts, std::string* error);
void FreeFonts(Fonts* fonts);

struct TextBlock {
  Mask mask;        // ink width x line height (ascent + descent at this size)
  int baseline = 0; // mask row of the baseline
};

// One line of text at a pixel size; `tracking` adds that many pixels between letters.
TextBlock RenderText(const Fonts& fonts, FontId font, int pixelSize, const std::string& text, float tracking = 0);

// Largest pixel size (at most `maxSize`) whose rendering is at most `maxWidth` wide.
int FitSize(const Fonts& fonts, FontId font, int maxSize, int maxWidth, const std::string& text, float tracking = 0);
