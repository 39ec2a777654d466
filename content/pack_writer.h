// The pack file the show unpacks at start-up: a 19-byte magic, then for every file its size
// (32-bit little-endian), its name length (one byte), its name and its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PackFile {
  std::string name;  // path relative to the show's working directory, e.g. "data/title.png"
  std::vector<uint8_t> bytes;
};

constexpr char PACK_MAGIC[] = "Grumblox!_quenthrix";  // 19 bytes, no terminator in the file

// False with a reason if a name does not fit the one-byte length or is not under "data/".
bool BuildPack(const std::vector<PackFile>& files, std::vector<uint8_t>* pack, std::string* error);
