// Access to the content the build wrote into the show folder: the pack's entries and the
// soundtrack's bytes.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "assets/pak_archive.h"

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

// Every entry of the pack, through the show's own parser; false if an entry runs past the end
// or stray bytes follow the last one.
inline bool ParsePack(const std::vector<uint8_t>& pack, std::vector<PackEntry>* entries) {
  entries->clear();
  if (pack.size() < static_cast<size_t>(PAK_MAGIC_LENGTH)) return false;
  size_t end = PAK_MAGIC_LENGTH;
  for (const ::PakEntry& e : ParsePak(pack.data(), pack.size())) {
    if (e.state == PAK_ENTRY_NAME_CUT_SHORT || e.state == PAK_ENTRY_DATA_CUT_SHORT) return false;
    entries->push_back({e.name, std::vector<uint8_t>(pack.begin() + e.offset, pack.begin() + e.offset + e.size)});
    end = e.offset + e.size;
  }
  return end == pack.size();
}

inline const PackEntry* FindEntry(const std::vector<PackEntry>& entries, const std::string& name) {
  for (const PackEntry& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}
