/*
 * Averages 640x480 frames down to thumbnails and copies them into a grid on one dark image, with a
 * line of bitmap text under each. Thumbnail returns the size that ComposeSheet takes for granted
 * in a cell. ComposeSheet lays out the grid and calls DrawLabel, which also works alone on an
 * image of another size.
 */
#include "tools/contact_sheet.h"

namespace {

constexpr int MARGIN = 12;
constexpr int FONT_SCALE = 3;
// The text starts 5 pixels under the thumbnail and is 15 high, which leaves 4 before the margin.
constexpr int LABEL_H = 5 * FONT_SCALE + 9;  // the glyphs and space around them
constexpr uint32_t BACKGROUND = 0x202020, INK = 0xE8E8E8;

// 3x5 glyphs, one row a number, bit 2 the left column.
struct Glyph {
  char c;
  unsigned char rows[5];
};
// The '7' is 7, 1, 2, 2, 2: a full top row, the right column once, then the middle one three
// times. A space has no entry, so GlyphFor returns nullptr for it.
constexpr Glyph FONT[] = {
    {'0', {7, 5, 5, 5, 7}}, {'1', {2, 6, 2, 2, 7}}, {'2', {7, 1, 7, 4, 7}}, {'3', {7, 1, 7, 1, 7}},
    {'4', {5, 5, 7, 1, 1}}, {'5', {7, 4, 7, 1, 7}}, {'6', {7, 4, 7, 5, 7}}, {'7', {7, 1, 2, 2, 2}},
    {'8', {7, 5, 7, 5, 7}}, {'9', {7, 5, 7, 1, 7}}, {'.', {0, 0, 0, 0, 2}}, {'-', {0, 0, 7, 0, 0}},
    {':', {0, 2, 0, 2, 0}}, {'s', {0, 7, 4, 3, 6}}, {'g', {7, 5, 7, 1, 6}}, {'e', {7, 5, 7, 4, 7}},
    {'n', {0, 6, 5, 5, 5}}, {'t', {2, 7, 2, 2, 3}}, {'l', {6, 2, 2, 2, 7}}, {'a', {2, 5, 7, 5, 5}},
    {'b', {6, 5, 6, 5, 6}}, {'c', {3, 4, 4, 4, 3}}, {'d', {6, 5, 5, 5, 6}}, {'f', {7, 4, 6, 4, 4}},
    {'h', {5, 5, 7, 5, 5}}, {'i', {7, 2, 2, 2, 7}}, {'j', {1, 1, 1, 5, 2}}, {'k', {5, 5, 6, 5, 5}},
    {'m', {5, 7, 7, 5, 5}}, {'o', {2, 5, 5, 5, 2}}, {'p', {6, 5, 6, 4, 4}}, {'q', {2, 5, 5, 6, 3}},
    {'r', {6, 5, 6, 5, 5}}, {'u', {5, 5, 5, 5, 7}}, {'v', {5, 5, 5, 5, 2}}, {'w', {5, 5, 7, 7, 5}},
    {'x', {5, 5, 2, 5, 5}}, {'y', {5, 5, 2, 2, 2}}, {'z', {7, 1, 2, 4, 7}}, {'(', {1, 2, 2, 2, 1}},
    {')', {4, 2, 2, 2, 4}}, {'+', {0, 2, 7, 2, 0}}, {'/', {1, 1, 2, 4, 4}}, {'=', {0, 7, 0, 7, 0}},
    {',', {0, 0, 0, 2, 4}}, {'[', {6, 4, 4, 4, 6}}, {']', {3, 1, 1, 1, 3}},
};

// Capitals are drawn as the small letters.
const Glyph* GlyphFor(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const Glyph& g : FONT)
    if (g.c == c) return &g;
  return nullptr;
}

}  // namespace

std::vector<uint32_t> Thumbnail(const uint32_t* frame) {
  std::vector<uint32_t> out(static_cast<size_t>(SHEET_THUMB_W) * SHEET_THUMB_H);
  for (int y = 0; y < SHEET_THUMB_H; ++y)
    for (int x = 0; x < SHEET_THUMB_W; ++x) {
      // The row length is fixed at 640; the last thumbnail pixel reads rows 478 and 479.
      const uint32_t* p = frame + (y * 2) * 640 + x * 2;
      const uint32_t q[4] = {p[0], p[1], p[640], p[641]};
      uint32_t pixel = 0;
      // Without the added 2, channel values 10, 11, 11, 11 would give 43 / 4 = 10 instead of 45 /
      // 4 = 11. The largest sum, 1022, still gives 255, so no channel spills into the next.
      for (int shift = 0; shift < 24; shift += 8) {
        uint32_t sum = 2;  // rounds the mean to nearest
        for (uint32_t v : q) sum += (v >> shift) & 0xFF;
        pixel |= (sum / 4) << shift;
      }
      out[static_cast<size_t>(y) * SHEET_THUMB_W + x] = pixel;
    }
  return out;
}

void DrawLabel(uint32_t* pixels, int width, int height, int x, int y, const std::string& text, int scale,
               uint32_t color) {
  for (size_t i = 0; i < text.size(); ++i) {
    const Glyph* g = GlyphFor(text[i]);
    // A skipped character still uses up its place, because left is computed from i: 12 pixels at
    // scale 3.
    if (!g) continue;
    const int left = x + static_cast<int>(i) * 4 * scale;  // 3 columns and one of space
    for (int row = 0; row < 5 * scale; ++row)
      for (int col = 0; col < 3 * scale; ++col) {
        if (!((g->rows[row / scale] >> (2 - col / scale)) & 1)) continue;
        const int px = left + col, py = y + row;
        // Without the test on px, text past the right edge would reappear on the left, one row
        // down.
        if (px >= 0 && px < width && py >= 0 && py < height) pixels[py * width + px] = color;
      }
  }
}

std::vector<uint32_t> ComposeSheet(const std::vector<SheetCell>& cells, int* width, int* height) {
  // Rounded up: 5 cells take 2 rows. With no cells the sheet is just a 12-pixel strip of
  // background.
  const int rows = (static_cast<int>(cells.size()) + SHEET_COLUMNS - 1) / SHEET_COLUMNS;
  const int pitchX = SHEET_THUMB_W + MARGIN, pitchY = SHEET_THUMB_H + LABEL_H + MARGIN;
  *width = MARGIN + SHEET_COLUMNS * pitchX;
  *height = MARGIN + rows * pitchY;
  std::vector<uint32_t> sheet(static_cast<size_t>(*width) * *height, BACKGROUND);
  for (size_t i = 0; i < cells.size(); ++i) {
    const int left = MARGIN + static_cast<int>(i % SHEET_COLUMNS) * pitchX;
    const int top = MARGIN + static_cast<int>(i / SHEET_COLUMNS) * pitchY;
    for (int y = 0; y < SHEET_THUMB_H; ++y)
      for (int x = 0; x < SHEET_THUMB_W; ++x)
        sheet[static_cast<size_t>(top + y) * *width + left + x] = cells[i].thumbnail[y * SHEET_THUMB_W + x];
    DrawLabel(sheet.data(), *width, *height, left, top + SHEET_THUMB_H + 5, cells[i].label, FONT_SCALE, INK);
  }
  return sheet;
}
