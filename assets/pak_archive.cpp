// Pack extraction into "data/" and its removal. Paths are resolved one part at a time below a
// descriptor of "data" opened without following links, so no link planted in the tree can
// send a write (or a removal) elsewhere.
#include "assets/pak_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/win32.h"

namespace {

const char DATA_DIR[] = "data";
const size_t DATA_PREFIX_LENGTH = 5;  // "data/"
// Copy block, taken once per extraction: a stated size is never allocated, so a pack cannot
// make the extractor reserve more than this.
const size_t COPY_BLOCK = 64 * 1024;

PakArchive* activeArchive = nullptr;

// Names come from the pack: show control and non-ASCII bytes as \xNN so a message stays one line.
std::string Printable(const char* name, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Opens the directory that holds the last part of rest ("a/b/c" -> the descriptor of a/b below
// dataFd), refusing links at every step; *leaf points at the last part. -1 with errno on failure.
int OpenParentNoFollow(int dataFd, const std::string& rest, std::string* leaf) {
  int dirFd = dup(dataFd);
  size_t start = 0;
  for (;;) {
    size_t slash = rest.find('/', start);
    if (slash == std::string::npos) break;
    std::string part = rest.substr(start, slash - start);
    int next = openat(dirFd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    int saved = errno;
    close(dirFd);
    if (next < 0) {
      errno = saved;
      return -1;
    }
    dirFd = next;
    start = slash + 1;
  }
  *leaf = rest.substr(start);
  return dirFd;
}

int OpenDataDir() { return open(DATA_DIR, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }

bool WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    ssize_t done = write(fd, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

// Reads and drops size bytes. False if the stream ends first.
bool SkipBytes(std::FILE* pack, uint32_t size, std::vector<unsigned char>& block) {
  uint32_t left = size;
  while (left > 0) {
    size_t want = left < block.size() ? left : block.size();
    size_t got = std::fread(block.data(), 1, want, pack);
    left -= static_cast<uint32_t>(got);
    if (got < want) return false;
  }
  return true;
}

// Bytes left in the pack when it is a regular file, or -1 when that cannot be known (a pipe,
// a memory stream).
long long BytesLeft(std::FILE* pack) {
  struct stat info;
  int fd = fileno(pack);
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
  off_t position = ftello(pack);
  if (position < 0) return -1;
  return static_cast<long long>(info.st_size) - static_cast<long long>(position);
}

}  // namespace

bool PakNameInsideData(const char* name, size_t length) {
  if (length <= DATA_PREFIX_LENGTH || std::memcmp(name, "data/", DATA_PREFIX_LENGTH) != 0) return false;
  if (std::memchr(name, '\0', length) != nullptr) return false;
  // Every part after "data/" must be a plain name: not empty (no "//", no trailing "/"),
  // not "." and not "..".
  size_t start = DATA_PREFIX_LENGTH;
  while (start <= length) {
    const char* slash = static_cast<const char*>(std::memchr(name + start, '/', length - start));
    size_t end = slash ? static_cast<size_t>(slash - name) : length;
    size_t partLength = end - start;
    if (partLength == 0) return false;
    if (partLength == 1 && name[start] == '.') return false;
    if (partLength == 2 && name[start] == '.' && name[start + 1] == '.') return false;
    start = end + 1;
  }
  return true;
}

bool PakArchive::Extract(const char* path) {
  names.clear();
  count = 0;
  std::FILE* pack = std::fopen(path, "rb");
  if (pack == nullptr) {
    std::fprintf(stderr, "%s: cannot open the pack: %s\n", path, std::strerror(errno));
    return false;
  }
  ExtractFrom(pack, path);
  std::fclose(pack);
  return true;
}

void PakArchive::ExtractFrom(std::FILE* pack, const char* packName) {
  names.clear();
  names.reserve(PAK_MAX_ENTRIES);
  count = 0;
  activeArchive = this;

  // The magic is skipped unread: any 19 leading bytes are accepted. A shorter file simply
  // has no entries.
  if (std::fseek(pack, PAK_MAGIC_LENGTH, SEEK_SET) != 0) {
    std::vector<unsigned char> drop(PAK_MAGIC_LENGTH);
    if (std::fread(drop.data(), 1, PAK_MAGIC_LENGTH, pack) < PAK_MAGIC_LENGTH) return;
  }

  mkdir(DATA_DIR, 0777);  // that it already exists is fine
  int dataFd = OpenDataDir();
  if (dataFd < 0) {
    std::fprintf(stderr, "%s: cannot use \"%s\" as the output directory: %s\n", packName, DATA_DIR,
                 std::strerror(errno));
    return;
  }

  std::vector<unsigned char> block(COPY_BLOCK);
  for (int index = 0;; ++index) {
    unsigned char sizeBytes[4];
    size_t got = std::fread(sizeBytes, 1, 4, pack);
    if (got < 4) {
      if (std::ferror(pack)) std::fprintf(stderr, "%s: read error after entry %d\n", packName, index);
      break;  // the end of the archive; 1 to 3 stray bytes are dropped
    }
    uint32_t size = static_cast<uint32_t>(sizeBytes[0]) | static_cast<uint32_t>(sizeBytes[1]) << 8 |
                    static_cast<uint32_t>(sizeBytes[2]) << 16 | static_cast<uint32_t>(sizeBytes[3]) << 24;
    int nameLength = std::fgetc(pack);
    char name[256];
    if (nameLength == EOF || std::fread(name, 1, static_cast<size_t>(nameLength), pack) < static_cast<size_t>(nameLength)) {
      std::fprintf(stderr, "%s: entry %d is cut short in its name; extraction ended there\n", packName, index);
      break;
    }
    std::string shown = Printable(name, static_cast<size_t>(nameLength));

    if (!PakNameInsideData(name, static_cast<size_t>(nameLength))) {
      std::fprintf(stderr, "%s: entry %d \"%s\" does not lie inside data/; skipped\n", packName, index,
                   shown.c_str());
      if (!SkipBytes(pack, size, block)) {
        std::fprintf(stderr, "%s: entry %d \"%s\" is cut short by the end of the file; extraction ended there\n",
                     packName, index, shown.c_str());
        break;
      }
      continue;
    }

    long long left = BytesLeft(pack);
    if (left >= 0 && static_cast<long long>(size) > left) {
      std::fprintf(stderr,
                   "%s: entry %d \"%s\" is cut short by the end of the file (%u bytes stated, %lld present); "
                   "nothing written for it, extraction ended there\n",
                   packName, index, shown.c_str(), size, left);
      break;
    }

    std::string fullName(name, static_cast<size_t>(nameLength));
    std::string leaf;
    int dirFd = OpenParentNoFollow(dataFd, fullName.substr(DATA_PREFIX_LENGTH), &leaf);
    int fd = -1;
    if (dirFd >= 0) {
      // Replace whatever stands at the name (a file, a symbolic or hard link) by a new file,
      // so the write can only land inside data/.
      int unlinkError = unlinkat(dirFd, leaf.c_str(), 0) == 0 ? 0 : errno;
      fd = openat(dirFd, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EEXIST && unlinkError != 0 && unlinkError != ENOENT) errno = unlinkError;
    }
    if (fd < 0) {
      std::fprintf(stderr, "%s: cannot create \"%s\": %s\n", packName, shown.c_str(), std::strerror(errno));
      if (dirFd >= 0) close(dirFd);
      if (!SkipBytes(pack, size, block)) {
        std::fprintf(stderr, "%s: entry %d \"%s\" is cut short by the end of the file; extraction ended there\n",
                     packName, index, shown.c_str());
        break;
      }
      continue;
    }

    uint32_t remaining = size;
    bool cutShort = false, writeFailed = false;
    int writeError = 0;
    while (remaining > 0) {
      size_t want = remaining < block.size() ? remaining : block.size();
      size_t read = std::fread(block.data(), 1, want, pack);
      if (!writeFailed && !WriteAll(fd, block.data(), read)) {
        writeFailed = true;
        writeError = errno;
      }
      remaining -= static_cast<uint32_t>(read);
      if (read < want) {
        cutShort = true;
        break;
      }
    }
    if (close(fd) != 0 && !writeFailed) {
      writeFailed = true;
      writeError = errno;
    }
    if (cutShort || writeFailed) unlinkat(dirFd, leaf.c_str(), 0);  // nothing half-written stays
    close(dirFd);
    if (cutShort) {
      std::fprintf(stderr,
                   "%s: entry %d \"%s\" is cut short by the end of the file; nothing written for it, "
                   "extraction ended there\n",
                   packName, index, shown.c_str());
      break;
    }
    if (writeFailed) {
      std::fprintf(stderr, "%s: cannot write \"%s\": %s\n", packName, shown.c_str(), std::strerror(writeError));
      continue;
    }
    names.push_back(fullName);
    count = static_cast<int32_t>(names.size());
  }
  close(dataFd);
}

void PakArchive::Cleanup() {
  int dataFd = OpenDataDir();
  if (dataFd >= 0) {
    for (const std::string& name : names) {
      std::string leaf;
      int dirFd = OpenParentNoFollow(dataFd, name.substr(DATA_PREFIX_LENGTH), &leaf);
      if (dirFd < 0) continue;
      unlinkat(dirFd, leaf.c_str(), 0);
      close(dirFd);
    }
    close(dataFd);
  }
  rmdir(DATA_DIR);  // fails, harmlessly, while files not from the pack remain
  names.clear();
  count = 0;
  if (activeArchive == this) activeArchive = nullptr;
}

PakArchive::~PakArchive() {
  if (activeArchive == this) activeArchive = nullptr;
}

void CleanupExtractedFiles() {
  if (activeArchive != nullptr) activeArchive->Cleanup();
}

void ExitAfterCleanup(int status) {
  CleanupExtractedFiles();
  ExitProcess(static_cast<UINT>(status));
}
