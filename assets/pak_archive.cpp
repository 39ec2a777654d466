// Pack parsing, extraction into "data/" and its removal. Paths are resolved one part at a time
// below a descriptor of "data" opened without following links, so no link planted in the tree
// can send a write (or a removal) elsewhere.
#include "assets/pak_archive.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unordered_map>

#include "platform/read_file.h"

namespace {

const size_t DATA_PREFIX_LENGTH = sizeof DATA_DIR;  // "data/": the name and its slash
const size_t MAX_NAME = 255;          // a name length is one byte
const int LOCK_POLL_MS = 20;

// The archive whose files a failing run must remove. Read by the signal handler.
PakArchive* volatile activeArchive = nullptr;

const int GUARDED_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Names come from the pack: show control and non-ASCII bytes as \xNN so a message stays one line.
std::string Printable(const std::string& name) {
  std::string out;
  for (unsigned char c : name) {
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

// Opens the directory that holds the last part of rest ("a/b/c": the descriptor of a/b below
// dataFd), refusing links at every step, and copies the last part into leaf. -1 with errno on
// failure. No allocation: the signal handler uses it too.
int OpenParentNoFollow(int dataFd, const char* rest, char (&leaf)[MAX_NAME + 1]) {
  int dirFd = dup(dataFd);
  if (dirFd < 0) return -1;
  for (;;) {
    const char* slash = std::strchr(rest, '/');
    size_t length = slash ? static_cast<size_t>(slash - rest) : std::strlen(rest);
    if (length > MAX_NAME) length = MAX_NAME;
    std::memcpy(leaf, rest, length);
    leaf[length] = '\0';
    if (slash == nullptr) return dirFd;
    const int next = openat(dirFd, leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int saved = errno;
    close(dirFd);
    if (next < 0) {
      errno = saved;
      return -1;
    }
    dirFd = next;
    rest = slash + 1;
  }
}

void RemoveBelow(int dataFd, const char* name) {
  char leaf[MAX_NAME + 1];
  const int dirFd = OpenParentNoFollow(dataFd, name + DATA_PREFIX_LENGTH, leaf);
  if (dirFd < 0) return;
  unlinkat(dirFd, leaf, 0);
  close(dirFd);
}

// "data" still names the directory held open as fd (nobody swapped it meanwhile).
bool StillDataDir(int fd) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && fstatat(AT_FDCWD, DATA_DIR, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t done = write(fd, data, size);
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

void SleepMilliseconds(int ms) {
  struct timespec pause = {0, static_cast<long>(ms) * 1000000L};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// Blocks the stop signals while one file is created, written and recorded, so a handler never
// sees a file that exists but is not recorded, nor a record of a file not yet created.
struct SignalsHeld {
  sigset_t previous;
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : GUARDED_SIGNALS) sigaddset(&set, s);
    pthread_sigmask(SIG_BLOCK, &set, &previous);
  }
  ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
};

// While the files are written the file size limit fails a write with EFBIG, reported like a
// full disk, instead of ending the process with SIGXFSZ half-way through a file.
struct FileSizeSignalIgnored {
  struct sigaction previous;
  FileSizeSignalIgnored() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, &previous);
  }
  ~FileSizeSignalIgnored() { sigaction(SIGXFSZ, &previous, nullptr); }
};

std::string DescribeWriteError(int error) {
  std::string text = std::strerror(error);
  if (error == EFBIG) text += " (the file size limit, ulimit -f)";
  return text;
}

std::string NotOursMessage(const std::string& name) {
  return "\"" + Printable(name) +
         "\" already exists and is not this program's; nothing was unpacked "
         "(move it away or run the show in another folder)";
}

// The journal: this first line, then whether the run made "data" itself, then every name it
// will create, each zero-terminated.
const char JOURNAL_HEADER[] = "unpack journal 1\n";
const char JOURNAL_FOLDER_MADE[] = "folder made\n";
const char JOURNAL_FOLDER_FOUND[] = "folder found\n";
const size_t MAX_JOURNAL_BYTES = 64 + static_cast<size_t>(PAK_MAX_ENTRIES) * (MAX_NAME + 1);

bool ReadAll(int fd, std::string* out, size_t limit) {
  char buffer[8192];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    out->append(buffer, static_cast<size_t>(got));
    if (out->size() > limit) return false;
  }
}

// Removes the file at name below dataFd if it is a plain file holding exactly size bytes equal
// to bytes (and no other name of it exists); true if it did.
bool RemoveIfExactly(int dataFd, const std::string& name, const uint8_t* bytes, uint32_t size) {
  char leaf[MAX_NAME + 1];
  const int dirFd = OpenParentNoFollow(dataFd, name.c_str() + DATA_PREFIX_LENGTH, leaf);
  if (dirFd < 0) return false;
  const int fd = openat(dirFd, leaf, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat info;
  bool same = fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 &&
              info.st_size == static_cast<off_t>(size);
  if (same) {
    std::string held;
    same = ReadAll(fd, &held, size) && held.size() == size && std::memcmp(held.data(), bytes, size) == 0;
  }
  if (fd >= 0) close(fd);
  if (same) same = unlinkat(dirFd, leaf, 0) == 0;
  close(dirFd);
  return same;
}

// What an earlier run that was killed during its extraction left in "data" (held by pak): its
// journal and the files it lists. Each listed file that still holds exactly this pack's bytes
// for its name is removed, then the journal, with one line saying so; everything else stays.
// False after one line when "data" cannot be used: something not this program's stands at the
// journal's name, or the journal's writer may still be running.
bool CleanUpAfterUnfinishedRun(PakArchive& pak, const std::vector<PakEntry>& entries, const uint8_t* data,
                               const char* packName) {
  const int fd = openat(pak.lockFd, PAK_JOURNAL_NAME, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) return true;
  const std::string journalName = std::string(DATA_DIR) + "/" + PAK_JOURNAL_NAME;
  std::string journal;
  struct stat info;
  const bool ours = fd >= 0 && fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                    ReadAll(fd, &journal, MAX_JOURNAL_BYTES) && journal.rfind(JOURNAL_HEADER, 0) == 0;
  if (!ours) {
    if (fd >= 0) close(fd);
    std::fprintf(stderr, "%s: %s\n", packName, NotOursMessage(journalName).c_str());
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK)
      std::fprintf(stderr, "%s: \"%s\" is held by another program; nothing was unpacked\n", packName,
                   journalName.c_str());
    else
      std::fprintf(stderr,
                   "%s: \"%s\" was left by an earlier run, and without file locks here it cannot be told whether "
                   "that run has ended; nothing was unpacked (remove \"%s\" if no other copy of the show runs "
                   "in this folder)\n",
                   packName, journalName.c_str(), DATA_DIR);
    return false;
  }

  size_t at = sizeof JOURNAL_HEADER - 1;
  if (journal.compare(at, sizeof JOURNAL_FOLDER_MADE - 1, JOURNAL_FOLDER_MADE) == 0) {
    pak.createdDataDir = 1;  // that run made "data": this one removes it at the end, if empty
    at += sizeof JOURNAL_FOLDER_MADE - 1;
  } else if (journal.compare(at, sizeof JOURNAL_FOLDER_FOUND - 1, JOURNAL_FOLDER_FOUND) == 0) {
    at += sizeof JOURNAL_FOLDER_FOUND - 1;
  }
  std::unordered_map<std::string, const PakEntry*> byName;
  for (const PakEntry& e : entries)
    if (e.state == PAK_ENTRY_OK) byName[e.name] = &e;
  int removed = 0, kept = 0;
  std::string firstKept;
  while (at < journal.size()) {
    const size_t end = journal.find('\0', at);
    if (end == std::string::npos) break;  // cut short while written: that run created nothing yet
    const std::string name = journal.substr(at, end - at);
    at = end + 1;
    if (!PakNameInsideData(name.data(), name.size())) continue;
    const auto it = byName.find(name);
    if (it != byName.end() && RemoveIfExactly(pak.lockFd, name, data + it->second->offset, it->second->size)) {
      ++removed;
      continue;
    }
    char leaf[MAX_NAME + 1];
    const int dirFd = OpenParentNoFollow(pak.lockFd, name.c_str() + DATA_PREFIX_LENGTH, leaf);
    struct stat left;
    if (dirFd >= 0 && fstatat(dirFd, leaf, &left, AT_SYMLINK_NOFOLLOW) == 0 && kept++ == 0) firstKept = name;
    if (dirFd >= 0) close(dirFd);
  }
  unlinkat(pak.lockFd, PAK_JOURNAL_NAME, 0);
  close(fd);
  std::string line = std::string(packName) + ": cleaned up after an earlier run in this folder that did not finish: removed " +
                     std::to_string(removed) + (removed == 1 ? " file" : " files") + " it had unpacked";
  if (kept > 0)
    line += "; " + std::to_string(kept) + (kept == 1 ? " file it listed differs" : " files it listed differ") +
            " from the pack and " + (kept == 1 ? "was" : "were") + " left, \"" + Printable(firstKept) + "\" first";
  std::fprintf(stderr, "%s\n", line.c_str());
  return true;
}

}  // namespace

const char PAK_JOURNAL_NAME[] = ".unpack-journal";
PakHooks pakHooks = {nullptr, nullptr};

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

std::vector<PakEntry> ParsePak(const uint8_t* data, size_t size) {
  std::vector<PakEntry> entries;
  if (size <= static_cast<size_t>(PAK_MAGIC_LENGTH)) return entries;
  size_t at = PAK_MAGIC_LENGTH;
  // 1 to 3 bytes left cannot hold a size field: the end of the archive.
  while (size - at >= 4) {
    PakEntry e;
    if (entries.size() == static_cast<size_t>(PAK_MAX_ENTRIES)) {
      e.state = PAK_ENTRY_TOO_MANY;
      entries.push_back(std::move(e));
      break;
    }
    e.size = static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
             static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
    at += 4;
    const size_t nameLength = at < size ? data[at] : 0;
    if (at >= size || size - at - 1 < nameLength) {
      if (at < size) e.name.assign(reinterpret_cast<const char*>(data + at + 1), size - at - 1);
      e.state = PAK_ENTRY_NAME_CUT_SHORT;
      entries.push_back(std::move(e));
      break;
    }
    e.name.assign(reinterpret_cast<const char*>(data + at + 1), nameLength);
    at += 1 + nameLength;
    e.offset = at;
    if (!PakNameInsideData(e.name.data(), e.name.size())) e.state = PAK_ENTRY_OUTSIDE_DATA;
    if (size - at < e.size) {
      e.state = PAK_ENTRY_DATA_CUT_SHORT;
      entries.push_back(std::move(e));
      break;
    }
    at += e.size;
    entries.push_back(std::move(e));
  }
  // A name written twice is written once, with the last entry's data (as if the later one
  // replaced the earlier file).
  std::unordered_map<std::string, size_t> last;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].state != PAK_ENTRY_OK) continue;
    auto [it, fresh] = last.emplace(entries[i].name, i);
    if (!fresh) {
      entries[it->second].state = PAK_ENTRY_REPEATED;
      it->second = i;
    }
  }
  return entries;
}

std::string DescribePakEntry(const PakEntry& entry, int index) {
  const std::string head = "entry " + std::to_string(index) + " \"" + Printable(entry.name) + "\" ";
  switch (entry.state) {
    case PAK_ENTRY_OUTSIDE_DATA: return head + "does not lie inside data/; skipped";
    case PAK_ENTRY_REPEATED: return head + "is repeated later in the pack; the later one is written";
    case PAK_ENTRY_NAME_CUT_SHORT:
      return "entry " + std::to_string(index) + " is cut short in its name; extraction ended there";
    case PAK_ENTRY_DATA_CUT_SHORT:
      return head + "is cut short by the end of the file (" + std::to_string(entry.size) +
             " bytes stated); nothing written for it, extraction ended there";
    case PAK_ENTRY_TOO_MANY:
      return "holds more than " + std::to_string(PAK_MAX_ENTRIES) +
             " entries, more than this show's pack ever has; nothing was unpacked";
    default: return head + "is fine";
  }
}

bool PakArchive::Extract(const char* path) {
  std::vector<uint8_t> pack;
  std::string reason;
  if (!ReadWholeFile(path, MAX_PACK_BYTES, &pack, &reason)) {
    std::fprintf(stderr, "%s: cannot read the pack: %s\n", path, reason.c_str());
    names.clear();
    return false;
  }
  return ExtractBytes(pack.data(), pack.size(), path);
}

bool PakArchive::ExtractBytes(const uint8_t* data, size_t size, const char* packName) {
  Cleanup();  // a second extraction starts from nothing of the first
  const std::vector<PakEntry> entries = ParsePak(data, size);
  if (!entries.empty() && entries.back().state == PAK_ENTRY_TOO_MANY) {
    std::fprintf(stderr, "%s: %s\n", packName, DescribePakEntry(entries.back(), PAK_MAX_ENTRIES).c_str());
    return false;
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].state != PAK_ENTRY_OK && entries[i].state != PAK_ENTRY_REPEATED)
      std::fprintf(stderr, "%s: %s\n", packName, DescribePakEntry(entries[i], static_cast<int>(i)).c_str());
  }

  // Take "data": create it or find it, then hold it. A program that held it may have removed
  // it when it let go, so the one that waited checks that "data" is still what it holds.
  // From here a stop signal removes whatever this run has made, "data" included.
  activeArchive = this;
  const long long waitStart = static_cast<long long>(std::time(nullptr));
  bool waitedNote = false;
  for (;;) {
    int mkdirError = 0;
    {
      SignalsHeld held;  // "data" made and recorded as one step
      createdDataDir = mkdir(DATA_DIR, 0777) == 0;
      mkdirError = errno;
    }
    if (!createdDataDir && mkdirError != EEXIST) {
      std::fprintf(stderr, "%s: cannot create the folder \"%s\": %s\n", packName, DATA_DIR,
                   std::strerror(mkdirError));
      Cleanup();
      return false;
    }
    const int fd = open(DATA_DIR, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ENOENT) continue;  // removed by its holder in between
      // O_NOFOLLOW with O_DIRECTORY reports a link to a directory as "not a directory".
      struct stat info;
      const int error = errno;
      const bool link = lstat(DATA_DIR, &info) == 0 && S_ISLNK(info.st_mode);
      const char* why = link ? "it is a symbolic link" : std::strerror(error);
      std::fprintf(stderr, "%s: cannot use \"%s\" as the output folder: %s\n", packName, DATA_DIR, why);
      Cleanup();
      return false;
    }
    int waitedMs = 0;
    int locked;
    while ((locked = flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EWOULDBLOCK && waitedMs < lockWaitMilliseconds) {
      if (!waitedNote) {
        std::fprintf(stderr, "%s: \"%s\" is in use by another program in this folder; waiting for it\n", packName,
                     DATA_DIR);
        waitedNote = true;
        if (pakHooks.waiting) pakHooks.waiting();
      }
      SleepMilliseconds(LOCK_POLL_MS);
      waitedMs += LOCK_POLL_MS;
    }
    // A file system without flock (ENOLCK, EINVAL, EOPNOTSUPP) is used unlocked.
    if (locked != 0 && errno == EWOULDBLOCK) {
      std::fprintf(stderr, "%s: \"%s\" is still in use by another program in this folder after %lld s; not unpacked\n",
                   packName, DATA_DIR, static_cast<long long>(std::time(nullptr)) - waitStart);
      close(fd);
      Cleanup();  // removes "data" only if this run made it and the other program left it empty
      return false;
    }
    if (StillDataDir(fd)) {
      lockFd = fd;
      break;
    }
    close(fd);
  }

  if (!CleanUpAfterUnfinishedRun(*this, entries, data, packName)) {
    Cleanup();
    return false;
  }

  // Before anything is written: every name must be free, and reachable without a link.
  std::vector<const PakEntry*> planned;
  size_t plannedBytes = 0;
  for (const PakEntry& e : entries) {
    if (e.state != PAK_ENTRY_OK) continue;
    char leaf[MAX_NAME + 1];
    const int dirFd = OpenParentNoFollow(lockFd, e.name.c_str() + DATA_PREFIX_LENGTH, leaf);
    struct stat info;
    const bool taken = dirFd >= 0 ? fstatat(dirFd, leaf, &info, AT_SYMLINK_NOFOLLOW) == 0
                                  : (errno == ELOOP || errno == ENOTDIR);
    const int error = errno;
    if (dirFd >= 0) close(dirFd);
    if (taken) {
      std::fprintf(stderr, "%s: %s\n", packName, NotOursMessage(e.name).c_str());
      Cleanup();
      return false;
    }
    if (dirFd < 0) {
      std::fprintf(stderr, "%s: cannot create \"%s\": %s\n", packName, Printable(e.name).c_str(), std::strerror(error));
      continue;
    }
    planned.push_back(&e);
    plannedBytes += e.name.size() + 1;
  }

  // The signal-safe record holds every name to be written, in order, before the first file
  // exists; the first `created` of them exist. It is also the journal's list.
  plannedNames.assign(plannedBytes, '\0');
  size_t recordEnd = 0;
  for (const PakEntry* e : planned) {
    std::memcpy(plannedNames.data() + recordEnd, e->name.c_str(), e->name.size() + 1);
    recordEnd += e->name.size() + 1;
  }
  names.reserve(planned.size());

  // From here every failure ends the extraction with one line: the next file would most likely
  // fail the same way (a full disk, a read-only folder, the size limit), and the show needs
  // every file anyway.
  FileSizeSignalIgnored sizeLimitFailsWrites;
  int error = 0;
  {
    SignalsHeld held;
    journalFd = openat(lockFd, PAK_JOURNAL_NAME, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    error = errno;
    createdJournal = journalFd >= 0;
  }
  if (journalFd >= 0) {
    // Without flock here a later run cannot tell a finished writer from a running one, and
    // refuses to clean up; the journal is written all the same.
    flock(journalFd, LOCK_EX | LOCK_NB);
    std::string text = JOURNAL_HEADER;
    text += createdDataDir ? JOURNAL_FOLDER_MADE : JOURNAL_FOLDER_FOUND;
    text.append(plannedNames.data(), plannedNames.size());
    // On disk before the first file is, so that after a power cut the files are never there
    // without their list.
    if (!WriteAll(journalFd, reinterpret_cast<const uint8_t*>(text.data()), text.size()) || fdatasync(journalFd) != 0)
      error = errno;
    else
      error = 0;
  }
  if (error != 0) {
    std::fprintf(stderr, "%s: cannot write in \"%s\": %s; nothing was unpacked\n", packName, DATA_DIR,
                 DescribeWriteError(error).c_str());
    Cleanup();
    return false;
  }

  for (const PakEntry* e : planned) {
    const char* failed = nullptr;
    {
      SignalsHeld held;
      char leaf[MAX_NAME + 1];
      const int dirFd = OpenParentNoFollow(lockFd, e->name.c_str() + DATA_PREFIX_LENGTH, leaf);
      const int fd = dirFd < 0 ? -1 : openat(dirFd, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (fd < 0) {
        failed = "create";
        error = errno;
      } else {
        bool written = WriteAll(fd, data + e->offset, e->size);
        error = errno;
        if (close(fd) != 0 && written) {
          written = false;
          error = errno;
        }
        if (written) {
          created = created + 1;
          names.push_back(e->name);
        } else {
          unlinkat(dirFd, leaf, 0);  // nothing half-written stays
          failed = "write";
        }
      }
      if (dirFd >= 0) close(dirFd);
    }
    if (failed) {
      std::fprintf(stderr, "%s: cannot %s \"%s\": %s; nothing was unpacked\n", packName, failed,
                   Printable(e->name).c_str(), DescribeWriteError(error).c_str());
      Cleanup();
      return false;
    }
    if (pakHooks.written) pakHooks.written(created);
  }
  return true;
}

void PakArchive::Cleanup() {
  if (lockFd >= 0) {
    for (const std::string& name : names) RemoveBelow(lockFd, name.c_str());
    // Last: until the files are gone, the journal is what lets a later run remove them.
    if (createdJournal) unlinkat(lockFd, PAK_JOURNAL_NAME, 0);
  }
  if (journalFd >= 0) {
    close(journalFd);
    journalFd = -1;
  }
  // Fails, harmlessly, while anything is left in it (another program's files included).
  if (createdDataDir && (lockFd < 0 || StillDataDir(lockFd))) rmdir(DATA_DIR);
  if (lockFd >= 0) {
    close(lockFd);  // lets a waiting program have "data"
    lockFd = -1;
  }
  if (activeArchive == this) activeArchive = nullptr;
  created = 0;
  createdDataDir = 0;
  createdJournal = 0;
  names.clear();
  plannedNames.clear();
}

PakArchive::~PakArchive() {
  if (activeArchive == this) activeArchive = nullptr;
  if (journalFd >= 0) close(journalFd);
  if (lockFd >= 0) close(lockFd);
}

void CleanupExtractedFiles() {
  if (activeArchive != nullptr) activeArchive->Cleanup();
}

void RemoveExtractedFilesFromSignal() {
  PakArchive* pak = activeArchive;
  if (pak == nullptr) return;
  const char* name = pak->plannedNames.data();
  for (sig_atomic_t i = 0; i < pak->created && pak->lockFd >= 0; ++i) {
    RemoveBelow(pak->lockFd, name);
    name += std::strlen(name) + 1;
  }
  if (pak->createdJournal && pak->lockFd >= 0) unlinkat(pak->lockFd, PAK_JOURNAL_NAME, 0);
  if (pak->createdDataDir && (pak->lockFd < 0 || StillDataDir(pak->lockFd))) rmdir(DATA_DIR);
}
