/*
 * Checks that the pixel count fits the given size, then has libpng compress rows read straight
 * from the caller's buffer. The encoded bytes reach *png through a write callback, so no file is
 * involved. Errors raised inside libpng come back by longjmp, which fixes the order of the steps
 * before encoding starts.
 */
#include "content/png_writer.h"

#include <png.h>

#include <csetjmp>

namespace {

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

}  // namespace

bool EncodePng(const std::vector<uint8_t>& rgb, int width, int height, std::vector<uint8_t>* png,
               std::string* error) {
  png->clear();
  // The sign tests come first because the cast would turn a negative width into a huge size. A
  // 320x200 picture needs exactly 192000 bytes.
  if (width <= 0 || height <= 0 || rgb.size() != static_cast<size_t>(width) * height * 3) {
    *error = "picture size does not match its pixels";
    return false;
  }
  png_structp write = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = write ? png_create_info_struct(write) : nullptr;
  if (!write || !info) {
    png_destroy_write_struct(&write, &info);
    *error = "libpng could not create its structures";
    return false;
  }
  // Built before setjmp, since a longjmp runs no destructors for objects created after it.
  std::vector<png_bytep> rows(height);
  for (int y = 0; y < height; ++y)
    rows[y] = const_cast<png_bytep>(rgb.data() + static_cast<size_t>(y) * width * 3);
  if (setjmp(png_jmpbuf(write))) {
    png_destroy_write_struct(&write, &info);
    *error = "libpng reported an error while encoding";
    return false;
  }
  png_set_write_fn(write, png, AppendBytes, NoFlush);
  png_set_compression_level(write, 9);
  png_set_IHDR(write, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(write, info);
  png_write_image(write, rows.data());
  png_write_end(write, nullptr);
  png_destroy_write_struct(&write, &info);
  return true;
}
