// Picture decoding and LayerStack::AddPng. The PNG decoder is in picture_png.cpp, apart from
// the rest, because the web edition decodes PNG pictures with the browser instead of libpng.
#include "assets/picture_loader.h"

#include <strings.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/pak_archive.h"
#include "imaging/layer_stack.h"
#include "platform/read_file.h"
#include "platform/win32.h"

namespace {

struct PictureReader {
  const char* extension;
  PictureKind kind;
};

// Searched in order; the extension is compared without regard to case.
const PictureReader PICTURE_READERS[] = {
    {"TGA", PICTURE_TGA},
    {"PNG", PICTURE_PNG},
};

const size_t TGA_HEADER_BYTES = 18;
const int TGA_TYPE_TRUE_COLOR = 2;
const int TGA_TYPE_TRUE_COLOR_RLE = 10;
const int TGA_DESCRIPTOR_RIGHT_TO_LEFT = 0x10;
const int TGA_DESCRIPTOR_TOP_ORIGIN = 0x20;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

uint32_t LittleEndian16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t BigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// The size a picture's header claims, read before any decoder runs: the PNG header chunk comes
// first at a fixed place (libpng itself reads on to the next chunk before it reports it), the
// TGA size sits at bytes 12 to 15. False when the bytes are too short to say.
bool HeaderSize(const uint8_t* data, size_t size, PictureKind kind, uint32_t* width, uint32_t* height) {
  if (kind == PICTURE_PNG && size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
    *width = BigEndian32(data + 16);
    *height = BigEndian32(data + 20);
    return true;
  }
  if (kind == PICTURE_TGA && size >= 16) {
    *width = LittleEndian16(data + 12);
    *height = LittleEndian16(data + 14);
    return true;
  }
  return false;
}

// The reason a picture of width x height breaks the limits, or "" when it does not.
std::string OverLimits(const char* format, uint32_t width, uint32_t height, const PictureLimits& limits) {
  if (width > limits.maxWidth || height > limits.maxHeight)
    return Format("%s picture of %ux%u pixels is larger than the %ux%u canvas", format, width, height, limits.maxWidth,
                  limits.maxHeight);
  if (static_cast<uint64_t>(width) * height > static_cast<uint64_t>(limits.maxPixels))
    return Format("%s picture of %ux%u pixels is over the limit of %lld pixels", format, width, height,
                  static_cast<long long>(limits.maxPixels));
  return "";
}

}  // namespace

PictureKind PictureKindForPath(const char* path) {
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr) return PICTURE_NONE;
  for (const PictureReader& reader : PICTURE_READERS) {
    if (strcasecmp(dot + 1, reader.extension) == 0) return reader.kind;
  }
  return PICTURE_NONE;
}

bool DecodeTga(const uint8_t* data, size_t size, Image* out, std::string* reason) {
  reason->clear();
  if (size < TGA_HEADER_BYTES) {
    *reason = Format("TGA file of %zu bytes is shorter than its %zu-byte header", size, TGA_HEADER_BYTES);
    return false;
  }
  size_t idLength = data[0];
  int colorMapType = data[1];
  int imageType = data[2];
  uint32_t width = LittleEndian16(data + 12);
  uint32_t height = LittleEndian16(data + 14);
  int bitsPerPixel = data[16];
  int descriptor = data[17];
  if (imageType == TGA_TYPE_TRUE_COLOR_RLE) {
    *reason = "TGA is run-length encoded; only uncompressed 32-bit pictures are read";
    return false;
  }
  if (imageType != TGA_TYPE_TRUE_COLOR) {
    *reason = Format("TGA image type %d; only uncompressed true-colour (type 2) pictures are read", imageType);
    return false;
  }
  if (colorMapType != 0) {
    *reason = "TGA has a colour map; only uncompressed 32-bit pictures without one are read";
    return false;
  }
  if (bitsPerPixel != 32) {
    *reason = Format("TGA has %d bits per pixel; only 32 are read", bitsPerPixel);
    return false;
  }
  if (width == 0 || height == 0) {
    *reason = Format("TGA picture of %ux%u pixels has no pixels", width, height);
    return false;
  }
  // Both at most 65535, so the products fit 64 bits with room to spare.
  uint64_t pixelCount = static_cast<uint64_t>(width) * height;
  if (pixelCount > static_cast<uint64_t>(MAX_PICTURE_PIXELS)) {
    *reason = Format("TGA picture of %ux%u pixels is too large", width, height);
    return false;
  }
  // The image identifier, if any, sits between the header and the pixels.
  uint64_t needed = TGA_HEADER_BYTES + idLength + pixelCount * 4;
  if (needed > size) {
    *reason = Format("TGA header promises %ux%u pixels (%llu bytes) but the file has %zu", width, height,
                     static_cast<unsigned long long>(needed), size);
    return false;
  }

  if (!out->Allocate(static_cast<int>(width), static_cast<int>(height))) {
    *reason = Format("out of memory for a %ux%u picture", width, height);
    return false;
  }
  const uint8_t* source = data + TGA_HEADER_BYTES + idLength;
  bool topOrigin = (descriptor & TGA_DESCRIPTOR_TOP_ORIGIN) != 0;
  bool rightToLeft = (descriptor & TGA_DESCRIPTOR_RIGHT_TO_LEFT) != 0;
  for (uint32_t row = 0; row < height; ++row) {
    // File row 0 is the bottom row unless the descriptor says the origin is at the top.
    uint32_t y = topOrigin ? row : height - 1 - row;
    uint32_t* line = out->pixels + static_cast<size_t>(y) * width;
    const uint8_t* p = source + static_cast<size_t>(row) * width * 4;
    for (uint32_t i = 0; i < width; ++i, p += 4) {
      uint32_t x = rightToLeft ? width - 1 - i : i;
      line[x] = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                static_cast<uint32_t>(p[3]) << 24;
    }
  }
  return true;
}

bool DecodePicture(const uint8_t* data, size_t size, PictureKind kind, Image* out, std::string* reason,
                   const PictureLimits& limits) {
  uint32_t width = 0, height = 0;
  if (HeaderSize(data, size, kind, &width, &height)) {
    *reason = OverLimits(kind == PICTURE_PNG ? "PNG" : "TGA", width, height, limits);
    if (!reason->empty()) return false;
  }
  switch (kind) {
    case PICTURE_PNG: return DecodePng(data, size, out, reason);
    case PICTURE_TGA: return DecodeTga(data, size, out, reason);
    default: *reason = "no reader for this kind of picture"; return false;
  }
}

bool ReadPictureFile(const char* path, std::vector<uint8_t>* bytes, std::string* reason) {
  return ReadWholeFile(path, MAX_PICTURE_FILE_BYTES, bytes, reason);
}

void LayerStack::AddPng(const char* path) {
  Image* image = AppendImage();
  PictureKind kind = PictureKindForPath(path);
  if (kind == PICTURE_NONE) return;  // the image stays unallocated
  // A stack that has a canvas takes no picture larger than it; every stack stops at the budget.
  PictureLimits limits;
  if (width > 0 && height > 0) {
    limits.maxWidth = static_cast<uint32_t>(width);
    limits.maxHeight = static_cast<uint32_t>(height);
  }
  const int64_t budgetLeft = (PICTURE_BUDGET_BYTES - pictureBytes) / 4;
  if (budgetLeft < limits.maxPixels) limits.maxPixels = budgetLeft;
  std::vector<uint8_t> bytes;
  std::string reason;
  if (!ReadPictureFile(path, &bytes, &reason) ||
      !DecodePicture(bytes.data(), bytes.size(), kind, image, &reason, limits)) {
    if (reason.find("over the limit") != std::string::npos)
      reason += Format(" (left of the %lld bytes all pictures may take)", static_cast<long long>(PICTURE_BUDGET_BYTES));
    std::fprintf(stderr, "%s: %s\n", path, reason.c_str());
    CleanupExtractedFiles();
    ExitProcess(1);
  }
  pictureBytes += static_cast<int64_t>(image->pixelCount) * 4;
  if (!reason.empty()) std::fprintf(stderr, "%s: warning: %s\n", path, reason.c_str());
}
