// PakArchive: unpacks the pack file into real files under "data/" for the loaders, and
// removes them again before the show.
//
// Pack layout (integers little-endian): 19 magic bytes (never compared), then entries back to
// back up to the end of the file, each
//   u32 size | u8 nameLength L | L name bytes (no terminating zero) | size data bytes.
// There is no count, index or checksum; the archive ends where the next size field meets the
// end of the file (1 to 3 stray bytes there end it cleanly too).
//
// Reading is two steps. ParsePak works on the pack's bytes in memory and lists every entry
// with what is wrong with it; it writes nothing, so tests and fuzzers call it directly.
// PakArchive::Extract reads the file (a regular file of at most MAX_PACK_BYTES), parses it and
// writes the files. The pack is outside input and its names choose paths, so:
//  - only names of the form "data/<part>[/<part>...]" whose parts are neither empty, "." nor
//    ".." are written; every other name is reported on stderr and skipped;
//  - the user's files are never touched: nothing in "data" is overwritten, removed or followed
//    unless this run created it. If a name to be written is already taken (a file, a link, a
//    directory, or a link on the way to it), nothing at all is written and Extract fails,
//    naming the file. Files are created with O_EXCL below a descriptor of "data" opened with
//    O_NOFOLLOW, one part at a time; directories below "data" are not created;
//  - Cleanup removes only the files this run created, and "data" only if this run created it
//    (and it is then empty);
//  - while one program holds "data" (from Extract to Cleanup) a second one started in the same
//    folder waits for it, up to lockWaitMilliseconds, and then refuses: an exclusive flock on
//    the directory, which the system drops when the holder ends however it ends;
//  - an entry cut short by the end of the file is not written; extraction ends there;
//  - a pack of more than PAK_MAX_ENTRIES entries is refused before anything is written;
//  - a file that cannot be created or written (a full disk, a read-only folder, the file size
//    limit: SIGXFSZ is ignored while the files are written, so the write fails with EFBIG
//    instead of killing the process) ends the extraction: everything written is removed and one
//    line names the file and the cause;
//  - a journal, data/.unpack-journal, lists every name the run will create. It is created
//    (O_EXCL, and held with flock) before the first file and removed after the last one. A run
//    killed without a chance to clean up (SIGKILL, a power cut) leaves it behind with its
//    files; the next run, holding "data", finds the journal's lock free and removes each file
//    it lists that still holds exactly this pack's bytes for that name, then the journal, and
//    says so in one line. Anything else stays the user's: a listed file that differs, and every
//    file when there is no journal.
#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A pack of more entries is refused before anything is written. The show's own pack holds 53;
// without a limit a 64 MB pack of empty entries would make 4.2 million files.
constexpr int PAK_MAX_ENTRIES = 512;
constexpr int PAK_MAGIC_LENGTH = 19;
// The show's pack is about 1 MB; a larger file is refused before it is read.
constexpr int64_t MAX_PACK_BYTES = int64_t{64} << 20;

enum PakEntryState : uint8_t {
  PAK_ENTRY_OK = 0,           // to be written
  PAK_ENTRY_OUTSIDE_DATA,     // its name does not lie inside data/: skipped
  PAK_ENTRY_REPEATED,         // a later entry has the same name and replaces it: skipped
  PAK_ENTRY_NAME_CUT_SHORT,   // the file ends inside its name length or its name
  PAK_ENTRY_DATA_CUT_SHORT,   // the file ends inside its data
  PAK_ENTRY_TOO_MANY,         // more follows after PAK_MAX_ENTRIES entries; parsing ended there
};

struct PakEntry {
  std::string name;     // the name's bytes as stored
  size_t offset = 0;    // of the data in the pack
  uint32_t size = 0;    // as stated; with PAK_ENTRY_DATA_CUT_SHORT more than the pack holds
  PakEntryState state = PAK_ENTRY_OK;
};

// Every entry of the pack in order. A cut-short entry, if any, is the last one; so is a
// PAK_ENTRY_TOO_MANY one, standing for everything after the first PAK_MAX_ENTRIES. 1 to 3 stray
// bytes after the last entry, and a file shorter than the magic, give no entry.
std::vector<PakEntry> ParsePak(const uint8_t* data, size_t size);

// The one-line report of an entry that is not written (state other than PAK_ENTRY_OK), without
// the pack's name: "entry 3 \"../x\" does not lie inside data/; skipped".
std::string DescribePakEntry(const PakEntry& entry, int index);

// The folder the pack unpacks into: every name written begins with it and a slash.
constexpr char DATA_DIR[] = "data";

struct PakArchive {
  std::vector<std::string> names;  // every file this run created, in pack order ("data/...")
  // How long Extract waits for another program that holds "data" before refusing.
  int lockWaitMilliseconds = 20000;

  // Reads the pack file at path and writes its entries into "data/". Returns false, after one
  // line on stderr and with nothing written, when the pack cannot be read or holds too many
  // entries, "data" cannot be used, another program holds it, a name to be written is already
  // taken, or a file cannot be created or written; the start-up then ends the process. A
  // skipped name, a name whose folder below "data" does not exist and a cut-short entry are
  // reported on stderr and the other files are written. Never ends the process.
  [[nodiscard]] bool Extract(const char* path);
  // The same on a pack already in memory; packName names it in messages.
  [[nodiscard]] bool ExtractBytes(const uint8_t* data, size_t size, const char* packName);
  // Deletes every file this run created, then its journal, then "data" if this run (or the
  // unfinished run it cleaned up after) created it and it is empty, and lets other programs
  // have "data". Failures are ignored. Safe to call more than once.
  void Cleanup();

  PakArchive() = default;
  PakArchive(const PakArchive&) = delete;
  PakArchive& operator=(const PakArchive&) = delete;
  ~PakArchive();

  // The record the signal-safe removal reads: the names of the files to be written, each
  // zero-terminated, back to back, fixed before the first file is created; the first
  // `created` of them exist. Not for callers.
  std::vector<char> plannedNames;
  volatile sig_atomic_t created = 0;
  volatile sig_atomic_t createdDataDir = 0;
  volatile sig_atomic_t createdJournal = 0;
  int lockFd = -1;     // "data", held with flock from Extract to Cleanup
  int journalFd = -1;  // the journal, held with flock while it exists
};

// The journal's name inside "data".
extern const char PAK_JOURNAL_NAME[];

// Points where a test holds an extraction to act on it in a known state (send a signal, kill
// it, check what is on disk). Null in the programs.
struct PakHooks {
  void (*waiting)();            // "data" is held by another program and Extract starts waiting
  void (*written)(int created); // the created-th file is written and recorded; signals unblocked
};
extern PakHooks pakHooks;

// True if the name lies inside "data/" by the rule above. length excludes any terminator;
// a name with a zero byte inside is refused.
bool PakNameInsideData(const char* name, size_t length);

// The process-wide hooks for the paths that end the process during start-up: Extract makes its
// archive the active one and Cleanup (or the archive's end) clears it.
// CleanupExtractedFiles runs the active archive's Cleanup, if there is one, so that a failing
// run leaves no file behind (the picture loader calls it before it ends the process).
void CleanupExtractedFiles();
// The same for a signal handler: only unlinkat, openat, close and rmdir, no allocation, no
// lock; the record it reads is fixed before any file exists.
void RemoveExtractedFilesFromSignal();
