#include "content/text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

const char* const FONT_FILES[FONT_COUNT] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansCondensed-Bold.ttf",
                                            "DejaVuSans-ExtraLight.ttf"};

struct PlacedGlyph {
  int x, y;  // top-left of the bitmap relative to the pen origin on the baseline
  int width, height;
  std::vector<unsigned char> coverage;
};


void* FtAlloc(FT_Memory, long size) { return std::malloc(static_cast<size_t>(size)); }
void FtFree(FT_Memory, void* block) { std::free(block); }
void* FtRealloc(FT_Memory, long, long size, void* block) { return std::realloc(block, static_cast<size_t>(size)); }
FT_MemoryRec_ ftHeap = {nullptr, FtAlloc, FtFree, FtRealloc};

// How the glyphs are drawn, fixed here rather than left to the library's defaults: hinted by
// the fonts' own TrueType instructions (interpreter version 40, FreeType's default since 2.7),
// rendered as 8-bit coverage with the normal target. FT_LOAD_TARGET_NORMAL is 0, so these are
// today's defaults written out, and the pictures are those drawn with the defaults.
constexpr FT_UInt TRUETYPE_INTERPRETER = TT_INTERPRETER_VERSION_40;
constexpr FT_Int32 LOAD_FLAGS = FT_LOAD_DEFAULT | FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL;

}  // namespace

bool LoadFonts(const std::string& directory, Fonts* fonts, std::string* error) {
  // FT_Init_FreeType would also apply FREETYPE_PROPERTIES from the environment (interpreter
  // version, hinting engines, stem darkening), which would change the pictures; the library is
  // made without it, and its one property that matters for these fonts is set.
  FT_Library library = nullptr;
  if (FT_New_Library(&ftHeap, &library)) {
    *error = "FreeType could not be initialised";
    return false;
  }
  FT_Add_Default_Modules(library);
  fonts->library = library;
  if (FT_Property_Set(library, "truetype", "interpreter-version", &TRUETYPE_INTERPRETER)) {
    *error = "FreeType has no TrueType interpreter of version 40";
    FreeFonts(fonts);
    return false;
  }
  for (int i = 0; i < FONT_COUNT; ++i) {
    const std::string path = directory + "/" + FONT_FILES[i];
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.c_str(), 0, &face)) {
      *error = path + ": not a font FreeType can open";
      FreeFonts(fonts);
      return false;
    }
    fonts->faces[i] = face;
  }
  return true;
}

void FreeFonts(Fonts* fonts) {
  for (void*& face : fonts->faces) {
    if (face) FT_Done_Face(static_cast<FT_Face>(face));
    face = nullptr;
  }
  if (fonts->library) FT_Done_Library(static_cast<FT_Library>(fonts->library));
  fonts->library = nullptr;
}

TextBlock RenderText(const Fonts& fonts, FontId font, int pixelSize, const std::string& text, float tracking) {
  FT_Face face = static_cast<FT_Face>(fonts.faces[font]);
  FT_Set_Pixel_Sizes(face, 0, pixelSize);
  // Metrics are 26.6 fixed point (64 units per pixel).
  const int ascent = static_cast<int>((face->size->metrics.ascender + 63) / 64);
  const int descent = static_cast<int>((-face->size->metrics.descender + 63) / 64);

  std::vector<PlacedGlyph> glyphs;
  long pen = 0;  // 26.6
  FT_UInt previous = 0;
  for (unsigned char ch : text) {
    const FT_UInt index = FT_Get_Char_Index(face, ch);
    if (previous && index && FT_HAS_KERNING(face)) {
      FT_Vector kern;
      if (!FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &kern)) pen += kern.x;
    }
    if (FT_Load_Glyph(face, index, LOAD_FLAGS)) continue;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bm = slot->bitmap;
    PlacedGlyph g;
    g.x = static_cast<int>((pen + 32) / 64) + slot->bitmap_left;
    g.y = -slot->bitmap_top;
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.coverage.resize(static_cast<size_t>(g.width) * g.height);
    for (int r = 0; r < g.height; ++r)
      for (int c = 0; c < g.width; ++c) g.coverage[static_cast<size_t>(r) * g.width + c] = bm.buffer[r * bm.pitch + c];
    if (g.width > 0 && g.height > 0) glyphs.push_back(std::move(g));
    pen += slot->advance.x + std::lround(tracking * 64);
    previous = index;
  }

  TextBlock block;
  if (glyphs.empty()) {
    block.mask = MakeMask(1, ascent + descent);
    block.baseline = ascent;
    return block;
  }
  int left = glyphs[0].x, right = glyphs[0].x + glyphs[0].width;
  int top = -ascent, bottom = descent;
  for (const PlacedGlyph& g : glyphs) {
    left = std::min(left, g.x);
    right = std::max(right, g.x + g.width);
    top = std::min(top, g.y);
    bottom = std::max(bottom, g.y + g.height);
  }
  block.mask = MakeMask(right - left, bottom - top);
  block.baseline = -top;
  for (const PlacedGlyph& g : glyphs)
    for (int r = 0; r < g.height; ++r)
      for (int c = 0; c < g.width; ++c) {
        float& a = block.mask.At(g.x - left + c, g.y - top + r);
        a = std::min(1.0f, a + g.coverage[static_cast<size_t>(r) * g.width + c] / 255.0f);
      }
  return block;
}

int FitSize(const Fonts& fonts, FontId font, int maxSize, int maxWidth, const std::string& text, float tracking) {
  int size = maxSize;
  while (size > 6 && RenderText(fonts, font, size, text, tracking).mask.width > maxWidth) --size;
  return size;
}
