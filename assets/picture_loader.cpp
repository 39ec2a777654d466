// Picture decoding and LayerStack::AddPng.
#include "assets/picture_loader.h"

#include <png.h>
#include <strings.h>

#include <cerrno>
#include <csetjmp>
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

const size_t PNG_SIGNATURE_BYTES = 4;  // only the start of the signature is compared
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

// Everything the PNG decode owns lives here, outside the frame that holds the jump point, so
// that it is released the same way whether libpng returned or jumped back.
struct PngJob {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t offset = 0;
  uint8_t* buffer = nullptr;
  png_bytep* rows = nullptr;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  const PictureLimits* limits = nullptr;
  size_t rowBytes = 0;
  int channels = 0;
  char reason[200] = {};
  char warnings[200] = {};  // libpng's warnings, "; "-separated, cut at the buffer's end
};

void PngReadBytes(png_structp png, png_bytep out, png_size_t length) {
  PngJob* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (length > job->size - job->offset) png_error(png, "the file ends inside the picture");
  std::memcpy(out, job->data + job->offset, length);
  job->offset += length;
}

// libpng's errors are kept for the caller's one-line message rather than printed.
void PngError(png_structp png, png_const_charp message) {
  PngJob* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->reason, sizeof job->reason, "PNG error: %s", message);
  png_longjmp(png, 1);
}

// Warnings are gathered rather than printed, so the caller can put them on the same line as
// the file's name (and a failure's reason carries the warning that explains it).
void PngWarning(png_structp png, png_const_charp message) {
  PngJob* job = static_cast<PngJob*>(png_get_error_ptr(png));
  size_t used = std::strlen(job->warnings);
  std::snprintf(job->warnings + used, sizeof job->warnings - used, "%s%s", used ? "; " : "", message);
}

// Reads the header, requests the transformations and decodes every row into job->buffer.
// No local of this frame is used after a jump back to it.
bool RunPngDecode(PngJob* job) {
  if (setjmp(png_jmpbuf(job->png))) return false;
  png_structp png = job->png;
  png_infop info = job->info;
  png_set_read_fn(png, job, PngReadBytes);
  png_set_sig_bytes(png, static_cast<int>(PNG_SIGNATURE_BYTES));
  png_read_info(png, info);
  int bitDepth = 0, colorType = 0;
  png_get_IHDR(png, info, &job->width, &job->height, &bitDepth, &colorType, nullptr, nullptr, nullptr);
  const std::string over = OverLimits("PNG", job->width, job->height, *job->limits);
  if (!over.empty()) {
    std::snprintf(job->reason, sizeof job->reason, "%s", over.c_str());
    return false;
  }

  // Each test on its own, in this order, so every picture decodes to 8-bit RGB or RGBA.
  if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
  if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_expand(png);
  if (bitDepth == 16) png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // Interlaced pictures are decoded whole: libpng combines the seven passes into the rows.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  job->rowBytes = png_get_rowbytes(png, info);
  job->channels = png_get_channels(png, info);
  if (job->channels != 3 && job->channels != 4) {
    std::snprintf(job->reason, sizeof job->reason, "decodes to %d channels, not RGB or RGBA", job->channels);
    return false;
  }
  if (job->rowBytes < static_cast<size_t>(job->width) * static_cast<size_t>(job->channels)) {
    std::snprintf(job->reason, sizeof job->reason, "row of %zu bytes is too short", job->rowBytes);
    return false;
  }
  // rowBytes <= 4 x width here, and width x height is bounded above, so this cannot overflow.
  job->buffer = static_cast<uint8_t*>(std::malloc(job->rowBytes * job->height));
  job->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * job->height));
  if (job->buffer == nullptr || job->rows == nullptr) {
    std::snprintf(job->reason, sizeof job->reason, "out of memory for a %ux%u picture", job->width, job->height);
    return false;
  }
  for (png_uint_32 y = 0; y < job->height; ++y) job->rows[y] = job->buffer + static_cast<size_t>(y) * job->rowBytes;
  png_read_image(png, job->rows);
  return true;
}

uint32_t LittleEndian16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }

}  // namespace

PictureKind PictureKindForPath(const char* path) {
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr) return PICTURE_NONE;
  for (const PictureReader& reader : PICTURE_READERS) {
    if (strcasecmp(dot + 1, reader.extension) == 0) return reader.kind;
  }
  return PICTURE_NONE;
}

bool DecodePng(const uint8_t* data, size_t size, Image* out, std::string* reason, const PictureLimits& limits) {
  if (size < PNG_SIGNATURE_BYTES || png_sig_cmp(data, 0, PNG_SIGNATURE_BYTES) != 0) {
    *reason = "not a PNG file (wrong signature)";
    return false;
  }
  // The header chunk comes first and has a fixed place: its size is checked before libpng,
  // which reads on to the next chunk before it reports the header.
  if (size >= 24 && std::memcmp(data + 12, "IHDR", 4) == 0) {
    const uint32_t width = static_cast<uint32_t>(data[16]) << 24 | static_cast<uint32_t>(data[17]) << 16 |
                           static_cast<uint32_t>(data[18]) << 8 | data[19];
    const uint32_t height = static_cast<uint32_t>(data[20]) << 24 | static_cast<uint32_t>(data[21]) << 16 |
                            static_cast<uint32_t>(data[22]) << 8 | data[23];
    *reason = OverLimits("PNG", width, height, limits);
    if (!reason->empty()) return false;
  }
  PngJob job;
  job.data = data;
  job.size = size;
  job.offset = PNG_SIGNATURE_BYTES;
  job.limits = &limits;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, PngError, PngWarning);
  if (job.png == nullptr) {
    *reason = "cannot create the PNG read structure";
    return false;
  }
  job.info = png_create_info_struct(job.png);
  bool decoded = job.info != nullptr && RunPngDecode(&job);
  if (job.info == nullptr) std::snprintf(job.reason, sizeof job.reason, "cannot create the PNG info structure");
  png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
  std::free(job.rows);
  if (!decoded) {
    std::free(job.buffer);
    *reason = job.reason;
    if (job.warnings[0] != '\0') *reason += std::string(" (") + job.warnings + ")";
    return false;
  }
  *reason = job.warnings;

  if (!out->Allocate(static_cast<int>(job.width), static_cast<int>(job.height))) {
    std::free(job.buffer);
    *reason = Format("out of memory for a %ux%u picture", job.width, job.height);
    return false;
  }
  uint32_t* pixel = out->pixels;
  for (png_uint_32 y = 0; y < job.height; ++y) {
    const uint8_t* p = job.buffer + static_cast<size_t>(y) * job.rowBytes;
    if (job.channels == 3) {
      for (png_uint_32 x = 0; x < job.width; ++x, p += 3)
        *pixel++ = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    } else {
      for (png_uint_32 x = 0; x < job.width; ++x, p += 4)
        *pixel++ = static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[0]) << 16 |
                   static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
  }
  std::free(job.buffer);
  return true;
}

bool DecodeTga(const uint8_t* data, size_t size, Image* out, std::string* reason, const PictureLimits& limits) {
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
  *reason = OverLimits("TGA", width, height, limits);
  if (!reason->empty()) return false;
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
  switch (kind) {
    case PICTURE_PNG: return DecodePng(data, size, out, reason, limits);
    case PICTURE_TGA: return DecodeTga(data, size, out, reason, limits);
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
