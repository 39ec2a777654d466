// The native side of the web edition's picture check: unpacks the pack given into a temporary
// folder and prints "path width height hash" for each of its PNG pictures, decoded by the
// programs' loader (libpng), in the form the page prints for its own decoding.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "assets/pak_archive.h"
#include "assets/picture_loader.h"
#include "web/pixel_hash.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: picture_hashes PACK\n");
    return 2;
  }
  char* pack = realpath(argv[1], nullptr);
  char folder[] = "/tmp/picture_hashes-XXXXXX";
  if (pack == nullptr || mkdtemp(folder) == nullptr || chdir(folder) != 0) {
    std::fprintf(stderr, "picture_hashes: cannot read %s or make a temporary folder\n", argv[1]);
    return 1;
  }
  PakArchive archive;
  int status = archive.Extract(pack) ? 0 : 1;
  for (const std::string& name : archive.names) {
    if (PictureKindForPath(name.c_str()) != PICTURE_PNG) continue;
    std::vector<uint8_t> bytes;
    std::string reason;
    Image image;
    if (!ReadPictureFile(name.c_str(), &bytes, &reason) ||
        !DecodePicture(bytes.data(), bytes.size(), PICTURE_PNG, &image, &reason)) {
      std::printf("%s: %s\n", name.c_str(), reason.c_str());
    } else {
      std::printf("%s %d %d %016llx\n", name.c_str(), image.width, image.height,
                  static_cast<unsigned long long>(PixelHash(image.width, image.height, image.pixels)));
    }
  }
  archive.Cleanup();
  if (chdir("/") != 0 || rmdir(folder) != 0) status = 1;
  std::free(pack);
  return status;
}
