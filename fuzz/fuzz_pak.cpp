// Extracts arbitrary packs inside a private temporary directory: every file written must
// lie inside data/ and be a regular file, and Cleanup must leave nothing behind. Every
// malformed pack is reported on stderr: run with -close_fd_mask=2 to keep the log readable.
// The directory is left for inspection; remove /tmp/fuzz_pak.* afterwards.
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "assets/pak_archive.h"

namespace {

int entries = 0;
int CountEntries(const char*, const struct stat*, int, struct FTW*) {
  ++entries;
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/fuzz_pak.XXXXXX";
  if (mkdtemp(pattern) == nullptr || chdir(pattern) != 0) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::FILE* stream = fmemopen(const_cast<uint8_t*>(data), size, "rb");
  if (stream == nullptr) return 0;
  PakArchive pak;
  pak.ExtractFrom(stream, "fuzz");
  std::fclose(stream);
  for (const std::string& name : pak.names) {
    struct stat info;
    if (!PakNameInsideData(name.c_str(), name.size())) std::abort();
    // A later entry of the same name that failed may have removed it; if it is there, it is a
    // plain file.
    if (lstat(name.c_str(), &info) == 0 ? !S_ISREG(info.st_mode) : errno != ENOENT) std::abort();
  }
  pak.Cleanup();
  // Only the working directory itself is left.
  entries = 0;
  nftw(".", CountEntries, 8, FTW_PHYS);
  if (entries != 1) std::abort();
  return 0;
}
