// Feeds arbitrary bytes to the picture decoders: input that starts like a PNG goes to the PNG
// reader, everything else to the TGA reader (the PNG reader refuses anything else at once), so
// one corpus of both kinds serves both. A decoded picture must have the size its pixels need.
// The pixel limit is the start-up's budget for all pictures, which the show's loader passes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "assets/picture_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  PictureKind kind = data[0] == 0x89 ? PICTURE_PNG : PICTURE_TGA;
  Image image;
  std::string reason;
  PictureLimits limits;
  limits.maxPixels = PICTURE_BUDGET_BYTES / 4;
  if (DecodePicture(data, size, kind, &image, &reason, limits)) {
    if (image.width <= 0 || image.height <= 0 || image.pixelCount != image.width * image.height) std::abort();
    volatile uint32_t sink = image.pixels[image.pixelCount - 1];  // the whole buffer is there
    (void)sink;
    std::free(image.pixels);  // Image::Allocate takes them with calloc
    delete[] image.palette;
  } else if (reason.empty() || image.pixels != nullptr) {
    std::abort();  // a refusal always says why and keeps nothing
  }
  return 0;
}
