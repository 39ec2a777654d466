// The contact sheet: chosen frames of the show as half-size thumbnails in a grid, each with its
// show time written under it in a small built-in bitmap font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct SheetCell {
  std::string label;
  std::vector<uint32_t> thumbnail;  // SHEET_THUMB_W x SHEET_THUMB_H
};

constexpr int SHEET_THUMB_W = 320, SHEET_THUMB_H = 240, SHEET_COLUMNS = 4;

// A 640x480 frame halved: each output pixel is the mean of a 2x2 block, per channel, so both
// lines the frame's doubling draws count.
std::vector<uint32_t> Thumbnail(const uint32_t* frame);

// Writes text (digits, letters in one case, spaces and . - : ( ) + / = , [ ]; other
// characters are left blank) with its top left at x, y; every font pixel is a scale x scale block of colour. Clipped to the image.
void DrawLabel(uint32_t* pixels, int width, int height, int x, int y, const std::string& text, int scale,
               uint32_t color);

// The grid, SHEET_COLUMNS wide, row after row in the order given.
std::vector<uint32_t> ComposeSheet(const std::vector<SheetCell>& cells, int* width, int* height);
