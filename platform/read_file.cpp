/*
 * Sizes the caller's vector from fstat on the open descriptor and fills it by repeated reads;
 * failures after the open are recorded in ok and the reason, so they share one close and one
 * cleanup.
 */
#include "platform/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a regular file";
}

}  // namespace

bool ReadWholeFile(const char* path, int64_t maxBytes, std::vector<uint8_t>* bytes, std::string* reason) {
  bytes->clear();
  reason->clear();
  // O_NOCTTY keeps a terminal's path from becoming the controlling terminal before fstat can
  // refuse it.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *reason = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  struct stat info;
  bool ok = false;
  if (fstat(fd, &info) != 0) {
    *reason = std::string("cannot read its size: ") + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    *reason = std::string("is ") + KindOf(info.st_mode) + ", not a regular file";
  } else if (info.st_size > maxBytes) {
    *reason = "file of " + std::to_string(static_cast<long long>(info.st_size)) + " bytes is larger than the limit of " +
              std::to_string(static_cast<long long>(maxBytes)) + " bytes";
  } else {
    ok = true;
    try {
      bytes->resize(static_cast<size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
      *reason = "out of memory for its " + std::to_string(static_cast<long long>(info.st_size)) + " bytes";
      ok = false;
    }
  }
  size_t got = 0;
  while (ok && got < bytes->size()) {
    // A read may return less than asked: 4 of 10 bytes makes the next ask for 6 at offset 4. Bytes
    // appended after fstat are not requested, so maxBytes holds.
    const ssize_t n = read(fd, bytes->data() + got, bytes->size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *reason = std::string("read error: ") + std::strerror(errno);
      ok = false;
    } else if (n == 0) {
      break;  // a file that shrank while being read is taken as what was read
    } else {
      got += static_cast<size_t>(n);
    }
  }
  close(fd);
  if (!ok) {
    // Swapping with an empty vector gives the storage back; clear() would keep the capacity.
    std::vector<uint8_t>().swap(*bytes);
    return false;
  }
  // Cuts the zero-filled tail of a shrunken file: sized 10 with 6 read leaves 6.
  bytes->resize(got);
  return true;
}
