// DecodePng over libpng (the programs and tools; the web edition has its own decoder).
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/picture_loader.h"

namespace {

const size_t PNG_SIGNATURE_BYTES = 4;  // only the start of the signature is compared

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
  if (static_cast<uint64_t>(job->width) * job->height > static_cast<uint64_t>(MAX_PICTURE_PIXELS)) {
    std::snprintf(job->reason, sizeof job->reason, "picture of %ux%u pixels is too large", job->width, job->height);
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

}  // namespace

bool DecodePng(const uint8_t* data, size_t size, Image* out, std::string* reason) {
  if (size < PNG_SIGNATURE_BYTES || png_sig_cmp(data, 0, PNG_SIGNATURE_BYTES) != 0) {
    *reason = "not a PNG file (wrong signature)";
    return false;
  }
  PngJob job;
  job.data = data;
  job.size = size;
  job.offset = PNG_SIGNATURE_BYTES;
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
  if (!out->Allocate(static_cast<int>(job.width), static_cast<int>(job.height))) {
    std::free(job.buffer);
    char text[64];
    std::snprintf(text, sizeof text, "out of memory for a %ux%u picture", job.width, job.height);
    *reason = text;
    return false;
  }
  *reason = job.warnings;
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

