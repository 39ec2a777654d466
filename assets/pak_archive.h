// PakArchive: unpacks the pack file into real files under "data/" for the loaders, and
// removes them again before the show.
//
// Pack layout (integers little-endian): 19 magic bytes (never compared), then entries back to
// back up to the end of the file, each
//   u32 size | u8 nameLength L | L name bytes (no terminating zero) | size data bytes.
// There is no count, index or checksum; the archive ends where the next size field meets the
// end of the file (1 to 3 stray bytes there end it cleanly too).
//
// The pack is outside input and its names choose paths, so:
//  - only names of the form "data/<part>[/<part>...]" whose parts are neither empty, "." nor
//    ".." are written; every other name is reported on stderr and its data read past, so the
//    entries after it stay in step;
//  - no symbolic link is followed on the way: neither "data" itself, nor a directory below it,
//    nor the file. A link or hard link already standing at an entry's name is removed and a
//    new file created in its place, so nothing outside "data" is ever written through it.
//    Directories below "data" are not created: a name in a missing one cannot be created;
//  - a stated size is never allocated: data is copied in blocks. An entry cut short by the end
//    of the file is not written at all; a warning names it and the extraction ends there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The show's own pack holds fewer entries than this; it is only the capacity reserved up front.
// Larger packs are still recorded in full, so that Cleanup removes everything written.
constexpr int PAK_MAX_ENTRIES = 128;
constexpr int PAK_MAGIC_LENGTH = 19;

struct PakArchive {
  std::vector<std::string> names;  // every file written to disk, in pack order ("data/...")
  int32_t count = 0;               // names.size()

  // Unpacks the pack file at path into "data/". Returns false, after one line on stderr,
  // only when the pack cannot be opened; the start-up then ends the process. Every other
  // problem (a skipped name, an output file that cannot be created, a cut-short entry) is
  // reported on stderr and the files written so far stay recorded. Never ends the process.
  bool Extract(const char* path);
  // The same on an already open stream; packName names it in messages.
  void ExtractFrom(std::FILE* pack, const char* packName);
  // Deletes every file recorded by Extract, then the directory "data" if it is empty.
  // Failures are ignored. Safe to call more than once.
  void Cleanup();

  ~PakArchive();
};

// True if the name lies inside "data/" by the rule above. length excludes any terminator;
// a name with a zero byte inside is refused.
bool PakNameInsideData(const char* name, size_t length);

// The process-wide hook for loaders that must end the process at start-up: Extract makes its
// archive the active one and Cleanup (or the archive's end) clears it. CleanupExtractedFiles
// runs the active archive's Cleanup, if there is one, so that a failing run leaves no file
// behind. The picture loader calls it before ending the process; the mesh loader and the
// start-up may do the same.
void CleanupExtractedFiles();
[[noreturn]] void ExitAfterCleanup(int status);
