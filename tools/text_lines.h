// The lines of text of a 320x200 picture on black, found from its pixels: bands of rows that
// hold letter pixels. The pictures' letters are filled bright (luminance >= LETTER_LUMA) while
// their glows and decoration stay below it, so the letters alone mark the lines. Used by
// text_readability on the show's canvas and by the content tests on the built pictures.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

constexpr int LETTER_LUMA = 128;  // a letter's pixel
constexpr int GAP_LUMA = 40;      // a dark pixel between letters

// (R + 2G + B) / 4 of a 0x00RRGGBB pixel: the same whether a picture stores red and blue
// swapped or not.
inline int Luma(uint32_t p) { return (static_cast<int>(p >> 16 & 0xFF) + 2 * (p >> 8 & 0xFF) + (p & 0xFF)) / 4; }

struct TextLine {
  int top = 0, bottom = 0;  // rows [top, bottom)
  int left = 0, right = 0;  // columns [left, right)
  std::vector<int> letters;  // pixel indices of the letters
  std::vector<int> gaps;     // dark pixel indices between them, within the band
};

// luma: width * height values. Bands lower than minRows (rules, sparkles) are not text.
inline std::vector<TextLine> FindTextLines(const std::vector<int>& luma, int width, int height, int minRows = 6) {
  std::vector<TextLine> lines;
  auto rowHasLetters = [&](int row) {
    for (int x = 0; x < width; ++x)
      if (luma[row * width + x] >= LETTER_LUMA) return true;
    return false;
  };
  for (int y = 0; y < height;) {
    if (!rowHasLetters(y)) {
      ++y;
      continue;
    }
    TextLine line;
    line.top = y;
    while (y < height && rowHasLetters(y)) ++y;
    line.bottom = y;
    if (line.bottom - line.top < minRows) continue;
    line.left = width;
    for (int r = line.top; r < line.bottom; ++r)
      for (int x = 0; x < width; ++x)
        if (luma[r * width + x] >= LETTER_LUMA) {
          line.letters.push_back(r * width + x);
          line.left = std::min(line.left, x);
          line.right = std::max(line.right, x + 1);
        }
    for (int r = line.top; r < line.bottom; ++r)
      for (int x = line.left; x < line.right; ++x)
        if (luma[r * width + x] < GAP_LUMA) line.gaps.push_back(r * width + x);
    lines.push_back(std::move(line));
  }
  return lines;
}
