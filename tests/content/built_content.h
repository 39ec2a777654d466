// Access to the content the build wrote into the show folder: the pack's entries and the
// soundtrack's bytes.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline const std::string SHOW_DIR = INTRO_SHOW_DIR;

// A build tree configured without the content (INTRO_BUILD_CONTENT=OFF, as the sanitizer
// build is) has nothing to check; in every other tree a missing file is a failure.
#ifdef INTRO_CONTENT_BUILT
constexpr bool CONTENT_BUILT = true;
#define SKIP_UNLESS_CONTENT_BUILT() (void)0
#else
constexpr bool CONTENT_BUILT = false;
#define SKIP_UNLESS_CONTENT_BUILT() GTEST_SKIP() << "this build tree does not build the content"
#endif

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct PackEntry {
  std::string name;
  std::vector<uint8_t> data;
};

// Reads the 19-byte magic and every entry; false if an entry runs past the end or stray bytes
// follow the last one.
inline bool ParsePack(const std::vector<uint8_t>& pack, std::vector<PackEntry>* entries) {
  entries->clear();
  size_t at = 19;
  if (pack.size() < at) return false;
  while (at < pack.size()) {
    if (pack.size() - at < 5) return false;
    const uint32_t size = pack[at] | pack[at + 1] << 8 | pack[at + 2] << 16 | static_cast<uint32_t>(pack[at + 3]) << 24;
    const size_t nameLength = pack[at + 4];
    at += 5;
    if (pack.size() - at < nameLength || pack.size() - at - nameLength < size) return false;
    PackEntry e;
    e.name.assign(pack.begin() + at, pack.begin() + at + nameLength);
    at += nameLength;
    e.data.assign(pack.begin() + at, pack.begin() + at + size);
    at += size;
    entries->push_back(std::move(e));
  }
  return true;
}

inline const PackEntry* FindEntry(const std::vector<PackEntry>& entries, const std::string& name) {
  for (const PackEntry& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}
